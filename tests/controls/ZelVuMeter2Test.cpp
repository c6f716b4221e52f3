/*
 * Checks a segmented level meter through its getters and through the pixels of off-screen
 * snapshots. A gain set by a test becomes a level from 0 to 1, the level times the number of
 * segments says how many light up, and the colour in the middle of a segment shows the outcome.
 * Painting also moves the peak hold on, so a snapshot is a step in time as well as a reading, and
 * the hold tests depend on how many are taken and when.
 */
#include "controls/ZelVuMeter2.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Opaque ARGB values for exact comparison. A segment blended with black at partial opacity equals
// none of them, so a match also proves that the segment is fully lit.
constexpr juce::uint32 green = 0xff00b200, yellow = 0xffcccc00, red = 0xffff0000;

// 22 segments of 10 pixels on black, as the product's input meter (-72..0 dB).
struct ProductMeter : ::testing::Test
{
    ProductMeter()
    {
        meter.setSize (20, 220);
        meter.setSegments (16, 3, 3);
        meter.setRange (-72.0f, 0.0f);
        meter.setBackgroundColour (juce::Colours::black);
    }

    // Reads the middle of a segment, counted from 0 at the bottom, to stay clear of the separator
    // lines and the outline. Segment 0 is read at y = 220 - 0 - 5 = 215 and segment 21 at y = 5.
    juce::Colour segmentPixel (const juce::Image& image, int segmentFromBottom) const
    {
        return image.getPixelAt (10, 220 - segmentFromBottom * 10 - 5);
    }

    // googletest builds a new fixture for each TEST_F, so no level or held peak carries over from
    // one test to the next.
    ZelVuMeter2 meter;
};
} // namespace

TEST (ZelVuMeter2, SegmentColoursComeInGreenYellowRedOrder)
{
    ZelVuMeter2 meter;
    ASSERT_EQ (meter.getNumSegments(), 10);
    EXPECT_EQ (meter.getSegmentColour (0).getARGB(), green);
    EXPECT_EQ (meter.getSegmentColour (6).getARGB(), green);
    EXPECT_EQ (meter.getSegmentColour (7).getARGB(), yellow);
    EXPECT_EQ (meter.getSegmentColour (8).getARGB(), yellow);
    EXPECT_EQ (meter.getSegmentColour (9).getARGB(), red);

    // With 16, 3 and 3 the colours change at index 16 and at 16 + 3 = 19; both sides of each
    // boundary are checked.
    meter.setSegments (16, 3, 3);
    ASSERT_EQ (meter.getNumSegments(), 22);
    EXPECT_EQ (meter.getSegmentColour (15).getARGB(), green);
    EXPECT_EQ (meter.getSegmentColour (16).getARGB(), yellow);
    EXPECT_EQ (meter.getSegmentColour (18).getARGB(), yellow);
    EXPECT_EQ (meter.getSegmentColour (19).getARGB(), red);
    EXPECT_EQ (meter.getSegmentColour (21).getARGB(), red);
}

TEST (ZelVuMeter2, MapsGainToLevel)
{
    struct Case
    {
        bool linear;
        float dbMin, dbMax;
        double gain;
        float level;
    };
    // In dB mode the level is (20 log10 (gain) - dbMin) / (dbMax - dbMin), clamped to 0..1. Gain
    // 0.5 is -6.02 dB, so (-6.02 + 72) / 72 = 0.91638; gain 0.001 is -60 dB, so 12 / 72 = 0.16667.
    // Linear mode clamps the gain itself and ignores the dB range.
    const Case cases[] = {
        { false, -72.0f, 0.0f, 1.0, 1.0f },
        { false, -72.0f, 0.0f, 0.5, 0.91638f },
        { false, -72.0f, 0.0f, 0.001, 0.16667f },
        { false, -72.0f, 0.0f, 0.0, 0.0f },
        { false, -72.0f, 0.0f, 2.0, 1.0f },
        { false, -72.0f, 0.0f, -0.5, 0.0f },
        { false, -60.0f, 0.0f, 1.0e-5, 0.0f },
        { false, -40.0f, -20.0f, 0.5, 1.0f },
        { true, -72.0f, 0.0f, 0.25, 0.25f },
        { true, -72.0f, 0.0f, 1.5, 1.0f },
        { true, -72.0f, 0.0f, -0.2, 0.0f },
    };

    for (const auto& c : cases)
    {
        ZelVuMeter2 meter;
        meter.setLinearScale (c.linear);
        meter.setRange (c.dbMin, c.dbMax);
        meter.setLevel (c.gain);
        EXPECT_NEAR (meter.getLevel(), c.level, 1.0e-4) << "gain " << c.gain << (c.linear ? " linear" : " dB");
    }
}

