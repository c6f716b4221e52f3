/*
 * Drives a one-octave on-screen keyboard with synthetic mouse events and checks what it plays and
 * what it paints. The fixture joins a key state, a listener that logs the notes the state reports,
 * and the keyboard itself, and turns note numbers into points on the keys. The playing tests send
 * mouse events straight to the keyboard and read the state or the log, while the drawing tests
 * compare pixels taken in different places or before and after a setting changes.
 */
#include "controls/MidiKeyboardWithOverlays.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
struct NoteLog : juce::MidiKeyboardState::Listener
{
    // The velocity is dropped, so logged events compare on direction, channel and note alone.
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float) override { events.push_back ({ true, channel, note }); }
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override { events.push_back ({ false, channel, note }); }

    struct Event
    {
        bool on;
        int channel, note;
        bool operator== (const Event& o) const { return on == o.on && channel == o.channel && note == o.note; }
    };

    std::vector<Event> events;
};

// One octave from middle C, 20 pixels a white key, black keys the full height like the
// layout builder makes them.
struct Keyboard : ::testing::Test
{
    Keyboard()
    {
        state.addListener (&log);
        keyboard.setAvailableRange (60, 71);
        keyboard.setKeyWidth (20.0f);
        keyboard.setBlackNoteLengthProportion (0.6f);
        keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xFFF0F0E0));
        // The range 60 to 71 holds seven white keys, which at 20 pixels each fill the width of 140
        // exactly, so the whole octave is in view.
        keyboard.setBounds (100, 100, 140, 60);
        keyboard.addToDesktop (0);
        keyboard.setVisible (true);
    }

    ~Keyboard() override
    {
        keyboard.removeFromDesktop();
        state.removeListener (&log);
    }

    juce::MouseEvent at (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return SyntheticMouse::event (keyboard, p, p, false, mods);
    }

    // Key 60 starts at x 0 and is 20 wide, so it gives (5, 50), near the bottom of the 60 pixel
    // height. Black keys are hit in the middle of their width at y 10.
    juce::Point<float> centreOf (int note)
    {
        // White keys are hit low and at their left, clear of the black keys beside them.
        const auto key = keyboard.getRectangleForKey (note);
        const auto isBlack = juce::MidiMessage::isMidiNoteBlack (note);
        return { isBlack ? key.getCentreX() : key.getX() + 0.25f * key.getWidth(), isBlack ? 10.0f : 50.0f };
    }

    // The keyboard is built on a reference to the state, so the state is declared first and
    // destroyed last.
    juce::MidiKeyboardState state;
    NoteLog log;
    MidiKeyboardWithOverlays keyboard { state, juce::KeyboardComponentBase::horizontalKeyboard };
};

//==============================================================================
TEST_F (Keyboard, ALeftClickPlaysTheKeyUnderThePointer)
{
    const auto c = centreOf (60);
    keyboard.mouseDown (at (c));
    EXPECT_TRUE (state.isNoteOn (1, 60));
    keyboard.mouseUp (at (c));
    EXPECT_FALSE (state.isNoteOn (1, 60));

    EXPECT_EQ (log.events, (std::vector<NoteLog::Event> { { true, 1, 60 }, { false, 1, 60 } }));
}

TEST_F (Keyboard, ARightClickNeverPlaysAndReportsTheKey)
{
    std::vector<int> rightClicks;
    keyboard.onRightClick = [&rightClicks] (int note) { rightClicks.push_back (note); };
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    for (const int note : { 62, 61 })
    {
        const auto p = centreOf (note);
        keyboard.mouseDown (at (p, right));
        // The drag moves one white key's width sideways, so a handler that played or reported on
        // drag would leave extra entries in the two lists.
        keyboard.mouseDrag (at (p + juce::Point<float> (20.0f, 0.0f), right));
        keyboard.mouseUp (at (p, right));
    }

    EXPECT_TRUE (log.events.empty());
    EXPECT_EQ (rightClicks, (std::vector<int> { 62, 61 }));
}

