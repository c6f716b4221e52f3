/*
 * Checks how a table paints its rows, builds its cells and passes mouse, key and edit events to
 * its callbacks. Texts come from a small array through getCellText, and edits are recorded by
 * setCellText without being written back to that array. Most events are handed straight to a cell
 * or to the table, so no window on screen is needed. Some effects arrive only after messages are
 * pumped, such as the closing of the overlay editor and the report of a new sort order.
 */
#include "controls/ZelTableList.h"
#include "controls/MobileStyleTextEditor.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour background { 0xFF203040 };
constexpr int headerHeight = 20, rowHeight = 20, outline = 2;

// Three columns of 60: the first is always painted, the third is read-only.
struct Table : ::testing::Test
{
    Table()
    {
        table.setSize (200, 140);
        table.setHeaderHeight (headerHeight);
        table.setRowHeight (rowHeight);
        table.getTable().setColour (juce::ListBox::backgroundColourId, background);
        table.addColumn ("Name", 60, true, {}, false);
        table.addColumn ("Value", 60, false, "the value", false);
        table.addColumn ("Unit", 60, false, {}, true);
        // Columns are numbered from 1 and rows from 0, so column 2 of row 1 reads texts[1][1],
        // which is "2".
        table.getCellText = [this] (int column, int row) { return texts[row][column - 1]; };
        table.setCellText = [this] (int column, int row, const juce::String& text) { edits.push_back ({ column, row, text }); };
        table.setNumRows (3);
    }

    // Runs before the members are destroyed, so animations and delayed calls still find the table
    // and the lists their callbacks use.
    ~Table() override
    {
        pumpUntil ([] { return ! isAnimating(); });
        pumpMessages (300);
    }

    // The vertical middle of a row in table coordinates. For row 1 that is 2 + 20 + 20 + 10 = 52.
    int rowY (int row) const { return outline + headerHeight + row * rowHeight + rowHeight / 2; }

    // Right of the short texts in column 1, where only the row background is painted.
    juce::Colour rowColour (int row) { return pixelOf (table, outline + 50, rowY (row)); }

    ZelTableList::EditableTextCustomComponent* cell (int column, int row)
    {
        return dynamic_cast<ZelTableList::EditableTextCustomComponent*> (table.getTable().getCellComponent (column, row));
    }

    // Builds a left-button release by default. The framework's drag flag is set for a long hold as
    // well as for a move, while the distance from the press comes from moveBy alone. A handler
    // that trusts the flag would thus treat a still, long press as a drag, which several tests
    // rule out.
    juce::MouseEvent release (juce::Component& on, float moveBy = 0.0f, bool heldLong = false, int clicks = 1,
                              juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const juce::Point<float> down { 10.0f, 10.0f };
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), down + juce::Point<float> (moveBy, 0.0f), mods,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &on, &on, now, down, now,
                 clicks, heldLong || moveBy != 0.0f };
    }

    struct Edit
    {
        int column, row;
        juce::String text;
        bool operator== (const Edit& o) const { return column == o.column && row == o.row && text == o.text; }
    };

    ZelTableList table;
    juce::StringArray texts[3] { { "a", "1", "m" }, { "b", "2", "s" }, { "c", "3", "g" } };
    std::vector<Edit> edits;
};

//==============================================================================
struct FontCase
{
    int rowHeight;
    float fontHeight;
    int tableRowHeight;
};
// The font is 6 less than the row height, so 30 gives 24 and 8 gives 2. At 5 that would be
// negative and a height of 8 is used instead. Row heights of zero or below become 1 in the table.
const FontCase fontCases[] = {
    { 20, 14.0f, 20 },
    { 30, 24.0f, 30 },
    { 8, 2.0f, 8 },
    { 5, 8.0f, 5 },
    { 0, 8.0f, 1 },
    { -4, 8.0f, 1 },
};

TEST_F (Table, CellFontFollowsTheRowHeight)
{
    ZelTableList fresh;
    EXPECT_FLOAT_EQ (fresh.getCellFont().getHeight(), 14.0f);

    for (const auto& c : fontCases)
    {
        table.setRowHeight (c.rowHeight);
        EXPECT_FLOAT_EQ (table.getCellFont().getHeight(), c.fontHeight) << "row height " << c.rowHeight;
        EXPECT_EQ (table.getTable().getRowHeight(), c.tableRowHeight);
    }
}

