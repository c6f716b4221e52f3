#pragma once

#include "ZelLongPressSlider.h"

//==============================================================================
/** A horizontal pill-shaped slider with a square thumb, drawn in one colour and a darker track.

    In mobile style a drag first has to show its direction: one that starts vertically is left
    to an enclosing scrolling viewport and never moves the slider, one that starts sideways
    drags the slider and keeps the viewport still until the release.
*/
class ZelCustomSlider : public ZelLongPressSlider
{
public:
    /** Takes its size from the arguments: the thumb is as wide as the slider is high, less 4. */
    ZelCustomSlider (int width, int height, bool mobileStyle);

    //==============================================================================
    void setThumbColour (juce::Colour);
    juce::Colour getThumbColour() const noexcept { return thumbColour; }

    /** The thumb colour with red, green and blue at a quarter, alpha kept. */
    juce::Colour getTrackColour() const noexcept;

    /** The thumb's left edge for the current value. */
    float getThumbX() const noexcept;
    int getThumbWidth() const noexcept { return thumbWidth; }

    bool isMobileStyle() const noexcept { return mobileStyle; }

    enum GestureState
    {
        undecided = 0,
        vertical = 1,
        horizontal = 2
    };
    int getGestureState() const noexcept { return gestureState; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    //==============================================================================
    int gestureThreshold = 2;
    bool mobileStyle;
    juce::Colour thumbColour { 0xFFA0A0A0 };
    int trackWidth;
    int thumbWidth;
    int gestureState = undecided;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelCustomSlider)
};
