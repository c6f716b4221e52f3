#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A menu that covers the whole interface: a dark cover and a panel with a title bar and a list
    of text items that slides in from the left edge. A click on an item slides the panel out and
    reports the item once the panel has gone; a click on the cover or Escape only closes it.
    The menu starts hidden; showMenu() opens it.
*/
class ZelSlideMenu : public juce::Component,
                     public juce::KeyListener
{
public:
    //==============================================================================
    /** The sliding panel: a title bar in a darker shade above the items. */
    class MenuPanel : public juce::Component
    {
    public:
        MenuPanel() = default;

        void paint (juce::Graphics&) override;

        int headerHeight = 30;
        juce::Colour colour;
        juce::String title;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuPanel)
    };

    /** Darkens everything behind the open menu; a click on it closes the menu. */
    class BackgroundCover : public juce::Component
    {
    public:
        BackgroundCover() = default;

        void paint (juce::Graphics&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundCover)
    };

    /** One choosable item, with an optional shortcut text at its right end. */
    class MenuLabel : public juce::Label
    {
    public:
        MenuLabel (const juce::String& text, int itemId, const juce::String& shortcutText);

        void paint (juce::Graphics&) override;

        juce::String shortcut;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuLabel)
    };

    /** A line between groups of items, with an optional centred heading above it. */
    class MenuSeparator : public juce::Label
    {
    public:
        MenuSeparator (const juce::String& text, juce::Colour lineColourToUse);

        void paint (juce::Graphics&) override;

        juce::Colour lineColour;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuSeparator)
    };

    //==============================================================================
    ZelSlideMenu (int width, int height, const juce::String& title);
    ~ZelSlideMenu() override;

    /** Sizes the panel and hides the menu. */
    void setPanelSize (int width, int height);

    /** Row height (also the title bar's) and the gap between rows as a percentage of the row
        height, limited to 0 ... 50.
    */
    void setItemMetrics (int newItemHeight, int spacingPercent);
    void setMenuColour (juce::Colour);
    void setAnimationTime (int milliseconds);

    /** A text starting with "-" adds a separator; its heading is the text without the dashes. */
    void addItem (const juce::String& text, int itemId, const juce::String& shortcut);

    /** Lays the items out below the title bar, slides the panel in and fades the cover in. */
    void showMenu();
    void hideMenu();

    //==============================================================================
    int getNumItems() const noexcept { return items.size(); }
    juce::Label* getItem (int index) const noexcept { return items[index]; }
    MenuPanel& getPanel() noexcept { return panel; }
    BackgroundCover& getCover() noexcept { return cover; }
    juce::Rectangle<int> getShownBounds() const noexcept { return shownBounds; }
    juce::Rectangle<int> getHiddenBounds() const noexcept { return hiddenBounds; }
    int getItemHeight() const noexcept { return itemHeight; }
    int getItemSpacing() const noexcept { return itemSpacing; }
    int getAnimationTime() const noexcept { return animationTimeMs; }
    juce::Colour getMenuColour() const noexcept { return menuColour; }

    //==============================================================================
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    using juce::Component::keyPressed;

    std::function<void (int)> onItemSelected;

private:
    //==============================================================================
    MenuPanel panel;
    BackgroundCover cover;
    juce::OwnedArray<juce::Label> items;
    juce::Colour menuColour;
    juce::Rectangle<int> hiddenBounds, shownBounds;
    int itemHeight = 30;
    int panelWidth = 200, panelHeight = 0;
    int itemSpacing = 0;
    int animationTimeMs = 250;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZelSlideMenu)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelSlideMenu)
};
