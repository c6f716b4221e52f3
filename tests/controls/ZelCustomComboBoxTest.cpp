/*
 * Drives a ZelCustomComboBox through opening, picking, scrolling and closing, and checks its
 * geometry, its pixels and its change reports. A release on the box opens or closes a list, which
 * is a viewport added to the box's parent and slid into place. The box counts as open only after a
 * delay, so the tests pump messages until the state they need is reached. Many tests hand events
 * straight to the box's handlers; others click through a window to include its listening on the
 * parent. The last tests cover huge sizes and times, and boxes that are destroyed or moved while
 * open.
 */
#include "controls/ZelCustomComboBox.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Three distinct colours, so that one pixel tells which part was painted there; their red values,
// 0x10, 0x20 and 0x80, serve the brightness checks below.
const juce::Colour listBackground { 0xff101010 }, boxFace { 0xff203040 }, outline { 0xff808080 };
// Short, to keep the tests quick; settle() derives its waiting time from it.
constexpr int animationMs = 20;

// A 300 x 300 parent with a 100 x 20 box; the list's rows are as high as the box.
struct Combo : ::testing::Test
{
    Combo()
    {
        parent.setSize (300, 300);
        parent.setVisible (true);
        parent.addAndMakeVisible (sibling);
        sibling.setBounds (250, 250, 40, 40);
        parent.addAndMakeVisible (box);
        box.setBounds (10, 10, 100, 20);
        box.setColour (juce::ComboBox::backgroundColourId, listBackground);
        box.setColour (juce::Label::backgroundColourId, boxFace);
        box.setColour (juce::ComboBox::textColourId, juce::Colours::white);
        box.setColour (juce::ComboBox::outlineColourId, outline);
        box.onChange = [this] { ++changes; };
    }

    // The framework frees a delayed call only when it has run.
    ~Combo() override { settle(); }

    // Identifiers start at 1 while item indices start at 0, so the item at index 1 has the
    // identifier 2.
    void addItems (int count)
    {
        for (int i = 1; i <= count; ++i)
            box.addItem ("Item " + juce::String (i), i, {});
    }

    void clickBox()
    {
        box.mouseUp (makeMouseUp (box, { 50.0f, 10.0f }));
    }

    // The click toggles, so the list must be fully closed before this is called. Waiting for the
    // animation as well makes the list's bounds final.
    void openList()
    {
        clickBox();
        ASSERT_TRUE (pumpUntil ([this] { return box.isListOpen() && ! isAnimating(); }));
    }

    void closeList()
    {
        clickBox();
        waitUntilClosed();
    }

    // Both conditions are needed: the viewport can still be in the parent while isListOpen() is
    // false, as it is during the opening slide.
    void waitUntilClosed()
    {
        ASSERT_TRUE (pumpUntil ([this] { return ! box.isListOpen() && ! listShown(); }));
    }

    // Through the window: the item and, while the list is open, the box listening to the
    // parent both see the release, and the framework judges the movement.
    void clickItem (int index, bool dragged = false)
    {
        SyntheticMouse::click (*box.getItem (index), dragged);
    }

    // Long enough for any delayed call of the box to have run.
    static void settle()
    {
        // The animation is waited for first, so that the fixed wait after it covers calls delayed
        // until the slide is over.
        pumpUntil ([] { return ! isAnimating(); });
        pumpMessages (animationMs + 100);
    }

    bool listShown() { return box.getViewport().getParentComponent() == &parent; }

    juce::Component parent, sibling;
    ZelCustomComboBox box { animationMs, true, false };
    int changes = 0;
};
} // namespace

