/*
 * Checks the conversion between moments, counted in nanoseconds since 1970 in UTC, and SMPTE
 * labels for a frame rate and a zone. labelAt() gives the label covering a moment, momentOf() goes
 * the other way, and nextLabel() and firstLabelFrom() step along. Expected moments come from
 * utcMoment(), whose calendar step has a test of its own. Most cases sit on an edge, with one
 * nanosecond before it and the edge itself, because a label covers its start but not its end.
 * Tests of daylight saving set the process's time zone through ScopedTimezone.
 */
#include <gtest/gtest.h>

#include "engine/clock/TimeOfDay.h"

#include <cstdlib>
#include <ctime>

using namespace TimeOfDay;

namespace
{
constexpr juce::int64 second = nanosecondsPerSecond;
const FrameRate fps24 { 24, false, false }, fps25 { 25, false, false }, fps30 { 30, false, false },
    df { 30, true, false };
const FrameRate allRates[] = { fps24, fps25, df, fps30 };

/** Runs the body with the process's local zone set to `tz`, and puts the old one back. The
    C runtime of Windows reads no zone database from TZ, so there the local zone is the
    system's and the tests of daylight saving are Linux's.
*/
#if JUCE_WINDOWS
struct ScopedTimezone
{
    explicit ScopedTimezone (const char*) {}
    // Tests look at this to leave out what depends on the zone having been changed.
    static constexpr bool applies = false;
};
#else
struct ScopedTimezone
{
    static constexpr bool applies = true;

    // TZ belongs to the whole process, so nothing else may rely on local time while one of these
    // is alive. The old value is copied, since the pointer from getenv() may not outlive setenv().
    explicit ScopedTimezone (const char* tz)
    {
        if (const auto* old = std::getenv ("TZ"))
            previous = old;

        setenv ("TZ", tz, 1);
        // Makes the C runtime take up the new TZ; the destructor needs the same call after putting
        // the old one back.
        tzset();
    }

    ~ScopedTimezone()
    {
        if (previous.isNotEmpty())
            setenv ("TZ", previous.toRawUTF8(), 1);
        else
            unsetenv ("TZ");

        tzset();
    }

    juce::String previous;
};
#endif

// 1970-01-02 at 00:00:01 is (1 * 86400 + 1) * 1000000000. The fields aren't checked, so they must
// form a real date and time.
juce::int64 utcMoment (int y, int mo, int d, int h, int mi, int s, juce::int64 ns = 0)
{
    return (daysFromCivil (y, mo, d) * 86400 + h * 3600 + mi * 60 + s) * second + ns;
}

// For texts known to parse only: the optional is dereferenced without a check.
Zone zone (const char* text)
{
    return *Zone::parse (text);
}

/** The last frame's label of a day at `rate`: drop-frame runs out of labels before midnight
    and counts its last frames from 00:00:00;00.
*/
Timecode lastLabelOfDay (const FrameRate& rate)
{
    // A day has 2,589,408 drop-frame labels but begins 2,589,411 frames, so the last three repeat
    // labels 0, 1 and 2.
    if (rate.usesDropFrame())
        return { 0, 0, 0, 2 };

    return { 23, 59, 59, rate.framesPerSecond - 1 };
}
} // namespace

