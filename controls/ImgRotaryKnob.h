#pragma once

#include "ZelLongPressSlider.h"

//==============================================================================
/** A rotary knob drawn from a vertical film strip: the value picks one of the stacked frames,
    which is drawn at the top-left corner in its natural size. Dragging up or right turns it up.
*/
class ImgRotaryKnob : public ZelLongPressSlider
{
public:
    /** A frame count below one draws the whole strip as one frame. When reversed, the strip
        runs from the highest value down.
    */
    ImgRotaryKnob (const juce::Image& filmStrip, int numFrames, bool reversed);

    //==============================================================================
    /** The frame the current value selects. */
    int frameForValue() const noexcept;

    int getCurrentFrame() const noexcept { return currentFrame; }
    int getNumFrames() const noexcept { return numFrames; }
    int getFrameHeight() const noexcept { return frameHeight; }
    bool isReversed() const noexcept { return reversed; }

    //==============================================================================
    double valueToProportionOfLength (double value) override;
    double proportionOfLengthToValue (double proportion) override;
    juce::String getTextFromValue (double value) override;

    void paint (juce::Graphics&) override;

private:
    //==============================================================================
    juce::Image filmStrip;
    int numFrames;
    int currentFrame = 0;
    int frameWidth;
    int frameHeight;
    bool reversed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgRotaryKnob)
};
