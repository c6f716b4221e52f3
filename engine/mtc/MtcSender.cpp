/*
 * Packs timecode into the bytes of full-frame, quarter-frame and user-bits messages; only
 * addFullFrame() writes to a buffer and touches the sender's state.
 */
#include "MtcSender.h"

std::array<juce::uint8, 10> MtcSender::makeFullFrame (const Timecode& t, int mtcRateCode) noexcept
{
    return { 0xf0, 0x7f, 0x7f, 0x01, 0x01,
             (juce::uint8) ((mtcRateCode << 5) | (t.hours & 0x1f)),
             (juce::uint8) t.minutes,
             (juce::uint8) t.seconds,
             (juce::uint8) t.frames,
             0xf7 };
}

// Each piece carries four bits of a field under its number in the high nibble. With hours 17 and
// rate code 3, piece 6 is 0x61 and piece 7 is 0x77: hour bit 1 plus the rate shifted to 6.
juce::uint8 MtcSender::makeQuarterFrameData (int piece, const Timecode& t, int mtcRateCode) noexcept
{
    int value = 0;

    switch (piece)
    {
        case 0: value = t.frames & 0x0f; break;
        case 1: value = t.frames >> 4; break;
        case 2: value = t.seconds & 0x0f; break;
        case 3: value = t.seconds >> 4; break;
        case 4: value = t.minutes & 0x0f; break;
        case 5: value = t.minutes >> 4; break;
        case 6: value = t.hours & 0x0f; break;
        default: value = (t.hours >> 4) | (mtcRateCode << 1); break;
    }

    return (juce::uint8) ((piece << 4) | value);
}

//==============================================================================
std::array<juce::uint8, 15> MtcSender::makeUserBits (juce::uint32 userBits, int flags) noexcept
{
    std::array<juce::uint8, 15> m { 0xf0, 0x7f, 0x7f, 0x01, 0x02 };

    // Lowest group first: user bits 0x12345678 put 8 in m[5] and 1 in m[12].
    for (int group = 0; group < 8; ++group)
        m[(size_t) (5 + group)] = (juce::uint8) ((userBits >> (4 * group)) & 0x0f);

    m[13] = (juce::uint8) (flags & 0x03);
    m[14] = 0xf7;
    return m;
}

void MtcSender::addFullFrame (const Timecode& timecode, int rateCode, int position, juce::MidiBuffer& midi) noexcept
{
    const auto message = makeFullFrame (timecode, rateCode);
    midi.addEvent (message.data(), (int) message.size(), position);
    // Until this is set, edge() sends a full frame at the first frame edge outside the play range
    // without waiting out the shuttle interval.
    fullFrameSent = true;
}
