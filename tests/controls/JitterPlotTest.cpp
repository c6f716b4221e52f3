#include "controls/JitterPlot.h"

#include <gtest/gtest.h>

namespace
{
bool isTrace (juce::Colour c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90; }

int tracePixelsInColumn (const juce::Image& image, int x)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        count += isTrace (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}
} // namespace

TEST (JitterPlot, TheScaleHoldsTheLargestPointInOneTwoOrFive)
{
    struct Case
    {
        double largest, scale;
    };
    const Case cases[] = { { 0.0, 1.0 }, { 0.3, 1.0 }, { 1.0, 1.0 }, { 1.01, 2.0 }, { 4.9, 5.0 }, { 24.6, 50.0 }, { 100.0, 100.0 }, { 101.0, 200.0 }, { 600.0, 1000.0 } };

    for (const auto& c : cases)
    {
        JitterPlot plot (10.0);

        // The largest may be below zero: the scale is the same either way.
        for (const auto sign : { 1.0, -1.0 })
        {
            plot.setPoints ({ { 2.0, 0.5 * c.largest }, { 1.0, sign * c.largest } });
            EXPECT_EQ (plot.getScaleMicroseconds(), c.scale) << c.largest << " " << sign;
        }
    }
}

TEST (JitterPlot, TheTraceBreaksWhereFramesAreMissing)
{
    JitterPlot plot (10.0);
    plot.setSize (600, 200);

    // A frame every 40 ms over the last ten seconds, less a second from 6 s to 5 s ago.
    std::vector<juce::Point<double>> points;

    for (int i = 250; i > 0; --i)
        if (const auto ago = i * 0.04; ago > 6.0 || ago < 5.0)
            points.push_back ({ ago, 0.0 });

    plot.setPoints (points);
    const auto image = plot.createComponentSnapshot (plot.getLocalBounds(), true, 1.0f);

    // The plot's area runs from 62 to 594 pixels: ten seconds over 532 pixels.
    const auto xOf = [] (double secondsAgo) { return juce::roundToInt (594.0 - secondsAgo / 10.0 * 532.0); };
    EXPECT_GT (tracePixelsInColumn (image, xOf (8.0)), 0);
    EXPECT_GT (tracePixelsInColumn (image, xOf (2.0)), 0);
    EXPECT_EQ (tracePixelsInColumn (image, xOf (5.5)), 0);
}
