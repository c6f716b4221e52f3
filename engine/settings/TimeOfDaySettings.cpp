/*
 * Converts the settings to text properties and back, and to one 64-bit number and back.
 * fromProperties() starts from a default object and overwrites a member when its text parses, so
 * one bad value leaves the others intact. pack() and unpack() share one bit layout and must change
 * together.
 */
#include "TimeOfDaySettings.h"

std::optional<TimeOfDaySettings::UserBits> TimeOfDaySettings::parseUserBits (const juce::String& text)
{
    const auto t = text.trim();

    // The match is case-sensitive after trimming: " date " is accepted, "Date" is not.
    if (t == "date")
        return UserBits::date;

    if (t == "none")
        return UserBits::none;

    return std::nullopt;
}

const char* TimeOfDaySettings::userBitsName (UserBits bits) noexcept
{
    return bits == UserBits::none ? "none" : "date";
}

TimeOfDaySettings TimeOfDaySettings::fromProperties (const juce::PropertySet& properties)
{
    TimeOfDaySettings result;

    if (auto rate = TimeOfDay::parseRate (properties.getValue (rateKey)))
        result.rate = *rate;

    if (auto zone = TimeOfDay::Zone::parse (properties.getValue (zoneKey)))
        result.zone = *zone;

    if (auto bits = parseUserBits (properties.getValue (userBitsKey)))
        result.userBits = *bits;

    return result;
}

void TimeOfDaySettings::toProperties (juce::PropertySet& properties) const
{
    properties.setValue (rateKey, TimeOfDay::rateName (rate));
    properties.setValue (zoneKey, zone.toString());
    properties.setValue (userBitsKey, userBitsName (userBits));
}

// Bits 0 to 7 hold the frames per second, 8 drop frame, 9 and 10 the zone kind, 11 user bits off,
// and from 12 the offset plus 2048, which keeps offsets down to -2048 from going negative. At 25
// frames per second with offset 60 and the other bits 0, this gives 25 + (2108 << 12) = 8634393.
juce::uint64 TimeOfDaySettings::pack() const noexcept
{
    return (juce::uint64) (juce::uint32) rate.framesPerSecond | ((juce::uint64) (rate.dropFrame ? 1 : 0) << 8)
        | ((juce::uint64) zone.kind << 9) | ((juce::uint64) (userBits == UserBits::none ? 1 : 0) << 11)
        | ((juce::uint64) (juce::uint32) (zone.offsetMinutes + 2048) << 12);
}

TimeOfDaySettings TimeOfDaySettings::unpack (juce::uint64 packed) noexcept
{
    TimeOfDaySettings s;
    // The rate's third member is not packed, so it comes back false.
    s.rate = { (int) (packed & 0xff), ((packed >> 8) & 1) != 0, false };
    s.zone.kind = (TimeOfDay::Zone::Kind) ((packed >> 9) & 3);
    s.userBits = ((packed >> 11) & 1) != 0 ? UserBits::none : UserBits::date;
    s.zone.offsetMinutes = (int) ((packed >> 12) & 0xfff) - 2048;
    return s;
}
