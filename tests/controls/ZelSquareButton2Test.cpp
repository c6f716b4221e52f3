/*
 * Renders two kinds of square button into images and checks their faces, texts, icons and
 * reactions to clicks. Colours are judged by sampling a pixel near the corner for the face and
 * searching the inner area for the pixel furthest from it, which stands for the text. Since
 * lighting a latch changes its face, tests set the state first and then ask for the face colour to
 * compare against. The first fixture pairs a latching with a momentary ZelSquareButton2, and the
 * second holds one SquareButton with a click counter.
 */
#include "controls/ZelSquareButton2.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour lightFace { 0xFFE0E0A0 };
const juce::Colour darkFace { 0xFF202840 };
const juce::Colour generateFace { 0xFF808880 };

// The snapshot is taken at the default scale of 1, so image coordinates are the component's own
// coordinates.
juce::Image snapshotOf (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false);
}

// Sums the differences of the four channels, from 0 for equal colours to 1020. The 8-bit values
// are promoted to int before subtraction, so a negative difference does not wrap.
int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
        + std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha());
}

/** The pixel of the inner area that differs most from the face: the colour of a fully
    covered text stroke, or the face itself when nothing was drawn on it. */
juce::Colour inkColour (const juce::Image& image, juce::Colour face)
{
    auto ink = face;

    // A border of 4 pixels is left out so that the outline and the smoothed corners are not taken
    // for text. An image of 8 pixels or less in either direction has no inner area and yields the
    // face.
    for (int y = 4; y < image.getHeight() - 4; ++y)
        for (int x = 4; x < image.getWidth() - 4; ++x)
            if (channelDistance (image.getPixelAt (x, y), face) > channelDistance (ink, face))
                ink = image.getPixelAt (x, y);

    return ink;
}

// The limit of 8 is for the sum over all channels: being off by 2 in each still passes, being off
// by 9 in a single one fails.
void expectColourNear (juce::Colour actual, juce::Colour expected, const std::string& what)
{
    EXPECT_LE (channelDistance (actual, expected), 8)
        << what << ": got " << actual.toDisplayString (true) << ", expected " << expected.toDisplayString (true);
}

struct SquareButtonFixture : public ::testing::Test
{
    SquareButtonFixture()
    {
        parent.setSize (200, 100);
        parent.setVisible (true);
        parent.addAndMakeVisible (latch);
        parent.addAndMakeVisible (momentary);
        latch.setBounds (0, 0, 120, 40);
        momentary.setBounds (0, 50, 120, 40);
    }

    // Declared before the buttons so that it is destroyed after them. Each button then detaches
    // itself from a parent that still exists.
    juce::Component parent;
    ZelSquareButton2 latch { "Latch", ZelSquareButton2::latch };
    ZelSquareButton2 momentary { "Tap", ZelSquareButton2::momentary };
};
} // namespace

//==============================================================================
TEST_F (SquareButtonFixture, ShowsTheTextOfEachState)
{
    struct TextCase
    {
        const char* off;
        const char* on;
        const char* shownOff;
        const char* shownOn;
    };

    // An empty on text falls back to the off text, as in the second row. The fallback does not
    // work the other way: with an empty off text the button shows nothing while off.
    const TextCase cases[] = {
        { "GENERATE", "STOP", "GENERATE", "STOP" },
        { "A", "", "A", "A" },
        { "", "B", "", "B" },
    };

    for (const auto& c : cases)
    {
        latch.setTexts (c.off, c.on);

        latch.setToggleState (false, juce::dontSendNotification);
        EXPECT_EQ (latch.getCurrentText(), juce::String (c.shownOff)) << c.off << "/" << c.on;

        latch.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (latch.getCurrentText(), juce::String (c.shownOn)) << c.off << "/" << c.on;
    }
}

TEST_F (SquareButtonFixture, BothTextsStartAsTheButtonName)
{
    EXPECT_EQ (latch.getTextOff(), "Latch");
    EXPECT_EQ (latch.getTextOn(), "Latch");
}

TEST_F (SquareButtonFixture, AnEmptyTextDrawsNothingOnTheFace)
{
    latch.setColour (juce::TextButton::buttonColourId, darkFace);
    latch.setTexts ("", "B");

    expectColourNear (inkColour (snapshotOf (latch), darkFace), darkFace, "off, empty text");

    latch.setToggleState (true, juce::dontSendNotification);
    // Read again after latching, because the lit face differs from darkFace. Measuring against the
    // old colour would take the face itself for ink.
    const auto litFace = latch.getFaceColour();
    expectColourNear (inkColour (snapshotOf (latch), litFace), litFace.contrasting (1.0f), "on, text B");
}

