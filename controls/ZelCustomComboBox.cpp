#include "ZelCustomComboBox.h"

#include <algorithm>

namespace
{
juce::ComponentAnimator& animator()
{
    return juce::Desktop::getInstance().getAnimator();
}
} // namespace

//==============================================================================
ZelCustomComboBox::ClickableLabel::ClickableLabel (const juce::String& itemText, int itemIdToUse)
    : juce::Label (itemText, itemText),
      itemId (itemIdToUse)
{
}

void ZelCustomComboBox::ClickableLabel::mouseUp (const juce::MouseEvent& e)
{
    // A release after a drag ends a scroll of the list, not a choice.
    if (e.mouseWasDraggedSinceMouseDown())
        return;

    if (onClick != nullptr)
        onClick (itemId);
}

void ZelCustomComboBox::ClickableLabel::paint (juce::Graphics& g)
{
    if (! isSeparator)
    {
        juce::Label::paint (g);
        return;
    }

    const auto y = (float) (getHeight() / 2);
    g.setColour (findColour (juce::Label::textColourId).darker (0.4f));
    g.drawLine (0.0f, y, (float) getWidth() - 5.0f, y, 2.0f);
}

//==============================================================================
void ZelCustomComboBox::ListContainerComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ComboBox::backgroundColourId));

    if (markerY >= 1)
    {
        g.setColour (findColour (juce::ComboBox::textColourId));
        g.fillEllipse (6.0f, (float) markerY, 11.0f, 11.0f);
    }
}

//==============================================================================
void ZelCustomComboBox::ViewportWithOverlay::paintOverChildren (juce::Graphics& g)
{
    const auto outline = findColour (juce::ComboBox::outlineColourId);

    if (outline.getARGB() != 0)
    {
        g.setColour (outline);
        g.drawRect (getLocalBounds(), 1);
    }

    if (animator().isAnimating())
        return;

    auto* content = getViewedComponent();

    if (content == nullptr)
        return;

    const auto v = getViewPositionY();
    const auto h = (float) getHeight();
    const auto x = (float) getWidth() - 10.0f;

    g.setColour (findColour (juce::ComboBox::textColourId).withAlpha ((juce::uint8) 128));

    if (v < content->getHeight() - getHeight())
        g.drawArrow ({ x, h - 30.0f, x, h - 4.0f }, 2.0f, 10.0f, 10.0f);

    if (v > 0)
        g.drawArrow ({ x, 30.0f, x, 4.0f }, 2.0f, 10.0f, 10.0f);
}

//==============================================================================
ZelCustomComboBox::ZelCustomComboBox (int animationTimeMsToUse, bool shouldDrawArrow, bool useMenuMode)
    : animationTimeMs (animationTimeMsToUse),
      drawArrow (shouldDrawArrow),
      menuMode (useMenuMode)
{
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    viewport.setScrollBarsShown (false, false, true, false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

ZelCustomComboBox::~ZelCustomComboBox()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (auto* parent = getParentComponent())
        parent->removeMouseListener (this);
}

//==============================================================================
void ZelCustomComboBox::addItem (const juce::String& itemText, int itemId, juce::Colour textColour)
{
    auto* item = items.add (new ClickableLabel (itemText, itemId));
    item->setEnabled (true);

    if (itemText == "-")
        item->isSeparator = true;
    else
        item->onClick = [this] (int id) { itemClicked (id); };

    item->setColour (juce::Label::textColourId,
                     textColour.getARGB() == 0 ? findColour (juce::ComboBox::textColourId) : textColour);
}

void ZelCustomComboBox::setSelectedId (int itemId)
{
    selectedId = itemId;

    for (auto* item : items)
    {
        item->isSelected = (item->itemId == itemId);

        if (item->isSelected)
            text = item->getText();
    }

    repaint();
}

void ZelCustomComboBox::setItemWidth (int newWidth)
{
    if (newWidth > 0)
        itemWidth = newWidth;
}

void ZelCustomComboBox::setItemHeight (int newHeight)
{
    if (newHeight > 0)
        itemHeight = newHeight;
}

void ZelCustomComboBox::setForceOpenBelow (bool shouldForceOpenBelow) noexcept
{
    forceOpenBelow = shouldForceOpenBelow;
}

void ZelCustomComboBox::setFont (const juce::Font& newFont)
{
    font = newFont;

    for (auto* item : items)
        if (item->getFont() != newFont)
            item->setFont (newFont);

    repaint();
}

//==============================================================================
int ZelCustomComboBox::getRowHeight() const noexcept
{
    return itemHeight > 0 ? itemHeight : getHeight();
}

int ZelCustomComboBox::getListWidth() const noexcept
{
    return itemWidth > 0 ? itemWidth : getWidth();
}

int ZelCustomComboBox::getFirstSelectedIndex() const noexcept
{
    for (int i = 0; i < items.size(); ++i)
        if (items.getUnchecked (i)->isSelected)
            return i;

    return -1;
}

bool ZelCustomComboBox::isPartOfList (const juce::Component* c) const
{
    // Besides the container and its rows this takes in the viewport's own content holder.
    return c != nullptr && (c == &viewport || viewport.isParentOf (c) || c == &listContainer
                            || std::any_of (items.begin(), items.end(), [c] (auto* item) { return item == c; }));
}

bool ZelCustomComboBox::isOnScreen() const
{
    // On the desktop this is exactly isShowing(). A tree that was never put on the desktop (an
    // off-screen render) has no window that could be minimised, so there visibility alone
    // counts and the list still opens and closes.
    if (getTopLevelComponent()->getPeer() != nullptr)
        return isShowing();

    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return true;
}

//==============================================================================
void ZelCustomComboBox::showList()
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return;

    const auto rowH = getRowHeight();
    const auto listW = getListWidth();
    const auto firstSelected = getFirstSelectedIndex();

    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items.getUnchecked (i);
        listContainer.addAndMakeVisible (item);
        item->setBounds (20, i * rowH, listW - 20, rowH);
        item->setFont (juce::Font ((float) juce::jmax (1, rowH - 10)));
    }

    // Without a selection the dot must go, or it would still mark the row of an earlier one.
    if (! menuMode)
        listContainer.markerY = selectedId > 0 ? rowH * (firstSelected + 1) - rowH / 2 - 5 : 0;

    listContainer.setSize (listW, items.size() * rowH);

    const auto parentH = parent->getHeight();
    const auto y = getY();
    const auto contentH = listContainer.getHeight();
    const auto roomBelow = parentH - y - rowH;

    juce::Rectangle<int> start, end;
    opensUpward = ! (roomBelow > y || contentH < roomBelow || forceOpenBelow);

    if (! opensUpward)
    {
        start = { getX(), y + rowH, getWidth(), 0 };
        end = { getX(), y + rowH, listW, juce::jmin (parentH, y + contentH + rowH) - y - rowH };
    }
    else
    {
        const auto top = juce::jmax (0, y - contentH);
        start = { getX(), y, getWidth(), 0 };
        end = { getX(), top, listW, y - top };
    }

    if (getX() + listW > parent->getWidth())
        end.setX (getX() - listW);

    viewport.setViewedComponent (&listContainer, false);
    viewport.setBounds (start);
    viewport.setViewPosition (0, firstSelected * rowH);

    parent->addChildComponent (viewport);
    viewport.toFront (false);

    animator().animateComponent (&viewport, end, 1.0f, animationTimeMs, false, 0.0, 0.0);

    juce::Timer::callAfterDelay (animationTimeMs, [safeThis = juce::Component::SafePointer<ZelCustomComboBox> (this)]
    {
        if (safeThis == nullptr)
            return;

        if (auto* p = safeThis->getParentComponent())
            p->addMouseListener (safeThis.getComponent(), true);

        safeThis->isOpen = true;
        safeThis->viewport.repaint();
    });
}