TEST_F (Keyboard, OverlaysTakeTheirOwnColourOrTheDefaultForTheKeyKind)
{
    const auto white = centreOf (64).toInt();
    const auto black = centreOf (61).toInt();
    // White keys are shaded from top to bottom, so the expected blend starts from the pixel really
    // painted here, not from the colour that was set.
    const auto whiteBefore = pixelOf (keyboard, white.x, white.y);
    const auto blackBefore = pixelOf (keyboard, black.x, black.y);

    keyboard.addKeyOverlay (64, { 0.0f, 0.0f, 1.0f, 1.0f });
    keyboard.addKeyOverlay (61, { 0.0f, 0.0f, 1.0f, 1.0f });
    keyboard.addKeyOverlay (61, { 0.0f, 0.0f, 1.0f, 1.0f }, juce::Colours::blue); // only the first counts
    EXPECT_EQ (keyboard.getNumKeyOverlays(), 3);

    const auto expectNear = [] (juce::Colour actual, juce::Colour expected) {
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2);
    };

    // Alpha 0x80 is 128 of 255, about half, so a green of 200 under the red ends near 100. The
    // tolerance of 2 absorbs rounding.
    expectNear (pixelOf (keyboard, white.x, white.y), whiteBefore.overlaidWith (juce::Colours::red.withAlpha ((juce::uint8) 0x80)));
    expectNear (pixelOf (keyboard, black.x, black.y), blackBefore.overlaidWith (juce::Colours::yellow.withAlpha ((juce::uint8) 0x80)));

    // Without this the red overlay would still be the first on key 64 and the blue one would not
    // show.
    keyboard.clearKeyOverlays();
    keyboard.addKeyOverlay (64, { 0.0f, 0.0f, 1.0f, 1.0f }, juce::Colours::blue);
    expectNear (pixelOf (keyboard, white.x, white.y), juce::Colours::blue);
}

TEST_F (Keyboard, WhiteKeysAreShadedFromDarkAtTheTopToTheirColourAtTheBottom)
{
    // F has no black key over its left side; the framework's own shadow covers the top 5 rows.
    const auto x = (int) centreOf (65).x;
    const auto top = pixelOf (keyboard, x, 8);
    const auto bottom = pixelOf (keyboard, x, 55);
    EXPECT_LT (top.getBrightness(), bottom.getBrightness() - 0.1f);

    keyboard.setCustomDrawing (false);
    EXPECT_EQ (pixelOf (keyboard, x, 8), pixelOf (keyboard, x, 55));
}

TEST_F (Keyboard, NoteNumbersAndTheVelocityBubbleAreOptional)
{
    const auto x = (int) centreOf (62).x;
    const auto plain = keyboard.createComponentSnapshot (keyboard.getLocalBounds());

    keyboard.setShowNoteNumbers (true);
    const auto numbered = keyboard.createComponentSnapshot (keyboard.getLocalBounds());

    int changed = 0;

    // The window is 17 by 14 pixels around x 25 on key 62. One differing pixel is enough, so the
    // test does not depend on the exact shape of the digits.
    for (int y = 30; y < 44; ++y)
        for (int dx = -8; dx <= 8; ++dx)
            changed += plain.getPixelAt (x + dx, y) != numbered.getPixelAt (x + dx, y) ? 1 : 0;

    EXPECT_GT (changed, 0);

    keyboard.mouseMove (at (centreOf (62)));
    EXPECT_FALSE (keyboard.getBubble().isVisible());

    keyboard.setShowVelocityBubble (true);
    keyboard.mouseMove (at (centreOf (62)));
    EXPECT_TRUE (keyboard.getBubble().isVisible());

    // The read-out must not stand between the mouse and the keys.
    keyboard.mouseDown (at (centreOf (62)));
    EXPECT_TRUE (state.isNoteOn (1, 62));
    keyboard.mouseUp (at (centreOf (62)));
}
} // namespace
