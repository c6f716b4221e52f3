/*
 * Shows a grid by acting as the model of an embedded table list. Settings and row counts are
 * stored here and passed on through updateContent, which comes back to refreshComponentForCell:
 * that returns nothing, leaving the cell to paintCell, or supplies a label or custom component.
 * Labels send edits straight to setCellText, or in mobile style through one shared overlay. Column
 * 1 is special: it is always painted, never edited in place, and its text names the row in the
 * overlay's caption.
 */
#include "ZelTableList.h"

#include "MobileStyleTextEditor.h"

namespace
{
// A press that wanders further than this is a drag or a scroll, not a click. The framework's
// own drag flag can't be used: it is also set by a press held for a moment without moving.
bool movedSincePress (const juce::MouseEvent& e)
{
    // The source's flag stays set once the pointer has strayed, even if it returns to where it was
    // pressed and the distance is small again.
    return e.source.hasMovedSignificantlySincePressed() || e.getDistanceFromDragStart() > 4;
}
} // namespace

//==============================================================================
ZelTableList::EditableTextCustomComponent::EditableTextCustomComponent (ZelTableList& ownerTable)
    : owner (ownerTable)
{
    // A double click starts an edit unless mobile style is on; losing focus keeps the typed text
    // instead of discarding it.
    setEditable (false, ! owner.mobileStyle, false);
    setWantsKeyboardFocus (! owner.mobileStyle);
    setFont (owner.cellFont);
}

void ZelTableList::EditableTextCustomComponent::mouseUp (const juce::MouseEvent& e)
{
    if (movedSincePress (e))
        return;

    if (owner.mobileStyle)
    {
        if (e.getNumberOfClicks() >= 2)
            owner.editInOverlay (columnId, row);
    }
    else if (owner.selectionEnabled)
    {
        owner.clickSelected = true;
        // The label takes the click meant for the row, so the row is selected from here. Passing
        // true marks a mouse-up, which lets a plain click on one of several selected rows reduce
        // the selection to it.
        owner.table.selectRowsBasedOnModifierKeys (row, e.mods, true);
    }
}

void ZelTableList::EditableTextCustomComponent::textWasEdited()
{
    // A cell object can serve other rows as the list scrolls; these are the identifiers
    // refreshComponentForCell stored last.
    if (owner.setCellText)
        owner.setCellText (columnId, row, getText());
}

void ZelTableList::EditableTextCustomComponent::editorShown (juce::TextEditor* shownEditor)
{
    // In a selected row the label's own text has the list's background colour, so the editor gets
    // its colours from the list instead.
    const auto bg = owner.backgroundColour();
    const auto text = bg.contrasting (1.0f);

    shownEditor->setColour (juce::TextEditor::backgroundColourId, bg);
    shownEditor->setColour (juce::TextEditor::textColourId, text);
    // Setting the text colour affects only text added later, so what the editor already holds is
    // recoloured too.
    shownEditor->applyColourToAllText (text);
    shownEditor->setColour (juce::TextEditor::highlightColourId, bg.contrasting (0.8f));
    shownEditor->setColour (juce::TextEditor::highlightedTextColourId, bg);
}

//==============================================================================
ZelTableList::ZelTableList()
{
    addAndMakeVisible (table);
    table.setModel (this);
    // Listening to nested children brings right clicks made inside the table to mouseUp.
    addMouseListener (this, true);

    table.setColour (juce::ListBox::backgroundColourId, juce::Colours::black);
    table.setColour (juce::ListBox::outlineColourId, juce::Colour (0xFF202020));
    table.setOutlineThickness (2);

    auto* viewport = table.getViewport();
    viewport->setScrollBarsShown (true, false);
    viewport->setScrollBarThickness (10);
    viewport->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);

    scrollLookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFFA0A0A0));
    table.setLookAndFeel (&scrollLookAndFeel);

    getCellText = [] (int columnId, int row) { return juce::String (row) + "x" + juce::String (columnId); };
    setCellText = [] (int, int, const juce::String&) {};
}

ZelTableList::~ZelTableList()
{
    removeMouseListener (this);
    // The table outlives this body, while scrollLookAndFeel, declared after it, is destroyed
    // before it; the table must let go of it first.
    table.setModel (nullptr);
    table.setLookAndFeel (nullptr);
}