TEST_F (Table, ColumnsAreNumberedInOrderWithFixedWidths)
{
    auto& header = table.getTable().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 3);
    EXPECT_EQ (header.getColumnName (2), "Value");
    EXPECT_EQ (header.getColumnWidth (3), 60);

    // A width set from outside must not take hold, because the columns are fixed.
    header.setColumnWidth (2, 200);
    EXPECT_EQ (header.getColumnWidth (2), 60);
}

TEST_F (Table, RowsAreShadedAlternatelyAndSelectedOnlyWhenSelectionIsOn)
{
    table.setSelectionMode (0);
    // The row is selected in the list box while selection is off, to show that its shading does
    // not change. The same call with selection on must replace the alternating shade.
    table.getTable().selectRow (1);
    EXPECT_EQ (rowColour (0), background.brighter (0.15f));
    EXPECT_EQ (rowColour (1), background);
    EXPECT_EQ (rowColour (2), background.brighter (0.15f));

    table.setSelectionMode (1);
    table.getTable().selectRow (1);
    table.getTable().repaint();
    EXPECT_EQ (rowColour (1), background.contrasting (0.85f));
    EXPECT_EQ (rowColour (0), background.brighter (0.15f));
}

TEST_F (Table, FirstAndReadOnlyColumnsArePaintedOthersAreEditableCells)
{
    // A null cell means that the table paints the text itself and no component exists there.
    // Column 1 is in this group although it was not added as read-only.
    EXPECT_EQ (cell (1, 0), nullptr);
    EXPECT_EQ (cell (3, 0), nullptr);
    EXPECT_NE (cell (2, 0), nullptr);

    auto* valueCell = cell (2, 1);
    ASSERT_NE (valueCell, nullptr);
    EXPECT_EQ (valueCell->getText(), "2");
    EXPECT_EQ (valueCell->tooltip, "the value");
    EXPECT_EQ (valueCell->row, 1);
    EXPECT_EQ (valueCell->columnId, 2);
    EXPECT_TRUE (valueCell->isEditableOnDoubleClick());
    EXPECT_EQ (valueCell->findColour (juce::Label::textColourId), background.contrasting (1.0f));
}

// The framework's in-place editor grabs the keyboard focus, which needs a window on screen; the
// cell's own part of an edit is driven directly here.
TEST_F (Table, AnEditedCellHandsItsTextOnInTheTablesColours)
{
    auto* valueCell = cell (2, 0);
    ASSERT_NE (valueCell, nullptr);

    juce::TextEditor editor;
    editor.setText ("old");
    valueCell->editorShown (&editor);
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), background);
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), background.contrasting (1.0f));
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightColourId), background.contrasting (0.8f));
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightedTextColourId), background);

    // Set without notification, so the one recorded edit can come only from the textWasEdited
    // call. It carries column 2 and row 0, which shows that the cell knows its own place.
    valueCell->setText ("42", juce::dontSendNotification);
    valueCell->textWasEdited();
    EXPECT_EQ (edits, (std::vector<Edit> { { 2, 0, "42" } }));
}

TEST_F (Table, AReadOnlyTableShowsItsCellsAndEditsNothing)
{
    table.setTableReadOnly (true);
    auto* valueCell = cell (2, 2);
    ASSERT_NE (valueCell, nullptr);
    EXPECT_EQ (valueCell->getText(), "3");

    // Its clicks fall through to the row, so no double-click ever reaches the cell.
    bool clicks = true, childClicks = true;
    valueCell->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_NE (valueCell->getParentComponent()->getComponentAt (valueCell->getBounds().getCentre()), valueCell);
}

TEST_F (Table, ACellClickSelectsItsRowUnlessThePressMoved)
{
    table.setSelectionMode (1);
    auto* valueCell = cell (2, 1);
    ASSERT_NE (valueCell, nullptr);

    // The press moved 20 pixels, so the release must not select the row.
    valueCell->mouseUp (release (*valueCell, 20.0f));
    EXPECT_EQ (table.getTable().getNumSelectedRows(), 0);

    // A press held past the framework's drag delay without moving is still a click.
    valueCell->mouseUp (release (*valueCell, 0.0f, true));
    EXPECT_TRUE (table.getTable().isRowSelected (1));

    table.getTable().deselectAllRows();
    table.setSelectionMode (0);
    // The cell is looked up again after the mode change instead of relying on the earlier pointer.
    // With selection off, even a clean click must leave the row unselected.
    valueCell = cell (2, 1);
    valueCell->mouseUp (release (*valueCell));
    EXPECT_EQ (table.getTable().getNumSelectedRows(), 0);
}

