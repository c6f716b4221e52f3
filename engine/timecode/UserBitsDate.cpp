/*
 * Converts between calendar dates and the user bits of an LTC frame, leaving the digit and zone
 * coding to libltc. Encoding fills an SMPTETimecode, has libltc write it into a scratch frame and
 * takes the user bits from there. Decoding does the reverse and passes through getDate(), which
 * checks the flags first and then the date itself.
 */
#include "UserBitsDate.h"

#include <cstdio>
#include <cstring>

juce::String SmpteDate::dateString() const
{
    return juce::String::formatted ("%04d-%02d-%02d", year, month, day);
}

//==============================================================================
namespace UserBitsDate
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
    // The month indexes the table, so it must be 1 to 12; isRealDate() tests that before calling.
    return month == 2 && isLeapYear (year) ? 29 : days[month - 1];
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

SMPTETimecode timeWithDate (int year, int month, int day, const char* timezone) noexcept
{
    SMPTETimecode t {};
    // Keeps two digits, 2026 as 26; the added 100 keeps a negative year from giving a negative
    // remainder.
    t.years = (unsigned char) (((year % 100) + 100) % 100);
    t.months = (unsigned char) month;
    t.days = (unsigned char) day;
    // A null or empty zone becomes UTC; a longer one is cut to the size of the field.
    std::snprintf (t.timezone, sizeof (t.timezone), "%s", timezone != nullptr && *timezone != 0 ? timezone : "+0000");
    return t;
}
}

bool isRealDate (int year, int month, int day) noexcept
{
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth (year, month);
}

bool flagsSayDate (const LTCFrame& frame, int framesPerSecond) noexcept
{
    if (framesPerSecond == 25)
        return flagsSayDateAt25 (frame);

    if (framesPerSecond > 0)
        return flagsSayDateAt24Or30 (frame);

    // The two layouts need opposite values of binary_group_flag_bit0, so no frame matches both.
    return flagsSayDateAt25 (frame) || flagsSayDateAt24Or30 (frame);
}

void setDateFlags (LTCFrame& frame, int framesPerSecond) noexcept
{
    if (framesPerSecond == 25)
    {
        frame.binary_group_flag_bit0 = 1;
        frame.biphase_mark_phase_correction = 0;
    }
    else
    {
        frame.binary_group_flag_bit2 = 1;
        frame.binary_group_flag_bit0 = 0;
    }

    // Parity covers the flag bits, so it has to be set after them; the bit that holds it also
    // depends on the rate.
    ltc_frame_set_parity (&frame, framesPerSecond == 25 ? LTC_TV_625_50 : LTC_TV_525_60);
}

std::optional<SmpteDate> getDate (const LTCFrame& frame, int framesPerSecond)
{
    if (! flagsSayDate (frame, framesPerSecond))
        return std::nullopt;

    // libltc takes a non-const frame, so it gets a copy.
    auto copy = frame;
    SMPTETimecode t {};
    ltc_frame_to_time (&t, &copy, LTC_USE_DATE);

    // Damaged digits can exceed 9 and push the two-digit year past 99, which the check below
    // refuses.
    const int year = t.years >= 70 ? 1900 + t.years : 2000 + t.years;

    // Before the rate is known a parity bit can look like a flag; digits that make no date
    // give such a frame away.
    if (t.years > 99 || ! isRealDate (year, t.months, t.days))
        return std::nullopt;

    return SmpteDate { year, t.months, t.days, juce::String (t.timezone, 5) };
}

juce::uint32 encode (const SmpteDate& date) noexcept
{
    return encode (date.year, date.month, date.day, date.timezone.toRawUTF8());
}

juce::uint32 encode (int year, int month, int day, const char* timezone) noexcept
{
    auto t = timeWithDate (year, month, day, timezone);
    LTCFrame frame {};
    ltc_time_to_frame (&frame, &t, LTC_TV_625_50, LTC_USE_DATE);
    // Only the user bits leave the scratch frame, so its flags and parity need no setting here.
    return (juce::uint32) ltc_frame_get_user_bits (&frame);
}

std::optional<SmpteDate> decode (juce::uint32 userBits)
{
    // libltc reads the digits from a frame only: lay the bits out in one, flags set.
    LTCFrame frame {};
    auto nibble = [userBits] (int i) { return (unsigned int) ((userBits >> (4 * i)) & 0xfu); };
    frame.user1 = nibble (0);
    frame.user2 = nibble (1);
    frame.user3 = nibble (2);
    frame.user4 = nibble (3);
    frame.user5 = nibble (4);
    frame.user6 = nibble (5);
    frame.user7 = nibble (6);
    frame.user8 = nibble (7);
    // The rate must be the same in both calls, so that getDate() looks for the flags where they
    // were put. Whether a date comes back then depends on the digits alone: all-zero bits give
    // month 0 and so nothing.
    setDateFlags (frame, 30);
    return getDate (frame, 30);
}

bool isSmpteTimezone (const juce::String& zone)
{
    SMPTETimecode t {};
    t.years = 26;
    t.months = 1;
    t.days = 1;
    // A zone that is too long is cut here and then fails the comparison with the full text below.
    zone.copyToUTF8 (t.timezone, sizeof (t.timezone));

    LTCFrame frame {};
    ltc_time_to_frame (&frame, &t, LTC_TV_625_50, LTC_USE_DATE);

    SMPTETimecode back {};
    ltc_frame_to_time (&back, &frame, LTC_USE_DATE);
    return juce::String (back.timezone, 5) == zone;
}
}
