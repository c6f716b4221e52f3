/*
 * Checks a round lamp whose brightness drives both its colour and the glow around it. Brightness
 * is held between 0.4 and 1, the disc and highlight are laid out from the width, and the glow
 * radius grows with width and brightness. The rendering test compares a dim and a bright snapshot
 * of the same lamp at chosen pixels.
 */
#include "controls/ZelRealisticLED.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
//==============================================================================
struct BrightnessCase
{
    double value;
    float brightness;
    int glowRadius;
};
// The glow radius fits a quarter of the width times the brightness: 40 / 4 * 0.7 = 7. NaN falls
// back to the dimmest level.
const BrightnessCase brightnessCases[] = {
    { 0.1, 0.4f, 4 },
    { 0.7, 0.7f, 7 },
    { 3.0, 1.0f, 10 },
    { 1.0, 1.0f, 10 },
    { 0.0, 0.4f, 4 },
    { 0.4, 0.4f, 4 },
    { -5.0, 0.4f, 4 },
    { std::numeric_limits<double>::quiet_NaN(), 0.4f, 4 },
    { std::numeric_limits<double>::infinity(), 1.0f, 10 },
};

TEST (ZelRealisticLED, KeepsItsBrightnessBetweenADimGlowAndFull)
{
    ZelRealisticLED led;
    led.setSize (40, 40);
    EXPECT_FLOAT_EQ (led.getBrightness(), 0.4f);
    EXPECT_EQ (led.getLedColour(), juce::Colour (0xFFFF0000));

    for (const auto& c : brightnessCases)
    {
        led.setBrightness (c.value);
        EXPECT_FLOAT_EQ (led.getBrightness(), c.brightness) << c.value;
        EXPECT_EQ (led.getGlowRadius(), c.glowRadius) << c.value;
    }
}

TEST (ZelRealisticLED, DrawsItsDiscFromTheWidthAloneAtTheTopLeft)
{
    for (const auto height : { 40, 100 })
    {
        ZelRealisticLED led;
        led.setSize (40, height);

        const auto body = led.getBodyPath().getBounds();
        // The disc is inset by a fifth of the width and spans three fifths, 8 and 24 for 40,
        // whatever the height.
        EXPECT_EQ (body, juce::Rectangle<float> (8.0f, 8.0f, 24.0f, 24.0f)) << height;

        const auto highlight = led.getHighlightPath().getBounds();
        EXPECT_NEAR (highlight.getX(), 13.2f, 1.0e-4f);
        EXPECT_NEAR (highlight.getY(), 13.2f, 1.0e-4f);
        EXPECT_NEAR (highlight.getWidth(), 9.6f, 1.0e-4f);
    }
}

TEST (ZelRealisticLED, LightsItsColourAndGlowsMoreWhenBrighter)
{
    ZelRealisticLED led;
    led.setSize (40, 40);
    led.setLedColour (juce::Colour (0xFF20C040));

    const auto render = [&led] (double value) {
        led.setBrightness (value);
        return led.createComponentSnapshot (led.getLocalBounds(), true, 1.0f);
    };

    const auto dim = render (0.0);
    // Asking for 0 still lights the lamp at 0.4, so the dim picture is not black.
    const auto bright = render (1.0);

    // Inside the disc, clear of the highlight and the rim: the lamp's own colour.
    EXPECT_EQ (dim.getPixelAt (27, 20), juce::Colour (0xFF20C040).withBrightness (0.4f));
    EXPECT_EQ (bright.getPixelAt (27, 20), juce::Colour (0xFF20C040).withBrightness (1.0f));

    // Outside the disc only the glow reaches.
    EXPECT_GT (bright.getPixelAt (4, 20).getAlpha(), dim.getPixelAt (4, 20).getAlpha());
    // The corner is about 27 pixels from the centre, beyond the disc's 12 plus the glow's 10.
    EXPECT_EQ (bright.getPixelAt (39, 39).getAlpha(), 0);

    // The highlight is lighter than the lamp.
    EXPECT_GT (bright.getPixelAt (18, 18).getBrightness(), bright.getPixelAt (27, 20).getBrightness() - 0.001f);
    EXPECT_GT (dim.getPixelAt (18, 18).getBrightness(), dim.getPixelAt (27, 20).getBrightness());
}

TEST (ZelRealisticLED, ATinyLampHasNoGlowAndStillDraws)
{
    ZelRealisticLED led;
    led.setSize (6, 6);
    led.setBrightness (1.0);
    // 6 / 4 = 1.5 is cut to 1, and below, 3 / 4 is cut to 0.
    EXPECT_EQ (led.getGlowRadius(), 1);

    led.setSize (3, 3);
    EXPECT_EQ (led.getGlowRadius(), 0);
    EXPECT_GT (pixelOf (led, 1, 1).getAlpha(), 0);
}
} // namespace