void ZelCustomComboBox::hideList()
{
    if (! isOnScreen() || viewport.getParentComponent() == nullptr)
        return;

    animator().animateComponent (&viewport,
                                 { getX(), opensUpward ? getY() : getBottom(), getWidth(), 0 },
                                 1.0f, animationTimeMs, false, 0.0, 0.0);

    juce::Timer::callAfterDelay (animationTimeMs, [safeThis = juce::Component::SafePointer<ZelCustomComboBox> (this)]
    {
        if (safeThis == nullptr || ! safeThis->isOnScreen())
            return;

        if (auto* viewportParent = safeThis->viewport.getParentComponent())
            viewportParent->removeChildComponent (&safeThis->viewport);

        if (auto* p = safeThis->getParentComponent())
            p->removeMouseListener (safeThis.getComponent());

        safeThis->isOpen = false;
    });
}

void ZelCustomComboBox::itemClicked (int itemId)
{
    setSelectedId (itemId);
    hideList();
    repaint();

    if (onChange != nullptr)
        onChange();
}

//==============================================================================
void ZelCustomComboBox::paint (juce::Graphics& g)
{
    if (menuMode)
        return;

    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (findColour (juce::Label::backgroundColourId));

    g.setColour (findColour (juce::ComboBox::outlineColourId));
    g.drawRect (getLocalBounds(), 1);

    g.setColour (findColour (juce::ComboBox::textColourId));

    if (drawArrow)
    {
        juce::Path chevron;
        chevron.startNewSubPath ((float) (w - 27), (float) (h / 2 - 2));
        chevron.lineTo ((float) (w - 20), (float) (h / 2 + 3));
        chevron.lineTo ((float) (w - 13), (float) (h / 2 - 2));
        g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    font.setHeight ((float) juce::jmax (8, h - 8));
    g.setFont (font);
    g.drawFittedText (text, 2, 2, w - 4, h - 4, juce::Justification::verticallyCentred, 1, 0.0f);
}

void ZelCustomComboBox::mouseUp (const juce::MouseEvent& e)
{
    if (! isOpen && e.eventComponent == this)
        showList();
    else if (! isPartOfList (e.eventComponent))
        hideList();
}

void ZelCustomComboBox::colourChanged()
{
    listContainer.setColour (juce::ComboBox::backgroundColourId, findColour (juce::ComboBox::backgroundColourId));
    listContainer.setColour (juce::ComboBox::textColourId, findColour (juce::ComboBox::textColourId));
    viewport.setColour (juce::ComboBox::textColourId, findColour (juce::ComboBox::textColourId));
    viewport.setColour (juce::ComboBox::outlineColourId, findColour (juce::ComboBox::outlineColourId));
    repaint();
}

bool ZelCustomComboBox::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();

    if (isOpen && key.getKeyCode() == juce::KeyPress::escapeKey
        && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
        hideList();

    return true;
}

void ZelCustomComboBox::globalFocusChanged (juce::Component* focusedComponent)
{
    if (isOnScreen() && isOpen && focusedComponent != this && ! isPartOfList (focusedComponent)
        && ! animator().isAnimating())
        hideList();
}
