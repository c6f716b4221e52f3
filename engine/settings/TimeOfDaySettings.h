#pragma once

#include "engine/clock/TimeOfDay.h"

#include <juce_core/juce_core.h>

#include <optional>

//==============================================================================
/** The time-of-day source's rate, zone and user bits, as kept in the engine's global
    settings file; a value missing or garbled falls back to its default.
*/
struct TimeOfDaySettings
{
    enum class UserBits
    {
        date, // SMPTE 309M: the zone's date and the zone
        none  // zero
    };

    static constexpr const char* rateKey = "timeOfDayRate";
    static constexpr const char* zoneKey = "timeOfDayZone";
    static constexpr const char* userBitsKey = "timeOfDayUserBits";

    FrameRate rate { 25, false, false };
    TimeOfDay::Zone zone;
    UserBits userBits = UserBits::date;

    /** "date" or "none". */
    static std::optional<UserBits> parseUserBits (const juce::String&);
    static const char* userBitsName (UserBits) noexcept;

    /** One number that holds them all, for handing them across threads in one atomic. */
    juce::uint64 pack() const noexcept;
    static TimeOfDaySettings unpack (juce::uint64) noexcept;

    static TimeOfDaySettings fromProperties (const juce::PropertySet&);
    void toProperties (juce::PropertySet&) const;

    bool operator== (const TimeOfDaySettings& o) const noexcept
    {
        return rate == o.rate && zone == o.zone && userBits == o.userBits;
    }

    bool operator!= (const TimeOfDaySettings& o) const noexcept { return ! operator== (o); }
};