TEST_F (SquareButtonFixture, TextContrastsWithTheFace)
{
    struct FaceCase
    {
        juce::Colour face;
        bool latched;
        juce::Colour expectedText;
    };

    const FaceCase cases[] = {
        { lightFace, false, juce::Colours::black },
        { darkFace, false, juce::Colours::white },
        { generateFace, false, juce::Colours::black },
        // Lit, the grey-green of GENERATE turns a bright green that needs black text, while a
        // dark blue turns a saturated mid blue that keeps white text.
        { generateFace, true, juce::Colours::black },
        { darkFace, true, juce::Colours::white },
    };

    for (const auto& c : cases)
    {
        latch.setColour (juce::TextButton::buttonColourId, c.face);
        latch.setToggleState (c.latched, juce::dontSendNotification);

        const auto image = snapshotOf (latch);
        const auto face = latch.getFaceColour();

        // The point (4, 4) lies inside the rounded corner and away from the centred text, so it
        // shows the bare face.
        expectColourNear (image.getPixelAt (4, 4), face, "face of " + c.face.toDisplayString (true).toStdString());
        expectColourNear (inkColour (image, face), c.expectedText, "text on " + c.face.toDisplayString (true).toStdString());
    }
}

TEST_F (SquareButtonFixture, ALatchedFaceIsLighterAndMoreSaturated)
{
    latch.setColour (juce::TextButton::buttonColourId, darkFace);

    latch.setToggleState (true, juce::dontSendNotification);
    const auto lit = snapshotOf (latch).getPixelAt (4, 4);

    EXPECT_GT (lit.getLightness(), darkFace.getLightness());
    EXPECT_GT (lit.getSaturation(), darkFace.getSaturation());
    // Lighting must leave the hue alone while it raises lightness and brings saturation to about
    // 0.85, so the user still recognises the button's colour.
    EXPECT_NEAR (lit.getHue(), darkFace.getHue(), 0.01f);
    EXPECT_NEAR (lit.getSaturation(), 0.85f, 0.02f);
}

TEST_F (SquareButtonFixture, AMomentaryButtonKeepsItsFaceButAlternatesItsText)
{
    momentary.setColour (juce::TextButton::buttonColourId, darkFace);
    momentary.setTexts ("PUSH", "AGAIN");

    int clicks = 0;
    momentary.onClick = [&clicks] { ++clicks; };

    SyntheticMouse::click (momentary);

    EXPECT_EQ (clicks, 1);
    // The toggle state does flip on a momentary button. Only the text reveals it, since the face
    // stays as it is when off.
    EXPECT_TRUE (momentary.getToggleState());
    EXPECT_EQ (momentary.getCurrentText(), "AGAIN");
    expectColourNear (snapshotOf (momentary).getPixelAt (4, 4), darkFace, "momentary face while on");
}

TEST_F (SquareButtonFixture, AClickOnALatchFlipsAndReportsItsState)
{
    // Notes the state seen inside the callback, which shows that the flip happens before listeners
    // are told: true after the first click, false after the second.
    struct Recorder : public juce::Button::Listener
    {
        void buttonClicked (juce::Button* b) override { states.push_back (b->getToggleState()); }
        std::vector<bool> states;
    } recorder;

    latch.addListener (&recorder);

    SyntheticMouse::click (latch);
    SyntheticMouse::click (latch);

    // The button keeps only a pointer to its listener and outlives this local object, so the
    // listener has to be removed before the test ends.
    latch.removeListener (&recorder);
    EXPECT_EQ (recorder.states, (std::vector<bool> { true, false }));
}

