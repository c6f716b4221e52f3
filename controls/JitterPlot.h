#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

//==============================================================================
/** A small plot of a timing error over the last few seconds: one point a frame, "now" at the
    right, in microseconds around a zero line, on a scale of 1, 2 or 5 times a power of ten
    that holds the largest point. The trace breaks where points are missing (a dropout)
    rather than bridging the gap.
*/
class JitterPlot : public juce::Component
{
public:
    explicit JitterPlot (double secondsShown);

    /** Each point as (seconds ago, microseconds), oldest first. */
    void setPoints (std::vector<juce::Point<double>> secondsAgoAndMicroseconds);

    /** What the plot says while it has no points. */
    void setEmptyText (const juce::String& text);

    /** The value at the top of the plot (and, negated, at the bottom). */
    double getScaleMicroseconds() const noexcept { return scaleUs; }

    void paint (juce::Graphics&) override;

    /** Points further apart than this leave a gap: two frames at 24 frames per second. */
    static constexpr double longestGapSeconds = 2.0 / 24.0 + 0.001;

private:
    double seconds;
    std::vector<juce::Point<double>> points;
    double scaleUs = 1.0;
    juce::String emptyText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JitterPlot)
};
