/*
 * Checks the table of sync outputs against a real processor, and the column layout that places
 * setting groups on the page. Combos, switches and cell edits are operated with synchronous
 * notification, so the processor's routes and settings can be read straight afterwards. The other
 * direction is tested by changing the processor and letting the group show its values again, or by
 * building a second group on the same processor.
 */
#include <gtest/gtest.h>

#include "editor/SyncOutputsGroup.h"
#include "editor/SyncPageLayout.h"

namespace
{
struct OutputsGroup : ::testing::Test
{
    OutputsGroup()
    {
        // The table creates its row components only once it has a size and its content is updated;
        // until then there are no combos or switches to fetch.
        group.setSize (320, group.getIdealHeight());
        group.getTable().getTable().updateContent();
    }

    // Removes the stored global settings, so that what one test sets cannot turn up in the next.
    // The body runs before the members are destroyed, so the processor can still be asked for its
    // folder.
    ~OutputsGroup() override { juce::File (processor.getGlobalsFolder()).getChildFile ("Ticklane.globals").deleteFile(); }

    juce::String offsetShown (int row) { return group.getTable().getCellText (SyncOutputsGroup::offsetColumn, row); }

    // Declared before the group, which works on it, and therefore destroyed after it.
    PluginProjectAudioProcessor processor;
    SyncOutputsGroup group { processor };
};
} // namespace

TEST_F (OutputsGroup, ListsEveryOutputWithItsOffsetAndRate)
{
    ASSERT_EQ (group.getNumOutputs(), 4);
    // The row order is fixed, and the other tests rely on it when they address outputs by row
    // number.
    const OutputId ids[] = { OutputId::mtc, OutputId::ltcOut, OutputId::artNet, OutputId::osc };

    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ (group.getOutputOfRow (row), ids[row]);
        EXPECT_EQ (offsetShown (row), "00:00:00:00");
        ASSERT_NE (group.getRateCombo (row), nullptr);
        EXPECT_EQ (group.getRateCombo (row)->getText(), "read");
    }

    // Only Art-Net and OSC have switches of their own; every output has a rate of its own.
    EXPECT_EQ (group.getSwitch (0), nullptr);
    EXPECT_EQ (group.getSwitch (1), nullptr);
    ASSERT_NE (group.getSwitch (2), nullptr);
    ASSERT_NE (group.getSwitch (3), nullptr);
    EXPECT_EQ (group.getTable().getCellText (SyncOutputsGroup::outputColumn, 3), "OSC");
    EXPECT_TRUE (group.getRateCombo (3)->isEnabled());

    // Every row shows under the header without scrolling.
    EXPECT_GE (group.getTable().getHeight(), SyncOutputsGroup::cellHeight * (group.getNumOutputs() + 1));
    EXPECT_TRUE (group.getRateCombo (1)->isEnabled());
    EXPECT_TRUE (group.getRateCombo (0)->isEnabled());
    EXPECT_TRUE (group.getLocalBounds().contains (group.getTable().getBounds()));
}

TEST_F (OutputsGroup, ChoicesGoToTheProcessorAndTextThatIsNoOffsetIsPutBack)
{
    int changes = 0;
    group.onChanged = [&] { ++changes; };

    // Combo IDs are not the enum's values: ID 5 selects 30 FPS here, and ID 4 selects 29.97
    // drop-frame in the jam-sync test.
    group.getRateCombo (0)->setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (processor.getOutputRoute (OutputId::mtc).rate, OutputRate::fps30);

    // The rows run in order and build on each other: a rejected text must bring back what the same
    // output got earlier. Spaces around an offset are ignored, and frame 30 is refused while 29 is
    // accepted, also with a minus sign.
    const struct
    {
        int row;
        const char* typed;
        const char* kept;
    } cases[] = {
        { 0, "00:00:00:02", "00:00:00:02" },
        { 2, "-00:00:00:01", "-00:00:00:01" },
        { 2, "nonsense", "-00:00:00:01" },
        { 1, " 01:00:00:00 ", "01:00:00:00" },
        { 1, "00:00:00:30", "01:00:00:00" },
        { 0, "-23:59:59:29", "-23:59:59:29" },
    };

    for (const auto& c : cases)
    {
        group.getTable().setCellText (SyncOutputsGroup::offsetColumn, c.row, c.typed);
        EXPECT_EQ (processor.getOutputRoute (group.getOutputOfRow (c.row)).offset.toString(), c.kept) << c.typed;
        EXPECT_EQ (offsetShown (c.row), c.kept) << c.typed;
    }

    // The MTC offset was edited twice since its rate was chosen, and the rate must have survived
    // both edits.
    EXPECT_EQ (processor.getOutputRoute (OutputId::mtc).rate, OutputRate::fps30);

    group.getSwitch (2)->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor.getArtNetSettings().send);
    // One rate, four accepted offsets and one switch make six changes. It is a lower limit, so a
    // refused text may notify as well.
    EXPECT_GE (changes, 6);
}

