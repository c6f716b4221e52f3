// libFuzzer target: arbitrary MIDI byte streams through the MIDI Time Code decoder, as a MIDI
// port hands them over: whole messages of any length, each stamped later than the one before.
//
// The input is a run of messages, each a header byte and then its bytes. The header's low five
// bits are the message's length (0 to 31), its top three bits how far its time is from the one
// before: 0 to 6 pick a step of 2^(3 * n) samples times the byte after the header, 7 breaks the
// stream off (the decoder is reset, as when the input changes). The first two bytes set the
// longest gap between pieces, 0 leaving it unchecked.

#include "engine/mtc/MtcDecoder.h"
#include "engine/mtc/MtcReceiver.h"
#include "support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace
{
void checkFrame (const Timecode& timecode, int rateCode, juce::int64 placed, juce::int64 firstArrival, juce::int64 now)
{
    FUZZ_CHECK (rateCode >= 0 && rateCode <= 3);
    FUZZ_CHECK (MtcDecoder::isValidTime (timecode, rateCode));

    // An edge is placed at the arrival of one of the messages that named it.
    FUZZ_CHECK (placed >= firstArrival && placed <= now);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::stopOnAssertions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;

    MtcDecoder decoder;
    MtcReceiver receiver (4); // small, so that the queue fills up and overflows
    const auto gap = (juce::int64) ((data[0] << 8) | data[1]) * 16;
    decoder.setLongestPieceGap (gap);
    receiver.setLongestPieceGap (gap);

    juce::int64 now = 0, start = 0;
    juce::int64 lastFrames = 0, lastRejected = 0;
    std::size_t i = 2;

    while (i < size)
    {
        const auto header = data[i++];
        const auto length = (int) (header & 0x1f);
        const auto step = header >> 5;

        if (step == 7)
        {
            decoder.reset();
            receiver.resetDecoder();
            FUZZ_CHECK (! decoder.isLocked());
            start = now;
        }
        else if (i < size)
        {
            now += (juce::int64) data[i++] << (3 * step);
        }

        const auto available = (int) juce::jmin ((std::size_t) length, size - i);
        const auto* message = data + i;
        i += (std::size_t) available;

        const auto outOfSequence = decoder.getPiecesOutOfSequence();
        const auto invalid = decoder.getInvalidTimes();
        const auto result = decoder.handle (available > 0 ? message : nullptr, available, now);

        FUZZ_CHECK (result.numFrames >= 0 && result.numFrames <= 2);
        FUZZ_CHECK (decoder.getPiecesOutOfSequence() >= outOfSequence);
        FUZZ_CHECK (decoder.getInvalidTimes() >= invalid);

        for (int f = 0; f < result.numFrames; ++f)
        {
            const auto& frame = result.frames[f];
            checkFrame (frame.timecode, frame.rateCode, frame.startSample, start, now);
            FUZZ_CHECK (! (frame.fullFrame && frame.backwards));
            FUZZ_CHECK (! frame.fullFrame || frame.startSample == now);

            // A cycle is never assembled across a stop: its eight pieces lie within seven gaps.
            if (gap > 0 && ! frame.fullFrame)
                FUZZ_CHECK (now - frame.startSample <= 7 * gap);
        }

        // The two edges of a cycle come in the order the tape crosses them.
        if (result.numFrames == 2)
            FUZZ_CHECK (result.frames[0].startSample <= result.frames[1].startSample);

        if (result.hasBoundary)
        {
            const auto& b = result.boundary;
            FUZZ_CHECK (b.quarter >= 0 && b.quarter <= 3);
            FUZZ_CHECK (b.sample == now);
            checkFrame (b.frame, b.rateCode, b.sample, start, now);
        }

        if (result.hasUserBits)
            FUZZ_CHECK (result.userBitFlags >= 0 && result.userBitFlags <= 15);

        receiver.handle (available > 0 ? message : nullptr, available, now);
        FUZZ_CHECK (receiver.getNumFrames() >= lastFrames && receiver.getNumRejected() >= lastRejected);
        lastFrames = receiver.getNumFrames();
        lastRejected = receiver.getNumRejected();

        // The audio thread drains now and then, not after every message.
        if ((header & 0x03) == 0x03)
            receiver.drain ([&] (const MtcReceiver::Arrival& a) { checkFrame (a.timecode, a.rateCode, a.time, 0, now); });
    }

    receiver.drain ([&] (const MtcReceiver::Arrival& a) { checkFrame (a.timecode, a.rateCode, a.time, 0, now); });
    return 0;
}
