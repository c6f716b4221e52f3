/*
 * Reads the user bits of LTC frames and parses the texts that stand for them: hexadecimal digits,
 * a date, a time zone. Each parser trims, checks the shape of the whole text and only then
 * converts, since JUCE's number conversions accept stray characters. Questions about dates and
 * SMPTE zones go on to UserBitsDate.
 */
#include "LtcUserBits.h"

//==============================================================================
namespace LtcUserBits
{
juce::uint32 get (const LTCFrame& frame) noexcept
{
    // libltc takes a pointer to a non-const frame, so it gets a copy.
    auto copy = frame;
    return (juce::uint32) ltc_frame_get_user_bits (&copy);
}

juce::String toHex (juce::uint32 bits)
{
    return juce::String::toHexString ((juce::int64) bits).paddedLeft ('0', 8).toUpperCase();
}

bool flagsSayDate (const LTCFrame& frame, int framesPerSecond) noexcept
{
    return UserBitsDate::flagsSayDate (frame, framesPerSecond);
}

std::optional<SmpteDate> getDate (const LTCFrame& frame, int framesPerSecond)
{
    return UserBitsDate::getDate (frame, framesPerSecond);
}

std::optional<juce::uint32> parseHex (const juce::String& text)
{
    auto digits = text.trim();

    if (digits.startsWithIgnoreCase ("0x"))
        digits = digits.substring (2);

    // A bare "0x" ends up empty here. Eight digits are the most that 32 bits hold, so the cast
    // below loses nothing.
    if (digits.isEmpty() || digits.length() > 8 || ! digits.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;

    return (juce::uint32) digits.getHexValue64();
}

std::optional<SmpteDate> parseDate (const juce::String& text)
{
    const auto t = text.trim();

    if (t.length() != 10 || t[4] != '-' || t[7] != '-'
        || ! (t.substring (0, 4) + t.substring (5, 7) + t.substring (8)).containsOnly ("0123456789"))
        return std::nullopt;

    // The text names no zone, so the field is filled with UTC.
    const SmpteDate d { t.substring (0, 4).getIntValue(), t.substring (5, 7).getIntValue(), t.substring (8).getIntValue(), "+0000" };

    if (d.year < 1970 || d.year > 2069 || ! UserBitsDate::isRealDate (d.year, d.month, d.day))
        return std::nullopt;

    return d;
}

std::optional<juce::String> parseTimezone (const juce::String& text)
{
    const auto t = text.trim();

    if (t.length() != 5 || (t[0] != '+' && t[0] != '-') || ! t.substring (1).containsOnly ("0123456789"))
        return std::nullopt;

    // A range check only: "+0517" passes here, "+2400" and "+0560" do not.
    if (t.substring (1, 3).getIntValue() > 23 || t.substring (3).getIntValue() > 59)
        return std::nullopt;

    return t;
}

bool isSmpteTimezone (const juce::String& zone)
{
    return UserBitsDate::isSmpteTimezone (zone);
}
}
