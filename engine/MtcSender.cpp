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

juce::uint8 MtcSender::makeQuarterFrameData (int piece, const Timecode& t, int mtcRateCode) noexcept
{
    int value = 0;

    switch (piece)
    {
        case 0:  value = t.frames & 0x0f; break;
        case 1:  value = t.frames >> 4; break;
        case 2:  value = t.seconds & 0x0f; break;
        case 3:  value = t.seconds >> 4; break;
        case 4:  value = t.minutes & 0x0f; break;
        case 5:  value = t.minutes >> 4; break;
        case 6:  value = t.hours & 0x0f; break;
        default: value = (t.hours >> 4) | (mtcRateCode << 1); break;
    }

    return (juce::uint8) ((piece << 4) | value);
}

//==============================================================================
void MtcSender::process (const BlockInput& in, juce::MidiBuffer& midi) noexcept
{
    if (in.frameTaken)
    {
        if (in.sendFullFrame)
        {
            const auto message = makeFullFrame (in.timecode, in.mtcRateCode);
            midi.addEvent (message.data(), (int) message.size(), 0);
        }

        // In full-frame mode no piece goes out, so each frame restarts the waiting cycle at
        // piece 0: after a switch back the pieces carry a recent frame, never one from before
        // the full-frame spell or the rest of a cycle it interrupted.
        if (in.detectedFps >= 1 && (qfIndex >= piecesPerCycle || in.sendFullFrame))
        {
            qfIndex = 0;
            qfInterval = in.sampleRate / in.detectedFps * 0.25;
            cycleTimecode = in.timecode;
            cycleRateCode = in.mtcRateCode;
        }
    }

    if (in.sendFullFrame || qfIndex >= piecesPerCycle || ! (qfInterval > 0.0))
        return;

    qfAccumulator += in.numSamples;

    while (qfAccumulator > qfInterval)
    {
        const auto d = qfAccumulator - qfInterval;
        qfAccumulator = d;
        const auto piece = qfIndex++;

        if (piece < piecesPerCycle)
        {
            // d samples before the end of the block is where the piece fell due.
            const juce::uint8 message[] = { 0xf1, makeQuarterFrameData (piece, cycleTimecode, cycleRateCode) };
            midi.addEvent (message, 2, juce::jmax (0, (int) (in.numSamples - d)));
        }
    }
}
