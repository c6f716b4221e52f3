/*
 * Draws timing errors against time: new points fix the vertical scale at once, and painting then
 * reads the stored points and scale without changing them. Painting lays down the background, the
 * grid with its labels, and last the trace or, with no points, the placeholder text. Grid and
 * trace share the same two coordinate mappings, so they stay aligned at any component size.
 */
#include "JitterPlot.h"

#include <cmath>

namespace
{
const juce::Colour background (0xFF202020);
const juce::Colour gridColour (0xFF3A3A3E);
const juce::Colour quietText (0xFF8A8A88);
const juce::Colour traceColour (0xFFE01010);

// 1, 2 or 5 times a power of ten, the first at or above `value`.
double niceScale (double value)
{
    // The floor of 0.001 keeps the logarithm finite for zero or negative input.
    const auto power = std::pow (10.0, std::floor (std::log10 (juce::jmax (value, 1.0e-3))));

    // For 30 the power is 10: 10 and 20 fall short, so the result is 50. For 70 all three fall
    // short and the result is 100.
    for (const auto step : { 1.0, 2.0, 5.0 })
        if (value <= step * power)
            return step * power;

    return 10.0 * power;
}
} // namespace

//==============================================================================
JitterPlot::JitterPlot (double secondsShown)
    : seconds (juce::jmax (1.0, secondsShown))
{
}

void JitterPlot::setPoints (std::vector<juce::Point<double>> secondsAgoAndMicroseconds)
{
    points = std::move (secondsAgoAndMicroseconds);
    double largest = 0.0;

    for (const auto& p : points)
        largest = juce::jmax (largest, std::abs (p.y));

    // At least 1, so that an empty or all-zero trace never makes the vertical mapping divide by
    // zero.
    scaleUs = niceScale (juce::jmax (1.0, largest));
    repaint();
}

void JitterPlot::setEmptyText (const juce::String& text)
{
    emptyText = text;
    repaint();
}

//==============================================================================
void JitterPlot::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (background);
    g.fillRoundedRectangle (bounds, 3.0f);

    auto area = bounds.reduced (6.0f, 8.0f);
    const auto axisWidth = 56.0f;
    auto labels = area.removeFromLeft (axisWidth);
    const auto timeRow = area.removeFromBottom (16.0f);
    // Matches the strip taken off the plot for the time labels, so both keep the same vertical
    // extent.
    labels.removeFromBottom (16.0f);

    const auto xOf = [&] (double secondsAgo) { return area.getRight() - (float) (secondsAgo / seconds) * area.getWidth(); };
    const auto yOf = [&] (double us) { return area.getCentreY() - (float) (us / scaleUs) * area.getHeight() * 0.5f; };

    g.setFont (12.0f);

    for (int s = 0; s <= (int) seconds; s += 2)
    {
        const auto x = xOf (s);
        g.setColour (gridColour);
        g.drawVerticalLine (juce::roundToInt (x), area.getY(), area.getBottom());
        g.setColour (quietText);
        const auto text = s == 0 ? juce::String ("now") : "-" + juce::String (s) + " s";
        const auto box = juce::Rectangle<float> (x - 30.0f, timeRow.getY(), 60.0f, timeRow.getHeight());
        // The box slides sideways to stay inside the row, so "now" is not cut off at the right
        // edge.
        g.drawText (text, box.constrainedWithin (timeRow.withLeft (timeRow.getX() - 24.0f)), juce::Justification::centred);
    }

    for (const auto us : { -scaleUs, 0.0, scaleUs })
    {
        const auto y = yOf (us);
        g.setColour (us == 0.0 ? quietText.withAlpha (0.6f) : gridColour);
        g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());
        g.setColour (quietText);
        g.drawText ((us > 0.0 ? "+" : "") + juce::String (juce::roundToInt (us)) + juce::String::fromUTF8 (" \xc2\xb5s"),
                    juce::Rectangle<float> (labels.getX(), y - 8.0f, labels.getWidth() - 6.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    if (points.empty())
    {
        g.setColour (quietText);
        g.setFont (16.0f);
        g.drawText (emptyText, area, juce::Justification::centred);
        return;
    }

    // The trace breaks where frames are missing, rather than bridging a dropout.
    juce::Path trace;
    auto last = points.front();
    trace.startNewSubPath (xOf (last.x), yOf (last.y));

    for (const auto& p : points)
    {
        // Times count backwards, so with the oldest point first this difference is positive; in
        // the opposite order no gap would ever be found.
        if (last.x - p.x > longestGapSeconds)
            trace.startNewSubPath (xOf (p.x), yOf (p.y));
        else
            trace.lineTo (xOf (p.x), yOf (p.y));

        last = p;
    }

    g.saveState();
    // Points older than the span shown map left of the plot and would otherwise run across the
    // labels.
    g.reduceClipRegion (area.toNearestInt());
    g.setColour (traceColour);
    g.strokePath (trace, juce::PathStrokeType (1.5f));
    g.restoreState();
}
