#pragma once

#include <juce_graphics/juce_graphics.h>

#include <limits>

/** What the controls drawn from a vertical film strip (all frames of one size stacked top to
    bottom) share: how a frame count and a frame index are made safe to compute with, and
    where a frame sits in the strip.
*/
namespace FilmStrip
{
/** A strip said to hold no frames (or fewer) is drawn as one frame: the frame height
        divides by the count.
    */
inline int usableFrameCount (int numFrames) noexcept
{
    return numFrames < 1 ? 1 : numFrames;
}

/** The whole-number part of a scaled frame position, saturating at int's limits, with NaN
        reading 0: a pushed value may be anything, and converting a float beyond int's range is
        undefined.
    */
inline int truncateToInt (double scaledPosition) noexcept
{
    if (scaledPosition != scaledPosition)
        return 0;

    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return (int) (scaledPosition < lowest ? lowest : scaledPosition > highest ? highest
                                                                              : scaledPosition);
}

/** The frame's rectangle inside the strip, or an empty one when the index lies outside it. */
inline juce::Rectangle<int> frameArea (int frameWidth, int frameHeight, int frameIndex, int numFrames) noexcept
{
    if (frameIndex < 0 || frameIndex >= numFrames || frameWidth <= 0 || frameHeight <= 0)
        return {};

    return { 0, frameHeight * frameIndex, frameWidth, frameHeight };
}

/** Draws one frame at the top-left corner in its natural size; nothing for an empty area. */
inline void drawFrame (juce::Graphics& g, const juce::Image& strip, juce::Rectangle<int> area)
{
    if (strip.isValid() && ! area.isEmpty())
        g.drawImage (strip, 0, 0, area.getWidth(), area.getHeight(),
                     area.getX(), area.getY(), area.getWidth(), area.getHeight());
}
}
