/*
 * Turns moments of the real-time clock into timecode labels in a chosen zone, and dates, labels
 * and texts back into moments. labelAt() shifts a moment by the zone's offset, splits it into a
 * day and the nanoseconds into that day, and finds the frame there; makeLabel() then works back to
 * the frame's start and end. The other direction builds a wall time and lets momentOfLocal() find
 * the offset that fits it. All of it is integer arithmetic in which starts round up and lookups
 * round down, so that the two directions agree on every frame edge.
 */
#include "TimeOfDay.h"

#include <cmath>
#include <ctime>
#include <limits>

#if JUCE_WINDOWS
    #include <windows.h>
#endif

namespace TimeOfDay
{
namespace
{
constexpr juce::int64 secondsPerDay = 86400;

// Drop-frame counts 30000 frames in 1001 seconds: 3 frames in 100,100,000 ns.
constexpr juce::int64 dropFrameNumerator = 3;
constexpr juce::int64 dropFrameDenominator = 100100000;

// Division in C++ rounds towards zero, which would put moments before 1970 in the wrong second or
// day: -1 / 86400 is 0, where this gives -1.
juce::int64 floorDiv (juce::int64 a, juce::int64 b) noexcept
{
    const auto q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Rounds up by negating twice around floorDiv(): 100100000 over 3 becomes 33366667, the first
// whole nanosecond at or after the edge.
juce::int64 ceilDiv (juce::int64 a, juce::int64 b) noexcept
{
    return -floorDiv (-a, b);
}

FrameRate dropFrame() noexcept
{
    return { 30, true, false };
}

/** The moment the zone's wall clock shows `localNs` (nanoseconds since 1970 on the wall). */
juce::int64 momentOfLocal (juce::int64 localNs, const Zone& zone) noexcept
{
    // The offset in force is not known until the moment is. Daylight saving changes it at
    // most once a day here, so it is one of the offsets a day either side: a wall time shown
    // twice goes to the earlier of its moments, and one the clock skips is read with the
    // offset from before the change, as mktime reads it.
    const auto before = zone.utcOffsetSeconds (localNs - nanosecondsPerDay);
    // The wall time is used as if it were UTC to look up these offsets; that is close enough
    // because the lookups a day either side cover the error.
    const auto offsets = { before, zone.utcOffsetSeconds (localNs), zone.utcOffsetSeconds (localNs + nanosecondsPerDay) };
    auto best = std::numeric_limits<juce::int64>::max();

    for (const auto offset : offsets)
    {
        const auto candidate = localNs - (juce::int64) offset * nanosecondsPerSecond;

        // A candidate counts only if the zone really has that offset then. When +0200 falls back
        // to +0100 at 01:00 UTC, a wall time of 02:30 fits both 00:30 and 01:30 UTC, and the
        // smaller wins.
        if (zone.utcOffsetSeconds (candidate) == offset)
            best = juce::jmin (best, candidate);
    }

    // Nothing fits a skipped time. If +0100 springs to +0200 at 01:00 UTC, 02:30 is read with
    // +0100 and becomes 01:30 UTC, when the wall shows 03:30.
    return best != std::numeric_limits<juce::int64>::max() ? best : localNs - (juce::int64) before * nanosecondsPerSecond;
}

/** Frame `frameOfDay` of the zone's day `day` while the zone is `offsetSeconds` east of UTC:
    the offset of the moment asked about, so that in an hour the wall clock shows twice the
    labels are placed in the pass that moment is in.
*/
Label makeLabel (juce::int64 day, juce::int64 frameOfDay, int offsetSeconds, const FrameRate& rate) noexcept
{
    // On a day when the offset changes this may differ from the real moment of midnight: it is
    // where midnight would lie had the present offset held all day.
    const auto wallMidnight = day * nanosecondsPerDay - (juce::int64) offsetSeconds * nanosecondsPerSecond;

    Label l;
    l.frameOfDay = frameOfDay;
    l.timecode = timecodeOfFrame (frameOfDay, rate);
    l.start = wallMidnight + frameStartInDay (frameOfDay, rate);
    // Midnight cuts the day's last frame short: the next day starts on its edge.
    l.end = wallMidnight + juce::jmin (nanosecondsPerDay, frameStartInDay (frameOfDay + 1, rate));

    civilFromDays (day, l.date.year, l.date.month, l.date.day);
    l.date.utcOffsetSeconds = offsetSeconds;
    return l;
}
}

//==============================================================================
juce::int64 now() noexcept
{
#if JUCE_WINDOWS
    FILETIME ft;
    GetSystemTimePreciseAsFileTime (&ft);
    // The 64-bit count comes in two 32-bit halves; the high one is widened before the shift, or
    // its bits would be lost.
    const auto ticks = ((juce::int64) ft.dwHighDateTime << 32) | (juce::int64) ft.dwLowDateTime;
    // 100 ns ticks since 1601-01-01.
    return (ticks - 116444736000000000LL) * 100;
#else
    timespec ts {};
    clock_gettime (CLOCK_REALTIME, &ts);
    return (juce::int64) ts.tv_sec * nanosecondsPerSecond + (juce::int64) ts.tv_nsec;
#endif
}

//==============================================================================
std::optional<Zone> Zone::parse (const juce::String& text)
{
    const auto t = text.trim();

    if (t.equalsIgnoreCase ("local"))
        return Zone { Kind::local, 0 };

    if (t.equalsIgnoreCase ("utc"))
        return Zone { Kind::utc, 0 };

    // Exactly a sign and four digits pass, so the two substrings below hold two digits each and
    // cannot be negative.
    if (t.length() != 5 || (t[0] != '+' && t[0] != '-') || ! t.substring (1).containsOnly ("0123456789"))
        return std::nullopt;

    const auto hours = t.substring (1, 3).getIntValue();
    const auto minutes = t.substring (3).getIntValue();

    if (hours > 23 || minutes > 59)
        return std::nullopt;

    // The sign applies to hours and minutes together: "-0130" gives -90, not -60 + 30. "+0000"
    // gives a fixed zone, which does not compare equal to "utc".
    return Zone { Kind::fixed, (t[0] == '-' ? -1 : 1) * (hours * 60 + minutes) };
}

juce::String Zone::toString() const
{
    switch (kind)
    {
        case Kind::local: return "local";
        case Kind::utc: return "utc";
        case Kind::fixed: break;
    }

    return zoneText (offsetMinutes * 60);
}

int Zone::utcOffsetSeconds (juce::int64 moment) const noexcept
{
    if (kind == Kind::utc)
        return 0;

    if (kind == Kind::fixed)
        return offsetMinutes * 60;

    // Rounding down keeps a moment just before a whole second in the earlier second, also before
    // 1970.
    const auto seconds = (std::time_t) floorDiv (moment, nanosecondsPerSecond);
#if JUCE_WINDOWS
    std::tm local {}, utc {};
    if (localtime_s (&local, &seconds) != 0 || gmtime_s (&utc, &seconds) != 0)
        return 0;
    utc.tm_isdst = 0;
    local.tm_isdst = 0;
    // Both sets of fields are read back as if they were UTC, so their difference is the local
    // offset, daylight saving included.
    return (int) (_mkgmtime (&local) - _mkgmtime (&utc));
#else
    std::tm local {};
    if (localtime_r (&seconds, &local) == nullptr)
        return 0;
    return (int) local.tm_gmtoff;
#endif
}

SmpteDate CalendarDate::toSmpteDate() const
{
    return { year, month, day, zoneText (utcOffsetSeconds) };
}

void zoneText (int utcOffsetSeconds, char (&text)[6]) noexcept
{
    // The limit of 99:59 keeps each of the four places below a single digit. An offset of -12600
    // seconds is 210 minutes and gives "-0330".
    const auto minutes = juce::jmin (99 * 60 + 59, std::abs (utcOffsetSeconds) / 60);
    text[0] = utcOffsetSeconds < 0 ? '-' : '+';
    text[1] = (char) ('0' + minutes / 60 / 10);
    text[2] = (char) ('0' + minutes / 60 % 10);
    text[3] = (char) ('0' + minutes % 60 / 10);
    text[4] = (char) ('0' + minutes % 60 % 10);
    text[5] = 0;
}

LocalOffsets LocalOffsets::around (juce::int64 moment) noexcept
{
    const Zone local;
    LocalOffsets o;
    // If the search finds nothing, both offsets stay equal and `change` stays at its maximum, so
    // zoneAt() gives this offset for any moment.
    o.before = o.after = local.utcOffsetSeconds (moment);

    // Daylight saving changes on whole minutes: an hour's steps find the hour, halving finds
    // the second.
    constexpr juce::int64 hour = 3600 * nanosecondsPerSecond;

    // Starting on a whole second keeps every step and midpoint on one, which is what lets the
    // halving end exactly one second wide.
    const auto from = floorDiv (moment, nanosecondsPerSecond) * nanosecondsPerSecond;

    for (juce::int64 at = from + hour; at <= from + 2 * nanosecondsPerDay; at += hour)
    {
        if (const auto offset = local.utcOffsetSeconds (at); offset != o.before)
        {
            // From here `lo` has the old offset and `hi` a different one. Each halving keeps that
            // true, and twelve at most bring an hour down to one second.
            auto lo = at - hour, hi = at;

            while (hi - lo > nanosecondsPerSecond)
            {
                // Dividing to whole seconds before halving keeps `mid` on a second; with at least
                // two seconds between them it lies strictly inside, so the loop always shrinks.
                const auto mid = lo + (hi - lo) / nanosecondsPerSecond / 2 * nanosecondsPerSecond;
                (local.utcOffsetSeconds (mid) == o.before ? lo : hi) = mid;
            }

            // `hi` is the first second with the new offset, matching zoneAt(), which uses `after`
            // from `change` itself onwards.
            o.change = hi;
            o.after = offset;
            break;
        }
    }

    return o;
}

juce::String zoneText (int utcOffsetSeconds)
{
    const auto minutes = std::abs (utcOffsetSeconds) / 60;
    return juce::String (utcOffsetSeconds < 0 ? "-" : "+") + juce::String::formatted ("%02d%02d", minutes / 60, minutes % 60);
}

//==============================================================================
bool isTimeOfDayRate (const FrameRate& rate) noexcept
{
    // The non-drop arithmetic below fits a whole number of frames into every clock second, which a
    // pulled-down rate does not do.
    if (rate.pulledDown)
        return false;

    if (rate.dropFrame)
        return rate.framesPerSecond == 30;

    return rate.framesPerSecond == 24 || rate.framesPerSecond == 25 || rate.framesPerSecond == 30;
}

std::optional<FrameRate> parseRate (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();

    // Plain "29.97" is not accepted, since only the "df" forms say which numbering is meant. Both
    // of them come back from rateName() as "29.97df".
    if (t == "24" || t == "25" || t == "30")
        return FrameRate { t.getIntValue(), false, false };

    if (t == "29.97df" || t == "30df")
        return dropFrame();

    return std::nullopt;
}

juce::String rateName (const FrameRate& rate)
{
    return rate.usesDropFrame() ? juce::String ("29.97df") : juce::String (rate.framesPerSecond);
}

//==============================================================================
juce::int64 frameStartInDay (juce::int64 frameOfDay, const FrameRate& rate) noexcept
{
    // Rounding up pairs with the rounding down in frameOfDayAt(). Frame 1 starts at 33366667 ns,
    // which reads back as frame 1, while 33366666 ns still reads as frame 0.
    if (rate.usesDropFrame())
        return ceilDiv (frameOfDay * dropFrameDenominator, dropFrameNumerator);

    // The minimum of 1 avoids dividing by zero when the rate is unset.
    const auto fps = (juce::int64) juce::jmax (1, rate.framesPerSecond);
    const auto second = floorDiv (frameOfDay, fps);
    const auto k = frameOfDay - second * fps;
    // Each second begins exactly on its edge, so rounding never adds up over the day: at 24, frame
    // 25 is second 1 plus 41666667 ns.
    return second * nanosecondsPerSecond + ceilDiv (k * nanosecondsPerSecond, fps);
}

juce::int64 frameOfDayAt (juce::int64 nanosecondsIntoDay, const FrameRate& rate) noexcept
{
    if (rate.usesDropFrame())
        return floorDiv (nanosecondsIntoDay * dropFrameNumerator, dropFrameDenominator);

    const auto fps = (juce::int64) juce::jmax (1, rate.framesPerSecond);
    const auto second = floorDiv (nanosecondsIntoDay, nanosecondsPerSecond);
    const auto intoSecond = nanosecondsIntoDay - second * nanosecondsPerSecond;
    // At 30, one and a half seconds into the day is 30 + 15, so frame 45.
    return second * fps + floorDiv (intoSecond * fps, nanosecondsPerSecond);
}

Timecode timecodeOfFrame (juce::int64 frameOfDay, const FrameRate& rate) noexcept
{
    return TimecodeArithmetic::fromFrameCount (frameOfDay, rate);
}

Label labelAt (juce::int64 moment, const FrameRate& rate, const Zone& zone) noexcept
{
    const auto offsetSeconds = zone.utcOffsetSeconds (moment);
    const auto local = moment + (juce::int64) offsetSeconds * nanosecondsPerSecond;
    // Rounding down gives the right day before 1970 too: moment 0 at -0100 is day -1, 82800
    // seconds in, so 23:00:00:00 on 1969-12-31.
    const auto day = floorDiv (local, nanosecondsPerDay);
    return makeLabel (day, frameOfDayAt (local - day * nanosecondsPerDay, rate), offsetSeconds, rate);
}

Label firstLabelFrom (juce::int64 moment, const FrameRate& rate, const Zone& zone) noexcept
{
    const auto l = labelAt (moment, rate, zone);
    // labelAt() never returns a frame that starts after `moment`, so the first case holds only
    // when `moment` is exactly on a frame edge.
    return l.start >= moment ? l : nextLabel (l, rate, zone);
}

Label nextLabel (const Label& label, const FrameRate& rate, const Zone& zone) noexcept
{
    // The frame under way where this one ends: across midnight the next day's first, and
    // where daylight saving moves the wall clock, the label it shows then.
    return labelAt (label.end, rate, zone);
}

std::optional<juce::int64> momentOf (const SmpteDate& date, const Timecode& timecode, const FrameRate& rate,
                                     const Zone& zone) noexcept
{
    if (! isTimeOfDayRate (rate) || ! TimecodeArithmetic::isValid (timecode, rate) || timecode.hours > 23
        || ! UserBitsDate::isRealDate (date.year, date.month, date.day))
        return std::nullopt;

    const auto day = daysFromCivil (date.year, date.month, date.day);
    // At drop-frame the count, not the label, sets the time: 10:00:00;00 is frame 1078920 and
    // starts 35999.964 seconds after midnight, 36 ms before the wall clock shows ten.
    const auto frame = TimecodeArithmetic::toFrameCount (timecode, rate);
    return momentOfLocal (day * nanosecondsPerDay + frameStartInDay (frame, rate), zone);
}

//==============================================================================
// Howard Hinnant's civil-date algorithms.
juce::int64 daysFromCivil (int year, int month, int day) noexcept
{
    // Years are counted from March, so that a leap day comes last and shifts no later month;
    // January and February belong to the year before.
    const juce::int64 y = (juce::int64) year - (month <= 2 ? 1 : 0);
    const juce::int64 era = floorDiv (y, 400);
    const juce::int64 yoe = y - era * 400;
    // The fraction gives the days before each month counted from March: 0 for March, 31 for April,
    // 61 for May.
    const juce::int64 doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const juce::int64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years always have 146097 days, and 719468 is the day number of 1970-01-01 counted from
    // 0000-03-01, so that date comes out as 0.
    return era * 146097 + doe - 719468;
}

void civilFromDays (juce::int64 days, int& year, int& month, int& day) noexcept
{
    const auto z = days + 719468;
    const auto era = floorDiv (z, 146097);
    const auto doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. For day 0, `doe` is 135080 and this gives
    // year 369 of era 4, which is 1969 counted from March.
    const auto yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const auto doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const auto mp = (5 * doy + 2) / 153;
    day = (int) (doy - (153 * mp + 2) / 5 + 1);
    month = (int) (mp < 10 ? mp + 3 : mp - 9);
    // Needs `month` already set above: January and February go back to the following calendar
    // year, so 1969 becomes 1970 for day 0.
    year = (int) (yoe + era * 400 + (month <= 2 ? 1 : 0));
}

std::optional<juce::int64> parseMoment (const juce::String& text, const Zone& zone)
{
    const auto t = text.trim();

    if (t.length() < 19 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' || t[16] != ':')
        return std::nullopt;

    // Gathering the fields lets one test refuse signs and spaces inside them, which getIntValue()
    // could otherwise accept as part of a number.
    const auto digits = t.substring (0, 4) + t.substring (5, 7) + t.substring (8, 10) + t.substring (11, 13)
        + t.substring (14, 16) + t.substring (17, 19);

    if (! digits.containsOnly ("0123456789"))
        return std::nullopt;

    juce::int64 fraction = 0;

    if (t.length() > 19)
    {
        const auto f = t.substring (20);

        if (t[19] != '.' || f.isEmpty() || f.length() > 9 || ! f.containsOnly ("0123456789"))
            return std::nullopt;

        // Padding on the right turns the digits into nanoseconds: ".5" becomes 500000000. A
        // trailing "Z" or offset has already been refused, because only a point may follow the
        // seconds.
        fraction = f.paddedRight ('0', 9).getLargeIntValue();
    }

    const int year = t.substring (0, 4).getIntValue(), month = t.substring (5, 7).getIntValue(),
              day = t.substring (8, 10).getIntValue(), hours = t.substring (11, 13).getIntValue(),
              minutes = t.substring (14, 16).getIntValue(), seconds = t.substring (17, 19).getIntValue();

    if (! UserBitsDate::isRealDate (year, month, day) || hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;

    const auto local = (daysFromCivil (year, month, day) * secondsPerDay + hours * 3600 + minutes * 60 + seconds)
            * nanosecondsPerSecond
        + fraction;
    const auto moment = momentOfLocal (local, zone);

    // A wall time the clock skips (spring forward) has no moment.
    if (moment + (juce::int64) zone.utcOffsetSeconds (moment) * nanosecondsPerSecond != local)
        return std::nullopt;

    return moment;
}
}
