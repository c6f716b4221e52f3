#pragma once

#include "engine/timecode/UserBitsDate.h"

#include <juce_core/juce_core.h>
#include <ltc.h>

#include <optional>

/** The user bits of LTC frames and what their binary group flags say about them. */
namespace LtcUserBits
{
/** The 32 user bits, the first binary group in the lowest four bits (libltc's order). */
juce::uint32 get (const LTCFrame&) noexcept;

/** Eight hexadecimal digits, the last binary group first: "12345678". */
juce::String toHex (juce::uint32);

/** True when the binary group flags mark the user bits as a SMPTE 309M date and time zone
        (BGF2 set, BGF0 clear). Where the flags sit depends on the rate: 25 fps keeps them in
        other bits than 24 and 30. `framesPerSecond` 0 (not detected yet) accepts either place.
    */
bool flagsSayDate (const LTCFrame&, int framesPerSecond) noexcept;

/** The date and time zone, when the flags say the frame carries one and its digits make a
        real calendar date. libltc's own date functions read the digits.
    */
std::optional<SmpteDate> getDate (const LTCFrame&, int framesPerSecond);

/** "1A2B3C4D" (one to eight hexadecimal digits, an optional 0x); nothing for other text. */
std::optional<juce::uint32> parseHex (const juce::String&);

/** "YYYY-MM-DD" for a real date from 1970 to 2069; nothing for other text. */
std::optional<SmpteDate> parseDate (const juce::String&);

/** "+HHMM" or "-HHMM"; nothing for other text. Whether SMPTE 309M has the zone is checked
        where the date is encoded.
    */
std::optional<juce::String> parseTimezone (const juce::String&);

/** True when SMPTE 309M has a code for the zone ("+0530" yes, "+0517" no): libltc writes it
        into a frame and reads it back unchanged.
    */
bool isSmpteTimezone (const juce::String&);
}