TEST_F (Table, RightClickReportsTheSelectedRowOrMinusOne)
{
    std::vector<int> rightClicks;
    table.onRightClick = [&rightClicks] (int row) { rightClicks.push_back (row); };
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    // Four releases give two reports. The first finds no selection and gives -1, and the second
    // gives row 2 despite the long hold. The third moved 30 pixels and the fourth is a left click,
    // so neither counts.
    table.mouseUp (release (table.getTable(), 0.0f, false, 1, right));
    table.setSelectionMode (1);
    table.getTable().selectRow (2);
    table.mouseUp (release (table.getTable(), 0.0f, true, 1, right));
    table.mouseUp (release (table.getTable(), 30.0f, false, 1, right));
    table.mouseUp (release (table.getTable()));

    EXPECT_EQ (rightClicks, (std::vector<int> { -1, 2 }));
}

TEST_F (Table, MobileStyleEditsACellInTheOverlay)
{
    table.setMobileStyle (true);
    auto* overlay = table.getMobileEditor();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getBounds(), table.getTable().getBounds());

    auto* valueCell = cell (2, 1);
    ASSERT_NE (valueCell, nullptr);
    // The label's own double-click editing has to be off in this style, or the in-place editor
    // would open along with the overlay.
    EXPECT_FALSE (valueCell->isEditableOnDoubleClick());

    valueCell->mouseUp (release (*valueCell));
    EXPECT_FALSE (overlay->isVisible());

    valueCell->mouseUp (release (*valueCell, 0.0f, false, 2));
    ASSERT_TRUE (overlay->isVisible());
    // The prompt joins the text of the row's first column with the name of the edited column, here
    // "b" and "Value".
    EXPECT_EQ (overlay->getPrompt().getText(), "b - Value: ");
    EXPECT_EQ (overlay->getEditor().getText(), "2");
    EXPECT_EQ (overlay->getEditor().getWidth(), 80);
    EXPECT_EQ (overlay->findColour (juce::Label::backgroundColourId),
               background.darker (0.75f).withAlpha ((juce::uint8) 242));

    overlay->getEditor().setText ("7", false);
    overlay->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // Hiding takes some message loop time after the key press, so it is waited for. Escape must
    // leave the edits empty although the text was changed.
    EXPECT_TRUE (pumpUntil ([overlay] { return ! overlay->isVisible(); }));
    EXPECT_TRUE (edits.empty());

    // The cell can be edited again after a cancel, and a double-click whose last press was held
    // long still counts.
    valueCell->mouseUp (release (*valueCell, 0.0f, true, 2));
    ASSERT_TRUE (overlay->isVisible());
    overlay->getEditor().setText ("7", false);
    overlay->getEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([overlay] { return ! overlay->isVisible(); }));
    EXPECT_EQ (edits, (std::vector<Edit> { { 2, 1, "7" } }));

    table.setMobileStyle (false);
    // The overlay pointer taken above must not be used from here on, as the table no longer has a
    // mobile editor.
    EXPECT_EQ (table.getMobileEditor(), nullptr);
}

TEST_F (Table, TableEventsReachTheirCallbacks)
{
    std::vector<juce::String> events;
    table.onSelectionChanged = [&events] (int row) { events.push_back ("selected " + juce::String (row)); };
    table.onFirstColumnDoubleClicked = [&events] (int row) { events.push_back ("first " + juce::String (row)); };
    table.onDeleteKey = [&events] (int row) { events.push_back ("delete " + juce::String (row)); };
    table.onSortOrderChanged = [&events] (int column, bool forwards) { events.push_back ("sort " + juce::String (column) + (forwards ? "+" : "-")); };

    table.setSelectionMode (1);
    table.getTable().selectRow (2);
    table.cellDoubleClicked (1, 1, release (table));
    // Same row but column 2, so no event is expected from this call. The list below has a single
    // "first" entry.
    table.cellDoubleClicked (1, 2, release (table));
    table.deleteKeyPressed (2);
    table.getTable().getHeader().setSortColumnId (1, false);
    // The header reports a new sort order asynchronously, so the test waits for the fourth event.
    // If it does not come, the comparison below fails and shows which events did arrive.
    pumpUntil ([&events] { return events.size() >= 4; });

    EXPECT_EQ (events, (std::vector<juce::String> { "selected 2", "first 1", "delete 2", "sort 1-" }));
}
} // namespace
