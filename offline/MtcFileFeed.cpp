/*
 * Replays a file's timecode messages block by block: a cursor kept between calls picks those due,
 * and the receiver turns them into frames for the processor.
 */
#include "MtcFileFeed.h"

MtcFileFeed::MtcFileFeed (const MidiFileTimeCode& f, double rate)
    : file (f), sampleRate (rate)
{
    receiver.setLongestPieceGap (MtcDecoder::longestPieceGapFor (sampleRate));
}

juce::int64 MtcFileFeed::sampleOf (const MidiFileTimeCode::Message& m) const noexcept
{
    return MidiFileTimeCode::sampleOf (m, sampleRate);
}

juce::int64 MtcFileFeed::getLengthInSamples() const noexcept
{
    // One past the last message, since feed() takes only times below a block's end: a message at
    // 47999 needs 48000 samples.
    return file.messages.empty() ? 0 : juce::jmax ((juce::int64) 0, sampleOf (file.messages.back())) + 1;
}

void MtcFileFeed::feed (PluginProjectAudioProcessor& processor, juce::int64 blockStart, int numSamples) noexcept
{
    const auto end = blockStart + numSamples;

    // From 512 with 512 samples, a message at 1023 goes now; one at 1024 waits.
    for (; next < file.messages.size() && sampleOf (file.messages[next]) < end; ++next)
    {
        const auto& m = file.messages[next];
        receiver.handle (m.bytes, m.size, sampleOf (m));

        // Drained after every message, so however many a block holds, the receiver's queue
        // never overflows; the processor's own holds more than a long block's frames.
        receiver.drain ([&] (const MtcReceiver::Arrival& a) {
            // Negative for a frame from an earlier block: 900 against a start of 1024 gives -124.
            processor.takeExternalFrame (TimecodeSource::mtcInput, a.timecode, a.rateCode, a.time - blockStart, a.backwards);
        });
    }
}

bool MtcFileFeed::placesAnyFrame() const noexcept
{
    // A separate decoder, so asking disturbs neither the receiver's state nor the cursor.
    MtcDecoder decoder;
    decoder.setLongestPieceGap (MtcDecoder::longestPieceGapFor (sampleRate));

    for (const auto& m : file.messages)
        if (decoder.handle (m.bytes, m.size, sampleOf (m)).numFrames > 0)
            return true;

    return false;
}
