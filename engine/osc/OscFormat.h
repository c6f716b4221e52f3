#pragma once

#include "OscPacket.h"
#include "engine/clock/TimecodeClock.h"
#include "engine/timecode/Timecode.h"

#include <juce_core/juce_core.h>

//==============================================================================
/** How a frame goes out as OSC. */
enum class OscTimecodeFormat
{
    string, // ,s "HH:MM:SS:FF" (';' before the frames at drop-frame)
    fields, // ,iiiii hours, minutes, seconds, frames, MIDI Time Code rate code
    seconds // ,d the frame's moment in seconds since midnight
};

/** The messages Ticklane sends: a frame in one of the formats, the state, the rate and the
    status reply to /ticklane/query. Each is built into a fixed buffer (OscPacket::Writer),
    so the sending thread allocates nothing.
*/
namespace OscFormat
{
constexpr const char* stateAddress = "/ticklane/state";
constexpr const char* rateAddress = "/ticklane/rate";
constexpr const char* statusAddress = "/ticklane/status";

/** "01:02:03:04", or "01:02:03;04" at drop-frame (rate code 2); `text` gets 12 bytes with
    the terminating zero.
*/
void timecodeText (const Timecode&, int rateCode, char (&text)[12]) noexcept;
juce::String timecodeText (const Timecode&, int rateCode);

/** Where the frame starts, in seconds since midnight: at drop-frame its count of real frames
    at 30000/1001 per second, so the numbering's skipped labels leave no gaps.
*/
double secondsSinceMidnight (const Timecode&, int rateCode) noexcept;

/** `address` is an OSC address, as OscSettings::parseAddress() takes. */
OscPacket::Writer timecodeMessage (std::string_view address, OscTimecodeFormat, const Timecode&, int rateCode) noexcept;

/** "locked", "freewheel" or "unlocked". */
const char* stateName (TimecodeClock::State) noexcept;

/** "24", "25", "29.97df", "30", "23.976", "29.97"; "-" when not known. */
juce::String rateName (const FrameRate&);

OscPacket::Writer stateMessage (TimecodeClock::State) noexcept;
OscPacket::Writer rateMessage (const FrameRate&);

/** ,ssssi: the state, the timecode shown, the rate read, the source followed, and 1 while
    the generator runs (0 otherwise).
*/
OscPacket::Writer statusMessage (TimecodeClock::State, const Timecode& shown, int rateCode, const FrameRate&,
                                 const juce::String& source, bool generating);
} // namespace OscFormat
