/*
 * Walks the clock's edges within a block and adds the MIDI messages due at each. The cycle state
 * is kept between calls, so a cycle can run across several blocks. A cycle starts only on an edge
 * with quarter 0, where the label and rate code are copied for all its pieces.
 */
#include "MtcSender.h"

std::array<juce::uint8, 10> MtcSender::makeFullFrame (const Timecode& t, int mtcRateCode) noexcept
{
    // The rate code sits above the five hour bits: code 3 with hour 10 gives 0x6a.
    return { 0xf0, 0x7f, 0x7f, 0x01, 0x01,
             (juce::uint8) ((mtcRateCode << 5) | (t.hours & 0x1f)),
             (juce::uint8) t.minutes,
             (juce::uint8) t.seconds,
             (juce::uint8) t.frames,
             0xf7 };
}

juce::uint8 MtcSender::makeQuarterFrameData (int piece, const Timecode& t, int mtcRateCode) noexcept
{
    // Values are split into binary nibbles, not decimal digits: 59 seconds is 0x3b, so piece 2 is
    // 0x2b and piece 3 is 0x33.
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
void MtcSender::process (TimecodeClock& clock, const BlockInput& in, juce::MidiBuffer& midi) noexcept
{
    clock.forEachEdge (in.blockStart, in.blockStart + in.numSamples, [&] (const TimecodeClock::Edge& edge) {
        const auto position = (int) juce::jlimit ((juce::int64) 0, (juce::int64) in.numSamples - 1, edge.sample - in.blockStart);

        if (edge.firstOfPhase)
        {
            // A cycle in progress is dropped; its remaining pieces would belong to the old
            // position.
            cycleRunning = false;
            announcePending = edge.announce;
        }

        // A cycle spans two frames, so the quarter 0 in its middle must not restart it.
        if (edge.quarter == 0 && (in.sendFullFrame || ! cycleRunning))
        {
            const auto timecode = clock.labelOf (edge.frame, in.offsetFrames);

            if (in.sendFullFrame || announcePending)
            {
                const auto message = makeFullFrame (timecode, in.mtcRateCode);
                // Added before the first piece, so it stays ahead of it at the same sample
                // position.
                midi.addEvent (message.data(), (int) message.size(), position);
                announcePending = false;
            }

            // Full-frame mode sends no pieces; a switch back starts a whole cycle at the next edge.
            if (in.sendFullFrame)
            {
                cycleRunning = false;
                return;
            }

            cycleRunning = true;
            piecesSent = 0;
            cycleTimecode = timecode;
            cycleRateCode = in.mtcRateCode;
        }

        if (in.sendFullFrame || ! cycleRunning)
            return;

        const auto piece = edge.backwards ? piecesPerCycle - 1 - piecesSent : piecesSent;
        const juce::uint8 message[] = { 0xf1, makeQuarterFrameData (piece, cycleTimecode, cycleRateCode) };
        midi.addEvent (message, 2, position);

        if (++piecesSent == piecesPerCycle)
            cycleRunning = false;
    });
}
