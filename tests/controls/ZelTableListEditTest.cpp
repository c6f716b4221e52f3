/*
 * Runs the framework's own in-place cell editor in a table that is really on the desktop, and
 * checks which texts reach setCellText. A double-click opens the editor, a key press ends the
 * edit, and the pumped messages let the ending take effect. Cell texts have the form row:column,
 * and committed edits are logged in the same form with the new text added.
 */
#include "controls/ZelTableList.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
// The in-place editor takes the keyboard focus, which only a table on screen can give it.
struct TableOnScreen : ::testing::Test
{
    TableOnScreen()
    {
        table.setBounds (100, 100, 200, 120);
        table.setHeaderHeight (20);
        table.setRowHeight (20);
        table.addColumn ("Name", 60, false, {}, false);
        table.addColumn ("Value", 60, false, {}, false);
        table.getCellText = [] (int column, int row) { return juce::String (row) + ":" + juce::String (column); };
        table.setCellText = [this] (int column, int row, const juce::String& text) {
            edits.add (juce::String (row) + ":" + juce::String (column) + "=" + text);
        };
        table.setNumRows (2);
        table.addToDesktop (0);
        table.setVisible (true);
    }

    ~TableOnScreen() override { table.removeFromDesktop(); }

    // The cell must be a juce::Label, or the reference cast throws. The result is null when no
    // editor was opened.
    juce::TextEditor* startEditing (juce::Component& cell)
    {
        cell.mouseDoubleClick (SyntheticMouse::event (cell, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
        return dynamic_cast<juce::Label&> (cell).getCurrentTextEditor();
    }

    void press (juce::TextEditor& editor, int keyCode)
    {
        editor.keyPressed (juce::KeyPress (keyCode));
        // The editor posts its reaction to Return and Escape as a message. Without pumping, the
        // caller would still find the edit open.
        pumpMessages (50);
    }

    ZelTableList table;
    juce::StringArray edits;
};

TEST_F (TableOnScreen, ReturnCommitsAnEditAndEscapeCancelsIt)
{
    auto* cell = table.getTable().getCellComponent (2, 1);
    ASSERT_NE (dynamic_cast<ZelTableList::EditableTextCustomComponent*> (cell), nullptr);
    ASSERT_TRUE (cell->isShowing());

    auto* editor = startEditing (*cell);
    ASSERT_NE (editor, nullptr);
    editor->setText ("cancelled");
    press (*editor, juce::KeyPress::escapeKey);
    EXPECT_EQ (dynamic_cast<juce::Label*> (cell)->getCurrentTextEditor(), nullptr);
    EXPECT_EQ (dynamic_cast<juce::Label*> (cell)->getText(), "1:2");

    // The label deletes its editor when an edit ends, so the earlier pointer is no longer valid
    // and a new one is fetched.
    editor = startEditing (*cell);
    ASSERT_NE (editor, nullptr);
    editor->setText ("kept");
    press (*editor, juce::KeyPress::returnKey);
    EXPECT_EQ (dynamic_cast<juce::Label*> (cell)->getCurrentTextEditor(), nullptr);

    // One entry proves both halves: the cancelled text was not handed on, and the kept one was
    // handed on once.
    EXPECT_EQ (edits, juce::StringArray { "1:2=kept" });
}

} // namespace
