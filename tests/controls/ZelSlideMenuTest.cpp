/*
 * Opens, hovers and closes a sliding menu through simulated input and checks its rows, colours and
 * reports. The menu holds a cover over its whole area and a panel that travels between a hidden
 * place left of the edge and a shown place at x = 0. Closing is animated and a chosen value is
 * reported afterwards, so tests call open first, act, and then pump messages before checking the
 * result. The fixture collects reported values in one list, which stays empty when the menu is
 * dismissed without a choice.
 */
#include "controls/ZelSlideMenu.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
constexpr int animationMs = 40;
const juce::Colour menuColour { 0xFF203050 };

struct SlideMenu : ::testing::Test
{
    SlideMenu()
    {
        menu.setMenuColour (menuColour);
        menu.setItemMetrics (20, 50);
        menu.setAnimationTime (animationMs);
        menu.setPanelSize (150, 240);
        menu.addItem ("Open", 7, "Ctrl+O");
        menu.addItem ("---Effects", 0, {});
        menu.addItem ("Reverb", -1, {});
        menu.onItemSelected = [this] (int value) { selected.push_back (value); };
    }

    // Delayed calls are freed only once they have run.
    ~SlideMenu() override { settle(); }

    // Waiting for the animation alone is not enough, because delayed calls may still be queued.
    // The extra 40 + 60 = 100 gives them time to run.
    void settle()
    {
        pumpUntil ([] { return ! isAnimating(); });
        pumpMessages (animationMs + 60);
    }

    // A failed ASSERT here leaves this helper but not the calling test, which goes on with a menu
    // that may not be open.
    void open()
    {
        menu.showMenu();
        ASSERT_TRUE (pumpUntil ([this] { return menu.getPanel().getBounds() == menu.getShownBounds() && ! isAnimating(); }));
    }

