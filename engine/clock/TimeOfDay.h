#pragma once

#include "engine/timecode/TimecodeArithmetic.h"
#include "engine/timecode/UserBitsDate.h"

#include <limits>
#include <optional>

//==============================================================================
/** Timecode from the system's clock: every machine whose clock follows the same master
    (NTP, PTP) derives the same label at the same moment.

    A moment is nanoseconds since 1970-01-01 00:00:00 UTC on the system's real-time clock.
    At 24, 25 and 30 frames per second frame k of each second starts k/rate after the second.
    At 29.97 drop-frame the frames run at 30000/1001 a second counted from midnight with
    drop-frame labels: the labels run out about 86 ms before midnight, count on from
    00:00:00;00 and are jammed to 00:00:00;00 again on midnight's edge, as time-of-day
    generators do. The day is the zone's: local time changes its length with daylight saving,
    and the labels jump with the wall clock. Arithmetic without allocation, but for the text
    functions; the local zone asks the C library, which locks, so the audio thread counts in
    the fixed zones LocalOffsets gives it.
*/
namespace TimeOfDay
{
constexpr juce::int64 nanosecondsPerSecond = 1000000000;
constexpr juce::int64 nanosecondsPerDay = 86400 * nanosecondsPerSecond;

/** The system's real-time clock now (CLOCK_REALTIME; GetSystemTimePreciseAsFileTime). */
juce::int64 now() noexcept;

//==============================================================================
/** The zone labels are counted in: the system's local time (with its daylight saving), UTC,
    or a fixed offset.
*/
struct Zone
{
    enum class Kind
    {
        local,
        utc,
        fixed
    };

    Kind kind = Kind::local;
    int offsetMinutes = 0; // fixed only: east of Greenwich positive

    /** "local", "utc", "+HHMM" or "-HHMM" (hours below 24, minutes below 60); nothing else. */
    static std::optional<Zone> parse (const juce::String&);

    /** The text parse() takes: "local", "utc", "+0130". */
    juce::String toString() const;

    /** Seconds east of UTC at a moment: the system's (localtime_r's tm_gmtoff) for local. */
    int utcOffsetSeconds (juce::int64 moment) const noexcept;

    bool operator== (const Zone& o) const noexcept { return kind == o.kind && offsetMinutes == o.offsetMinutes; }
    bool operator!= (const Zone& o) const noexcept { return ! operator== (o); }
};

/** "+HHMM" for an offset in seconds east of UTC, as SMPTE 309M names zones. */
juce::String zoneText (int utcOffsetSeconds);

/** The same into a buffer of six characters, for the audio thread: no allocation. */
void zoneText (int utcOffsetSeconds, char (&text)[6]) noexcept;

/** The local zone's offsets around a moment, worked out where that may take time: the C
    library's zone functions lock and may read the zone files, which the audio thread must not.
    The offset until the next change within two days, the change's moment and the offset after
    it; zoneAt() is then a fixed zone for any moment up to the change after that.
*/
struct LocalOffsets
{
    juce::int64 change = std::numeric_limits<juce::int64>::max();
    int before = 0, after = 0; // seconds east of UTC

    static LocalOffsets around (juce::int64 moment) noexcept;
    Zone zoneAt (juce::int64 moment) const noexcept { return { Zone::Kind::fixed, (moment < change ? before : after) / 60 }; }
};

//==============================================================================
/** The rates a time-of-day source counts at: 24, 25, 30 and 30 drop-frame (29.97). */
bool isTimeOfDayRate (const FrameRate&) noexcept;

/** "24", "25", "29.97df", "30" as the settings store them; nothing for other text. */
std::optional<FrameRate> parseRate (const juce::String&);
juce::String rateName (const FrameRate&);

//==============================================================================
/** A calendar day and the zone's offset then, as plain numbers (no text, so the audio thread
    may make them).
*/
struct CalendarDate
{
    int year = 1970, month = 1, day = 1;
    int utcOffsetSeconds = 0;

    /** The date and the zone as "+HHMM", as SMPTE 309M carries them. */
    SmpteDate toSmpteDate() const;
    juce::String dateString() const { return toSmpteDate().dateString(); }
};

/** A frame of the day: its label, the date and zone it belongs to, and when it starts. */
struct Label
{
    Timecode timecode;
    CalendarDate date;          // the zone's calendar date and offset
    juce::int64 frameOfDay = 0; // frames since the zone's midnight (at drop-frame past the last label too)
    juce::int64 start = 0;      // the moment the frame starts
    juce::int64 end = 0;        // the moment the next one starts (midnight cuts the last one short)
};

/** The frame under way at `moment`: the one whose start is at or before it. `rate` must be a
    time-of-day rate.
*/
Label labelAt (juce::int64 moment, const FrameRate&, const Zone&) noexcept;

/** The first frame that starts at or after `moment`. */
Label firstLabelFrom (juce::int64 moment, const FrameRate&, const Zone&) noexcept;

/** The frame after `label` (across midnight into the next day). */
Label nextLabel (const Label&, const FrameRate&, const Zone&) noexcept;

/** When `timecode` starts on `date` (the zone's calendar day; its timezone text is ignored).
    Nothing for a label the rate does not have or a date that is not real. In local time a
    label the wall clock skips is placed as mktime places it, and one it shows twice at the
    first of its two moments. At drop-frame the labels after the last of the day are not of
    that day.
*/
std::optional<juce::int64> momentOf (const SmpteDate& date, const Timecode&, const FrameRate&, const Zone&) noexcept;

/** Nanoseconds from the zone's midnight to the start of frame `frameOfDay`. */
juce::int64 frameStartInDay (juce::int64 frameOfDay, const FrameRate&) noexcept;

/** The frame under way `nanosecondsIntoDay` after the zone's midnight. */
juce::int64 frameOfDayAt (juce::int64 nanosecondsIntoDay, const FrameRate&) noexcept;

/** The label of a frame of the day: frames since midnight at 24, 25 and 30, the drop-frame
    label of that count at 29.97 (wrapping past the day's last label).
*/
Timecode timecodeOfFrame (juce::int64 frameOfDay, const FrameRate&) noexcept;

//==============================================================================
/** Days since 1970-01-01 of a date, and the date of such a day (proleptic Gregorian). */
juce::int64 daysFromCivil (int year, int month, int day) noexcept;
void civilFromDays (juce::int64 days, int& year, int& month, int& day) noexcept;

/** "YYYY-MM-DDTHH:MM:SS[.ffffff]" in the zone (local: the system's); nothing for other text or
    a time the zone does not have.
*/
std::optional<juce::int64> parseMoment (const juce::String&, const Zone&);
}
