#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** A button drawn from a vertical film strip, stretched over the component: frame 0 is the
    released look, frame 1 the pressed look and, for a latch, the last frame the on look.

    A latch toggles on each release and tells its listeners and onClick through the
    framework's click notification. A momentary button always uses two frames and calls
    onClick alone, on release.
*/
class ImgToggleButton : public juce::ToggleButton
{
public:
    /** A frame count below one draws the whole strip as one frame. When reversed, frames are
        counted from the end of the strip. With an image, the button takes the size of one frame.
    */
    ImgToggleButton (const juce::Image& filmStrip, int numFrames, bool isLatch, bool reversed);

    //==============================================================================
    /** Called on a release of the right mouse button, which neither toggles nor clicks. */
    std::function<void (const juce::MouseEvent&)> onRightClick;

    /** Called after every handled left-button release. */
    std::function<void (const juce::MouseEvent&)> onRelease;

    //==============================================================================
    /** The frame of the strip drawn for the present state, after mirroring. */
    int getDisplayedFrame() const noexcept;

    int getNumFrames() const noexcept { return numFrames; }
    bool isLatching() const noexcept { return isLatch; }
    bool isBeingPressed() const noexcept { return isPressed; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    //==============================================================================
    int restingFrame() const noexcept;

    bool isLatch;
    bool isPressed = false;
    bool reversed;
    juce::Image filmStrip;
    int numFrames;
    int currentFrame = 0;
    int frameWidth;
    int frameHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgToggleButton)
};