TEST_F (SquareButtonFixture, OnlyAMomentaryButtonShowsThePointingHand)
{
    EXPECT_TRUE (momentary.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (latch.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (SquareButtonFixture, AnIconReplacesTheText)
{
    // The 10 x 10 icon is scaled by 4 to fill the height of 40. It then covers x from 40 to 79,
    // and the samples at 41 and 78 sit just inside its edges.
    juce::Image icon (juce::Image::ARGB, 10, 10, true);
    icon.clear (icon.getBounds(), juce::Colours::red);

    latch.setColour (juce::TextButton::buttonColourId, darkFace);
    latch.setTexts ("A VERY LONG CAPTION", "");
    latch.setIconImage (icon);

    const auto image = snapshotOf (latch);

    // Fitted and centred with its aspect kept: a 40 x 40 square in the middle of 120 x 40.
    expectColourNear (image.getPixelAt (60, 20), juce::Colours::red, "icon centre");
    expectColourNear (image.getPixelAt (41, 20), juce::Colours::red, "icon left edge");
    expectColourNear (image.getPixelAt (78, 20), juce::Colours::red, "icon right edge");

    // Searches the strip left of the icon, which a caption this long would reach if it were drawn.
    // The assertion stops at the first stray pixel instead of reporting hundreds.
    for (int y = 4; y < 36; ++y)
        for (int x = 4; x < 36; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), darkFace) << "text drawn at " << x << ", " << y;
}

TEST_F (SquareButtonFixture, ADisabledButtonIsGreyWithBlackText)
{
    latch.setColour (juce::TextButton::buttonColourId, darkFace);
    latch.setToggleState (true, juce::dontSendNotification);

    // A component counts as disabled when its parent is. Each pass enables its component again, so
    // the second pass tests the parent's effect alone. The latch is on throughout, and grey must
    // win over the lit face.
    for (auto* disabledComponent : { static_cast<juce::Component*> (&latch), &parent })
    {
        disabledComponent->setEnabled (false);

        const auto image = snapshotOf (latch);
        expectColourNear (image.getPixelAt (4, 4), juce::Colour (0xFF808080), "disabled face");
        expectColourNear (inkColour (image, juce::Colour (0xFF808080)), juce::Colours::black, "disabled text");

        disabledComponent->setEnabled (true);
    }
}

TEST_F (SquareButtonFixture, TheShadowPathIsTheRoundedOutline)
{
    const auto path = latch.getShadowPath();

    EXPECT_EQ (path.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 120.0f, 40.0f));
    EXPECT_TRUE (path.contains (60.0f, 20.0f));
    // The bounds reach the full 120 x 40, yet points 0.2 pixels in from two opposite corners are
    // outside, which a plain rectangle would contain.
    EXPECT_FALSE (path.contains (0.2f, 0.2f));
    EXPECT_FALSE (path.contains (119.8f, 39.8f));
}

//==============================================================================
struct PlainSquareButtonFixture : public ::testing::Test
{
    PlainSquareButtonFixture()
    {
        parent.setSize (200, 100);
        parent.addAndMakeVisible (button);
        button.setBounds (10, 10, 120, 30);
        button.onClick = [this] { ++clicks; };
    }

    juce::Component parent;
    SquareButton button { "OK" };
    int clicks = 0;
};

TEST_F (PlainSquareButtonFixture, AClickCallsOnClickAndAMomentaryButtonNeverLatches)
{
    SyntheticMouse::click (button);
    SyntheticMouse::click (button);

    EXPECT_EQ (clicks, 2);
    EXPECT_FALSE (button.isLatchedOn());
}

TEST_F (PlainSquareButtonFixture, APressThatTurnsIntoADragIsNoClick)
{
    SyntheticMouse::click (button, true);

    EXPECT_EQ (clicks, 0);
}

TEST_F (PlainSquareButtonFixture, AStillPressClicksHoweverLongItIsHeldAndAMoveDoesNot)
{
    for (const auto& c : SyntheticMouse::pressCases)
    {
        // The counter starts afresh for each press, so one wrong case does not upset the
        // expectations of those after it.
        clicks = 0;
        SyntheticMouse::press (button, c);
        EXPECT_EQ (clicks, c.isClick ? 1 : 0) << c.name;
    }
}

TEST_F (PlainSquareButtonFixture, AClickWithoutACallbackStillLatches)
{
    // Latching must not depend on a callback being set. The button is momentary by default here,
    // so it has to be made a latch first.
    button.onClick = nullptr;
    button.setMomentary (false);

    SyntheticMouse::click (button);

    EXPECT_TRUE (button.isLatchedOn());
}

TEST_F (PlainSquareButtonFixture, FaceAndTextFollowTheLatchAndTheEnabledState)
{
    struct LookCase
    {
        bool latched;
        bool enabled;
        juce::Colour face;
        juce::Colour text;
    };

    const LookCase cases[] = {
        { false, true, juce::Colour (0xFF404244), juce::Colours::white },
        { true, true, juce::Colour (0xFFFFFAFA), juce::Colours::black },
        { false, false, juce::Colour (0xFF404244), juce::Colour (0xFF808080) },
    };

    button.setMomentary (false);

    for (const auto& c : cases)
    {
        // The click must come before setEnabled, because a disabled button ignores it. The last
        // row relies on this: the button is still enabled and latched from the second row, is
        // clicked off, and is then disabled. A new row after a disabled one could not change the
        // latch this way.
        if (button.isLatchedOn() != c.latched)
            SyntheticMouse::click (button);

        button.setEnabled (c.enabled);

        const auto image = snapshotOf (button);
        expectColourNear (image.getPixelAt (3, 3), c.face, "face");
        expectColourNear (inkColour (image, c.face), c.text, "text");
    }
}

TEST_F (PlainSquareButtonFixture, ADisabledButtonIgnoresClicks)
{
    // As a latch the button would show a click that slipped through in two ways, by its state and
    // by the counter.
    button.setMomentary (false);
    parent.setEnabled (false);

    SyntheticMouse::click (button);

    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.isLatchedOn());
}
