/*
 * Runs a menu that slides in over a darkened background. showMenu() lays out the items added so
 * far, then starts the panel and cover animations; hideMenu() reverses them and hides the whole
 * component after the animation time. The menu listens to the mouse on the cover, the panel and
 * the choosable items, so their clicks all arrive in mouseUp(), which closes the menu and, for an
 * item, reports its value after the same delay. The delayed calls hold weak references because the
 * menu may be deleted before they run.
 */
#include "ZelSlideMenu.h"

//==============================================================================
void ZelSlideMenu::MenuPanel::paint (juce::Graphics& g)
{
    g.fillAll (colour);

    g.setColour (colour.darker (0.4f));
    // The bar's extra 5 pixels match the offset at which showMenu() places the first row.
    g.fillRect (0, 0, getWidth(), headerHeight + 5);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (0.9f * (float) headerHeight));
    g.drawText (title, juce::Rectangle<int> (5, 5, getWidth() - 5, headerHeight - 10),
                juce::Justification::centredLeft, true);
}

void ZelSlideMenu::BackgroundCover::paint (juce::Graphics& g)
{
    // The component's own alpha, animated from 0 to 1 on opening, multiplies this half-opaque
    // black, so the background never goes fully dark.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
}

//==============================================================================
ZelSlideMenu::MenuLabel::MenuLabel (const juce::String& text, int itemId, const juce::String& shortcutText)
    : juce::Label (text, text), shortcut (shortcutText)
{
    // The ID travels as text in the component ID, where mouseUp() reads it back; -1 asks for the
    // item's index instead.
    setComponentID (juce::String (itemId));
}

void ZelSlideMenu::MenuLabel::paint (juce::Graphics& g)
{
    juce::Label::paint (g);

    if (shortcut.isEmpty())
        return;

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (0.65f * (float) getHeight()));
    // The added space keeps the shortcut off the right edge.
    g.drawText (shortcut + " ", getLocalBounds(), juce::Justification::centredRight, false);
}

//==============================================================================
ZelSlideMenu::MenuSeparator::MenuSeparator (const juce::String& text, juce::Colour lineColourToUse)
    : juce::Label ("-", text.trimCharactersAtStart ("-")), lineColour (lineColourToUse)
{
    setComponentID ("-2");
    setJustificationType (juce::Justification::centred);
    setColour (juce::Label::textColourId, lineColour);
}

void ZelSlideMenu::MenuSeparator::paint (juce::Graphics& g)
{
    juce::Label::paint (g);

    const auto h = (float) getHeight();
    // In a 30-pixel row the line is 3 pixels thick and lies at 15 without a heading, or at the
    // bottom edge, 30, below one.
    const auto y = getText().isNotEmpty() ? h : 0.5f * h;

    g.setColour (lineColour);
    g.drawLine (0.0f, y, (float) getWidth(), y, 0.1f * h);
}

//==============================================================================
ZelSlideMenu::ZelSlideMenu (int width, int height, const juce::String& title)
{
    setSize (width, height);
    // The menu is its own key listener, so keys reach the two-argument keyPressed() while it has
    // the focus.
    addKeyListener (this);
    setItemMetrics (30, 0);
    setAnimationTime (250);

    cover.setBounds (0, 0, width, height);
    cover.addMouseListener (this, false);
    addChildComponent (cover);

    panel.title = title;
    panel.addMouseListener (this, false);
    addAndMakeVisible (panel);

    // Also places the panel off the left edge and hides the menu, so it starts closed.
    setPanelSize (200, height);
}

ZelSlideMenu::~ZelSlideMenu()
{
    // The animator belongs to the desktop and outlives the menu, so running animations are dropped
    // here without jumping to their final bounds.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    animator.cancelAnimation (&panel, false);
    animator.cancelAnimation (&cover, false);
    removeKeyListener (this);
}

//==============================================================================
void ZelSlideMenu::setPanelSize (int width, int height)
{
    panelWidth = std::max (0, width);
    panelHeight = std::max (0, height);
    hiddenBounds = { -panelWidth, 0, panelWidth, panelHeight };
    shownBounds = { 0, 0, panelWidth, panelHeight };
    panel.setBounds (hiddenBounds);
    setVisible (false);
}

void ZelSlideMenu::setItemMetrics (int newItemHeight, int spacingPercent)
{
    itemHeight = newItemHeight;
    panel.headerHeight = newItemHeight;
    // The fraction is cut off: 25 percent of 30 is 7.5 and gives a gap of 7. Rows move only at the
    // next showMenu().
    itemSpacing = (int) (itemHeight * juce::jlimit (0, 50, spacingPercent) * 0.01);
    panel.repaint();
}

