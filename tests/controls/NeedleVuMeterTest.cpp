/*
 * Checks which frame of a needle strip a meter picks for a level, and that it paints that frame
 * over its face. The test images encode a frame number in their colour, so one pixel tells whether
 * a needle frame, the face or nothing is showing.
 */
#include "controls/NeedleVuMeter.h"
#include "FilmStripImages.h"

#include <gtest/gtest.h>

#include <limits>

using namespace FilmStripImages;

namespace
{
constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();

//==============================================================================
struct NeedleCase
{
    int frames;
    float level;
    int frame;
    bool drawn;
};
// The frame is the level times the last index, cut towards zero: 0.99 * 50 = 49.5 gives 49. It is
// not clamped, so 1.5 gives 75.
const NeedleCase needleCases[] = {
    { 51, 0.5f, 25, true },
    { 51, 1.0f, 50, true },
    { 51, 0.0f, 0, true },
    { 51, 0.99f, 49, true },
    { 51, 1.5f, 75, false }, // beyond the strip: no needle
    { 51, -0.2f, -10, false },
    { 51, notANumber, 0, true },
    { 0, 0.8f, 0, true }, // no frame count: the whole strip is the needle
};

TEST (NeedleVuMeter, DrawsTheNeedleFrameOfTheLevelOverItsFace)
{
    for (const auto& c : needleCases)
    {
        // The strip image needs at least one frame even when the meter is told 0.
        const auto stripFrames = std::max (1, c.frames);
        NeedleVuMeter meter (solid (40, 30, frameColour (200)), numberedStrip (stripFrames, 20, 10), c.frames);
        meter.setSize (40, 30);
        meter.setLevel (c.level);

        EXPECT_EQ (meter.getCurrentFrame(), c.frame) << c.frames << " frames at " << c.level;
        EXPECT_EQ (frameShownAt (meter, 5, 5), c.drawn ? c.frame : 200) << c.frames << " frames at " << c.level;
        EXPECT_EQ (frameShownAt (meter, 30, 5), 200); // the face, beside the needle
        EXPECT_EQ (frameShownAt (meter, 5, 20), 200); // and below it
    }
}

TEST (NeedleVuMeter, WorksWithoutAFace)
{
    NeedleVuMeter meter ({}, numberedStrip (3, 10, 10), 3);
    meter.setSize (20, 20);
    meter.setLevel (1.0f);
    EXPECT_EQ (frameShownAt (meter, 5, 5), 2);
    // The needle covers only 10 by 10 pixels, so nothing is painted here and the reading is -1.
    EXPECT_EQ (frameShownAt (meter, 15, 15), -1);
}
} // namespace
