/*
 * Reads the user bits of an LTC frame as a number or as a date with its time zone, and turns
 * hexadecimal, date and zone text into checked values. For a frame the flags are tested first,
 * then libltc decodes the digits, and a calendar check has the last word; typed dates go through
 * the same check. No state is kept between calls.
 */
#include "LtcUserBits.h"

juce::String SmpteDate::dateString() const
{
    return juce::String::formatted ("%04d-%02d-%02d", year, month, day);
}

//==============================================================================
namespace LtcUserBits
{
namespace
{
bool isLeapYear (int year) noexcept
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth (int year, int month) noexcept
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // The table has no bounds check of its own, so month must already be 1 to 12.
    return month == 2 && isLeapYear (year) ? 29 : days[month - 1];
}

bool isRealDate (int year, int month, int day) noexcept
{
    // The order matters: a bad month stops the test before daysInMonth would use it as an index.
    // 2024-02-29 passes, 2023-02-29 does not.
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth (year, month);
}

// The frame struct names its bits as at 24 and 30 fps; at 25 fps BGF0 is bit 27 (the
// struct's phase-correction bit) and BGF2 bit 43 (the struct's BGF0).
bool flagsSayDateAt25 (const LTCFrame& f) noexcept
{
    return f.binary_group_flag_bit0 == 1 && f.biphase_mark_phase_correction == 0;
}

bool flagsSayDateAt24Or30 (const LTCFrame& f) noexcept
{
    return f.binary_group_flag_bit2 == 1 && f.binary_group_flag_bit0 == 0;
}
}

juce::uint32 get (const LTCFrame& frame) noexcept
{
    // libltc takes a non-const pointer, so it gets a copy of the caller's frame.
    auto copy = frame;
    return (juce::uint32) ltc_frame_get_user_bits (&copy);
}

juce::String toHex (juce::uint32 bits)
{
    // Widening from unsigned keeps the value positive, so there are at most eight digits; 0x1a2b
    // becomes 0001A2B with one more zero in front, 00001A2B.
    return juce::String::toHexString ((juce::int64) bits).paddedLeft ('0', 8).toUpperCase();
}

bool flagsSayDate (const LTCFrame& frame, int framesPerSecond) noexcept
{
    if (framesPerSecond == 25)
        return flagsSayDateAt25 (frame);

    if (framesPerSecond > 0)
        return flagsSayDateAt24Or30 (frame);

    return flagsSayDateAt25 (frame) || flagsSayDateAt24Or30 (frame);
}

std::optional<SmpteDate> getDate (const LTCFrame& frame, int framesPerSecond)
{
    if (! flagsSayDate (frame, framesPerSecond))
        return std::nullopt;

    auto copy = frame;
    SMPTETimecode t {};
    ltc_frame_to_time (&t, &copy, LTC_USE_DATE);

    // The digits are four-bit groups, so together they can exceed 99; such a year is still worked
    // out here and refused below.
    const int year = t.years >= 70 ? 1900 + t.years : 2000 + t.years;

    // Before the rate is known a parity bit can look like a flag; digits that make no date
    // give such a frame away.
    if (t.years > 99 || ! isRealDate (year, t.months, t.days))
        return std::nullopt;

    return SmpteDate { year, t.months, t.days, juce::String (t.timezone, 5) };
}

std::optional<juce::uint32> parseHex (const juce::String& text)
{
    auto digits = text.trim();

    if (digits.startsWithIgnoreCase ("0x"))
        digits = digits.substring (2);

    // At most eight digits means the value fits 32 bits, so the cast below loses nothing.
    if (digits.isEmpty() || digits.length() > 8 || ! digits.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;

    return (juce::uint32) digits.getHexValue64();
}

std::optional<SmpteDate> parseDate (const juce::String& text)
{
    const auto t = text.trim();

    // All eight digit places are checked because getIntValue stops at the first other character:
    // "20a6" would read as 20.
    if (t.length() != 10 || t[4] != '-' || t[7] != '-'
        || ! (t.substring (0, 4) + t.substring (5, 7) + t.substring (8)).containsOnly ("0123456789"))
        return std::nullopt;

    const SmpteDate d { t.substring (0, 4).getIntValue(), t.substring (5, 7).getIntValue(), t.substring (8).getIntValue(), "+0000" };

    // These are the years that survive two digits: 1969 would come back from getDate as 2069.
    if (d.year < 1970 || d.year > 2069 || ! isRealDate (d.year, d.month, d.day))
        return std::nullopt;

    return d;
}

std::optional<juce::String> parseTimezone (const juce::String& text)
{
    const auto t = text.trim();

    if (t.length() != 5 || (t[0] != '+' && t[0] != '-') || ! t.substring (1).containsOnly ("0123456789"))
        return std::nullopt;

    if (t.substring (1, 3).getIntValue() > 23 || t.substring (3).getIntValue() > 59)
        return std::nullopt;

    return t;
}

bool isSmpteTimezone (const juce::String& zone)
{
    SMPTETimecode t {};
    t.years = 26;
    t.months = 1;
    t.days = 1;
    // The copy is cut to the field's size, so "+05300" goes in as "+0530", differs from `zone` at
    // the end and is refused.
    zone.copyToUTF8 (t.timezone, sizeof (t.timezone));

    LTCFrame frame {};
    ltc_time_to_frame (&frame, &t, LTC_TV_625_50, LTC_USE_DATE);

    SMPTETimecode back {};
    ltc_frame_to_time (&back, &frame, LTC_USE_DATE);
    return juce::String (back.timezone, 5) == zone;
}
}