//==============================================================================
TEST (TimeOfDay, WrapsToZeroOnMidnightsEdgeAtEveryRateAndZone)
{
    const ScopedTimezone berlin ("Europe/Berlin");
    // A day in June, so that Berlin is at +0200 and its midnight falls at 22:00 UTC the day
    // before.
    const SmpteDate day { 2026, 6, 15, {} };

    for (const auto* name : { "utc", "+0530", "-0800", "local" })
    {
        const auto z = zone (name);

        if (z.kind == Zone::Kind::local && ! berlin.applies)
            continue;

        for (const auto& rate : allRates)
        {
            SCOPED_TRACE (juce::String (name) + " at " + rateName (rate));
            const auto midnight = momentOf (day, {}, rate, z);
            ASSERT_TRUE (midnight.has_value());

            // Zones east of UTC reach midnight earlier: +0530 is 330 minutes, which puts it at
            // 18:30 UTC on the 14th.
            if (z.kind != Zone::Kind::local)
                EXPECT_EQ (*midnight, utcMoment (2026, 6, 15, 0, 0, 0) - (juce::int64) z.offsetMinutes * 60 * second);
            else
                EXPECT_EQ (*midnight, utcMoment (2026, 6, 14, 22, 0, 0)); // summer time, +0200

            // One nanosecond before midnight still belongs to the old date, and the frame's end
            // must be midnight itself, with no gap or overlap.
            const auto last = labelAt (*midnight - 1, rate, z);
            EXPECT_EQ (last.timecode, lastLabelOfDay (rate));
            EXPECT_EQ (last.date.dateString(), "2026-06-14");
            EXPECT_EQ (last.end, *midnight);
            EXPECT_LT (last.start, *midnight);

            const auto first = labelAt (*midnight, rate, z);
            EXPECT_EQ (first.timecode, Timecode());
            EXPECT_EQ (first.frameOfDay, 0);
            EXPECT_EQ (first.start, *midnight);
            EXPECT_EQ (first.date.dateString(), "2026-06-15");
            EXPECT_EQ (zoneText (first.date.utcOffsetSeconds), z.kind == Zone::Kind::local ? "+0200" : zoneText (z.offsetMinutes * 60));

            const auto after = nextLabel (last, rate, z);
            EXPECT_EQ (after.timecode, Timecode());
            EXPECT_EQ (after.start, *midnight);
            // Gives the first label starting at or after the moment: just before midnight it moves
            // on to midnight, and at midnight it stays.
            EXPECT_EQ (firstLabelFrom (*midnight - 1, rate, z).start, *midnight);
            EXPECT_EQ (firstLabelFrom (*midnight, rate, z).start, *midnight);
        }
    }
}

TEST (TimeOfDay, FramesOfASecondStartAtWholeFractionsOfIt)
{
    const auto z = zone ("utc");
    const auto base = utcMoment (2026, 1, 2, 10, 20, 30);

    // Drop-frame is left out because its frames don't line up with whole seconds; the next test
    // covers it.
    for (const auto& rate : { fps24, fps25, fps30 })
    {
        SCOPED_TRACE (rate.framesPerSecond);

        for (int k = 0; k < rate.framesPerSecond; ++k)
        {
            // Rounds up to the first whole nanosecond inside frame k. At 24 frames per second,
            // frame 1 begins after 41,666,666.67 ns, so its start is 41,666,667 and the nanosecond
            // before still shows frame 0.
            const auto start = base + (k * second + rate.framesPerSecond - 1) / rate.framesPerSecond;
            const auto l = labelAt (start, rate, z);
            EXPECT_EQ (l.timecode, (Timecode { 10, 20, 30, k }));
            EXPECT_EQ (l.start, start);
            EXPECT_EQ (labelAt (start - 1, rate, z).timecode.frames, k == 0 ? rate.framesPerSecond - 1 : k - 1);
        }
    }
}