//==============================================================================
TEST_F (Combo, PlacesTheListBelowOrAboveAsRoomAllows)
{
    // The bounds are in the parent's coordinates. The list starts with no height at the box's
    // lower edge, or at its upper edge when it opens upward, and grows from there.
    struct Case
    {
        const char* name;
        int boxX, boxY, numItems, itemWidth;
        bool forceBelow, upward;
        juce::Rectangle<int> start, end;
    };

    // A box at y 200 has 80 pixels below and 200 above, so 3 rows (60) go below and 5 rows (100)
    // go up unless forced below, where they are cut to 80. At y 140 both sides have 140 and the
    // tie goes upward. In the last case 250 + 120 passes the parent's 300, so the list ends at the
    // box's left edge: 250 - 120 = 130.
    const Case cases[] = {
        { "fits below although more room above", 10, 200, 3, 0, false, false, { 10, 220, 100, 0 }, { 10, 220, 100, 60 } },
        { "too long below, more room above", 10, 200, 5, 0, false, true, { 10, 200, 100, 0 }, { 10, 100, 100, 100 } },
        { "too long for both, more room below", 10, 50, 20, 0, false, false, { 10, 70, 100, 0 }, { 10, 70, 100, 230 } },
        { "too long for both, more room above", 10, 200, 20, 0, false, true, { 10, 200, 100, 0 }, { 10, 0, 100, 200 } },
        { "equal room above and below", 10, 140, 8, 0, false, true, { 10, 140, 100, 0 }, { 10, 0, 100, 140 } },
        { "forced below and cut off", 10, 200, 5, 0, true, false, { 10, 220, 100, 0 }, { 10, 220, 100, 80 } },
        { "wider than the room at the right edge", 250, 10, 3, 120, false, false, { 250, 30, 100, 0 }, { 130, 30, 120, 60 } },
    };

    for (const auto& c : cases)
    {
        ZelCustomComboBox b (animationMs, true, false);
        parent.addAndMakeVisible (b);
        b.setBounds (c.boxX, c.boxY, 100, 20);
        b.setForceOpenBelow (c.forceBelow);
        b.setItemWidth (c.itemWidth);
        // A width of 0 must leave the earlier one in place; the last case, still 120 wide at the
        // end, shows it.
        b.setItemWidth (0);

        for (int i = 1; i <= c.numItems; ++i)
            b.addItem (juce::String (i), i, {});

        b.mouseUp (makeMouseUp (b, { 5.0f, 5.0f }));
        EXPECT_EQ (b.getViewport().getBounds(), c.start) << c.name;
        EXPECT_FALSE (b.isListOpen()) << c.name << ": not open while the list is still sliding";

        EXPECT_TRUE (pumpUntil ([&b] { return b.isListOpen() && ! isAnimating(); })) << c.name;
        EXPECT_EQ (b.opensListUpward(), c.upward) << c.name;
        EXPECT_EQ (b.getViewport().getBounds(), c.end) << c.name;
        // The container keeps the height of all rows even where the viewport is cut short; the
        // rest is reached by scrolling.
        EXPECT_EQ (b.getListContainer().getHeight(), 20 * c.numItems) << c.name;
    }
}

TEST_F (Combo, ListOpensScrolledToTheSelection)
{
    box.setTopLeftPosition (10, 50);
    addItems (20);
    box.setSelectedId (15);
    openList();

    // The view would start at row 14 but cannot pass the end of the list.
    EXPECT_EQ (box.getViewport().getViewPositionY(), 400 - 230);
}

// The closers run one after another on the same box, so each must leave it in a state from which
// it opens again.
TEST_F (Combo, ClosesAgainAndRemovesTheList)
{
    const std::pair<const char*, std::function<void (Combo&)>> closers[] = {
        { "click elsewhere in the parent", [] (Combo& t) { t.box.mouseUp (makeMouseUp (t.sibling, { 5.0f, 5.0f })); } },
        { "click on the box", [] (Combo& t) { t.clickBox(); } },
        { "item click", [] (Combo& t) { t.clickItem (1); } },
        { "escape", [] (Combo& t) { t.box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &t.box); } },
        { "focus elsewhere", [] (Combo& t) { t.box.globalFocusChanged (&t.sibling); } },
    };

    addItems (3);

    for (const auto& [name, close] : closers)
    {
        openList();
        close (*this);
        EXPECT_TRUE (pumpUntil ([this] { return ! box.isListOpen() && ! listShown() && ! isAnimating(); })) << name;
        // The closed list is folded back to no height at the box's lower edge, y 10 + 20 = 30.
        EXPECT_EQ (box.getViewport().getBounds(), juce::Rectangle<int> (10, 30, 100, 0)) << name;
    }
}

