/*
 * Checks that TextFieldWithLabel lays out its caption and editor from the sizes it is given, and
 * that it hands the editor's events to its callbacks. The event test depends on the message loop:
 * juce::TextEditor posts its notifications, so the test pumps messages after an action before it
 * goes on.
 */
#include "textviews/TextFieldWithLabel.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
struct SizeCase
{
    int labelWidth, editorWidth, height;
    float fontHeight;
};
// The expected font is 6 below the field's height but at least 8: 30 gives 24 and 15 gives 9,
// while 14 gives exactly 8 and 10 gives 8 instead of 4. The caption width of 0 puts the editor at
// the left edge.
const SizeCase sizeCases[] = { { 80, 120, 30, 24.0f }, { 0, 50, 10, 8.0f }, { 40, 40, 14, 8.0f }, { 10, 10, 15, 9.0f } };

TEST (TextFieldWithLabel, PlacesTheCaptionBesideTheEditor)
{
    for (const auto& c : sizeCases)
    {
        TextFieldWithLabel field ("name", "Name:", "Anna", c.labelWidth, c.editorWidth, c.height);
        EXPECT_EQ (field.getBounds(), juce::Rectangle<int> (0, 0, c.labelWidth + c.editorWidth, c.height));
        EXPECT_EQ (field.getComponentID(), "name");
        EXPECT_EQ (field.getLabel().getName(), "lbl_name");
        EXPECT_EQ (field.getLabel().getText(), "Name:");
        EXPECT_EQ (field.getLabel().getBounds(), juce::Rectangle<int> (0, 0, c.labelWidth, c.height));
        EXPECT_EQ (field.getEditor().getName(), "txe_name");
        EXPECT_EQ (field.getEditor().getBounds(), juce::Rectangle<int> (c.labelWidth, 0, c.editorWidth, c.height));
        EXPECT_EQ (field.getEditor().getText(), "Anna");
        EXPECT_FLOAT_EQ (field.getLabel().getFont().getHeight(), c.fontHeight) << "height " << c.height;
        EXPECT_FLOAT_EQ (field.getEditor().getFont().getHeight(), c.fontHeight);
        EXPECT_EQ (field.getEditor().findColour (juce::TextEditor::outlineColourId).getARGB(), 0xFFADD8E6u);
    }
}

TEST (TextFieldWithLabel, PassesOnTheEditorsEvents)
{
    TextFieldWithLabel field ("f", "F", {}, 20, 100, 24);
    juce::StringArray events;
    // Delivers what the construction may have posted while no callback is set, so that it cannot
    // end up in the list.
    pumpMessages (20);

    field.onTextChange = [&events] (const juce::String& text) { events.add ("text " + text); };
    field.onReturnKey = [&events] { events.add ("return"); };
    field.onEscapeKey = [&events] { events.add ("escape"); };
    field.onFocusLost = [&events] { events.add ("focus"); };

    auto& editor = field.getEditor();
    // Waits until the list holds this many events in total. The result is not used, because a
    // missing event shows up in the comparison of the whole list below.
    const auto eventsArrived = [&events] (int count) { return pumpUntil ([&events, count] { return events.size() >= count; }); };
    editor.insertTextAtCaret ("ab");
    eventsArrived (1);
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    eventsArrived (2);
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    eventsArrived (3);
    editor.focusLost (juce::Component::focusChangedByMouseClick);
    eventsArrived (4);

    EXPECT_EQ (events, (juce::StringArray { "text ab", "return", "escape", "focus" }));

    // With the callbacks gone, the same events are simply dropped.
    field.onTextChange = nullptr;
    field.onReturnKey = nullptr;
    editor.insertTextAtCaret ("c");
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // No event is expected, so there is no condition to wait for, only a fixed time in which a
    // wrong one could arrive.
    pumpMessages (50);
    EXPECT_EQ (events.size(), 4);
}
} // namespace
