#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Shows one picture of a horizontal strip at a time. A swipe moves the strip, which then
    snaps to the nearest picture; optional arrows at the edges step one picture, or jump to the
    first or last on a double-click. A swipe that lands on another picture reports it through
    onFrameChanged; arrow steps and pushed values don't report.
*/
class ZelImageSlideSelector : public juce::Viewport,
                              private juce::Timer
{
public:
    /** A frame count below 1 counts as 1. */
    ZelImageSlideSelector (const juce::Image& strip, int numFrames);
    ~ZelImageSlideSelector() override;

    /** Turns the arrows on and draws them in this colour. */
    void setArrowColour (juce::Colour);

    /** Selects a frame without reporting it (limited to the strip) and snaps the strip there. */
    void setFrameIndex (int index);

    int getFrameIndex() const noexcept { return currentIndex; }
    int getNumFrames() const noexcept { return numFrames; }
    int getTargetX() const noexcept { return targetX; }
    bool isShowingArrows() const noexcept { return showArrows; }
    juce::Colour getArrowColour() const noexcept { return arrowColour; }
    bool isSnapping() const noexcept { return isTimerRunning() || snapAnimator.isAnimating(); }
    juce::ImageComponent& getStrip() noexcept { return strip; }

    //==============================================================================
    void visibleAreaChanged (const juce::Rectangle<int>&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void (int)> onFrameChanged;
    std::function<void (int)> onClick;

private:
    //==============================================================================
    void timerCallback() override;
    void stepTo (int index);

    //==============================================================================
    int targetX = 0;
    int currentIndex = 0;
    int numFrames = 1;
    int frameWidth = 0, frameHeight = 0;
    bool userScrolled = false;
    bool showArrows = false;
    juce::Colour arrowColour;
    juce::ImageComponent strip;
    juce::ComponentAnimator snapAnimator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelImageSlideSelector)
};