// The list is opened once and stays open through the whole table, so a keeper that closed it would
// also spoil the steps after it.
TEST_F (Combo, StaysOpenForEventsInsideTheList)
{
    const std::pair<const char*, std::function<void (Combo&)>> keepers[] = {
        { "click on the viewport", [] (Combo& t) { t.box.mouseUp (makeMouseUp (t.box.getViewport(), { 5.0f, 5.0f })); } },
        { "drag on an item", [] (Combo& t) { t.clickItem (0, true); } },
        { "click on a separator", [] (Combo& t) { t.clickItem (3); } },
        { "shift escape", [] (Combo& t) { t.box.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), &t.box); } },
        { "focus on an item", [] (Combo& t) { t.box.globalFocusChanged (t.box.getItem (1)); } },
        { "focus on the box", [] (Combo& t) { t.box.globalFocusChanged (&t.box); } },
    };

    addItems (3);
    box.addItem ("-", 99, {});
    box.setSelectedId (2);
    openList();

    for (const auto& [name, keep] : keepers)
    {
        keep (*this);
        // A close may be delayed, so the list is looked at only after the time for that has
        // passed.
        settle();
        EXPECT_TRUE (box.isListOpen()) << name;
        EXPECT_TRUE (listShown()) << name;
    }

    // Neither the drag on the first item nor the click on the separator may count as a pick.
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (box.getSelectedId(), 2);
}

//==============================================================================
TEST_F (Combo, OnlyUserPicksReportAChange)
{
    addItems (4);
    box.setSelectedId (3);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (box.getText(), "Item 3");
    EXPECT_TRUE (box.getItem (2)->isSelected);

    openList();
    clickItem (1);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (box.getText(), "Item 2");
    EXPECT_FALSE (box.getItem (2)->isSelected);

    // The pick starts the list closing; clicking the box before that is finished would not be a
    // plain opening.
    waitUntilClosed();
    openList();
    clickItem (1);
    EXPECT_EQ (changes, 2) << "picking the selected item again still reports";
}

// An identifier need not be unique or even present. Setting an unknown one stores it and clears
// the marks on the items, but the box keeps the text it showed.
TEST_F (Combo, SelectionOfUnknownOrDuplicateIdentifiers)
{
    box.addItem ("First", 1, {});
    box.addItem ("Second", 1, {});
    box.addItem ("Third", 3, {});

    box.setSelectedId (1);
    EXPECT_EQ (box.getText(), "Second") << "the last item with the identifier wins";
    EXPECT_TRUE (box.getItem (0)->isSelected);

    box.setSelectedId (42);
    EXPECT_EQ (box.getSelectedId(), 42);
    EXPECT_EQ (box.getText(), "Second");

    for (int i = 0; i < box.getNumItems(); ++i)
        EXPECT_FALSE (box.getItem (i)->isSelected);
}

