#include "ZelCustomComboBox.h"

#include <algorithm>
#include <limits>

namespace
{
juce::ComponentAnimator& animator()
{
    return juce::Desktop::getInstance().getAnimator();
}

// The rows are stacked in one component. Keeping the whole stack this short, far beyond any
// screen, keeps every coordinate of the list, and the sum of any two, inside an int however
// many rows and however high a row the layout asks for.
constexpr int maxListHeight = 1 << 24;

// The list counts as open, and listens for clicks that close it, only once it has slid out;
// a longer slide would leave it stuck half-way for the user.
constexpr int maxAnimationTimeMs = 1000;

int clampToInt (juce::int64 value)
{
    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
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
    // A release after a drag ends a scroll of the list, not a choice. The framework's dragged
    // flag is no use here: it is also set for a press held still for a while.
    if (e.source.hasMovedSignificantlySincePressed())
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
    : animationTimeMs (juce::jlimit (0, maxAnimationTimeMs, animationTimeMsToUse)),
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
    stopListeningToParent();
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
    return c != nullptr && (c == &viewport || viewport.isParentOf (c) || c == &listContainer || std::any_of (items.begin(), items.end(), [c] (auto* item) { return item == c; }));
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

    const auto numItems = items.size();
    const auto rowH = juce::jmin (getRowHeight(), juce::jmax (1, maxListHeight / juce::jmax (1, numItems)));
    const auto listW = getListWidth();
    const auto firstSelected = getFirstSelectedIndex();

    for (int i = 0; i < numItems; ++i)
    {
        auto* item = items.getUnchecked (i);
        listContainer.addAndMakeVisible (item);
        item->setBounds (20, i * rowH, listW - 20, rowH);
        item->setFont (juce::Font ((float) juce::jmax (1, rowH - 10)));
    }

    // Without a selection the dot must go, or it would still mark the row of an earlier one.
    if (! menuMode)
        listContainer.markerY = selectedId > 0 ? rowH * (firstSelected + 1) - rowH / 2 - 5 : 0;

    listContainer.setSize (listW, numItems * rowH);

    // Worked out in 64 bits: the box itself may sit anywhere the layout puts it.
    const juce::int64 parentH = parent->getHeight();
    const juce::int64 x = getX();
    const juce::int64 y = getY();
    const juce::int64 contentH = listContainer.getHeight();
    const auto roomBelow = parentH - y - rowH;

    juce::Rectangle<int> start, end;
    opensUpward = ! (roomBelow > y || contentH < roomBelow || forceOpenBelow);

    if (! opensUpward)
    {
        start = { getX(), clampToInt (y + rowH), getWidth(), 0 };
        end = { getX(), clampToInt (y + rowH), listW, clampToInt (juce::jmin (parentH, y + contentH + rowH) - y - rowH) };
    }
    else
    {
        const auto top = juce::jmax ((juce::int64) 0, y - contentH);
        start = { getX(), getY(), getWidth(), 0 };
        end = { getX(), clampToInt (top), listW, clampToInt (y - top) };
    }

    if (x + listW > parent->getWidth())
        end.setX (clampToInt (x - listW));

    viewport.setViewedComponent (&listContainer, false);
    viewport.setBounds (start);
    viewport.setViewPosition (0, firstSelected * rowH);

    parent->addChildComponent (viewport);
    viewport.toFront (false);

    animator().animateComponent (&viewport, end, 1.0f, animationTimeMs, false, 0.0, 0.0);

    juce::Timer::callAfterDelay (animationTimeMs, [safeThis = juce::Component::SafePointer<ZelCustomComboBox> (this)] {
        if (safeThis == nullptr)
            return;

        // Moved to another parent while the list slid out: the list was taken down with it.
        auto* p = safeThis->getParentComponent();

        if (p == nullptr || safeThis->viewport.getParentComponent() != p)
            return;

        safeThis->startListeningTo (*p);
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

    juce::Timer::callAfterDelay (animationTimeMs, [safeThis = juce::Component::SafePointer<ZelCustomComboBox> (this)] {
        if (safeThis == nullptr || ! safeThis->isOnScreen())
            return;

        if (auto* viewportParent = safeThis->viewport.getParentComponent())
            viewportParent->removeChildComponent (&safeThis->viewport);

        safeThis->stopListeningToParent();
        safeThis->isOpen = false;
    });
}

void ZelCustomComboBox::startListeningTo (juce::Component& parent)
{
    stopListeningToParent();
    parent.addMouseListener (this, true);
    listenedParent = &parent;
}

void ZelCustomComboBox::stopListeningToParent()
{
    // The parent the listener went to, not the current one: the box may have been moved since.
    if (auto* p = listenedParent.getComponent())
        p->removeMouseListener (this);

    listenedParent = nullptr;
}

void ZelCustomComboBox::parentHierarchyChanged()
{
    auto* parent = getParentComponent();
    auto* listParent = viewport.getParentComponent();

    if ((listenedParent == nullptr || listenedParent == parent) && (listParent == nullptr || listParent == parent))
        return;

    // Taken out of the parent that shows the list: the list and the listener stay behind there
    // and would outlive the box.
    animator().cancelAnimation (&viewport, false);
    stopListeningToParent();

    if (listParent != nullptr)
        listParent->removeChildComponent (&viewport);

    isOpen = false;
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
