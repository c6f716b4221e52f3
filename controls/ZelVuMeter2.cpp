/*
 * Maps a gain to a level from 0 to 1 and paints it as a column of coloured segments with an
 * optional held peak. setLevel computes and stores the level, then requests a repaint; a new range
 * or scale therefore counts only from the next setLevel. paint also updates the peak's level,
 * position, colour and counter, so drawing changes state.
 */
#include "ZelVuMeter2.h"

#include <cmath>
#include <limits>

namespace
{
// Replaces the brightness but keeps the hue; the 1.1 passed for red is limited to 1.0.
juce::Colour segmentColour (juce::uint32 base, float brightness)
{
    return juce::Colour (base).withBrightness (juce::jmin (brightness, 1.0f));
}
} // namespace

//==============================================================================
ZelVuMeter2::ZelVuMeter2()
{
    setSegments (7, 2, 1);
}

//==============================================================================
void ZelVuMeter2::setSegments (int green, int yellow, int red)
{
    segmentColours.clearQuick();

    for (int i = 0; i < green; ++i)
        segmentColours.add (segmentColour (0xff008000, 0.7f));

    for (int i = 0; i < yellow; ++i)
        segmentColours.add (segmentColour (0xffffff00, 0.8f));

    for (int i = 0; i < red; ++i)
        segmentColours.add (segmentColour (0xffff0000, 1.1f));
}

void ZelVuMeter2::setHoldTime (int seconds) noexcept
{
    // At 30 ticks per second, 3 gives 90 ticks, 20 is cut to 10 and gives 300, and 0 gives 30.
    holdTicks = seconds > 0 ? juce::jmin (seconds, 10) * ticksPerSecond : ticksPerSecond;
}

void ZelVuMeter2::setRange (float newDbMin, float newDbMax) noexcept
{
    dbMin = newDbMin;
    dbMax = newDbMax;
}

void ZelVuMeter2::setLevel (double gain)
{
    // NaN would pass the limits unchanged and reach the int conversion in paint.
    const auto g = std::isnan (gain) ? 0.0 : juce::jlimit (0.0, 1.0, gain);

    if (linearScale)
    {
        level = (float) g;
    }
    else if (! (dbMax > dbMin))
    {
        // A layout without a range gives 0 dB for both ends: nothing to map onto, so the bar
        // stays empty instead of dividing zero by zero.
        level = 0.0f;
    }
    else
    {
        // With the default range of -60 to 0, a gain of 0.1 is -20 dB and gives 40 / 60, about
        // 0.67. Zero gain becomes minus infinity, which the limits raise to dbMin.
        const auto db = juce::jlimit ((double) dbMin, (double) dbMax,
                                      g > 0.0 ? 20.0 * std::log10 (g) : -std::numeric_limits<double>::infinity());
        const auto normalised = (db - dbMin) / (dbMax - dbMin);

        // Only an infinite end of the range can still make this NaN.
        level = std::isnan (normalised) ? 0.0f : (float) normalised;
    }

    repaint();
}

//==============================================================================
float ZelVuMeter2::getSegmentY (int index, float segmentHeight) const noexcept
{
    // In a meter 100 high with ten segments, index 0 starts at 90, or at 0 when reversed.
    return reversed ? (float) index * segmentHeight
                    : (float) getHeight() - (float) (index + 1) * segmentHeight;
}

void ZelVuMeter2::drawSegment (juce::Graphics& g, float y, float segmentHeight, juce::Colour colour) const
{
    const auto w = (float) getWidth();
    g.setColour (colour);

    if (roundedStyle)
    {
        g.fillEllipse (1.0f, y, w - 2.0f, segmentHeight - 2.0f);
    }
    else
    {
        g.fillRect (juce::Rectangle<float> (0.0f, y, w, segmentHeight));
        // The dividing line fades with its segment, so a faint partial segment gets no solid edge.
        g.setColour (backgroundColour.withMultipliedAlpha (colour.getFloatAlpha()));
        g.drawLine (1.0f, y, w - 1.0f, y, 2.0f);
    }
}

void ZelVuMeter2::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.fillAll (backgroundColour);

    // The partial segment's opacity stays in force for what is drawn after it, the outline
    // included, unless a held peak resets it.
    float opacity = 1.0f;
    const int n = segmentColours.size();

    if (n > 0)
    {
        const auto s = bounds.getHeight() / (float) n;
        const auto f = (float) n * level;
        // A level of 0.75 with ten segments gives 7.5: seven full segments and the eighth at half
        // opacity.
        const auto k = juce::jlimit (0, n, (int) f);
        const auto r = f - (float) k;

        for (int j = 0; j < k; ++j)
            drawSegment (g, getSegmentY (j, s), s, segmentColours.getReference (j));

        auto current = k;

        if (k < n)
        {
            opacity = r;
            drawSegment (g, getSegmentY (k, s), s, segmentColours.getReference (k).withMultipliedAlpha (opacity));
        }
        else
        {
            // At full level k equals n, which is no valid index, so the peak uses the last
            // segment.
            current = n - 1;
        }

        if (holdPeak)
        {
            if (level > peakLevel)
            {
                peakLevel = level;
                peakY = getSegmentY (current, s);
                holdCounter = 0;
                peakColour = segmentColours.getReference (current);
            }

            if (peakLevel > 0.0001f)
            {
                opacity = 1.0f;
                drawSegment (g, peakY, s, peakColour);
            }

            // The repaint that sets a peak counts as the first; with 30 ticks it is drawn 31
            // times. Clearing it lets the next repaint adopt the current level.
            if (++holdCounter > holdTicks)
            {
                holdCounter = 0;
                peakLevel = 0.0f;
            }
        }
    }

    g.setColour (backgroundColour.brighter (0.4f).withMultipliedAlpha (opacity));
    g.drawRect (bounds, 1.0f);
}
