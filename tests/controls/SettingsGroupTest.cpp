/*
 * Checks how a SettingsGroup places captioned fields in rows, in which order Tab walks them, how
 * Space and Return reach a tick box, and how several groups flow into columns. The layout tests
 * read positions straight from the components after a resize and need no window. The key tests put
 * the same group on the desktop, because keys go to whichever component holds the focus, and then
 * wait on the message loop. The column test runs through a table of group sizes.
 */
#include "controls/SettingsGroup.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
struct TwoFieldsAndATickBox : ::testing::Test
{
    TwoFieldsAndATickBox()
    {
        group.addRow ("Freewheel (s)", first);
        group.addRow ("A much longer caption", second);
        // The third argument limits the field's width, so the tick box becomes a square; the text
        // fields, added without it, may grow to widestField.
        group.addRow ("Send", tick, SettingsGroup::rowHeight);
        // Comes after the rows because the ideal height depends on them: three rows need 26 + 72 +
        // 20 + 14 = 132 by the formula in the column test.
        group.setSize (500, group.getIdealHeight());
    }

    SettingsGroup group { "MIDI Time Code" };
    juce::TextEditor first, second;
    juce::ToggleButton tick;
};

TEST_F (TwoFieldsAndATickBox, PutsEachCaptionRightBeforeItsFieldOneRowUnderTheNext)
{
    EXPECT_EQ (group.getText(), "MIDI Time Code");
    ASSERT_EQ (group.getNumRows(), 3);
    const juce::Component* fields[] = { &first, &second, &tick };
    const char* captions[] = { "Freewheel (s)", "A much longer caption", "Send" };

    for (int i = 0; i < 3; ++i)
    {
        const auto& field = *fields[i];
        EXPECT_EQ (field.getParentComponent(), &group) << i;
        // Fields start at two fifths of the width: 200 of 500 here, 120 of 300 in the narrow group
        // below.
        EXPECT_EQ (field.getX(), 200) << i;
        EXPECT_EQ (field.getHeight(), SettingsGroup::rowHeight) << i;

        if (i > 0)
        {
            EXPECT_EQ (field.getY() - fields[i - 1]->getY(), SettingsGroup::rowHeight + SettingsGroup::rowGap) << i;
        }

        auto* caption = group.getCaption (i);
        ASSERT_NE (caption, nullptr) << i;
        EXPECT_EQ (caption->getText(), captions[i]);
        EXPECT_TRUE (caption->isAttachedOnLeft()) << i;
        EXPECT_EQ (caption->getRight(), field.getX()) << i;
        EXPECT_EQ (caption->getY(), field.getY()) << i;
        // With its right edge tied to the field, a caption too wide for its place would start at a
        // negative x.
        EXPECT_GE (caption->getX(), 0) << i;
        EXPECT_TRUE (caption->getFont().getStringWidthFloat (captions[i]) <= (float) caption->getWidth()) << i;
    }

    EXPECT_EQ (group.getCaption (3), nullptr);
    EXPECT_EQ (first.getWidth(), SettingsGroup::widestField);
    EXPECT_EQ (tick.getWidth(), SettingsGroup::rowHeight);

    // The last row clears the frame's bottom edge.
    EXPECT_GE (group.getHeight() - tick.getBottom(), 10);

    // A narrow group gives its fields what is left, never more.
    group.setSize (300, group.getIdealHeight());
    EXPECT_EQ (first.getX(), 120);
    // From x 120 to 10 pixels before the right edge at 300, at most 170 pixels are left for the
    // field.
    EXPECT_LE (first.getRight(), group.getWidth() - 10);
}

TEST_F (TwoFieldsAndATickBox, TabWalksTheRowsInTheOrderTheyWereAdded)
{
    // Added in the reverse order of their places, the rows are still walked as added.
    SettingsGroup reversed { "Reversed" };
    juce::TextEditor lower, upper;
    reversed.addRow ("Lower", lower);
    reversed.addRow ("Upper", upper);
    reversed.setSize (400, 300);
    // Moved after the resize, since another resize would lay the rows out again.
    lower.setTopLeftPosition (lower.getX(), 200);
    ASSERT_GT (lower.getY(), upper.getY());

    juce::Component page;
    page.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    page.addAndMakeVisible (reversed);
    page.addAndMakeVisible (group);

    // The groups share a place and have no order of their own, so they keep their order as
    // children.
    const auto order = page.createKeyboardFocusTraverser()->getAllComponents (&page);
    EXPECT_EQ (order, (std::vector<juce::Component*> { &lower, &upper, &first, &second, &tick }));
}

//==============================================================================
// The keys go through a window, as a user's would: the focused tick box first, then its parents.
struct GroupOnScreen : TwoFieldsAndATickBox
{
    GroupOnScreen()
    {
        group.setTopLeftPosition (50, 50);
        group.addToDesktop (0);
        group.setVisible (true);
        tick.onClick = [this] { ++clicks; };
    }

    // Runs before the base class destroys the group, so the window goes while its component still
    // exists.
    ~GroupOnScreen() override { group.removeFromDesktop(); }