TEST_F (Combo, OnlyASingleDashMakesASeparator)
{
    box.addItem ("-", 10, {});
    box.addItem ("-5 dB", 11, juce::Colours::orange);
    box.addItem ("--", 12, {});

    EXPECT_TRUE (box.getItem (0)->isSeparator);
    // Without a click handler a separator cannot be picked.
    EXPECT_EQ (box.getItem (0)->onClick, nullptr);
    EXPECT_FALSE (box.getItem (1)->isSeparator);
    EXPECT_FALSE (box.getItem (2)->isSeparator);
    EXPECT_NE (box.getItem (2)->onClick, nullptr);

    // An item added with a default colour takes the box's text colour; one added with its own
    // colour keeps it.
    EXPECT_EQ (box.getItem (0)->findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (box.getItem (1)->findColour (juce::Label::textColourId), juce::Colours::orange);

    auto& separator = *box.getItem (0);
    separator.setSize (80, 20);
    const auto line = pixelOf (separator, 40, 10);
    // The line is the white text colour darkened by the factor 1.4, which gives a red of about
    // 182.
    EXPECT_NEAR (line.getRed(), 255 / 1.4, 2.0);
    // In an item 80 wide the line ends at 75, so x 77 lies in the gap and stays transparent.
    EXPECT_EQ (pixelOf (separator, 77, 10).getAlpha(), 0) << "the line stops 5 pixels short";
}

TEST_F (Combo, SelectionDotMarksTheSelectedRow)
{
    addItems (4);
    auto& list = box.getListContainer();

    openList();
    EXPECT_EQ (pixelOf (list, 11, 10), listBackground) << "no selection, no dot";
    closeList();

    box.setSelectedId (2);
    openList();
    // The second row spans 20 to 40 with its centre at 30; the marker's top is 5 pixels above that
    // centre.
    EXPECT_EQ (list.markerY, 25);
    EXPECT_EQ (pixelOf (list, 11, 30), juce::Colours::white);
    EXPECT_EQ (pixelOf (list, 11, 10), listBackground);
    closeList();

    // No item has the identifier 0, so this clears the selection, and the view goes back to the
    // top.
    box.setSelectedId (0);
    openList();
    EXPECT_EQ (pixelOf (list, 11, 30), listBackground) << "a cleared selection leaves no dot behind";
    EXPECT_EQ (box.getViewport().getViewPositionY(), 0);
}

TEST_F (Combo, ScrollHintsShowWhereMoreRowsAre)
{
    auto& viewport = box.getViewport();
    // Samples a point 10 pixels from the right edge and 22 from the top or bottom, where the hints
    // are drawn over the list.
    const auto hintAt = [&viewport] (bool bottom) {
        return pixelOf (viewport, viewport.getWidth() - 10, bottom ? viewport.getHeight() - 22 : 22);
    };

    box.setTopLeftPosition (10, 200);
    addItems (3);
    openList();
    EXPECT_EQ (hintAt (true), listBackground) << "everything fits";
    EXPECT_EQ (hintAt (false), listBackground) << "everything fits";
    closeList();

    box.addItem ("Item 4", 4, {});
    box.addItem ("Item 5", 5, {});
    // Five rows need 100 pixels, but only 80 are free below. Without this the list would open
    // upward, where they fit, and have nothing to scroll.
    box.setForceOpenBelow (true);
    openList();
    ASSERT_EQ (viewport.getHeight(), 80);
    EXPECT_GT (hintAt (true).getRed(), 0x60) << "more rows below";
    EXPECT_EQ (hintAt (false), listBackground);

    // 20 is the end of the scroll range, 100 - 80, so the lower hint must go as the upper one
    // appears.
    viewport.setViewPosition (0, 20);
    EXPECT_EQ (hintAt (true), listBackground);
    EXPECT_GT (hintAt (false).getRed(), 0x60) << "more rows above after scrolling";
}

// The third constructor argument turns menu mode on. Face, frame and text stay undrawn, and the
// list places no selection marker although an item is selected.
TEST_F (Combo, MenuModeDrawsNothingButStillOpens)
{
    ZelCustomComboBox menu (animationMs, true, true);
    parent.addAndMakeVisible (menu);
    menu.setBounds (10, 100, 100, 20);
    menu.setColour (juce::Label::backgroundColourId, boxFace);

    for (int i = 1; i <= 3; ++i)
        menu.addItem (juce::String (i), i, {});

    menu.setSelectedId (2);
    EXPECT_EQ (pixelOf (menu, 50, 10).getAlpha(), 0);
    EXPECT_EQ (pixelOf (menu, 0, 10).getAlpha(), 0);

    menu.mouseUp (makeMouseUp (menu, { 5.0f, 5.0f }));
    EXPECT_TRUE (pumpUntil ([&menu] { return menu.isListOpen() && ! isAnimating(); }));
    EXPECT_EQ (menu.getListContainer().markerY, 0);
}

TEST_F (Combo, ClosedBoxShowsFaceFrameChevronAndText)
{
    box.setSize (150, 24);
    box.addItem ("30 Drop Frame", 4, {});
    box.setSelectedId (4);

    EXPECT_EQ (pixelOf (box, 145, 4), boxFace);
    EXPECT_EQ (pixelOf (box, 0, 12), outline);
    EXPECT_EQ (pixelOf (box, 149, 12), outline);
    EXPECT_GT (pixelOf (box, 130, 14).getRed(), 0xc0) << "chevron tip";
    // The font is two thirds of the height: 16 for 24 here, and 20 for 30 in the font test below.
    EXPECT_FLOAT_EQ (box.getFont().getHeight(), 16.0f);

    const auto image = box.createComponentSnapshot (box.getLocalBounds());
    int textPixels = 0;

    // The face has a red of 0x20 and the frame 0x80, so pixels above 0xc0 in these columns can
    // only come from the white text; the chevron lies further right.
    for (int x = 2; x < 40; ++x)
        for (int y = 2; y < 22; ++y)
            textPixels += image.getPixelAt (x, y).getRed() > 0xc0 ? 1 : 0;

    EXPECT_GT (textPixels, 20) << "the text starts at the left";

    // The second constructor argument is off, so the point where the chevron's tip was shows the
    // plain face.
    ZelCustomComboBox plain (animationMs, false, false);
    plain.setBounds (0, 0, 150, 24);
    plain.setColour (juce::Label::backgroundColourId, boxFace);
    EXPECT_EQ (pixelOf (plain, 130, 14), boxFace) << "no chevron";
}

TEST_F (Combo, ColoursReachTheListParts)
{
    const auto textColour = juce::Colour (0xffe0c040);
    box.setColour (juce::ComboBox::textColourId, textColour);

    // findColour() does not ask parent components unless told to, so the box must have handed its
    // colours to the container and the viewport themselves.
    EXPECT_EQ (box.getListContainer().findColour (juce::ComboBox::backgroundColourId), listBackground);
    EXPECT_EQ (box.getListContainer().findColour (juce::ComboBox::textColourId), textColour);
    EXPECT_EQ (box.getViewport().findColour (juce::ComboBox::textColourId), textColour);
    EXPECT_EQ (box.getViewport().findColour (juce::ComboBox::outlineColourId), outline);

    addItems (2);
    openList();
    EXPECT_EQ (pixelOf (box.getViewport(), 50, 0), outline) << "the open list is framed";
}

// A font set on the box reaches the items at once, but opening the list replaces it with a plain
// one sized by the row height.
TEST_F (Combo, FontGoesToTheItemsUntilTheListOpens)
{
    addItems (2);
    box.setFont (juce::Font (13.0f, juce::Font::bold));
    EXPECT_TRUE (box.getItem (1)->getFont().isBold());

    box.setItemHeight (30);
    // A negative height is ignored: the rows below are still 30 high.
    box.setItemHeight (-1);
    openList();
    EXPECT_FLOAT_EQ (box.getItem (1)->getFont().getHeight(), 20.0f);
    EXPECT_FALSE (box.getItem (1)->getFont().isBold());
    // Items start 20 pixels in, which leaves room for the selection dot, and fill the remaining
    // 100 - 20 = 80.
    EXPECT_EQ (box.getItem (1)->getBounds(), juce::Rectangle<int> (20, 30, 80, 30));
}

// The viewport is a child of the parent, not of the box, so the box has to take it out on
// destruction, both during the opening slide and once the list is open.
TEST_F (Combo, BoxDestroyedWhileItsListSlidesLeavesNothingBehind)
{
    const auto childrenBefore = parent.getNumChildComponents();

    for (bool waitUntilOpen : { false, true })
    {
        auto doomed = std::make_unique<ZelCustomComboBox> (animationMs, true, false);
        parent.addAndMakeVisible (*doomed);
        doomed->setBounds (10, 100, 100, 20);
        doomed->addItem ("One", 1, {});
        doomed->mouseUp (makeMouseUp (*doomed, { 5.0f, 5.0f }));

        if (waitUntilOpen)
        {
            ASSERT_TRUE (pumpUntil ([&doomed] { return doomed->isListOpen(); }));
        }

        doomed.reset();
        // Gives a delayed call of the destroyed box the time to run, so that one still using the
        // box would show here.
        settle();

        EXPECT_EQ (parent.getNumChildComponents(), childrenBefore) << "the list went with its box";
    }
}

//==============================================================================
TEST_F (Combo, AnItemHeldStillIsPickedHoweverLongAndADragPicksNothing)
{
    for (const auto* rate : { "24", "25", "30", "30 Drop Frame" })
        box.addItem (rate, box.getNumItems() + 1, {});

    for (const auto& c : SyntheticMouse::pressCases)
    {
        // Selected before the counter is reset, and before opening, so each case starts from "24"
        // with no changes counted.
        box.setSelectedId (1);
        changes = 0;
        openList();

        SyntheticMouse::press (*box.getItem (1), c);
        settle();

        EXPECT_EQ (box.getSelectedId(), c.isClick ? 2 : 1) << c.name;
        EXPECT_EQ (box.getText(), c.isClick ? "25" : "24") << c.name;
        EXPECT_EQ (changes, c.isClick ? 1 : 0) << c.name;
        EXPECT_EQ (box.isListOpen(), ! c.isClick) << c.name;

        // openList() toggles, so a list left open by a drag would be closed by the next round's
        // click.
        if (box.isListOpen())
            closeList();
    }
}

// Except for the single row, the asked heights add up to more than an int holds: 5 rows of
// 500000000 make 2500000000, above 2147483647. The box has to lower the row height, and it must
// use the same height for placing rows, sizing the list, scrolling and the marker.
TEST_F (Combo, RowsOfHugeListsStayInOrderAndTheListInsideTheParent)
{
    struct Case
    {
        int numItems, itemHeight;
    };
    const Case cases[] = {
        { 1, std::numeric_limits<int>::max() },
        { 2, std::numeric_limits<int>::max() },
        { 5, 500000000 },
        { 3000, 1000000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numItems) + " rows of " + juce::String (c.itemHeight));
        ZelCustomComboBox b (animationMs, true, false);
        parent.addAndMakeVisible (b);
        b.setBounds (10, 10, 100, 20);
        b.setItemHeight (c.itemHeight);

        for (int i = 1; i <= c.numItems; ++i)
            b.addItem (juce::String (i), i, {});

        b.setSelectedId (c.numItems);
        b.mouseUp (makeMouseUp (b, { 5.0f, 5.0f }));
        ASSERT_TRUE (pumpUntil ([&b] { return b.isListOpen() && ! isAnimating(); }));

        // Read back rather than assumed, since the box may have chosen less than was asked for.
        const auto rowHeight = b.getItem (0)->getHeight();
        EXPECT_GT (rowHeight, 0);
        int rowsOutOfPlace = 0;

        for (int i = 0; i < c.numItems; ++i)
        {
            // Calculated in 64 bits so that the test's own product cannot overflow; a top beyond
            // the int range counts as out of place.
            const auto top = (juce::int64) i * rowHeight;
            const auto inPlace = top <= std::numeric_limits<int>::max()
                && b.getItem (i)->getBounds() == juce::Rectangle<int> (20, (int) top, 80, rowHeight);
            rowsOutOfPlace += inPlace ? 0 : 1;
        }

        EXPECT_EQ (rowsOutOfPlace, 0);
        EXPECT_EQ ((juce::int64) b.getListContainer().getHeight(), (juce::int64) c.numItems * rowHeight);

        EXPECT_TRUE (parent.getLocalBounds().contains (b.getViewport().getBounds())) << b.getViewport().getBounds().toString();

        // Scrolled as far towards the selected last row as the list allows.
        const auto lastRowTop = b.getListContainer().getHeight() - rowHeight;
        // With rows higher than the view, the last row's top is the smaller value and is shown;
        // with lower rows the end of the list sets the limit.
        EXPECT_EQ (b.getViewport().getViewPositionY(),
                   juce::jmin (lastRowTop, juce::jmax (0, b.getListContainer().getHeight() - b.getViewport().getHeight())));
        // Subtracting half the row from its bottom edge rounds an odd centre up: a row of 21 puts
        // the marker at 21 - 10 - 5 = 6. The sum before it is the list's height, so it stays
        // within an int.
        EXPECT_EQ (b.getListContainer().markerY, lastRowTop + rowHeight - rowHeight / 2 - 5);
    }
}

