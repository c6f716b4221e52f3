#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** Shows one frame of a vertical film strip, chosen by a position between 0 and 1 that the
    owner pushes; it has no timer of its own. Without a strip it is a black rectangle.
*/
class ImgAnimation : public juce::Component
{
public:
    /** A frame count below one draws the whole strip as one frame. */
    ImgAnimation (const juce::Image& filmStrip, int numFrames);

    /** Shows frame (frames - 1) x position, truncated and kept inside the strip. */
    void setPosition (float position);

    float getPosition() const noexcept { return position; }
    int getCurrentFrame() const noexcept { return currentFrame; }
    int getNumFrames() const noexcept { return numFrames; }

    void paint (juce::Graphics&) override;

private:
    //==============================================================================
    juce::Image filmStrip;
    float position = 0.0f;
    int numFrames;
    int currentFrame = 0;
    int frameWidth;
    int frameHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgAnimation)
};
