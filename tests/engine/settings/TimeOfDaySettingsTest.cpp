/*
 * Checks the settings of the time of day source as they pass through a juce::PropertySet: the
 * defaults from an empty set, then stored texts read by SyncSettings::fromProperties and written
 * out again by toProperties.
 */
#include <gtest/gtest.h>

#include "engine/settings/SyncSettings.h"

TEST (TimeOfDaySettings, DefaultsToLocalTimeAt25WithTheDate)
{
    juce::PropertySet empty;
    const auto s = SyncSettings::fromProperties (empty).timeOfDay;
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ (s.rate, (FrameRate { 25, false, false }));
    EXPECT_EQ (s.zone.kind, TimeOfDay::Zone::Kind::local);
    EXPECT_EQ (s.userBits, TimeOfDaySettings::UserBits::date);
}

TEST (TimeOfDaySettings, RoundTripsAndIgnoresGarbledValues)
{
    struct Case
    {
        const char *rate, *zone, *bits;
        const char *rateBack, *zoneBack, *bitsBack;
    };

    // Good texts come back unchanged, and garbled or empty ones as the text of the default.
    // "+0560" is refused for its 60 minutes, and "29.97" is not among the accepted rates although
    // "29.97df" is.
    const Case cases[] = {
        { "29.97df", "utc", "none", "29.97df", "utc", "none" },
        { "24", "+0530", "date", "24", "+0530", "date" },
        { "30", "-0800", "none", "30", "-0800", "none" },
        { "29.97", "+0560", "zero", "25", "local", "date" },
        { "", "", "", "25", "local", "date" },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet in;
        in.setValue (TimeOfDaySettings::rateKey, c.rate);
        in.setValue (TimeOfDaySettings::zoneKey, c.zone);
        in.setValue (TimeOfDaySettings::userBitsKey, c.bits);

        juce::PropertySet out;
        // Reads into the settings and writes to a second set, so the texts checked are the ones
        // toProperties made and not leftovers of the input.
        SyncSettings::fromProperties (in).toProperties (out);
        EXPECT_EQ (out.getValue (TimeOfDaySettings::rateKey), c.rateBack) << c.rate;
        EXPECT_EQ (out.getValue (TimeOfDaySettings::zoneKey), c.zoneBack) << c.zone;
        EXPECT_EQ (out.getValue (TimeOfDaySettings::userBitsKey), c.bitsBack) << c.bits;
    }

    juce::PropertySet source;
    source.setValue (SyncSettings::sourceKey, "timeofday");
    EXPECT_EQ (SyncSettings::fromProperties (source).source, TimecodeSource::timeOfDay);
    // Compares the characters, as EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ (SyncSettings::sourceName (TimecodeSource::timeOfDay), "timeofday");
}
