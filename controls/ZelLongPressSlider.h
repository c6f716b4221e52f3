#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** A slider that can also tell its owner that the mouse was held down on it, without moving,
    for a second. The program's own knobs and sliders build on it.
*/
class ZelLongPressSlider : public juce::Slider,
                           private juce::Timer
{
public:
    explicit ZelLongPressSlider (const juce::String& name = {});
    ~ZelLongPressSlider() override;

    /** Called once when a press has been held for a second without moving. */
    std::function<void()> onLongPress;

    /** Whether a press is being timed for onLongPress. */
    bool isLongPressPending() const noexcept { return isTimerRunning(); }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    /** Stops timing the press once the pointer has left the press position by a pixel or
        more. A press held still arrives as a drag too (the framework counts a long press as a
        drag), so the drag alone says nothing.
    */
    void cancelLongPressIfMoved (const juce::MouseEvent&);

private:
    void timerCallback() override;

    static constexpr int longPressMs = 1000;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelLongPressSlider)
};