//==============================================================================
void ZelTableList::setHeaderHeight (int height)
{
    table.setHeaderHeight (std::max (0, height));
}

void ZelTableList::setRowHeight (int height)
{
    // A height of 20 gives a 14 pixel font and a vertical scroll step of 20, exactly one row.
    const auto h = std::max (1, height);
    table.setRowHeight (h);
    table.getViewport()->setSingleStepSizes (20, h);
    cellFont = juce::Font (height < 8 ? 8.0f : (float) (height - 6));
}

void ZelTableList::setSelectionMode (int mode)
{
    // In mode 0 the list can still count a row as selected, so the drawing methods test
    // selectionEnabled as well.
    table.setMultipleSelectionEnabled (mode == 2);
    table.setRowSelectedOnMouseDown (mode > 0);
    selectionEnabled = mode > 0;
}

void ZelTableList::setMobileStyle (bool shouldUseMobileStyle)
{
    // The flag must change before updateContent, because the refresh that call triggers reads it.
    mobileStyle = shouldUseMobileStyle;

    if (mobileStyle)
    {
        mobileEditor = std::make_unique<MobileStyleTextEditor> (0, juce::String());
        addChildComponent (*mobileEditor);
        updateOverlayColour();
        resized();
    }
    else
    {
        mobileEditor.reset();
    }

    // Cells already made would keep the editing style they were made with.
    table.updateContent();
    table.repaint();
}

void ZelTableList::setTableReadOnly (bool shouldBeReadOnly)
{
    readOnly = shouldBeReadOnly;
    table.updateContent();
    table.repaint();
}

void ZelTableList::addColumn (const juce::String& title, int width, bool sortable, const juce::String& tooltip, bool columnReadOnly)
{
    // The header reserves identifier 0, so counting starts at 1. Equal preferred, minimum and
    // maximum widths keep the column fixed.
    const auto columnId = ++columnCounter;
    const auto columnFlags = juce::TableHeaderComponent::visible | (sortable ? juce::TableHeaderComponent::sortable : 0);

    table.getHeader().addColumn (title, columnId, width, width, width, columnFlags);
    columnInfo.push_back ({ columnId, tooltip, columnReadOnly });
}

void ZelTableList::addCustomColumn (int columnId, std::function<juce::Component*(int row)> factory)
{
    customColumns.push_back ({ columnId, std::move (factory) });
    table.updateContent();
}

void ZelTableList::setNumRows (int newNumRows)
{
    // updateContent asks getNumRows for the count, so it has to be stored first.
    numRows = std::max (0, newNumRows);
    table.updateContent();
    table.repaint();
}

//==============================================================================
juce::Colour ZelTableList::backgroundColour() const
{
    return table.findColour (juce::ListBox::backgroundColourId);
}

juce::Colour ZelTableList::textColourFor (bool rowIsSelected) const
{
    const auto bg = backgroundColour();
    return rowIsSelected && selectionEnabled ? bg : bg.contrasting (1.0f);
}

// The pointer leads into columnInfo and holds only until the next addColumn, which may move the
// elements.
const ZelTableList::ColumnInfo* ZelTableList::findColumn (int columnId) const
{
    for (const auto& info : columnInfo)
        if (info.columnId == columnId)
            return &info;

    return nullptr;
}

void ZelTableList::updateOverlayColour()
{
    if (mobileEditor != nullptr)
        mobileEditor->setColour (juce::Label::backgroundColourId,
                                 backgroundColour().darker (0.75f).withAlpha ((juce::uint8) 242));
}

void ZelTableList::editInOverlay (int columnId, int row)
{
    if (mobileEditor == nullptr)
        return;

    // The list's colour may have changed since the overlay was made.
    updateOverlayColour();

    // With the default getCellText, row 3 of column 2 titled "Gain" gets the caption "3x1 - Gain:
    // " and the text "3x2".
    const auto caption = (getCellText ? getCellText (1, row) : juce::String())
        + " - " + table.getHeader().getColumnName (columnId) + ": ";
    const auto text = getCellText ? getCellText (columnId, row) : juce::String();

    // Column and row are captured by value and the callback is replaced at each opening, so a
    // commit goes to the cell opened last.
    mobileEditor->onTextEntered = [this, columnId, row] (const juce::String& newText) {
        if (setCellText)
            setCellText (columnId, row, newText);
    };

    mobileEditor->showEditor (true, caption, text, table.getHeader().getColumnWidth (columnId) + 20,
                              table.getRowHeight());
}

