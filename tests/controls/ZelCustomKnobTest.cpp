/*
 * Checks the rotary knob from three sides: the layout it computes for a given size and angle, the
 * pixels it paints, and the outline it offers for a shadow. The layout is tested as a plain
 * calculation, without building a knob. The painting tests then size a real component and probe
 * single pixels, whose expected colours follow from that same layout.
 */
#include "controls/ZelCustomKnob.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
// The tolerance absorbs float rounding, for instance from turning the pointer; the text names the
// table row in a failure.
void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected, const char* what)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-4f) << what;
    EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-4f) << what;
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-4f) << what;
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-4f) << what;
}

//==============================================================================
struct KnobGeometryCase
{
    const char* what;
    int width, height;
    float angle;
    juce::Point<float> centre;
    int radius;
    // The pointer is given as the upright box around the shape after it has been turned.
    juce::Rectangle<float> body, pointer;
};

constexpr auto quarterTurn = juce::MathConstants<float>::halfPi;

// The radius is half the smaller side less 4, cut to a whole number and kept at 0 or above: 61 x
// 80 gives 30.5 - 4 = 26.5, so 26, and 6 x 6 gives 3 - 4, so 0. The pointer starts at the rim and
// reaches 0.3 * 26 = 7.8 inwards; a quarter turn about the centre swaps its width and height.
const KnobGeometryCase knobGeometryCases[] = {
    { "60 x 60, pointer up", 60, 60, 0.0f, { 30.0f, 30.0f }, 26, { 4.0f, 4.0f, 52.0f, 52.0f }, { 28.5f, 4.0f, 3.0f, 7.8f } },
    { "60 x 60, pointer right", 60, 60, quarterTurn, { 30.0f, 30.0f }, 26, { 4.0f, 4.0f, 52.0f, 52.0f }, { 48.2f, 28.5f, 7.8f, 3.0f } },
    { "61 x 80 (odd width)", 61, 80, 0.0f, { 30.5f, 40.0f }, 26, { 4.5f, 14.0f, 52.0f, 52.0f }, { 29.0f, 14.0f, 3.0f, 7.8f } },
    { "too small for the rim", 6, 6, 0.0f, { 3.0f, 3.0f }, 0, { 3.0f, 3.0f, 0.0f, 0.0f }, { 1.5f, 3.0f, 3.0f, 0.0f } },
};

TEST (ZelCustomKnob, PlacesDiscAndPointerByTheSmallerHalfOfItsSize)
{
    for (const auto& c : knobGeometryCases)
    {
        const auto g = ZelCustomKnob::geometryFor (0, 0, c.width, c.height, c.angle);
        EXPECT_EQ (g.radius, c.radius) << c.what;
        EXPECT_FLOAT_EQ (g.centre.x, c.centre.x) << c.what;
        EXPECT_FLOAT_EQ (g.centre.y, c.centre.y) << c.what;
        expectRect (g.body, c.body, c.what);
        expectRect (g.pointer.getBounds(), c.pointer, c.what);
    }
}

TEST (ZelCustomKnob, DrawsItselfWithItsOwnColours)
{
    ZelCustomKnob knob ("knob");
    knob.setSize (60, 60);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5, juce::dontSendNotification); // halfway between the default end angles: straight up

    // The knob serves as its own LookAndFeel, so the colours set on it further down are the ones
    // it paints with.
    EXPECT_EQ (&knob.getLookAndFeel(), static_cast<juce::LookAndFeel*> (&knob));
    EXPECT_EQ (knob.getLookAndFeelColour (juce::Slider::backgroundColourId).getARGB(), 0xFF404040u);
    EXPECT_EQ (knob.getLookAndFeelColour (juce::Slider::textBoxOutlineColourId).getARGB(), 0xFF606060u);
    EXPECT_EQ (knob.getLookAndFeelColour (juce::Slider::thumbColourId).getARGB(), 0xFFABAB2Au);
    EXPECT_EQ (knob.getMouseDragSensitivity(), 256);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);

    // At this size the pointer covers x 28.5 to 31.5 and y 4 to 11.8, so (30, 7) lies well inside
    // it, and (2, 2) lies outside the disc.
    EXPECT_EQ (pixelOf (knob, 30, 40), juce::Colour (0xFF404040));
    EXPECT_EQ (pixelOf (knob, 30, 7), juce::Colour (0xFFABAB2A));
    EXPECT_EQ (pixelOf (knob, 30, 20), juce::Colour (0xFF404040)); // the pointer covers 30 % of the radius only
    EXPECT_EQ (pixelOf (knob, 2, 2).getAlpha(), 0);

    knob.setLookAndFeelColour (juce::Slider::backgroundColourId, juce::Colour (0xFF0000C0));
    knob.setLookAndFeelColour (juce::Slider::thumbColourId, juce::Colour (0xFF00C000));
    // The minimum turns the pointer to JUCE's default start angle, at the lower left.
    knob.setValue (0.0, juce::dontSendNotification);

    EXPECT_EQ (pixelOf (knob, 30, 40), juce::Colour (0xFF0000C0));
    EXPECT_EQ (pixelOf (knob, 30, 7), juce::Colour (0xFF0000C0)); // the pointer has turned away
}

TEST (ZelCustomKnob, DrawsItsCaptionInsideTheDisc)
{
    ZelCustomKnob knob ("knob");
    knob.setSize (80, 80);
    knob.setRange (0.0, 1.0);
    knob.setLookAndFeelColour (juce::Slider::textBoxTextColourId, juce::Colours::white);

    // Only the caption changes between the two snapshots, so each differing pixel is due to it.
    const auto before = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
    knob.setCaption ("GAIN");
    EXPECT_EQ (knob.getCaption(), "GAIN");
    const auto after = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);

    int changed = 0;

    for (int y = 30; y < 50; ++y)
        for (int x = 20; x < 60; ++x)
            changed += after.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;

    // The window holds 800 pixels; asking for just over 20 keeps the test independent of the font.
    EXPECT_GT (changed, 20);
}

TEST (ZelCustomKnob, OutlinesItsDiscForAShadow)
{
    ZelCustomKnob knob ("knob");
    knob.setSize (61, 80);
    // The outline starts at x = 4.0, half a pixel left of the body in the 61 x 80 row above.
    expectRect (knob.getShadowPath().getBounds(), { 4.0f, 14.0f, 52.0f, 52.0f }, "61 x 80");
}
} // namespace