TEST (TimeOfDay, DropFrameCountsFromMidnightAcrossTheTenthMinutes)
{
    struct Case
    {
        juce::int64 frameOfDay;
        Timecode label;
    };

    // Minute 0 has 1800 labels and the nine after it 1798 each, so ten minutes hold 1800 + 9 *
    // 1798 = 17982 and an hour six times that, 107892. The last two rows are past the day's
    // 2,589,408 labels, where the labels begin again.
    const Case cases[] = {
        { 0, { 0, 0, 0, 0 } },
        { 1799, { 0, 0, 59, 29 } },
        { 1800, { 0, 1, 0, 2 } },
        { 17981, { 0, 9, 59, 29 } },
        { 17982, { 0, 10, 0, 0 } },
        { 17983, { 0, 10, 0, 1 } },
        { 19781, { 0, 10, 59, 29 } },
        { 19782, { 0, 11, 0, 2 } },
        { 107892, { 1, 0, 0, 0 } },
        { 2589407, { 23, 59, 59, 29 } },
        { 2589408, { 0, 0, 0, 0 } },
        { 2589410, { 0, 0, 0, 2 } },
    };

    const auto z = zone ("utc");
    const auto midnight = utcMoment (2026, 3, 1, 0, 0, 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frameOfDay);
        // Frame n starts n * 1001/30000 s after midnight, rounded up to the nanosecond.
        const auto start = midnight + (c.frameOfDay * 100100000 + 2) / 3;
        const auto l = labelAt (start, df, z);
        EXPECT_EQ (l.frameOfDay, c.frameOfDay);
        EXPECT_EQ (l.timecode, c.label);
        EXPECT_EQ (l.start, start);
        // Before frame 0 comes the last frame of the previous day, number 2589410, and not the
        // last label, 23:59:59;29.
        EXPECT_EQ (labelAt (start - 1, df, z).frameOfDay, c.frameOfDay - 1 < 0 ? 2589410 : c.frameOfDay - 1);

        // Later frames repeat labels from the start of the day, so their label alone can't lead
        // back to them.
        if (c.frameOfDay < 2589408)
        {
            EXPECT_EQ (momentOf ({ 2026, 3, 1, {} }, c.label, df, z), start);
        }
    }

    // The day has 2,589,410.6 frames at 29.97: the last one is cut short by midnight, where
    // the count is jammed to zero again.
    const auto last = labelAt (midnight + nanosecondsPerDay - 1, df, z);
    EXPECT_EQ (last.frameOfDay, 2589410);
    EXPECT_EQ (last.end, midnight + nanosecondsPerDay);
    // The remaining 0.59 of a frame lasts about 19.7 ms, against 33.4 ms for a whole one.
    EXPECT_LT (last.end - last.start, 1001 * 1000000 / 30);
}

TEST (TimeOfDay, LocalTimeFollowsDaylightSaving)
{
    const ScopedTimezone berlin ("Europe/Berlin");

    if (! berlin.applies)
        GTEST_SKIP() << "no zone database for TZ in this C runtime";
    const auto local = zone ("local");

    struct Case
    {
        juce::int64 change; // the moment the wall clock moves
        Timecode before, after;
        const char *zoneBefore, *zoneAfter;
        juce::int64 dayLengthHours;
        SmpteDate day;
    };

    // Both changes happen at 01:00 UTC. In March the wall clock goes from 02:00 to 03:00, so the
    // day has 23 hours; in October it goes from 03:00 back to 02:00, which makes 25.
    const Case cases[] = {
        { utcMoment (2026, 3, 29, 1, 0, 0), { 1, 59, 59, 24 }, { 3, 0, 0, 0 }, "+0100", "+0200", 23, { 2026, 3, 29, {} } },
        { utcMoment (2026, 10, 25, 1, 0, 0), { 2, 59, 59, 24 }, { 2, 0, 0, 0 }, "+0200", "+0100", 25, { 2026, 10, 25, {} } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.day.dateString());
        const auto before = labelAt (c.change - 1, fps25, local);
        EXPECT_EQ (before.timecode, c.before);
        EXPECT_EQ (zoneText (before.date.utcOffsetSeconds), c.zoneBefore);
        EXPECT_EQ (before.end, c.change);

        // Must step in real time and not on the label: adding a frame to 01:59:59:24 would give
        // 02:00:00:00, which doesn't exist on that day.
        const auto after = nextLabel (before, fps25, local);
        EXPECT_EQ (after.timecode, c.after);
        EXPECT_EQ (after.start, c.change);
        EXPECT_EQ (zoneText (after.date.utcOffsetSeconds), c.zoneAfter);
        EXPECT_EQ (after.date.dateString(), c.day.dateString());

        const auto midnight = momentOf (c.day, {}, fps25, local);
        // Adding one to the day works because neither date ends its month.
        SmpteDate nextDay { c.day.year, c.day.month, c.day.day + 1, {} };
        const auto nextMidnight = momentOf (nextDay, {}, fps25, local);
        ASSERT_TRUE (midnight.has_value() && nextMidnight.has_value());
        EXPECT_EQ (*nextMidnight - *midnight, c.dayLengthHours * 3600 * second);
    }

    // A label the wall clock shows twice is placed at the first of its moments.
    EXPECT_EQ (momentOf ({ 2026, 10, 25, {} }, { 2, 30, 0, 0 }, fps25, local), utcMoment (2026, 10, 25, 0, 30, 0));
    // The second 02:30 of that night, an hour after the first, shows the same timecode; its offset
    // from UTC tells them apart.
    EXPECT_EQ (labelAt (utcMoment (2026, 10, 25, 1, 30, 0), fps25, local).timecode, (Timecode { 2, 30, 0, 0 }));

    // One the wall clock skips is no moment to parse.
    EXPECT_FALSE (parseMoment ("2026-03-29T02:30:00", local).has_value());
    // 03:30 exists again, at +0200, and is therefore 01:30 UTC.
    EXPECT_EQ (parseMoment ("2026-03-29T03:30:00", local), utcMoment (2026, 3, 29, 1, 30, 0));
}

