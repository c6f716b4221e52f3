#pragma once

#include "OscPacket.h"
#include "engine/timecode/Timecode.h"

#include <array>
#include <cstdint>

//==============================================================================
/** The commands Ticklane takes under /ticklane/, and what makes one valid.

    decode() checks the address, the type tags and the values that do not depend on what
    the program is doing (a timecode within 23:59:59:29, a rate or a format it knows); what
    does (whether the generator's rate has the frames of a start) is for fitsRate() to say
    where the command runs.
*/
struct OscCommand
{
    enum class Kind
    {
        generate, // ,i 1|0: value
        start,    // ,s TC: timecode, then GENERATE
        offset,   // ,s [-]TC: negative and timecode
        rate,     // ,s 24|25|30|30df: value is the generator's rate index
        source,   // ,s name: word
        sources,  // ,s name,name...: list
        mtc,      // ,s qf|ff: value 1 for full frames
        query,    // no arguments
        subscribe // ,i 1|0: value
    };

    Kind kind = Kind::query;
    int value = 0;
    bool negative = false;
    Timecode timecode;
    std::array<char, 16> word {}; // zero-terminated
    std::array<char, 40> list {}; // zero-terminated: names and commas
    uint32_t senderAddress = 0;   // host byte order
    int senderPort = 0;
};

//==============================================================================
namespace OscCommands
{
constexpr const char* prefix = "/ticklane/";

/** Why a datagram or one of its messages was dropped. */
enum class Drop
{
    none,
    sender,    // not from an address that oscAllowFrom names
    oversize,  // larger than maxPacketSize
    malformed, // not OSC that OscPacket reads
    unknownAddress,
    wrongTypes,
    invalidValue, // a value out of range, or a timecode the rate does not have
    overflowed,   // arrived faster than the message thread takes commands
    numDrops
};

const char* describe (Drop) noexcept;

constexpr int maxPacketSize = 1024;

/** Reads one message as a command; Drop::none when it is one. */
Drop decode (const OscPacket::Message&, OscCommand&) noexcept;

/** "HH:MM:SS:FF" with colons, or ';' or '.' before the frames, two digits each; with
    `allowSign` a leading '-' or '+'. Hours below 24, minutes and seconds below 60, frames
    below 30.
*/
bool parseTimecode (std::string_view, bool allowSign, bool& negative, Timecode&) noexcept;

/** Whether `rate` has the label: frames below its count, and not a label drop-frame skips. */
bool fitsRate (const Timecode&, const FrameRate&) noexcept;
} // namespace OscCommands
