#pragma once

#include "Timecode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

//==============================================================================
/** Turns decoded timecode into MIDI Time Code: a ten-byte full-frame System Exclusive message
    per decoded frame, or cycles of eight quarter-frame pieces spaced a quarter frame apart.

    A quarter-frame cycle carries one timecode: it is taken when the cycle starts, so a frame
    decoded half-way through a cycle cannot mix two frames (at a minute boundary a receiver
    would otherwise assemble a time almost a minute wrong). Audio thread only.
*/
class MtcSender
{
public:
    MtcSender() = default;

    struct BlockInput
    {
        bool frameTaken;        // the reader took a frame in this block
        bool sendFullFrame;
        Timecode timecode;      // the last decoded timecode
        int mtcRateCode;
        int detectedFps;
        double sampleRate;
        int numSamples;
    };

    /** Adds this block's messages to `midi`, at sample positions within the block. */
    void process (const BlockInput& in, juce::MidiBuffer& midi) noexcept;

    /** Samples counted toward the next quarter-frame piece (carried across blocks). */
    double getAccumulator() const noexcept { return qfAccumulator; }

    //==============================================================================
    static std::array<juce::uint8, 10> makeFullFrame (const Timecode&, int mtcRateCode) noexcept;
    static juce::uint8 makeQuarterFrameData (int piece, const Timecode&, int mtcRateCode) noexcept;

    static constexpr int piecesPerCycle = 8;

private:
    //==============================================================================
    double qfInterval = 0.0;
    double qfAccumulator = 0.0;
    int qfIndex = piecesPerCycle;
    Timecode cycleTimecode;
    int cycleRateCode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MtcSender)
};
