#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A drop-down selector that draws itself. The closed box shows the selected item's text and an
    optional chevron; a click slides a list of items out of the box. The list lives inside the
    box's parent component, not in a window of its own, so its placement is worked out against
    the parent's bounds. In menu mode the box draws nothing and acts as a hot spot over other
    artwork whose list works as a pop-up menu.

    Colours: Label::backgroundColourId (face), ComboBox::outlineColourId (frame of box and list),
    ComboBox::textColourId (text, chevron, selection dot, scroll hints, default item text) and
    ComboBox::backgroundColourId (list background).
*/
class ZelCustomComboBox : public juce::Component,
                          public juce::KeyListener,
                          public juce::FocusChangeListener
{
public:
    //==============================================================================
    /** One row of the list. An item whose text is exactly "-" is a separator line. */
    class ClickableLabel : public juce::Label
    {
    public:
        ClickableLabel (const juce::String& itemText, int itemIdToUse);

        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        int itemId = 0;
        bool isSelected = false;
        bool isSeparator = false;
        std::function<void (int)> onClick;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickableLabel)
    };

    //==============================================================================
    /** Holds the item rows stacked vertically and paints the list background and the dot that
        marks the selected row.
    */
    class ListContainerComponent : public juce::Component
    {
    public:
        ListContainerComponent() = default;

        void paint (juce::Graphics&) override;

        /** Top edge of the selection dot; no dot is drawn while it is below 1. */
        int markerY = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListContainerComponent)
    };

    //==============================================================================
    /** Shows the list without scroll bars and hints with arrows that more rows lie above or
        below.
    */
    class ViewportWithOverlay : public juce::Viewport
    {
    public:
        ViewportWithOverlay() = default;

        void paintOverChildren (juce::Graphics&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewportWithOverlay)
    };

    //==============================================================================
    ZelCustomComboBox (int animationTimeMs, bool drawArrow, bool menuMode);
    ~ZelCustomComboBox() override;

    //==============================================================================
    /** Appends an item. A fully transparent black textColour means the box's text colour. */
    void addItem (const juce::String& itemText, int itemId, juce::Colour textColour);

    /** Selects the item(s) with this identifier without calling onChange. When no item has it,
        the box keeps its text.
    */
    void setSelectedId (int itemId);
    int getSelectedId() const noexcept { return selectedId; }

    /** Width and height of the list's rows; 0 or less is ignored (the box's size is used). */
    void setItemWidth (int newWidth);
    void setItemHeight (int newHeight);

    void setForceOpenBelow (bool shouldForceOpenBelow) noexcept;
    void setFont (const juce::Font& newFont);

    //==============================================================================
    /** Slides the list out of the box. */
    void showList();
    /** Slides the list back into the box and removes it once the animation is over. */
    void hideList();

    bool isListOpen() const noexcept { return isOpen; }
    bool opensListUpward() const noexcept { return opensUpward; }
    const juce::String& getText() const noexcept { return text; }
    const juce::Font& getFont() const noexcept { return font; }
    int getNumItems() const noexcept { return items.size(); }
    ClickableLabel* getItem (int index) const noexcept { return items[index]; }
    ViewportWithOverlay& getViewport() noexcept { return viewport; }
    ListContainerComponent& getListContainer() noexcept { return listContainer; }

    //==============================================================================
    /** Called after the user picked an item, also when it was already selected. */
    std::function<void()> onChange;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void colourChanged() override;
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void globalFocusChanged (juce::Component* focusedComponent) override;
    void parentHierarchyChanged() override;

private:
    //==============================================================================
    bool isPartOfList (const juce::Component*) const;
    bool isOnScreen() const;
    int getRowHeight() const noexcept;
    int getListWidth() const noexcept;
    int getFirstSelectedIndex() const noexcept;
    void itemClicked (int itemId);
    void startListeningTo (juce::Component& parent);
    void stopListeningToParent();

    //==============================================================================
    bool isOpen = false;
    bool opensUpward = false;
    bool forceOpenBelow = false;
    ListContainerComponent listContainer;
    ViewportWithOverlay viewport;
    int selectedId = 0;
    juce::OwnedArray<ClickableLabel> items;
    juce::Font font;
    int animationTimeMs = 150;
    bool drawArrow = true;
    bool menuMode = false;
    int itemHeight = 0;
    int itemWidth = 0;
    juce::String text;
    juce::Component::SafePointer<juce::Component> listenedParent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelCustomComboBox)
};