//==============================================================================
int ZelTableList::getNumRows()
{
    return numRows;
}

void ZelTableList::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    const auto bg = backgroundColour();

    // Selected rows swap colours: a contrasting fill here, background-coloured text from
    // textColourFor. Among the others, rows 0, 2 and 4 are the lighter ones.
    if (rowIsSelected && selectionEnabled)
        g.fillAll (bg.contrasting (0.85f));
    else if (rowNumber % 2 != 0)
        g.fillAll (bg);
    else
        g.fillAll (bg.brighter (0.15f));
}

void ZelTableList::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected)
{
    if (! getCellText || rowNumber >= numRows)
        return;

    const auto text = getCellText (columnId, rowNumber);

    if (text.isEmpty())
        return;

    g.setColour (textColourFor (rowIsSelected));
    g.setFont (cellFont);
    g.drawText (text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);
}

juce::Component* ZelTableList::refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                                        juce::Component* existingComponentToUpdate)
{
    // The existing component is owned by this method: every path must return it or delete it, or
    // it would leak.
    const auto* info = findColumn (columnId);

    // This test comes before the custom columns, so a factory registered for column 1 or a
    // read-only column is not used.
    if (columnId == 1 || (info != nullptr && info->readOnly))
    {
        delete existingComponentToUpdate;
        return nullptr;
    }

    for (const auto& custom : customColumns)
    {
        if (custom.columnId != columnId)
            continue;

        // The factory runs only when the cell has no component. A reused one may have shown
        // another row, so the callback below is given the current row each time.
        auto* component = existingComponentToUpdate != nullptr ? existingComponentToUpdate : custom.factory (rowNumber);

        if (onCustomComponentUpdated)
            onCustomComponentUpdated (component, columnId, rowNumber);

        return component;
    }

    auto* cell = dynamic_cast<EditableTextCustomComponent*> (existingComponentToUpdate);

    if (cell == nullptr)
    {
        delete existingComponentToUpdate;
        cell = new EditableTextCustomComponent (*this);
    }

    // A cell made before the style changed is reused, so the style is applied every time.
    cell->setEditable (false, ! mobileStyle, false);
    cell->setWantsKeyboardFocus (! mobileStyle);
    cell->setColour (juce::Label::textColourId, textColourFor (isRowSelected).withAlpha (1.0f));
    cell->row = rowNumber;
    cell->columnId = columnId;
    cell->setFont (cellFont);
    cell->setText (getCellText ? getCellText (columnId, rowNumber) : juce::String(), juce::dontSendNotification);

    if (info != nullptr && info->tooltip.isNotEmpty())
        cell->tooltip = info->tooltip;

    // In a read-only table clicks pass through the label to the row beneath, which can still be
    // selected, while neither editor opens.
    cell->setInterceptsMouseClicks (! readOnly, ! readOnly);
    return cell;
}

void ZelTableList::cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    if (columnId == 1 && onFirstColumnDoubleClicked)
        onFirstColumnDoubleClicked (rowNumber);
}

void ZelTableList::selectedRowsChanged (int lastRowSelected)
{
    if (onSelectionChanged)
        onSelectionChanged (lastRowSelected);
}

void ZelTableList::deleteKeyPressed (int lastRowSelected)
{
    if (onDeleteKey)
        onDeleteKey (lastRowSelected);
}

void ZelTableList::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    if (onSortOrderChanged)
        onSortOrderChanged (newSortColumnId, isForwards);
}

//==============================================================================
void ZelTableList::resized()
{
    table.setBounds (getLocalBounds());

    if (mobileEditor != nullptr)
        mobileEditor->setBounds (table.getBounds());
}

void ZelTableList::colourChanged()
{
    updateOverlayColour();
}

void ZelTableList::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown() || movedSincePress (e) || ! onRightClick)
        return;

    // A label's own mouseUp runs before this listener, so with selection enabled the clicked row
    // is already selected. Without a selected row the callback gets -1.
    const auto last = table.getLastRowSelected();
    onRightClick (table.isRowSelected (last) ? last : -1);
}
