#include "controls/FocusCaret.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
FocusCaret* caretOf (juce::Component& c)
{
    for (auto* child : c.getChildren())
    {
        if (auto* caret = dynamic_cast<FocusCaret*> (child))
            return caret;

        if (auto* inner = caretOf (*child))
            return inner;
    }

    return nullptr;
}

// Two fields in a window, as on the settings page, drawn by the look that gives them the caret.
struct TwoFieldsOnScreen : ::testing::Test
{
    TwoFieldsOnScreen()
    {
        window.setLookAndFeel (&lookAndFeel);
        window.setBounds (50, 50, 300, 80);
        first.setBounds (10, 10, 280, 24);
        second.setBounds (10, 44, 280, 24);
        window.addAndMakeVisible (first);
        window.addAndMakeVisible (second);
        window.addToDesktop (0);
        window.setVisible (true);
        first.setText ("01:00:00:00");
        second.setText ("7");
    }

    ~TwoFieldsOnScreen() override
    {
        window.removeFromDesktop();
        window.setLookAndFeel (nullptr);
    }

    // The window may take a moment to be given the focus it asks for.
    static bool focusOn (juce::Component& c)
    {
        return pumpUntil ([&c] {
            c.grabKeyboardFocus();
            return c.hasKeyboardFocus (false);
        });
    }

    FocusCaretLookAndFeel lookAndFeel;
    juce::Component window;
    juce::TextEditor first, second;
};
} // namespace

TEST_F (TwoFieldsOnScreen, OnlyTheFocusedFieldsCaretBlinksAndTheBlinkFollowsTheFocus)
{
    auto* firstCaret = caretOf (first);
    auto* secondCaret = caretOf (second);
    ASSERT_NE (firstCaret, nullptr) << "the look's caret is not the one the fields use";
    ASSERT_NE (secondCaret, nullptr);

    pumpMessages (50);
    EXPECT_FALSE (firstCaret->isBlinking());
    EXPECT_FALSE (secondCaret->isBlinking());
    EXPECT_FALSE (firstCaret->isVisible());

    ASSERT_TRUE (focusOn (first));
    EXPECT_TRUE (pumpUntil ([&] { return firstCaret->isBlinking(); }));
    EXPECT_FALSE (secondCaret->isBlinking());

    // It blinks: shown and hidden in turn while the field keeps the focus.
    const auto shownFirst = firstCaret->isVisible();
    EXPECT_TRUE (pumpUntil ([&] { return firstCaret->isVisible() != shownFirst; }));
    EXPECT_TRUE (pumpUntil ([&] { return firstCaret->isVisible() == shownFirst; }));

    ASSERT_TRUE (focusOn (second));
    EXPECT_TRUE (pumpUntil ([&] { return ! firstCaret->isBlinking(); }));
    EXPECT_FALSE (firstCaret->isVisible());
    EXPECT_TRUE (secondCaret->isBlinking());

    // Typing moves the caret of the focused field only.
    second.insertTextAtCaret ("5");
    EXPECT_TRUE (secondCaret->isBlinking());
    EXPECT_FALSE (firstCaret->isBlinking());
}
