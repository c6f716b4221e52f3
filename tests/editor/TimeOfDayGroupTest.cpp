/*
 * Drives the controls of a time-of-day group as a user would and reads the result back from the
 * processor. One processor is shared by the table's cases, so settings carry over from case to
 * case and the order of the rows matters.
 */
#include "editor/TimeOfDayGroup.h"

#include <gtest/gtest.h>

namespace
{
struct TimeOfDayGroupTest : ::testing::Test
{
    // Runs however the test ends, and before the processor member is destroyed, so the defaults
    // are put back while it still exists.
    ~TimeOfDayGroupTest() override { processor.setTimeOfDaySettings ({}); }

    PluginProjectAudioProcessor processor;
};
} // namespace

TEST_F (TimeOfDayGroupTest, EveryChoiceReachesTheProcessorAndAZoneOnlyWhenItReads)
{
    processor.setTimeOfDaySettings ({});
    TimeOfDayGroup group (processor);
    group.setSize (400, group.getIdealHeight());
    EXPECT_EQ (group.getRateCombo().getText(), "25");
    EXPECT_EQ (group.getZoneField().getText(), "local");
    EXPECT_EQ (group.getUserBitsCombo().getSelectedId(), 1);

    struct Case
    {
        int rateItem;
        const char* zone;
        int userBitsItem;
        FrameRate rate;
        const char* zoneStored;
        TimeOfDaySettings::UserBits bits;
    };

    // The third row relies on the second: "+2500" is refused, so "+0530" stays, while that row's
    // rate is still taken.
    const Case cases[] = {
        { 3, "utc", 2, { 30, true, false }, "utc", TimeOfDaySettings::UserBits::none },
        { 1, "+0530", 1, { 24, false, false }, "+0530", TimeOfDaySettings::UserBits::date },
        { 4, "+2500", 1, { 30, false, false }, "+0530", TimeOfDaySettings::UserBits::date }, // no such zone: kept as it was
        { 2, "LOCAL", 2, { 25, false, false }, "local", TimeOfDaySettings::UserBits::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.zone);
        // Synchronous notification runs the change callback before the call returns, so the
        // settings can be read without a message loop.
        group.getRateCombo().setSelectedId (c.rateItem, juce::sendNotificationSync);
        group.getZoneField().setText (c.zone, true);
        group.getZoneField().onReturnKey();
        group.getUserBitsCombo().setSelectedId (c.userBitsItem, juce::sendNotificationSync);

        const auto s = processor.getTimeOfDaySettings();
        EXPECT_EQ (s.rate, c.rate);
        EXPECT_EQ (s.zone.toString(), c.zoneStored);
        EXPECT_EQ (s.userBits, c.bits);
        // The field shows what is in force once it is taken.
        EXPECT_EQ (group.getZoneField().getText(), c.zoneStored);
    }
}
