//==============================================================================
// Counts heap allocations while MIDI Time Code is decoded, as it will be where the messages
// arrive. This executable replaces the process's allocator entry points with counting ones,
// which is why it is a program of its own.

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

#include "engine/mtc/MtcReceiver.h"
#include "engine/mtc/MtcSender.h"

#include <atomic>
#include <vector>

namespace
{
using AllocationCounter::allocations;
using AllocationCounter::counting;
const bool hookInstalled = AllocationCounter::install();
} // namespace

TEST (MtcDecoderAllocation, CountingSeesAnAllocation)
{
    ASSERT_TRUE (hookInstalled);
    EXPECT_GE (AllocationCounter::countAnAllocationMadeOnPurpose(), 1);
}

TEST (MtcDecoderAllocation, NoneWhileDecoding)
{
    // Every kind of message the decoder takes or passes over: whole cycles both ways, a piece
    // out of order, a time that cannot exist, full frames, user bits and other messages.
    std::vector<std::vector<juce::uint8>> messages;
    const FrameRate rate { 30, true };
    Timecode t { 0, 0, 59, 20 };

    for (int cycle = 0; cycle < 40; ++cycle, t = TimecodeArithmetic::offset (t, 2, rate))
        for (int piece = 0; piece < 8; ++piece)
            messages.push_back ({ 0xf1, MtcSender::makeQuarterFrameData (cycle % 2 == 0 ? piece : 7 - piece, t, MtcRateCode::fps30Drop) });

    messages.push_back ({ 0xf1, 0x35 });
    const auto full = MtcSender::makeFullFrame ({ 1, 2, 3, 4 }, MtcRateCode::fps25);
    messages.emplace_back (full.begin(), full.end());
    const auto bad = MtcSender::makeFullFrame ({ 0, 1, 0, 0 }, MtcRateCode::fps30Drop);
    messages.emplace_back (bad.begin(), bad.end());
    const auto bits = MtcSender::makeUserBits (0x12345678, 1);
    messages.emplace_back (bits.begin(), bits.end());
    messages.push_back ({ 0xf8 });
    messages.push_back ({ 0x90, 0x40, 0x7f });
    messages.push_back ({ 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 });

    // Through the receiver, as on a MIDI input's thread, and drained as on the audio thread.
    MtcReceiver receiver;
    receiver.setLongestPieceGap (MtcDecoder::longestPieceGapFor (48000.0));
    int framesPlaced = 0;
    allocations = 0;
    counting = true;

    for (size_t i = 0; i < messages.size(); ++i)
    {
        receiver.handle (messages[i].data(), (int) messages[i].size(), (juce::int64) i * 400);
        receiver.drain ([&framesPlaced] (const MtcReceiver::Arrival&) { ++framesPlaced; });
    }

    counting = false;
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_GT (framesPlaced, 0);
    EXPECT_EQ (receiver.getNumFrames(), framesPlaced);
}
