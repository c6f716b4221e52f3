#pragma once

#include <juce_core/juce_core.h>
#include <ltc.h>

#include <optional>

//==============================================================================
/** A date and time zone as SMPTE 309M carries them in the user bits of LTC. The year has two
    digits on tape; 70 to 99 are read as 1970 to 1999, 00 to 69 as 2000 to 2069.
*/
struct SmpteDate
{
    int year = 0;
    int month = 0;
    int day = 0;
    juce::String timezone; // "+HHMM" or "-HHMM"

    juce::String dateString() const; // "YYYY-MM-DD"

    bool operator== (const SmpteDate& o) const noexcept
    {
        return year == o.year && month == o.month && day == o.day && timezone == o.timezone;
    }

    bool operator!= (const SmpteDate& o) const noexcept { return ! operator== (o); }
};

/** SMPTE 309M dates in the user bits, and the binary group flags that announce them. */
namespace UserBitsDate
{
/** True for a real calendar date. */
bool isRealDate (int year, int month, int day) noexcept;

/** True when the binary group flags mark the user bits as a SMPTE 309M date and time zone
    (BGF2 set, BGF0 clear). Where the flags sit depends on the rate: 25 fps keeps them in
    other bits than 24 and 30. `framesPerSecond` 0 (not detected yet) accepts either place.
*/
bool flagsSayDate (const LTCFrame&, int framesPerSecond) noexcept;

/** Sets the flags that say the user bits hold a date, where the rate keeps them, and the
    parity that moves with them. libltc writes the digits but leaves the flags alone.
*/
void setDateFlags (LTCFrame&, int framesPerSecond) noexcept;

/** The date and time zone, when the flags say the frame carries one and its digits make a
    real calendar date. libltc's own date functions read the digits.
*/
std::optional<SmpteDate> getDate (const LTCFrame&, int framesPerSecond);

/** The 32 user bits that carry the date (libltc's order: the first binary group in the
    lowest four bits), as LTC and the MIDI Time Code user bits message carry them. A zone
    SMPTE 309M has no code for is written as libltc writes it.
*/
juce::uint32 encode (const SmpteDate&) noexcept;

/** The same from plain numbers and the zone as "+HHMM": no allocation, for the audio thread. */
juce::uint32 encode (int year, int month, int day, const char* timezone) noexcept;

/** The date in 32 user bits as encode() lays them out; nothing when they make no date. */
std::optional<SmpteDate> decode (juce::uint32 userBits);

/** True when SMPTE 309M has a code for the zone ("+0530" yes, "+0517" no): libltc writes it
    into a frame and reads it back unchanged.
*/
bool isSmpteTimezone (const juce::String&);
}
