#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class MobileStyleTextEditor;

/** A table of fixed-width columns with alternating row shading, optional row selection, and
    cells that are painted or edited in place. In mobile style a cell is edited in a large
    overlay instead. The table holds no data: it asks getCellText for what to show and hands
    edits to setCellText.
*/
class ZelTableList : public juce::Component,
                     public juce::TableListBoxModel
{
public:
    //==============================================================================
    /** An editable cell: edited by double-click, or in the owner's overlay in mobile style. */
    class EditableTextCustomComponent : public juce::Label
    {
    public:
        explicit EditableTextCustomComponent (ZelTableList& ownerTable);

        void mouseUp (const juce::MouseEvent&) override;
        void textWasEdited() override;
        void editorShown (juce::TextEditor*) override;
        juce::String getTooltip() override { return tooltip; }

        ZelTableList& owner;
        int row = 0, columnId = 0;
        juce::String tooltip;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableTextCustomComponent)
    };

    //==============================================================================
    ZelTableList();
    ~ZelTableList() override;

    void setHeaderHeight (int height);
    void setRowHeight (int height);

    /** 0 no selection, 1 one row, 2 several rows. */
    void setSelectionMode (int mode);
    void setMobileStyle (bool shouldUseMobileStyle);
    void setTableReadOnly (bool shouldBeReadOnly);

    /** Columns get the identifiers 1, 2, ... in the order they are added. */
    void addColumn (const juce::String& title, int width, bool sortable, const juce::String& tooltip, bool readOnly);

    /** Column whose cells are components made by the factory, once per row. */
    void addCustomColumn (int columnId, std::function<juce::Component*(int row)> factory);

    /** How many rows the table shows; the texts come from getCellText. */
    void setNumRows (int newNumRows);

    juce::TableListBox& getTable() noexcept { return table; }
    const juce::Font& getCellFont() const noexcept { return cellFont; }
    bool isSelectionEnabled() const noexcept { return selectionEnabled; }
    bool isMobileStyle() const noexcept { return mobileStyle; }
    bool isTableReadOnly() const noexcept { return readOnly; }
    MobileStyleTextEditor* getMobileEditor() const noexcept { return mobileEditor.get(); }

    /** Opens the mobile overlay for one cell; its text goes to setCellText when committed. */
    void editInOverlay (int columnId, int row);

    //==============================================================================
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;

    void resized() override;
    void colourChanged() override;
    void mouseUp (const juce::MouseEvent&) override;

    //==============================================================================
    std::function<void (juce::Component*, int columnId, int row)> onCustomComponentUpdated;
    std::function<juce::String (int columnId, int row)> getCellText;
    std::function<void (int columnId, int row, const juce::String&)> setCellText;
    std::function<void (int lastRowSelected)> onSelectionChanged;
    std::function<void (int row)> onFirstColumnDoubleClicked;
    std::function<void (int row)> onRightClick;
    std::function<void (int lastRowSelected)> onDeleteKey;
    std::function<void (int columnId, bool forwards)> onSortOrderChanged;

private:
    //==============================================================================
    struct ColumnInfo
    {
        int columnId;
        juce::String tooltip;
        bool readOnly;
    };

    struct CustomColumn
    {
        int columnId;
        std::function<juce::Component*(int row)> factory;
    };

    juce::Colour backgroundColour() const;
    juce::Colour textColourFor (bool rowIsSelected) const;
    const ColumnInfo* findColumn (int columnId) const;
    void updateOverlayColour();

    //==============================================================================
    std::unique_ptr<MobileStyleTextEditor> mobileEditor;
    juce::TableListBox table;
    juce::Font cellFont { 14.0f };
    int numRows = 0;
    int columnCounter = 0;
    bool selectionEnabled = true;
    bool clickSelected = false;
    bool mobileStyle = false;
    bool readOnly = false;
    juce::LookAndFeel_V4 scrollLookAndFeel;
    std::vector<ColumnInfo> columnInfo;
    std::vector<CustomColumn> customColumns;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelTableList)
};
