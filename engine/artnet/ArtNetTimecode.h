#pragma once

#include "engine/timecode/Timecode.h"

#include <array>
#include <cstddef>
#include <cstdint>

//==============================================================================
/** The ArtTimeCode packet, with which lighting consoles and media servers take timecode from
    the network: "Art-Net" and a zero byte, OpCode 0x9700 low byte first, protocol version 14
    high byte first, Filler1, StreamId, then frames, seconds, minutes, hours and the type.

    The type numbers the rates as MIDI Time Code does (MtcRateCode): 0 = 24, 1 = 25,
    2 = 29.97 drop-frame, 3 = 30.
*/
namespace ArtNetTimecode
{
/** Art-Net's UDP port. */
constexpr int defaultPort = 6454;

constexpr int packetSize = 19;
constexpr int lowestProtocolVersion = 14;

using Packet = std::array<uint8_t, packetSize>;

/** What a packet says, once it has passed every check. */
struct Frame
{
    Timecode timecode;
    int type = 0;
    int streamId = 0;

    bool operator== (const Frame& other) const noexcept
    {
        return timecode == other.timecode && type == other.type && streamId == other.streamId;
    }

    bool operator!= (const Frame& other) const noexcept { return ! operator== (other); }
};

/** Why a packet was not taken, in the order the checks run: a packet is dropped for the
    first check it fails.
*/
enum class DropReason
{
    none,                  // taken
    notArtNet,             // does not start with "Art-Net" and a zero byte
    tooShort,              // ends before the field the next check needs
    otherOpCode,           // an Art-Net packet, but not ArtTimeCode
    oldProtocol,           // protocol version below 14
    unknownType,           // type above 3
    fieldOutOfRange,       // hours 24 or more, minutes or seconds 60 or more, frames beyond the rate
    missingDropFrameLabel, // type 2 with frames 0 or 1 at the start of a minute that drops them
};

constexpr int numDropReasons = 8;

/** A short name for logs and counters, such as "too short". */
const char* describe (DropReason) noexcept;

struct ParseResult
{
    DropReason dropReason = DropReason::none;
    Frame frame; // meaningful only when isValid()

    bool isValid() const noexcept { return dropReason == DropReason::none; }
};

/** The packet for one timecode. Fields are written as given (each cut to a byte), so pass a
    valid timecode and a type of 0 to 3.
*/
Packet build (const Timecode&, int type, int streamId) noexcept;

/** Checks and reads a received datagram. Bytes beyond the nineteenth are ignored, as Art-Net
    lets later versions of a packet grow.
*/
ParseResult parse (const void* data, size_t size) noexcept;

/** The rate a type stands for: 24, 25, 30 drop-frame, 30; unknown above 3. */
FrameRate toFrameRate (int type) noexcept;

/** The type for a rate; the pulled-down rates have none of their own and take 24's and 30's.
    -1 when the rate is not one of the four.
*/
int toType (const FrameRate&) noexcept;
} // namespace ArtNetTimecode
