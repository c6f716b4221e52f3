#pragma once

#include "TimecodeClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

//==============================================================================
/** Turns the timecode clock's frame edges into MIDI Time Code: a continuous stream of
    quarter-frame pieces, four a frame, each stamped at the sample where it falls due, or a
    ten-byte full-frame System Exclusive message on every frame edge.

    A cycle of eight pieces names the frame that starts at its first piece, so piece 0 (piece
    7 while the tape runs backwards, when the pieces go out 7 to 0) falls on that frame's
    edge, and the timecode is taken once for the whole cycle: a receiver never assembles two
    frames into one time. Whenever the clock locks or jumps, a full-frame message goes out
    first, at the edge where the new cycles begin. Audio thread only.
*/
class MtcSender
{
public:
    MtcSender() = default;

    struct BlockInput
    {
        juce::int64 blockStart; // the block's first sample in the clock's stream
        int numSamples;
        bool sendFullFrame;
        int mtcRateCode;
        juce::int64 offsetFrames; // added to every timecode sent
    };

    /** Adds this block's messages to `midi`, at sample positions within the block. */
    void process (TimecodeClock& clock, const BlockInput& in, juce::MidiBuffer& midi) noexcept;

    //==============================================================================
    static std::array<juce::uint8, 10> makeFullFrame (const Timecode&, int mtcRateCode) noexcept;
    static juce::uint8 makeQuarterFrameData (int piece, const Timecode&, int mtcRateCode) noexcept;

    static constexpr int piecesPerCycle = 8;

private:
    //==============================================================================
    bool cycleRunning = false;
    bool announcePending = false;
    int piecesSent = 0;
    Timecode cycleTimecode;
    int cycleRateCode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MtcSender)
};
