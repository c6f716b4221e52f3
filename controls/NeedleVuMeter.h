#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** An analogue-style meter: a face picture with one frame of a needle film strip on top,
    both at the top-left corner in their natural size. The owner pushes the level.
*/
class NeedleVuMeter : public juce::Component
{
public:
    /** A frame count below one draws the whole strip as one frame. */
    NeedleVuMeter (const juce::Image& background, const juce::Image& needleStrip, int numFrames);

    /** Shows frame (frames - 1) x level, truncated. Levels outside 0..1 pick frames outside the
        strip, which show no needle.
    */
    void setLevel (float level);

    int getCurrentFrame() const noexcept { return currentFrame; }
    int getNumFrames() const noexcept { return numFrames; }
    int getFrameHeight() const noexcept { return frameHeight; }

    void paint (juce::Graphics&) override;

private:
    //==============================================================================
    juce::Image backgroundImage;
    juce::Image needleStrip;
    int numFrames;
    int currentFrame = 0;
    int frameWidth;
    int frameHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeedleVuMeter)
};