TEST_F (OutputsGroup, TheOscRowIsTheOscGroupsSendSwitchWithARouteOfItsOwn)
{
    const int row = 3;
    ASSERT_EQ (group.getOutputOfRow (row), OutputId::osc);

    group.getSwitch (row)->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor.getOscSettings().send);
    EXPECT_FALSE (processor.getArtNetSettings().send);

    group.getRateCombo (row)->setSelectedId (5, juce::sendNotificationSync);
    group.getTable().setCellText (SyncOutputsGroup::offsetColumn, row, "00:00:00:02");
    EXPECT_EQ (processor.getOutputRoute (OutputId::osc).rate, OutputRate::fps30);
    EXPECT_EQ (processor.getOutputRoute (OutputId::osc).offset.toString(), "00:00:00:02");
    // Equality with a default route shows that neither the rate nor the offset of the OSC row
    // leaked into the neighbouring output.
    EXPECT_EQ (processor.getOutputRoute (OutputId::artNet), OutputRoute());

    // Switched off elsewhere (the OSC group, a command), the row shows it; Art-Net's switch
    // goes on by itself.
    auto osc = processor.getOscSettings();
    osc.send = false;
    processor.setOscSettings (osc);
    // The group has to be told to read the processor again before its switch is checked.
    group.showValues();
    EXPECT_FALSE (group.getSwitch (row)->getToggleState());

    group.getSwitch (2)->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor.getArtNetSettings().send);
    EXPECT_FALSE (processor.getOscSettings().send);
}

TEST (SyncPageLayout, PutsEachGroupInTheFirstColumnWithRoomAndTellsWhenTheyDoNotFit)
{
    // Groups of 5, 2, 5, 2 and 3 rows in a page that holds about 7 rows a column.
    juce::OwnedArray<SettingsGroup> owned;
    juce::OwnedArray<juce::Component> fields;
    // Holds plain pointers in layout order; the groups and their fields belong to the two owning
    // arrays above.
    juce::Array<SettingsGroup*> groups;

    for (const auto rows : { 5, 2, 5, 2, 3 })
    {
        auto* g = owned.add (new SettingsGroup ("group"));

        for (int i = 0; i < rows; ++i)
            g->addRow ("row", *fields.add (new juce::Component()));

        groups.add (g);
    }

    // The height fits exactly one 5-row and one 2-row group with the gap of 10 between them. Two
    // columns take the first four groups and leave no room for the 3-row one, so the fixed attempt
    // fails, while the search from 2 to 4 columns succeeds with three.
    const juce::Rectangle<int> area (0, 0, 900, owned[0]->getIdealHeight() + owned[1]->getIdealHeight() + 10);
    EXPECT_FALSE (SyncPageLayout::layOutInColumns (area, groups, 2, 10));
    EXPECT_TRUE (SyncPageLayout::layOut (area, groups, 2, 4, 10));

    // Three columns: the first two groups fill the first; the second 2-row group finds that
    // full and joins the second 5-row one; the 3-row group starts the third.
    EXPECT_EQ (owned[0]->getX(), owned[1]->getX());
    EXPECT_EQ (owned[2]->getX(), owned[3]->getX());
    EXPECT_GT (owned[4]->getX(), owned[2]->getX());

    for (auto* g : owned)
        EXPECT_TRUE (area.contains (g->getBounds()));

    // Numbering starts at 1 because JUCE treats 0 as no explicit order. The Tab key then follows
    // the order of the list, down each column in turn.
    for (int i = 0; i < owned.size(); ++i)
        EXPECT_EQ (owned[i]->getExplicitFocusOrder(), i + 1);
}

TEST_F (OutputsGroup, TheJamSyncLtcRateGoesToTheProcessorAndIsShownAgain)
{
    group.getRateCombo (1)->setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (processor.getOutputRoute (OutputId::ltcOut).rate, OutputRate::fps2997df);
    EXPECT_EQ (processor.getOutputRoute (OutputId::mtc).rate, OutputRate::source);

    // A second group on the same processor has no memory of the first one's widgets, so the text
    // it shows must come from the stored route.
    SyncOutputsGroup again { processor };
    again.setSize (320, again.getIdealHeight());
    again.getTable().getTable().updateContent();
    ASSERT_NE (again.getRateCombo (1), nullptr);
    EXPECT_EQ (again.getRateCombo (1)->getText(), "29.97df");
}
