#include "controls/ImgAnimation.h"
#include "controls/NeedleVuMeter.h"
#include "controls/ZelRealisticLED.h"
#include "FilmStripImages.h"
#include "SyntheticMouse.h"

#include <gtest/gtest.h>

#include <limits>

using namespace FilmStripImages;

namespace
{
constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();

//==============================================================================
struct NeedleCase { int frames; float level; int frame; bool drawn; };
const NeedleCase needleCases[] = {
    { 51, 0.5f,  25, true },
    { 51, 1.0f,  50, true },
    { 51, 0.0f,  0,  true },
    { 51, 0.99f, 49, true },
    { 51, 1.5f,  75, false },    // beyond the strip: no needle
    { 51, -0.2f, -10, false },
    { 51, notANumber, 0, true },
    { 0,  0.8f,  0,  true },     // no frame count: the whole strip is the needle
};

TEST (NeedleVuMeter, DrawsTheNeedleFrameOfTheLevelOverItsFace)
{
    for (const auto& c : needleCases)
    {
        const auto stripFrames = std::max (1, c.frames);
        NeedleVuMeter meter (solid (40, 30, frameColour (200)), numberedStrip (stripFrames, 20, 10), c.frames);
        meter.setSize (40, 30);
        meter.setLevel (c.level);

        EXPECT_EQ (meter.getCurrentFrame(), c.frame) << c.frames << " frames at " << c.level;
        EXPECT_EQ (frameShownAt (meter, 5, 5), c.drawn ? c.frame : 200) << c.frames << " frames at " << c.level;
        EXPECT_EQ (frameShownAt (meter, 30, 5), 200);   // the face, beside the needle
        EXPECT_EQ (frameShownAt (meter, 5, 20), 200);   // and below it
    }
}

TEST (NeedleVuMeter, WorksWithoutAFace)
{
    NeedleVuMeter meter ({}, numberedStrip (3, 10, 10), 3);
    meter.setSize (20, 20);
    meter.setLevel (1.0f);
    EXPECT_EQ (frameShownAt (meter, 5, 5), 2);
    EXPECT_EQ (frameShownAt (meter, 15, 15), -1);
}

//==============================================================================
struct BrightnessCase { double value; float brightness; int glowRadius; };
const BrightnessCase brightnessCases[] = {
    { 0.1, 0.4f, 4 }, { 0.7, 0.7f, 7 }, { 3.0, 1.0f, 10 }, { 1.0, 1.0f, 10 }, { 0.0, 0.4f, 4 },
    { 0.4, 0.4f, 4 }, { -5.0, 0.4f, 4 }, { std::numeric_limits<double>::quiet_NaN(), 0.4f, 4 },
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

    const auto render = [&led] (double value)
    {
        led.setBrightness (value);
        return led.createComponentSnapshot (led.getLocalBounds(), true, 1.0f);
    };

    const auto dim = render (0.0);
    const auto bright = render (1.0);

    // Inside the disc, clear of the highlight and the rim: the lamp's own colour.
    EXPECT_EQ (dim.getPixelAt (27, 20), juce::Colour (0xFF20C040).withBrightness (0.4f));
    EXPECT_EQ (bright.getPixelAt (27, 20), juce::Colour (0xFF20C040).withBrightness (1.0f));

    // Outside the disc only the glow reaches.
    EXPECT_GT (bright.getPixelAt (4, 20).getAlpha(), dim.getPixelAt (4, 20).getAlpha());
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
    EXPECT_EQ (led.getGlowRadius(), 1);

    led.setSize (3, 3);
    EXPECT_EQ (led.getGlowRadius(), 0);
    EXPECT_GT (pixelOf (led, 1, 1).getAlpha(), 0);
}

//==============================================================================
struct AnimationCase { int frames; float position; int frame; };
const AnimationCase animationCases[] = {
    { 10, 0.5f, 4 }, { 10, 1.2f, 9 }, { 10, -0.3f, 0 }, { 10, 1.0f, 9 }, { 10, 0.0f, 0 },
    { 10, notANumber, 0 }, { 10, std::numeric_limits<float>::infinity(), 9 },
    { 1, 0.9f, 0 }, { 0, 0.9f, 0 },
};

TEST (ImgAnimation, ShowsTheFrameOfThePositionWithinTheStrip)
{
    for (const auto& c : animationCases)
    {
        ImgAnimation animation (numberedStrip (std::max (1, c.frames), 12, 8), c.frames);
        animation.setSize (20, 20);
        animation.setPosition (c.position);

        EXPECT_EQ (animation.getCurrentFrame(), c.frame) << c.frames << " frames at " << c.position;
        EXPECT_EQ (frameShownAt (animation, 2, 2), c.frame) << c.frames << " frames at " << c.position;
        EXPECT_EQ (frameShownAt (animation, 15, 2), -1);
        EXPECT_EQ (frameShownAt (animation, 2, 10), -1);
    }
}

TEST (ImgAnimation, IsABlackRectangleWithoutAStrip)
{
    ImgAnimation animation ({}, 4);
    animation.setSize (10, 10);
    animation.setPosition (0.5f);
    EXPECT_EQ (pixelOf (animation, 5, 5), juce::Colours::black);
    EXPECT_EQ (pixelOf (animation, 9, 9), juce::Colours::black);
}
} // namespace