TEST (TimeOfDay, AStepOfTheClockMovesTheLabelByAsMuch)
{
    // The labels are the clock's reading and nothing else: a clock set an hour and a bit
    // forward, or back across midnight, gives the labels of the time it then shows.
    const auto z = zone ("+0100");
    // 23:59:59.99 at +0100. Frame 24 begins at .96, so this lies 30 ms into the day's last frame.
    const auto base = utcMoment (2026, 5, 1, 22, 59, 59, 990000000);

    struct Case
    {
        juce::int64 step;
        Timecode label;
        const char* date;
    };

    // In the second row an hour and 40 ms lead to 01:00:00.03 on the next day, which is still
    // within frame 0.
    const Case cases[] = {
        { 0, { 23, 59, 59, 24 }, "2026-05-01" },
        { 3600 * second + 40000000, { 1, 0, 0, 0 }, "2026-05-02" },
        { -24 * 3600 * second, { 23, 59, 59, 24 }, "2026-04-30" },
        { -second, { 23, 59, 58, 24 }, "2026-05-01" },
    };

    for (const auto& c : cases)
    {
        const auto l = labelAt (base + c.step, fps25, z);
        EXPECT_EQ (l.timecode, c.label) << c.step;
        EXPECT_EQ (l.date.dateString(), c.date) << c.step;
    }
}

TEST (TimeOfDay, ParsesZonesRatesAndMoments)
{
    // Capitals and surrounding spaces are accepted. Offsets are kept in minutes: +0530 is 5 * 60 +
    // 30 = 330. "-0000" is a fixed zone of zero and not the same as utc.
    EXPECT_EQ (Zone::parse ("local"), (Zone { Zone::Kind::local, 0 }));
    EXPECT_EQ (Zone::parse (" UTC "), (Zone { Zone::Kind::utc, 0 }));
    EXPECT_EQ (Zone::parse ("+0530"), (Zone { Zone::Kind::fixed, 330 }));
    EXPECT_EQ (Zone::parse ("-0800"), (Zone { Zone::Kind::fixed, -480 }));
    EXPECT_EQ (Zone::parse ("-0000"), (Zone { Zone::Kind::fixed, 0 }));

    // An offset needs a sign and exactly four digits, with hours below 24 and minutes below 60.
    for (const auto* bad : { "", "gmt", "+530", "+2400", "+0160", "0530", "+05:30", "+05300" })
        EXPECT_FALSE (Zone::parse (bad).has_value()) << bad;

    for (const auto* text : { "local", "utc", "+0530", "-0800" })
        EXPECT_EQ (Zone::parse (text)->toString(), text);

    EXPECT_EQ (parseRate ("29.97df"), df);
    EXPECT_EQ (parseRate ("24"), fps24);
    EXPECT_EQ (rateName (df), "29.97df");
    EXPECT_EQ (rateName (fps30), "30");

    // "29.97" is refused without its "df", as are rates outside the four that have labels here.
    for (const auto* bad : { "", "29.97", "23.976", "50", "df" })
        EXPECT_FALSE (parseRate (bad).has_value()) << bad;

    // At -0130 noon is 13:30 UTC, as the sign is taken off again on the way to UTC.
    const auto z = zone ("-0130");
    EXPECT_EQ (parseMoment ("2026-07-04T12:00:00", z), utcMoment (2026, 7, 4, 13, 30, 0));
    // The fraction is scaled by its number of digits: .25 is 250,000,000 ns and .000001 is 1000
    // ns.
    EXPECT_EQ (parseMoment ("2026-07-04T12:00:00.25", z), utcMoment (2026, 7, 4, 13, 30, 0, 250000000));
    EXPECT_EQ (parseMoment ("2026-07-04T12:00:00.000001", z), utcMoment (2026, 7, 4, 13, 30, 0, 1000));

    // Dates must exist, hours end at 23, a point needs digits after it, and nothing may follow the
    // text.
    for (const auto* bad : { "", "2026-07-04", "2026-02-30T00:00:00", "2026-07-04T24:00:00", "2026-07-04T12:00:00.",
                             "2026-07-04T12:00:00x", "2026-07-04T12:60:00" })
        EXPECT_FALSE (parseMoment (bad, z).has_value()) << bad;
}