// The time is the largest int, yet opening and closing have to finish within pumpUntil's wait, so
// the box cannot take it literally.
TEST_F (Combo, AHugeAnimationTimeStillOpensAndClosesWithAClickElsewhere)
{
    ZelCustomComboBox slow (std::numeric_limits<int>::max(), true, false);
    parent.addAndMakeVisible (slow);
    slow.setBounds (10, 100, 100, 20);
    slow.addItem ("One", 1, {});
    slow.addItem ("Two", 2, {});

    // Declared after the box, so it is destroyed first, while the components still exist.
    const SyntheticMouse::OnDesktop onDesktop (parent);
    SyntheticMouse::click (slow);
    EXPECT_TRUE (pumpUntil ([&slow] { return slow.isListOpen(); }));

    // Clicks another component rather than calling the box's handler, so closing depends on the
    // box listening to its parent.
    SyntheticMouse::click (sibling);
    EXPECT_TRUE (pumpUntil ([&slow] { return ! slow.isListOpen() && slow.getViewport().getParentComponent() == nullptr; }));

    settle();
}

TEST_F (Combo, ABoxTakenFromItsParentWhileOpenLeavesNoListOrListenerThere)
{
    // Counts the releases that reach the box, including those it gets as a listener, which shows
    // whether it still listens to a parent it has left.
    struct CountingBox : public ZelCustomComboBox
    {
        using ZelCustomComboBox::ZelCustomComboBox;

        void mouseUp (const juce::MouseEvent& e) override
        {
            ++releases;
            ZelCustomComboBox::mouseUp (e);
        }

        int releases = 0;
    };

    juce::Component otherPanel;
    parent.addAndMakeVisible (otherPanel);
    otherPanel.setBounds (150, 0, 100, 200);
    const SyntheticMouse::OnDesktop onDesktop (parent);

    for (const bool toOtherPanel : { false, true })
    {
        SCOPED_TRACE (toOtherPanel ? "moved to another panel" : "taken out");
        // Taken before the box is added: after it has left, neither the box nor its list may
        // remain.
        const auto childrenBefore = parent.getNumChildComponents();

        auto moved = std::make_unique<CountingBox> (animationMs, true, false);
        parent.addAndMakeVisible (*moved);
        moved->setBounds (10, 100, 100, 20);
        moved->addItem ("One", 1, {});
        moved->addItem ("Two", 2, {});

        SyntheticMouse::click (*moved);
        ASSERT_TRUE (pumpUntil ([&moved] { return moved->isListOpen() && ! isAnimating(); }));

        if (toOtherPanel)
            otherPanel.addAndMakeVisible (*moved);
        else
            parent.removeChildComponent (moved.get());

        // No messages are pumped after the move, so the box must close its list during the change
        // of parent itself.
        EXPECT_FALSE (moved->isListOpen());
        EXPECT_EQ (moved->getViewport().getParentComponent(), nullptr);
        EXPECT_EQ (parent.getNumChildComponents(), childrenBefore);

        const auto releasesBefore = moved->releases;
        SyntheticMouse::click (sibling);
        EXPECT_EQ (moved->releases, releasesBefore) << "the old parent still reports to the box";

        if (toOtherPanel)
        {
            // It works in its new place.
            SyntheticMouse::click (*moved);
            EXPECT_TRUE (pumpUntil ([&moved] { return moved->isListOpen() && ! isAnimating(); }));
            EXPECT_EQ (moved->getViewport().getParentComponent(), &otherPanel);
        }

        // Once the box is gone, a click in the old parent must not reach it.
        moved.reset();
        // Releases in the old parent after the box is gone would show a listener that was not
        // removed.
        SyntheticMouse::click (sibling);
        settle();
    }
}
