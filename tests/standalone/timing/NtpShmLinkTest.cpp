/*
 * Checks how a timecode label becomes a moment in nanoseconds since 1970, and which frame rate
 * each MIDI Time Code rate code stands for. Both tests walk a table, and the conversion test
 * passes its codes through the same mapping that the second test checks by itself. A label comes
 * with a zone, a nearby moment and perhaps a date; a label that its rate does not have must give
 * no moment at all.
 */
#include "standalone/timing/NtpShmLink.h"

#include <gtest/gtest.h>

using ZelStandalone::NtpShmLink;

namespace
{
constexpr juce::int64 second = 1000000000;
constexpr juce::int64 jan3 = 1798934400 * second; // 2027-01-03T00:00:00Z
constexpr juce::int64 jan4 = jan3 + 86400 * second;

// The text must be a zone that parses, since the result is taken without a check.
TimeOfDay::Zone zone (const char* text)
{
    return *TimeOfDay::Zone::parse (text);
}

// The date always says "+0000", yet the case at "+0100" expects 01:00 to be midnight UTC: the zone
// passed beside it decides, not the date's own.
SmpteDate date (int year, int month, int day)
{
    SmpteDate d;
    d.year = year;
    d.month = month;
    d.day = day;
    d.timezone = "+0000";
    return d;
}
} // namespace

TEST (NtpShmLink, PlacesEachLabelOnTheDayItWasRead)
{
    struct Case
    {
        const char* what;
        Timecode label;
        int rateCode;
        std::optional<SmpteDate> date;
        const char* zone;
        // With no date, this picks the day: 23:59:59 handled 0.2 s into 4 January belongs to the
        // 3rd, the nearer of the two.
        juce::int64 nearNs;
        std::optional<juce::int64> expected;
    };

    // In the "-0500" case 22:00 is 03:00 UTC on the next day, and frame 10 at 25 fps adds 10 / 25
    // = 0.4 s.
    const Case cases[] = {
        { "the date on tape", { 12, 0, 0, 0 }, MtcRateCode::fps25, date (2027, 1, 3), "utc", jan3 + 43200 * second + 5000000, jan3 + 43200 * second },
        { "no date: today", { 12, 0, 0, 0 }, MtcRateCode::fps25, std::nullopt, "utc", jan3 + 43200 * second + 20000000, jan3 + 43200 * second },
        { "read before midnight, handled after", { 23, 59, 59, 0 }, MtcRateCode::fps25, std::nullopt, "utc", jan4 + 200000000, jan3 + 86399 * second },
        { "midnight's frame handled just before it", { 0, 0, 0, 0 }, MtcRateCode::fps25, std::nullopt, "utc", jan3 + 86399 * second + 950000000, jan4 },
        { "a zone east of UTC", { 1, 0, 0, 0 }, MtcRateCode::fps25, date (2027, 1, 3), "+0100", jan3, jan3 },
        { "a zone west of UTC, its evening UTC's next day", { 22, 0, 0, 10 }, MtcRateCode::fps25, std::nullopt, "-0500", jan4 + 3 * 3600 * second, jan4 + 3 * 3600 * second + 400000000 },
        { "24 fps", { 0, 0, 1, 12 }, MtcRateCode::fps24, date (2027, 1, 3), "utc", jan3, jan3 + 1500000000 },
        // 17982 drop-frame frames of 1001/30000 s from midnight: 599.9994 s.
        { "drop-frame counts its frames from midnight", { 0, 10, 0, 0 }, MtcRateCode::fps30Drop, date (2027, 1, 3), "utc", jan3 + 600 * second, jan3 + 599999400000 },
        { "a frame 25 fps does not have", { 12, 0, 0, 25 }, MtcRateCode::fps25, std::nullopt, "utc", jan3, std::nullopt },
        { "a label drop-frame skips", { 0, 1, 0, 0 }, MtcRateCode::fps30Drop, date (2027, 1, 3), "utc", jan3, std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto moment = NtpShmLink::momentOfLabel (c.label, NtpShmLink::rateOfCode (c.rateCode), c.date, zone (c.zone), c.nearNs);
        EXPECT_EQ (moment, c.expected) << c.what;
    }
}

TEST (NtpShmLink, TakesTheTimeOfDayRateOfEachRateCode)
{
    struct Case
    {
        int code;
        FrameRate rate;
    };

    const Case cases[] = {
        { MtcRateCode::fps24, { 24, false, false } },
        { MtcRateCode::fps25, { 25, false, false } },
        { MtcRateCode::fps30Drop, { 30, true, false } },
        { MtcRateCode::fps30, { 30, false, false } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (NtpShmLink::rateOfCode (c.code), c.rate) << c.code;
        // Each rate must also be one that time-of-day conversion accepts, or its labels could not
        // be placed.
        EXPECT_TRUE (TimeOfDay::isTimeOfDayRate (NtpShmLink::rateOfCode (c.code))) << c.code;
    }
}
