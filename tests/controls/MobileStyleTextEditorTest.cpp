/*
 * Checks a text entry overlay that covers its parent and holds a prompt, an editor with a clear
 * area, and an OK button. The fixture records committed strings and counts edits; the tests show
 * the overlay, act on it and read those records. Some effects arrive only through the message
 * loop, so tests pump messages or poll for a condition before they check.
 */
#include "controls/MobileStyleTextEditor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
struct MobileEntry : ::testing::Test
{
    MobileEntry()
    {
        parent.setSize (400, 300);
        parent.addAndMakeVisible (overlay);
        overlay.setBounds (parent.getLocalBounds());
        overlay.onTextEntered = [this] (const juce::String& text) { entered.add (text); };
        overlay.getEditor().onTextChange = [this] { ++textChanges; };
    }

    // Lets the delayed focus call and any fade finish before the widgets go.
    ~MobileEntry() override { pumpMessages (400); }

    void show (const juce::String& text = "hello")
    {
        overlay.showEditor (true, "Level: ", text, 200, 40);
    }

    // Press and release share one position and time, with one click and no drag, so the event
    // reads as a still click. The point is relative to c.
    juce::MouseEvent releaseAt (juce::Component& c, juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false };
    }

    // Searches the children by type and label, because getOkButton() returns a single pointer and
    // could not reveal a duplicate.
    int countOkButtons() const
    {
        int count = 0;

        for (auto* child : overlay.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "OK")
                ++count;

        return count;
    }

    juce::Component parent;
    MobileStyleTextEditor overlay { 0, {} };
    juce::StringArray entered;
    int textChanges = 0;
};

//==============================================================================
TEST_F (MobileEntry, ShowingLaysOutPromptEditorAndOkButton)
{
    show();
    pumpMessages (300);

    const auto& editor = overlay.getEditor();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getPrompt().getText(), "Level: ");
    EXPECT_LE (overlay.getPrompt().getBounds().getCentre().getDistanceFrom ({ 200, 15 }), 1);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (84, 28, 200, 40));
    EXPECT_EQ (editor.getText(), "hello");
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), 34.0f);
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), juce::Colours::black.contrasting (1.0f));
    ASSERT_NE (overlay.getOkButton(), nullptr);
    // The button starts 5 pixels after the editor, whose right edge is at 84 + 200 = 284.
    EXPECT_EQ (overlay.getOkButton()->getBounds(), juce::Rectangle<int> (289, 28, 80, 40));
    // The editor posts its change callbacks, so a zero means something only after the pump above.
    EXPECT_EQ (textChanges, 0);
}

TEST_F (MobileEntry, ShowingTwiceKeepsOneOkButton)
{
    show();
    show ("again");
    EXPECT_EQ (countOkButtons(), 1);
    EXPECT_EQ (overlay.getEditor().getText(), "again");
}

TEST_F (MobileEntry, TheClearButtonEmptiesTheEditorQuietly)
{
    show();
    pumpMessages (20);
    auto& editor = overlay.getEditor();
    const auto area = editor.getClearButtonArea();
    // In the editor's own coordinates: 166 + 28 leaves 6 pixels to the right edge at 200, and 6 +
    // 28 leaves 6 below in a height of 40.
    EXPECT_EQ (area, juce::Rectangle<float> (166.0f, 6.0f, 28.0f, 28.0f));

    editor.mouseUp (releaseAt (editor, { 20.0f, 20.0f }));
    EXPECT_EQ (editor.getText(), "hello");

    editor.mouseUp (releaseAt (editor, area.getCentre()));
    EXPECT_TRUE (pumpUntil ([&editor] { return editor.getText().isEmpty(); }));
    EXPECT_EQ (textChanges, 0);
    EXPECT_TRUE (entered.isEmpty());
}

TEST_F (MobileEntry, ReturnOrOkCommitsOnceAndClosesTheEntry)
{
    show ("12");
    overlay.getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([this] { return ! overlay.isVisible(); }));
    EXPECT_EQ (entered, juce::StringArray { "12" });

    show ("34");
    // triggerClick() posts the click, so nothing is committed until messages run.
    overlay.getOkButton()->triggerClick();
    EXPECT_TRUE (pumpUntil ([this] { return ! overlay.isVisible(); }));
    EXPECT_EQ (entered, (juce::StringArray { "12", "34" }));
}

TEST_F (MobileEntry, EscapeOrAClickBesideTheEditorCancels)
{
    show();
    overlay.getEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([this] { return ! overlay.isVisible(); }));

    show();
    // (100, 48) lies inside the editor, which spans 84 to 284 across and 28 to 68 down, so the
    // entry stays open; (20, 250) lies outside and closes it.
    overlay.mouseUp (releaseAt (overlay, { 100.0f, 48.0f }));
    EXPECT_TRUE (overlay.isVisible());
    overlay.mouseUp (releaseAt (overlay, { 20.0f, 250.0f }));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (entered.isEmpty());
}

TEST_F (MobileEntry, InputLimitsApplyToTheEditor)
{
    MobileStyleTextEditor limited (3, "0123456789");
    parent.addAndMakeVisible (limited);
    limited.setBounds (parent.getLocalBounds());
    limited.showEditor (true, "N: ", {}, 100, 30);

    // The letter has to go before the length is cut: "1a2345" becomes "12345" and then "123",
    // while cutting first would leave "12".
    limited.getEditor().insertTextAtCaret ("1a2345");
    EXPECT_EQ (limited.getEditor().getText(), "123");
}
} // namespace