    // The event goes to the menu's own handler with the child as its source, as a mouse listener
    // would receive it. The menu therefore has to tell cover and items apart by the event's
    // component.
    void release (juce::Component& on)
    {
        menu.mouseUp (SyntheticMouse::event (on, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    }

    ZelSlideMenu menu { 400, 300, "Menu" };
    // Destroyed before the menu, as it is declared after it. The destructor body settles first, so
    // a late report still finds the list alive.
    std::vector<int> selected;
};

//==============================================================================
struct SpacingCase
{
    int itemHeight, percent, spacing;
};
// The percentage is held between 0 and 50: at height 30, 80% gives 15 like 50% does, and -10%
// gives 0. A fraction is dropped in the last row, where 10% of 25 is 2.5 and the spacing is 2.
const SpacingCase spacingCases[] = {
    { 30, 80, 15 },
    { 30, 50, 15 },
    { 30, 20, 6 },
    { 30, -10, 0 },
    { 25, 10, 2 },
};

TEST_F (SlideMenu, SpacingIsAPercentageOfTheRowHeightUpToHalf)
{
    for (const auto& c : spacingCases)
    {
        menu.setItemMetrics (c.itemHeight, c.percent);
        EXPECT_EQ (menu.getItemSpacing(), c.spacing) << c.itemHeight << " at " << c.percent << "%";
        EXPECT_EQ (menu.getPanel().headerHeight, c.itemHeight);
    }
}

TEST_F (SlideMenu, StartsHiddenWithThePanelOffTheLeftEdge)
{
    EXPECT_FALSE (menu.isVisible());
    EXPECT_EQ (menu.getPanel().getBounds(), juce::Rectangle<int> (-150, 0, 150, 240));
    EXPECT_EQ (menu.getShownBounds(), juce::Rectangle<int> (0, 0, 150, 240));
    EXPECT_EQ (menu.getCover().getBounds(), menu.getLocalBounds());
}

TEST_F (SlideMenu, DashedItemsBecomeSeparators)
{
    ASSERT_EQ (menu.getNumItems(), 3);

    auto* label = dynamic_cast<ZelSlideMenu::MenuLabel*> (menu.getItem (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Open");
    EXPECT_EQ (label->getComponentID(), "7");
    EXPECT_EQ (label->shortcut, "Ctrl+O");

    auto* separator = dynamic_cast<ZelSlideMenu::MenuSeparator*> (menu.getItem (1));
    ASSERT_NE (separator, nullptr);
    EXPECT_EQ (separator->getText(), "Effects");
    EXPECT_EQ (separator->getName(), "-");
    // The identifier 0 given to addItem is not kept for a separator. Its component carries a
    // negative one instead, and the dashes are stripped from the heading.
    EXPECT_EQ (separator->getComponentID(), "-2");
    EXPECT_EQ (separator->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (separator->lineColour, menuColour.contrasting (0.25f));
}

TEST_F (SlideMenu, SeparatorLineSitsAtTheBottomUnderAHeadingAndInTheMiddleWithout)
{
    ZelSlideMenu::MenuSeparator withHeading ("---Effects", juce::Colours::white);
    ZelSlideMenu::MenuSeparator bare ("-", juce::Colours::white);

    for (auto* s : { &withHeading, &bare })
        s->setBounds (0, 0, 200, 20);

    // Left of the centred heading, so only the line can be there.
    EXPECT_GT (pixelOf (withHeading, 3, 19).getAlpha(), 0x80);
    EXPECT_EQ (pixelOf (withHeading, 3, 10).getAlpha(), 0);
    EXPECT_GT (pixelOf (bare, 3, 10).getAlpha(), 0x80);
    EXPECT_EQ (pixelOf (bare, 3, 18).getAlpha(), 0);
}

TEST_F (SlideMenu, ShowingLaysOutRowsBelowTheTitleBarAndSlidesThePanelIn)
{
    open();

    EXPECT_TRUE (menu.isVisible());
    EXPECT_TRUE (menu.getCover().isVisible());
    EXPECT_FLOAT_EQ (menu.getCover().getAlpha(), 1.0f);

    // Title bar 20 + 5, rows of 20 with 10 between them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (menu.getItem (i)->getBounds(), juce::Rectangle<int> (0, 25 + 30 * i, 150, 20)) << "row " << i;
}

TEST_F (SlideMenu, AClickOnTheCoverClosesWithoutAReport)
{
    open();
    release (menu.getCover());
    settle();

    EXPECT_FALSE (menu.isVisible());
    EXPECT_FALSE (menu.getCover().isVisible());
    EXPECT_EQ (menu.getPanel().getBounds(), menu.getHiddenBounds());
    EXPECT_TRUE (selected.empty());
}

TEST_F (SlideMenu, AClickOnAnItemReportsItOnceThePanelHasGone)
{
    open();
    release (*menu.getItem (0));
    // The release only starts the closing. The value must arrive later, when the menu is already
    // invisible.
    EXPECT_TRUE (selected.empty());

    ASSERT_TRUE (pumpUntil ([this] { return ! selected.empty(); }));
    EXPECT_FALSE (menu.isVisible());
    EXPECT_EQ (selected, std::vector<int> { 7 });

    // An item with identifier -1 reports its place in the list instead.
    open();
    release (*menu.getItem (2));
    ASSERT_TRUE (pumpUntil ([this] { return selected.size() == 2; }));
    // Places count from zero and include separators: Open is 0, Effects is 1 and Reverb is 2.
    EXPECT_EQ (selected.back(), 2);
}

TEST_F (SlideMenu, EscapeClosesOnlyWithoutModifiers)
{
    open();
    // The menu returns true for keys it does not act on as well, so they are consumed while it
    // stays open.
    EXPECT_TRUE (menu.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), &menu));
    EXPECT_TRUE (menu.keyPressed (juce::KeyPress ('a'), &menu));
    settle();
    EXPECT_TRUE (menu.isVisible());

    EXPECT_TRUE (menu.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &menu));
    settle();
    EXPECT_FALSE (menu.isVisible());
    EXPECT_TRUE (selected.empty());
}

TEST_F (SlideMenu, HoverHighlightsOnlyTheItemUnderTheMouse)
{
    open();
    auto& first = *menu.getItem (0);
    auto& last = *menu.getItem (2);

    menu.mouseMove (SyntheticMouse::event (first, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    EXPECT_EQ (first.findColour (juce::Label::backgroundColourId), menuColour.brighter (0.4f));

    menu.mouseMove (SyntheticMouse::event (last, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    // Moving to another item must restore the old one to a fully transparent background. Moving to
    // the cover clears the highlight without setting a new one.
    EXPECT_EQ (first.findColour (juce::Label::backgroundColourId), juce::Colour (0x00FFFFFF));
    EXPECT_EQ (last.findColour (juce::Label::backgroundColourId), menuColour.brighter (0.4f));

    menu.mouseMove (SyntheticMouse::event (menu.getCover(), { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    EXPECT_EQ (last.findColour (juce::Label::backgroundColourId), juce::Colour (0x00FFFFFF));
}
} // namespace