TEST (ZelVuMeter2, EmptyRangeOrNaNGainShowsAnEmptyBar)
{
    // The layout's range defaults to 0..0 dB.
    struct Case
    {
        const char* name;
        bool linear;
        float dbMin, dbMax;
        double gain;
    };
    // A range of zero width would make a plain division yield NaN or infinity, and a NaN passes
    // through ordinary comparisons unnoticed, so both must end as level 0.
    const Case cases[] = {
        { "empty range, full gain", false, 0.0f, 0.0f, 1.0 },
        { "empty range, half gain", false, 0.0f, 0.0f, 0.5 },
        { "empty range, silence", false, -20.0f, -20.0f, 0.0 },
        { "upside-down range", false, 0.0f, -60.0f, 0.5 },
        { "NaN gain in dB", false, -72.0f, 0.0f, std::numeric_limits<double>::quiet_NaN() },
        { "NaN gain, linear", true, -72.0f, 0.0f, std::numeric_limits<double>::quiet_NaN() },
        { "NaN gain, empty range", false, 0.0f, 0.0f, std::numeric_limits<double>::quiet_NaN() },
    };

    for (const auto& c : cases)
    {
        ZelVuMeter2 meter;
        meter.setSize (20, 100);
        meter.setHoldPeak (true);
        meter.setLinearScale (c.linear);
        meter.setRange (c.dbMin, c.dbMax);
        meter.setLevel (c.gain);
        // Exact equality also catches a NaN, which equals nothing, not even itself.
        EXPECT_EQ (meter.getLevel(), 0.0f) << c.name;

        const auto image = meter.createComponentSnapshot (meter.getLocalBounds());

        // Visits the middle of each of the ten default segments, y = 5 to 95.
        for (int y = 5; y < 100; y += 10)
            EXPECT_EQ (image.getPixelAt (10, y).getARGB(), 0xff000000u) << c.name << ", y " << y;

        // Read after the snapshot because the peak is taken over while painting.
        EXPECT_EQ (meter.getPeakLevel(), 0.0f) << c.name;
    }
}

TEST (ZelVuMeter2, HoldTimeBecomesRepaintCount)
{
    // Seconds are clamped to 1..10 and counted at 30 repaints each: -3 becomes 1 s or 30 ticks, 15
    // becomes 10 s or 300.
    const std::pair<int, int> cases[] = { { 0, 30 }, { -3, 30 }, { 1, 30 }, { 2, 60 }, { 10, 300 }, { 15, 300 } };

    for (auto [seconds, ticks] : cases)
    {
        ZelVuMeter2 meter;
        meter.setHoldTime (seconds);
        EXPECT_EQ (meter.getHoldTicks(), ticks) << seconds << " s";
    }
}

TEST_F (ProductMeter, HalfGainLightsTwentySegmentsAndTheNextAtSixteenPercent)
{
    // Level 0.91638 times 22 segments is 20.16: indices 0 to 19 are fully lit, index 20 gets the
    // remaining 0.16 as its opacity and index 21 stays dark.
    meter.setLevel (0.5);
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());

    EXPECT_EQ (segmentPixel (image, 0).getARGB(), green);
    EXPECT_EQ (segmentPixel (image, 15).getARGB(), green);
    EXPECT_EQ (segmentPixel (image, 16).getARGB(), yellow);
    EXPECT_EQ (segmentPixel (image, 19).getARGB(), red);

    // Segment 21 of 22 is red at opacity 0.16 over black.
    const auto partial = segmentPixel (image, 20);
    EXPECT_NEAR (partial.getRed(), 0.164 * 255.0, 2.0);
    EXPECT_EQ (partial.getGreen(), 0);

    EXPECT_EQ (segmentPixel (image, 21).getARGB(), 0xff000000u);
}

TEST_F (ProductMeter, SegmentsAreSeparatedByBackgroundLines)
{
    meter.setLevel (1.0);
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());

    // The top edge of segment 1 (y = 200) carries a 2-pixel line in the background colour.
    EXPECT_EQ (image.getPixelAt (10, 200).getARGB(), 0xff000000u);
    EXPECT_EQ (image.getPixelAt (10, 205).getARGB(), green);
}

TEST (ZelVuMeter2, ReversedBarGrowsFromTheTop)
{
    for (bool reversed : { false, true })
    {
        ZelVuMeter2 meter;
        meter.setSize (20, 100);
        meter.setLinearScale (true);
        meter.setReversed (reversed);
        // Level 0.3 lights three of ten segments, so the two ends of the bar must differ whichever
        // way it grows.
        meter.setLevel (0.3);
        const auto image = meter.createComponentSnapshot (meter.getLocalBounds());

        const auto top = image.getPixelAt (10, 5).getARGB();
        const auto bottom = image.getPixelAt (10, 95).getARGB();
        EXPECT_EQ (reversed ? top : bottom, green) << "reversed " << reversed;
        EXPECT_EQ (reversed ? bottom : top, 0xff000000u) << "reversed " << reversed;
    }
}

