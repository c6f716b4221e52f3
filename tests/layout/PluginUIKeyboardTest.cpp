/*
 * Plays on-screen keyboards with made-up mouse events and checks the raw MIDI bytes they send. The
 * fixture builds two keyboards on different channels, puts the interface on the desktop and
 * collects outgoing messages in a vector, which the tests then read by index.
 */
#include "LayoutTestSupport.h"

#include "controls/MidiKeyboardWithOverlays.h"

using namespace LayoutTest;

namespace
{
// The keyboard finds the key under the mouse only on a screen, so the interface goes into a
// window on the private display this executable runs.
struct KeyboardUI : ::testing::Test
{
    KeyboardUI()
    {
        ui.buildFromXml (onePage ("<Parameter ID=\"keys\" Type=\"Keyboard\" Label=\"Keys\" PosX=\"10\" PosY=\"20\" Width=\"300\" Height=\"80\">"
                                  "<Keyboard StartNote=\"48\" EndNote=\"84\" Channel=\"1\" WhiteColor=\"0xFFF0F0F0\" VisibleNotes=\"10\"/></Parameter>"
                                  "<Parameter ID=\"ch3\" Type=\"Keyboard\" PosX=\"10\" PosY=\"120\" Width=\"300\" Height=\"80\">"
                                  "<Keyboard StartNote=\"48\" EndNote=\"84\" Channel=\"3\"/></Parameter>"));
        ui.setTopLeftPosition (50, 50);
        ui.addToDesktop (0);
        // push_back copies the message, so the tests can read it after the callback has returned.
        ui.onMidiMessage = [this] (const juce::MidiMessage& m) { messages.push_back (m); };
    }

    ~KeyboardUI() override { ui.removeFromDesktop(); }

    // Throws on a wrong ID, so a test fails with a clear message instead of using a null pointer.
    MidiKeyboardWithOverlays& keyboard (const juce::String& id)
    {
        auto* k = childAs<MidiKeyboardWithOverlays> (*ui.getPage (0), id);

        if (k == nullptr)
            throw std::runtime_error ("no keyboard " + id.toStdString());

        return *k;
    }

    /** Presses and releases middle C at the left of the key, clear of the black key beside it. */
    void clickMiddleC (MidiKeyboardWithOverlays& keys, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // For a key 30 wide the press lands 6 from its left edge.
        const auto key = keys.getRectangleForKey (60);
        const juce::Point<float> p { key.getX() + 0.2f * key.getWidth(), key.getCentreY() };
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &keys, &keys, now, p, now, 1, false);
        // The handlers are called directly: the press sends the note-on and the release the
        // note-off.
        keys.mouseDown (e);
        keys.mouseUp (e);
    }

    std::vector<juce::uint8> bytes (size_t index) const
    {
        // at() throws if too few messages arrived.
        const auto& m = messages.at (index);
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }

    TestUI ui;
    std::vector<juce::MidiMessage> messages;
};

//==============================================================================
struct VelocityCase
{
    float velocity;
    juce::uint8 byte;
};
// The 0 to 1 velocity is scaled by 127 and cut: 0.5 gives 63.5 and is sent as 63.
const VelocityCase velocityCases[] = { { 1.0f, 127 }, { 0.5f, 63 }, { 0.01f, 1 } };

TEST_F (KeyboardUI, AClickOnMiddleCSendsNoteOnAndOff)
{
    auto& keys = keyboard ("keys");
    EXPECT_EQ (keys.getBounds(), juce::Rectangle<int> (10, 20, 300, 80));
    // Width 300 shared by 10 visible notes.
    EXPECT_FLOAT_EQ (keys.getKeyWidth(), 30.0f);

    for (const auto& c : velocityCases)
    {
        // Keeps indices 0 and 1 pointing at this row's pair.
        messages.clear();
        // False stops the press height on the key from scaling the velocity.
        keys.setVelocity (c.velocity, false);
        clickMiddleC (keys);

        ASSERT_EQ (messages.size(), 2u) << "velocity " << c.velocity;
        EXPECT_EQ (bytes (0), (std::vector<juce::uint8> { 0x90, 60, c.byte })) << "velocity " << c.velocity;
        // A true note-off, carrying the same velocity as the press.
        EXPECT_EQ (bytes (1), (std::vector<juce::uint8> { 0x80, 60, c.byte }));
        EXPECT_EQ (messages[0].getTimeStamp(), 0.0);
    }
}

TEST_F (KeyboardUI, EachKeyboardPlaysOnItsOwnChannel)
{
    auto& keys = keyboard ("ch3");
    keys.setVelocity (1.0f, false);
    clickMiddleC (keys);

    ASSERT_EQ (messages.size(), 2u);
    // The low four bits hold the channel less one, so channel 3 gives 0x92.
    EXPECT_EQ (bytes (0), (std::vector<juce::uint8> { 0x92, 60, 127 }));
    EXPECT_EQ (bytes (1)[0], 0x82);
}

TEST_F (KeyboardUI, ARightClickNeverPlays)
{
    clickMiddleC (keyboard ("keys"), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (messages.empty());
}
} // namespace