void ZelSlideMenu::setMenuColour (juce::Colour newColour)
{
    // Separators take their line colour from the menu colour in addItem(), so set it before adding
    // them.
    menuColour = newColour;
    panel.colour = newColour;
    panel.repaint();
}

void ZelSlideMenu::setAnimationTime (int milliseconds)
{
    animationTimeMs = milliseconds;
}

void ZelSlideMenu::addItem (const juce::String& text, int itemId, const juce::String& shortcut)
{
    juce::Label* item = nullptr;

    if (text.startsWith ("-"))
    {
        // A separator ignores the ID and shortcut and gets no mouse listener, so clicking it
        // neither closes the menu nor reports anything.
        item = items.add (std::make_unique<MenuSeparator> (text, menuColour.contrasting (0.25f)));
    }
    else
    {
        item = items.add (std::make_unique<MenuLabel> (text, itemId, shortcut));
        item->addMouseListener (this, false);
    }

    panel.addAndMakeVisible (item);
}

//==============================================================================
void ZelSlideMenu::showMenu()
{
    // The title bar is drawn 5 pixels deeper than a row.
    auto y = panel.headerHeight + 5;

    // With 30-pixel rows and a gap of 7, rows start at 35, 72 and 109.
    for (auto* item : items)
    {
        item->setBounds (0, y, panelWidth, itemHeight);
        // Clears the highlight left by the item clicked last time.
        item->setColour (juce::Label::backgroundColourId, juce::Colours::transparentWhite);
        y += itemHeight + itemSpacing;
    }

    auto& animator = juce::Desktop::getInstance().getAnimator();

    setVisible (true);
    toFront (false);

    panel.setBounds (hiddenBounds);
    panel.setVisible (true);
    animator.animateComponent (&panel, shownBounds, 1.0f, animationTimeMs, false, 1.0, 1.0);

    cover.setAlpha (0.0f);
    cover.setVisible (true);
    cover.toBack();
    // The target bounds are the present ones, so only the alpha changes.
    animator.animateComponent (&cover, cover.getBounds(), 1.0f, animationTimeMs, false, 1.0, 1.0);

    setWantsKeyboardFocus (true);

    // Focus can only be taken by a component that is on screen; Escape depends on it.
    if (isShowing())
        grabKeyboardFocus();
}

void ZelSlideMenu::hideMenu()
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    // A proxy image needs a screen to be drawn for; off screen the panel simply moves.
    panel.setBounds (shownBounds);
    animator.animateComponent (&panel, hiddenBounds, 1.0f, animationTimeMs, panel.isShowing(), 1.0, 1.0);
    animator.fadeOut (&cover, animationTimeMs);

    // Hiding the menu at once would hide its children too and cut off their animations.
    juce::Timer::callAfterDelay (animationTimeMs, [safeThis = juce::WeakReference<ZelSlideMenu> (this)] {
        if (safeThis != nullptr)
            safeThis->setVisible (false);
    });
}

//==============================================================================
void ZelSlideMenu::resized()
{
    cover.setBounds (getLocalBounds());
}

void ZelSlideMenu::mouseMove (const juce::MouseEvent& e)
{
    for (auto* item : items)
        item->setColour (juce::Label::backgroundColourId, juce::Colours::transparentWhite);

    // The cast fails for the cover, the panel and the menu itself, so moving over them only clears
    // the highlight.
    if (auto* label = dynamic_cast<juce::Label*> (e.eventComponent))
        label->setColour (juce::Label::backgroundColourId, menuColour.brighter (0.4f));
}

void ZelSlideMenu::mouseUp (const juce::MouseEvent& e)
{
    hideMenu();

    auto* label = dynamic_cast<juce::Label*> (e.eventComponent);

    // A click on the cover or the bare panel ends here, with the menu closing and nothing
    // reported.
    if (label == nullptr)
        return;

    auto value = label->getComponentID().getIntValue();

    // The index counts separators too: an item after one item and one separator reports 2.
    if (value == -1)
        value = items.indexOf (label);

    juce::Timer::callAfterDelay (animationTimeMs, [safeThis = juce::WeakReference<ZelSlideMenu> (this), value] {
        if (safeThis != nullptr && safeThis->onItemSelected)
            safeThis->onItemSelected (value);
    });
}

bool ZelSlideMenu::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::escapeKey
        && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
        hideMenu();

    // Every key is consumed, even those that do nothing here, so none passes on to the parent
    // components.
    return true;
}