TEST (ZelVuMeter2, RoundedSegmentsLeaveTheCornersDark)
{
    ZelVuMeter2 meter;
    meter.setSize (20, 100);
    meter.setRoundedStyle (true);
    meter.setLinearScale (true);
    meter.setLevel (1.0);
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());

    EXPECT_EQ (image.getPixelAt (10, 94).getARGB(), green);
    // Segment 0 spans y = 90 to 99, so this pixel lies in its upper left corner; x = 1 avoids the
    // outline in column 0.
    EXPECT_EQ (image.getPixelAt (1, 90).getARGB(), 0xff000000u);
}

TEST_F (ProductMeter, HoldsThePeakForItsNumberOfRepaints)
{
    meter.setHoldPeak (true);
    meter.setHoldTime (1);
    const int holdTicks = meter.getHoldTicks();

    // This first snapshot stores the peak of 1.0. The level may only drop afterwards, or there
    // would be no peak to hold.
    meter.setLevel (1.0);
    auto image = meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_EQ (segmentPixel (image, 21).getARGB(), red);

    meter.setLevel (0.0);

    for (int repaint = 1; repaint <= holdTicks; ++repaint)
    {
        image = meter.createComponentSnapshot (meter.getLocalBounds());
        ASSERT_EQ (segmentPixel (image, 21).getARGB(), red) << "repaint " << repaint;
    }

    // One repaint more than holdTicks ends the hold and clears the peak.
    image = meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_EQ (segmentPixel (image, 21).getARGB(), 0xff000000u);
    EXPECT_EQ (meter.getPeakLevel(), 0.0f);

    // The next repaint takes the current level as the new peak.
    meter.setLevel (0.5);
    image = meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_FLOAT_EQ (meter.getPeakLevel(), meter.getLevel());
    EXPECT_EQ (segmentPixel (image, 20).getARGB(), red) << "the held segment is drawn fully opaque";
}

TEST_F (ProductMeter, ARisingLevelRestartsTheHold)
{
    meter.setHoldPeak (true);
    meter.setLevel (0.25);

    // Uses up 20 ticks of the first hold, so that a hold not restarted by the rise would run out
    // in the loop further down.
    for (int repaint = 0; repaint < 20; ++repaint)
        meter.createComponentSnapshot (meter.getLocalBounds());

    meter.setLevel (0.3);
    const auto raised = meter.getLevel();
    meter.createComponentSnapshot (meter.getLocalBounds());
    meter.setLevel (0.0);

    // Counted from the first peak the hold would be over by now; counted from the rise it is not.
    for (int repaint = 1; repaint < meter.getHoldTicks(); ++repaint)
        meter.createComponentSnapshot (meter.getLocalBounds());

    EXPECT_FLOAT_EQ (meter.getPeakLevel(), raised);
}

TEST (ZelVuMeter2, ZeroSegmentsDrawOnlyBackgroundAndOutline)
{
    ZelVuMeter2 meter;
    meter.setSize (20, 100);
    meter.setSegments (0, 0, 0);
    // Peak hold and full level are switched on so that every path that looks up a segment runs
    // with none to find.
    meter.setHoldPeak (true);
    meter.setBackgroundColour (juce::Colour (0xff202020));
    meter.setLevel (1.0);
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());

    EXPECT_EQ (image.getPixelAt (10, 50).getARGB(), 0xff202020u);
    EXPECT_EQ (image.getPixelAt (0, 50), juce::Colour (0xff202020).brighter (0.4f));
}

TEST (ZelVuMeter2, OutlineTakesTheOpacityOfThePartialSegment)
{
    struct Case
    {
        double gain;
        float opacity;
    };
    // Gain 0.05 over ten segments is 0.5 of a segment, so the outline is drawn at half opacity,
    // about 36 instead of 73. Full gain leaves no partial segment and the outline is opaque.
    const Case cases[] = { { 0.05, 0.5f }, { 1.0, 1.0f } };

    for (const auto& c : cases)
    {
        ZelVuMeter2 meter;
        meter.setSize (20, 100);
        meter.setLinearScale (true);
        meter.setLevel (c.gain);
        const auto outline = meter.createComponentSnapshot (meter.getLocalBounds()).getPixelAt (0, 50);
        // Black brightened by 0.4 gives 255 - 255 / 1.4, about 73 in each channel.
        EXPECT_NEAR (outline.getRed(), 73.0 * c.opacity, 2.0) << "gain " << c.gain;
    }
}
