/*
 * Writes a timecode into a 19-byte ArtTimeCode packet and reads one back from a received datagram.
 * Both directions share the byte offsets below, so a changed offset moves the field for build()
 * and parse() alike. build() checks nothing, while parse() tests the bytes from the front and
 * gives up at the first failure with its reason. The type number chooses the frame rate through
 * toFrameRate(), and that rate sets the limit on the frames field.
 */
#include "ArtNetTimecode.h"
#include "engine/timecode/TimecodeArithmetic.h"

#include <cstring>

namespace ArtNetTimecode
{
namespace
{
constexpr uint8_t artNetId[8] = { 'A', 'r', 't', '-', 'N', 'e', 't', 0 };
constexpr int opTimeCode = 0x9700;

// Byte offsets within the packet.
constexpr size_t opCodeAt = 8, versionAt = 10, streamIdAt = 13; // Filler1 at 12
constexpr size_t framesAt = 14, secondsAt = 15, minutesAt = 16, hoursAt = 17, typeAt = 18;

ParseResult dropped (DropReason reason) noexcept
{
    ParseResult result;
    result.dropReason = reason;
    return result;
}
} // namespace

const char* describe (DropReason reason) noexcept
{
    switch (reason)
    {
        case DropReason::none: return "taken";
        case DropReason::notArtNet: return "not Art-Net";
        case DropReason::tooShort: return "too short";
        case DropReason::otherOpCode: return "another OpCode";
        case DropReason::oldProtocol: return "protocol below 14";
        case DropReason::unknownType: return "unknown type";
        case DropReason::fieldOutOfRange: return "field out of range";
        case DropReason::missingDropFrameLabel: return "no such drop-frame label";
    }

    return "?";
}

Packet build (const Timecode& t, int type, int streamId) noexcept
{
    // The braces zero the whole packet, which is what leaves Filler1 at byte 12 as 0, since no
    // line below writes it.
    Packet p {};
    std::memcpy (p.data(), artNetId, sizeof (artNetId));
    p[opCodeAt] = (uint8_t) (opTimeCode & 0xff);
    p[opCodeAt + 1] = (uint8_t) (opTimeCode >> 8);
    p[versionAt] = 0;
    p[versionAt + 1] = (uint8_t) lowestProtocolVersion;
    p[streamIdAt] = (uint8_t) streamId;
    p[framesAt] = (uint8_t) t.frames;
    p[secondsAt] = (uint8_t) t.seconds;
    p[minutesAt] = (uint8_t) t.minutes;
    p[hoursAt] = (uint8_t) t.hours;
    p[typeAt] = (uint8_t) type;
    return p;
}

ParseResult parse (const void* data, size_t size) noexcept
{
    const auto* b = static_cast<const uint8_t*> (data);

    // A fragment of the identifier is still Art-Net, cut short.
    if (size > 0 && std::memcmp (b, artNetId, juce::jmin (size, sizeof (artNetId))) != 0)
        return dropped (DropReason::notArtNet);

    // An empty datagram skips the comparison above and ends here, before any byte of it is read.
    if (size < opCodeAt + 2)
        return dropped (DropReason::tooShort);

    // The low byte comes first here, so 0x00 then 0x97 gives 0x9700; the version below has its
    // high byte first.
    if ((b[opCodeAt] | (b[opCodeAt + 1] << 8)) != opTimeCode)
        return dropped (DropReason::otherOpCode);

    if (size < versionAt + 2)
        return dropped (DropReason::tooShort);

    if (((b[versionAt] << 8) | b[versionAt + 1]) < lowestProtocolVersion)
        return dropped (DropReason::oldProtocol);

    // The full length is tested only after the version, so a 12-byte packet of protocol 13 counts
    // as oldProtocol, not tooShort.
    if (size < (size_t) packetSize)
        return dropped (DropReason::tooShort);

    ParseResult result;
    auto& f = result.frame;
    f.streamId = b[streamIdAt];
    f.type = b[typeAt];
    f.timecode = { b[hoursAt], b[minutesAt], b[secondsAt], b[framesAt] };

    // This must come before toFrameRate(), which answers an unknown type with a default FrameRate
    // that would be no limit to test frames against.
    if (f.type > MtcRateCode::fps30)
        return dropped (DropReason::unknownType);

    const auto rate = toFrameRate (f.type);
    const auto& t = f.timecode;

    // The frame limit follows the type: frame 24 passes at type 1 (25 a second) but fails at type
    // 0.
    if (t.hours >= 24 || t.minutes >= 60 || t.seconds >= 60 || t.frames >= rate.framesPerSecond)
        return dropped (DropReason::fieldOutOfRange);

    // In range, so only the labels drop-frame numbering leaves out can still fail.
    if (! TimecodeArithmetic::isValid (t, rate))
        return dropped (DropReason::missingDropFrameLabel);

    return result;
}

FrameRate toFrameRate (int type) noexcept
{
    switch (type)
    {
        case MtcRateCode::fps24: return { 24, false };
        case MtcRateCode::fps25: return { 25, false };
        case MtcRateCode::fps30Drop: return { 30, true };
        case MtcRateCode::fps30: return { 30, false };
        default: return {};
    }
}

int toType (const FrameRate& rate) noexcept
{
    return rate.getMtcRateCode (-1);
}
} // namespace ArtNetTimecode
