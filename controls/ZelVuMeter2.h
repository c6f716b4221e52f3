#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A vertical bar meter of green, yellow and red segments. The owner pushes a linear gain; the
    meter maps it onto its decibel range (or uses it linearly), lights the whole segments below
    the level and draws the one the level falls into at partial opacity. It has no timer: the
    optional peak hold is counted in repaints.
*/
class ZelVuMeter2 : public juce::Component
{
public:
    ZelVuMeter2();

    //==============================================================================
    /** Replaces the segments with this many green, then yellow, then red ones, bottom up. */
    void setSegments (int green, int yellow, int red);
    void setBackgroundColour (juce::Colour newColour) noexcept { backgroundColour = newColour; }
    void setLinearScale (bool shouldBeLinear) noexcept { linearScale = shouldBeLinear; }
    void setReversed (bool shouldBeReversed) noexcept { reversed = shouldBeReversed; }
    void setHoldPeak (bool shouldHoldPeak) noexcept { holdPeak = shouldHoldPeak; }
    void setRoundedStyle (bool shouldBeRounded) noexcept { roundedStyle = shouldBeRounded; }

    /** How long a peak stays, in whole seconds (at most 10); 0 or less means one second. */
    void setHoldTime (int seconds) noexcept;

    /** The decibel values shown as empty and as full. A range that is empty (or upside down)
        shows the bar empty in decibel mode.
    */
    void setRange (float newDbMin, float newDbMax) noexcept;

    /** Takes a linear gain, limited to 0..1 (NaN counts as 0), and repaints. */
    void setLevel (double gain);

    //==============================================================================
    /** The normalised level, 0..1. */
    float getLevel() const noexcept { return level; }
    int getNumSegments() const noexcept { return segmentColours.size(); }
    juce::Colour getSegmentColour (int index) const noexcept { return segmentColours[index]; }
    int getHoldTicks() const noexcept { return holdTicks; }
    float getPeakLevel() const noexcept { return peakLevel; }

    //==============================================================================
    void paint (juce::Graphics&) override;

private:
    //==============================================================================
    float getSegmentY (int index, float segmentHeight) const noexcept;
    void drawSegment (juce::Graphics&, float y, float segmentHeight, juce::Colour) const;

    //==============================================================================
    int ticksPerSecond = 30;
    bool roundedStyle = false;
    juce::Array<juce::Colour> segmentColours;
    bool linearScale = false;
    bool reversed = false;
    bool holdPeak = false;
    float peakLevel = 0.0f;
    float peakY = 0.0f;
    float level = 0.0f;
    float dbMin = -60.0f;
    float dbMax = 0.0f;
    juce::Colour backgroundColour { 0xff000000 };
    juce::Colour peakColour { 0x00000000 };
    int holdCounter = 0;
    int holdTicks = 25;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelVuMeter2)
};