TEST (TimeOfDay, CalendarDaysRoundTrip)
{
    struct Case
    {
        int y, m, d;
        juce::int64 days;
    };

    // Day 0 is 1970-01-01. The rows take in a leap day and a date before 1970, whose number is
    // negative.
    const Case cases[] = { { 1970, 1, 1, 0 }, { 2000, 2, 29, 11016 }, { 1969, 12, 31, -1 }, { 2069, 12, 31, 36524 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (daysFromCivil (c.y, c.m, c.d), c.days);
        int y = 0, m = 0, d = 0;
        civilFromDays (c.days, y, m, d);
        // Packs the date into one number, such as 20000229, to compare all three parts at once.
        EXPECT_EQ (y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
}

// A wide tolerance is enough here: a clock counted from system start would be off by decades.
TEST (TimeOfDay, TheSystemClockIsRead)
{
    // The real-time clock, not the monotonic one: within a minute of what the C library says.
    EXPECT_NEAR ((double) now() / (double) second, (double) std::time (nullptr), 60.0);
}

TEST (TimeOfDay, LocalOffsetsFindTheNextChangeToTheSecond)
{
    const ScopedTimezone berlin ("Europe/Berlin");

    if (! berlin.applies)
        GTEST_SKIP() << "no zone database for TZ in this C runtime";

    struct Case
    {
        juce::int64 from;
        juce::int64 change; // max: none within two days
        int before, after;
    };

    const auto never = std::numeric_limits<juce::int64>::max();
    // Offsets are in seconds. The 500 ns in the second row check that the change is found on its
    // exact second even from an uneven starting moment. Without a change, `before` and `after` are
    // equal.
    const Case cases[] = {
        { utcMoment (2026, 3, 28, 12, 0, 0), utcMoment (2026, 3, 29, 1, 0, 0), 3600, 7200 },
        { utcMoment (2026, 10, 24, 2, 0, 0, 500), utcMoment (2026, 10, 25, 1, 0, 0), 7200, 3600 },
        { utcMoment (2026, 6, 15, 0, 0, 0), never, 7200, 7200 },
    };

    for (const auto& c : cases)
    {
        // One query gives the offsets on both sides, so that zoneAt() can supply fixed zones for
        // labels around the change. At the moment of the change itself it must already give the
        // later offset.
        const auto o = LocalOffsets::around (c.from);
        EXPECT_EQ (o.change, c.change);
        EXPECT_EQ (o.before, c.before);
        EXPECT_EQ (o.after, c.after);

        // The fixed zones it gives label the frames as the local zone does on either side.
        for (const auto at : { c.from, c.change == never ? c.from + second : c.change - 1, c.change == never ? c.from : c.change })
            EXPECT_EQ (labelAt (at, fps25, o.zoneAt (at)).timecode, labelAt (at, fps25, zone ("local")).timecode);
    }
}

TEST (TimeOfDay, ZoneTextNeedsNoAllocation)
{
    // Room for the sign, four digits and the closing zero, as in "-0530".
    char text[6];

    // Both overloads must give the same text, also for negative offsets with half hours, where
    // hours and minutes have to be taken from the size without the sign.
    for (const auto seconds : { 0, 3600, -19800, 45 * 60, -(11 * 3600 + 30 * 60) })
    {
        zoneText (seconds, text);
        EXPECT_EQ (juce::String (text), zoneText (seconds));
    }
}
