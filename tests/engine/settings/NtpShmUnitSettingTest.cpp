/*
 * Checks how the NTP shared-memory unit setting passes between text and number. One test puts
 * strings straight through the parser; the other goes through a property set, where a missing or
 * out-of-range value reads as off.
 */
#include "engine/settings/SyncSettings.h"

#include <gtest/gtest.h>

TEST (NtpShmUnitSetting, TakesTheFourUnitsOrOffAndNothingElse)
{
    struct Case
    {
        const char* text;
        std::optional<int> unit;
    };

    // Spaces around a number are accepted, but "02" and "+1" are refused although their values lie
    // in range: the spelling has to match, not only the number.
    const Case cases[] = {
        { "-1", -1 },
        { "0", 0 },
        { "1", 1 },
        { "2", 2 },
        { "3", 3 },
        { " 2 ", 2 },
        { "4", std::nullopt },
        { "-2", std::nullopt },
        { "", std::nullopt },
        { "02", std::nullopt },
        { "1.0", std::nullopt },
        { "one", std::nullopt },
        { "+1", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SyncSettings::parseNtpShmUnit (c.text), c.unit) << "'" << c.text << "'";
}

TEST (NtpShmUnitSetting, LivesInTheGlobalsFileAndIsOffWhenMissingOrGarbled)
{
    juce::PropertySet properties;
    EXPECT_EQ (SyncSettings::fromProperties (properties).ntpShmUnit, SyncSettings::ntpShmOff);

    SyncSettings written;
    written.ntpShmUnit = 3;
    written.toProperties (properties);
    EXPECT_EQ (properties.getValue (SyncSettings::ntpShmUnitKey), "3");
    EXPECT_EQ (SyncSettings::fromProperties (properties).ntpShmUnit, 3);

    // A whole number, but outside -1 to 3: it reads as off, neither clamped to 3 nor left at the
    // value stored before.
    properties.setValue (SyncSettings::ntpShmUnitKey, "7");
    EXPECT_EQ (SyncSettings::fromProperties (properties).ntpShmUnit, SyncSettings::ntpShmOff);
}