    void press (const juce::KeyPress& key)
    {
        // Leaves just this helper, not the calling test, and keeps a null peer from being used
        // below.
        ASSERT_NE (group.getPeer(), nullptr);
        group.getPeer()->handleKeyPress (key);
        pumpMessages (30);
    }

    // The window may take a moment to be given the focus it asks for.
    static bool focusOn (juce::Component& c)
    {
        return pumpUntil ([&c] {
            c.grabKeyboardFocus();
            return c.hasKeyboardFocus (false);
        });
    }

    int clicks = 0;
};

TEST_F (GroupOnScreen, SpaceAndReturnTickTheBoxAndTheBoxShowsItsFocus)
{
    // The middle of the tick box's top edge in the group's coordinates, where the focus outline is
    // expected: x is 200 + 24 / 2 = 212.
    const auto ring = tick.getBounds().getTopLeft().translated (tick.getWidth() / 2, 0);
    const auto before = pixelOf (group, ring.x, ring.y);

    ASSERT_TRUE (focusOn (tick));
    EXPECT_EQ (pixelOf (group, ring.x, ring.y), group.findColour (juce::TextEditor::focusedOutlineColourId));

    press (juce::KeyPress (juce::KeyPress::spaceKey));
    // The click may arrive after the key was handled, so the count is waited for before the toggle
    // state is read.
    EXPECT_TRUE (pumpUntil ([this] { return clicks == 1; }));
    EXPECT_TRUE (tick.getToggleState());
    press (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([this] { return clicks == 2; }));
    EXPECT_FALSE (tick.getToggleState());

    // Other keys pass by; in a text field Space is only a character.
    press (juce::KeyPress ('x', {}, 'x'));
    EXPECT_FALSE (tick.getToggleState());
    ASSERT_TRUE (focusOn (first));
    // The text character matters here: a text editor inserts that character, not the key code.
    press (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    EXPECT_EQ (first.getText(), " ");
    EXPECT_EQ (clicks, 2);

    pumpMessages (30);
    EXPECT_EQ (pixelOf (group, ring.x, ring.y), before);
}

//==============================================================================
struct FlowCase
{
    std::vector<int> rows; // rows in each group
    int areaHeight;
    bool fits;
    std::vector<int> columnOfGroup;
};

TEST (SettingsGroups, FlowDownAColumnThenIntoTheNextAndSayWhetherTheyFit)
{
    // Each group is 26 + 24n + 10(n - 1) + 14 high: one row 64, two rows 98, four rows 166.
    const FlowCase cases[] = {
        { { 4 }, 482, true, { 0 } },
        { { 4, 2, 1 }, 482, true, { 0, 0, 0 } },
        { { 4, 4, 4 }, 482, true, { 0, 0, 1 } },
        { { 4, 4, 4, 4 }, 482, true, { 0, 0, 1, 1 } },
        { { 4, 4, 4, 4, 4 }, 482, false, { 0, 0, 1, 1, 1 } },
        { { 1 }, 50, false, { 0 } },
        { {}, 100, true, {} },
    };

    for (const auto& c : cases)
    {
        std::vector<std::unique_ptr<SettingsGroup>> groups;
        std::vector<std::unique_ptr<juce::TextEditor>> fields;
        juce::Array<SettingsGroup*> list;

        for (auto n : c.rows)
        {
            groups.push_back (std::make_unique<SettingsGroup> ("Group " + juce::String ((int) groups.size())));

            for (int r = 0; r < n; ++r)
            {
                fields.push_back (std::make_unique<juce::TextEditor>());
                groups.back()->addRow ("Row", *fields.back());
            }

            list.add (groups.back().get());
        }

        const juce::Rectangle<int> area (10, 10, 1004, c.areaHeight);
        const auto label = juce::String (c.rows.size()) + " groups in " + juce::String (c.areaHeight);
        EXPECT_EQ (SettingsGroup::layOutInColumns (area, list, 2, 10), c.fits) << label;

        for (size_t i = 0; i < groups.size(); ++i)
        {
            const auto& g = *groups[i];
            // Two columns and a gap of 10 share 1004 pixels: (1004 - 10) / 2 = 497 wide, so the
            // second starts 507 further right.
            EXPECT_EQ (g.getX(), 10 + c.columnOfGroup[i] * 507) << label << ", group " << i;
            EXPECT_EQ (g.getWidth(), 497) << label << ", group " << i;
            EXPECT_EQ (g.getHeight(), g.getIdealHeight()) << label << ", group " << i;
            // Counted from 1, because juce takes 0 to mean that no order was set.
            EXPECT_EQ (g.getExplicitFocusOrder(), (int) i + 1) << label << ", group " << i;

            const auto expectedY = i > 0 && c.columnOfGroup[i] == c.columnOfGroup[i - 1] ? groups[i - 1]->getBottom() + 10 : 10;
            EXPECT_EQ (g.getY(), expectedY) << label << ", group " << i;
            // When the groups do not fit, the last one alone passes the bottom edge in these
            // cases.
            EXPECT_EQ (g.getBottom() <= area.getBottom(), c.fits || i + 1 < groups.size()) << label << ", group " << i;
        }
    }
}
} // namespace
