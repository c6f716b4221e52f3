/*
 * Checks a two-axis pad whose handle follows the pointer and yields a pair of values from 0 to 1.
 * A press or drag centres the handle under the pointer, limits it to its travel, derives the pair
 * from where it ended up and reports it; setValues runs the other way, from pair to handle, and
 * stays silent. The travel depends on pad size, handle size and margins, so each pad gets its size
 * before it is used.
 */
#include "controls/ZelPadXY.h"
#include "FilmStripImages.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

using namespace FilmStripImages;

namespace
{
// Press position and current position are the same, so a drag made here carries the flag but no
// distance.
juce::MouseEvent pointerAt (juce::Component& c, juce::Point<float> at, bool dragged = false)
{
    return SyntheticMouse::event (c, at, at, dragged);
}

struct ZelPadXYOnBackground : public ::testing::Test
{
    ZelPadXYOnBackground()
    {
        pad.setSize (200, 200);
        pad.onValueChange = [this] (float x, float y) { reports.push_back ({ x, y }); };
    }

    // Background and handle have different frame colours, so a pixel tells which of the two is on
    // top.
    ZelPadXY pad { solid (200, 200, frameColour (1)), solid (20, 20, frameColour (2)), 0, 0 };
    std::vector<std::pair<float, float>> reports;
};

//==============================================================================
struct PadClickCase
{
    const char* what;
    int marginX, marginY;
    juce::Point<float> click;
    juce::Point<int> handle;
    float x, y;
};

// The handle's corner is the click less half the handle, then limited. The far limits fit pad size
// less half a handle less twice the margin: 200 - 10 = 190, and with margins 200 - 10 - 20 = 170
// and 200 - 10 - 40 = 150. A value is the way from the near limit over the whole travel: a handle
// at 20 between 10 and 170 gives 10 / 160.
const PadClickCase padClickCases[] = {
    { "inside", 0, 0, { 110.0f, 60.0f }, { 100, 50 }, 100.0f / 190.0f, 50.0f / 190.0f },
    { "left of and below the pad", 0, 0, { -50.0f, 500.0f }, { 0, 190 }, 0.0f, 1.0f },
    { "near the top-left corner", 0, 0, { 5.0f, 5.0f }, { 0, 0 }, 0.0f, 0.0f },
    { "right of the pad", 0, 0, { 300.0f, 10.0f }, { 190, 0 }, 1.0f, 0.0f },
    { "margins: inside", 10, 20, { 30.0f, 100.0f }, { 20, 90 }, 10.0f / 160.0f, 70.0f / 130.0f },
    { "margins: beyond both ends", 10, 20, { 0.0f, 400.0f }, { 10, 150 }, 0.0f, 1.0f },
    { "margins: far corner", 10, 20, { 190.0f, 165.0f }, { 170, 150 }, 1.0f, 1.0f },
};

TEST (ZelPadXY, CentresTheHandleUnderThePointerWithinItsTravel)
{
    for (const auto& c : padClickCases)
    {
        ZelPadXY pad ({}, solid (20, 20, frameColour (2)), c.marginX, c.marginY);
        pad.setSize (200, 200);
        std::vector<std::pair<float, float>> reports;
        pad.onValueChange = [&reports] (float x, float y) { reports.push_back ({ x, y }); };

        pad.mouseDown (pointerAt (pad, c.click));

        EXPECT_EQ (pad.getHandlePosition(), c.handle) << c.what;
        ASSERT_EQ (reports.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ (reports[0].first, c.x) << c.what;
        EXPECT_FLOAT_EQ (reports[0].second, c.y) << c.what;
        EXPECT_FLOAT_EQ (pad.getValueX(), c.x) << c.what;
        EXPECT_FLOAT_EQ (pad.getValueY(), c.y) << c.what;

        // Probes just inside the handle's corner, because at the far limit of 190 half the handle
        // hangs over the edge and its centre is no longer visible.
        EXPECT_EQ (frameShownAt (pad, c.handle.x + 1, c.handle.y + 1), 2) << c.what;
    }
}

TEST_F (ZelPadXYOnBackground, ReportsThePairOnPressDragAndReleaseEvenWithoutMovement)
{
    int mouseEvents = 0;
    pad.onMouseEvent = [&mouseEvents] (const juce::MouseEvent&) { ++mouseEvents; };

    const juce::Point<float> at (110.0f, 110.0f);
    pad.mouseDown (pointerAt (pad, at));
    pad.mouseDrag (pointerAt (pad, at, true));
    pad.mouseUp (pointerAt (pad, at, true));

    const auto expected = 100.0f / 190.0f;
    // One report for each of the three events, though the position never changes.
    ASSERT_EQ (reports.size(), 3u);

    for (const auto& [x, y] : reports)
    {
        EXPECT_FLOAT_EQ (x, expected);
        EXPECT_FLOAT_EQ (y, expected);
    }

    // The raw event callback runs for only two of the three events.
    EXPECT_EQ (mouseEvents, 2);
}

TEST_F (ZelPadXYOnBackground, SetValuesPlacesTheHandleWithoutAReport)
{
    EXPECT_EQ (pad.getMaxX(), 190);
    EXPECT_EQ (pad.getMaxY(), 190);

    pad.setValues (0.5f, 0.5f);
    // Half of the 190 pixels of travel.
    EXPECT_EQ (pad.getHandlePosition(), juce::Point<int> (95, 95));
    EXPECT_FLOAT_EQ (pad.getValueX(), 0.5f);

    pad.setValues (0.0f, 1.0f);
    EXPECT_EQ (pad.getHandlePosition(), juce::Point<int> (0, 190));
    EXPECT_TRUE (reports.empty());

    EXPECT_EQ (frameShownAt (pad, 5, 195), 2);
    EXPECT_EQ (frameShownAt (pad, 100, 100), 1);
}

TEST (ZelPadXY, APadWithNoTravelReportsZeroAndStaysAtItsMargin)
{
    // 40 wide with a 20-pixel handle and margins of 20: the far limit lies before the near one.
    ZelPadXY pad ({}, solid (20, 20, frameColour (2)), 20, 20);
    pad.setSize (40, 40);
    // The far limit is 40 - 10 - 40 = -10, so a plain division would work with a negative travel.
    EXPECT_LT (pad.getMaxX(), 20);

    std::vector<std::pair<float, float>> reports;
    pad.onValueChange = [&reports] (float x, float y) { reports.push_back ({ x, y }); };

    // Opposite corners, to show that the pointer's position makes no difference.
    for (const auto at : { juce::Point<float> (0.0f, 0.0f), juce::Point<float> (39.0f, 39.0f) })
        pad.mouseDown (pointerAt (pad, at));

    ASSERT_EQ (reports.size(), 2u);

    for (const auto& [x, y] : reports)
    {
        EXPECT_EQ (x, 0.0f);
        EXPECT_EQ (y, 0.0f);
    }

    // Neither an ordinary value nor a NaN may move the handle off its margin.
    pad.setValues (0.5f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (pad.getHandlePosition(), juce::Point<int> (20, 20));
}

struct AbsurdValuesCase
{
    float x, y;
    juce::Point<int> handle;
};
const AbsurdValuesCase absurdValuesCases[] = {
    { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), { 0, 190 } },
    { -1.0e30f, 1.0e30f, { 0, 190 } },
    { 1.5f, -0.5f, { 190, 0 } },
};

TEST (ZelPadXY, ValuesBeyondTheRangeKeepTheHandleOnItsTravel)
{
    ZelPadXY pad ({}, solid (20, 20, frameColour (2)), 0, 0);
    pad.setSize (200, 200);

    for (const auto& c : absurdValuesCases)
    {
        pad.setValues (c.x, c.y);
        EXPECT_EQ (pad.getHandlePosition(), c.handle) << c.x << ", " << c.y;
    }
}
} // namespace
