/*
 * Turns a damaged LTC recording into a regenerated one of the same length. run() feeds the input
 * through OfflineProcessorRun to collect the frames read, has plan() turn them into frames to
 * write, then renders those one after another through a block buffer into a WAV in a temporary
 * file. The open input serves twice: read from end to end first, then at single places when the
 * planner asks whether signal was there. One write position and one signal level run through all
 * frames, so the plan must list them by start. Replacing the output is the last step.
 */
#include "LtcRegenerator.h"
#include "AudioFileInput.h"
#include "BroadcastWave.h"
#include "engine/ltc/LtcLevel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

//==============================================================================
namespace
{
/** Writes whole blocks of all the output's channels, the LTC into the channels it was read from. */
class Sink
{
public:
    Sink (juce::AudioFormatWriter& w, int numChannels, const int (&ltcChannels)[2])
        : writer (w), block (numChannels, blockSize)
    {
        // An entry of -1 matches no channel, so with one LTC channel a single flag is set.
        for (int ch = 0; ch < numChannels; ++ch)
            carries.push_back (ch == ltcChannels[0] || ch == ltcChannels[1]);

        block.clear();
    }

    bool add (float value)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.setSample (ch, filled, carries[(size_t) ch] ? value : 0.0f);

        // The block goes out as soon as its 4096th sample is in, so `filled` is a valid index at
        // the next call. False means that this write failed.
        return ++filled < blockSize || flush();
    }

    bool flush()
    {
        // An empty block counts as success: the closing flush has nothing to write when the length
        // is a multiple of 4096.
        const bool ok = filled == 0 || writer.writeFromAudioSampleBuffer (block, 0, filled);
        filled = 0;
        return ok;
    }

private:
    static constexpr int blockSize = 4096;
    juce::AudioFormatWriter& writer;
    juce::AudioBuffer<float> block;
    std::vector<bool> carries;
    int filled = 0;
};

/** Biphase mark over `length` samples: every bit cell opens with a transition, a one has a
    second in its middle. `high` carries the level on from frame to frame.
*/
void renderFrame (const LTCFrame& frame, int length, bool& high, std::vector<ltcsnd_sample_t>& samples)
{
    samples.assign ((size_t) length, 0);
    const auto* bytes = reinterpret_cast<const unsigned char*> (&frame);
    // Edges are rounded from the frame's start, not summed cell by cell, so rounding errors do not
    // build up and the last cell ends exactly at `length`. With 1920 samples each cell is 24 wide;
    // with 2002 the cells are 25 or 26 wide.
    const auto at = [length] (double cell) { return (int) std::llround (cell * length / (double) LTC_FRAME_BIT_COUNT); };

    for (int bit = 0; bit < LTC_FRAME_BIT_COUNT; ++bit)
    {
        // Bits go out lowest first within each byte: bit 10 of the frame is bit 2 of byte 1.
        const bool one = ((bytes[bit / 8] >> (bit % 8)) & 1) != 0;
        const auto begin = at (bit), middle = at (bit + 0.5), end = at (bit + 1);
        high = ! high;

        for (int j = begin; j < end; ++j)
        {
            if (one && j == middle)
                high = ! high;

            // The two levels lie 90 either side of 128, the middle of libltc's unsigned 8-bit
            // samples.
            samples[(size_t) j] = high ? 218 : 38;
        }
    }
}
} // namespace

juce::String LtcRegenerator::run (Plan& result, const OfflineProcessorRun::ProgressCallback& onProgress,
                                  const OfflineProcessorRun::StopCheck& shouldStop) const
{
    AudioFileInput in;
    juce::String error;

    if (! in.open (input, error))
        return error;

    const auto inName = input.getFullPathName(), outName = output.getFullPathName();
    const auto sampleRate = in.getSampleRate();
    const auto numSamples = in.getLengthInSamples();
    const auto numChannels = in.getNumChannels();

    for (auto ch : channels)
        if (ch >= numChannels)
            return inName + ": has no channel " + juce::String (ch + 1);

    if (output.isDirectory())
        return outName + ": is a folder";

    if (! output.getParentDirectory().isDirectory())
        return outName + ": the folder does not exist";

    std::vector<OfflineProcessorRun::FrameReadout> taken;

    {
        OfflineProcessorRun reading (sampleRate, blockSize);
        auto& processor = reading.getProcessor();
        processor.setFreewheelSeconds (freewheelSeconds);
        processor.setOffset ({});

        const auto outcome = reading.runFile (
            in, channels,
            [&taken] (const OfflineProcessorRun::Block& block) { taken.insert (taken.end(), block.frames.begin(), block.frames.end()); },
            onProgress, shouldStop);

        if (outcome == OfflineProcessorRun::Result::stopped)
            return "interrupted; " + outName + " was not written";

        if (outcome == OfflineProcessorRun::Result::readError)
            return inName + ": cannot be read";
    }

    // A place carries a whole frame when nearly all of it stays above half the typical level
    // of the frame before it: hiss stays below, a dropout or a click does not.
    juce::AudioBuffer<float> look (2, 1);
    const auto hadSignal = [&] (juce::int64 start, juce::int64 end, bool comparedWithTheFrameBefore) {
        const auto length = end - start;
        const auto from = comparedWithTheFrameBefore ? start - length : start;
        const auto count = (int) (2 * length);

        // Both the reference frame and the checked one must lie inside the recording, otherwise
        // the answer is no.
        if (length <= 0 || from < 0 || from + count > numSamples)
            return false;

        look.setSize (2, count, false, false, true);

        if (! in.read (look, from, count, channels))
            return false;

        const auto* l = look.getReadPointer (0);
        const auto* r = look.getReadPointer (1);
        // For start 5760 and end 7680 compared with the frame before, the read begins at 3840: the
        // reference is samples 0 to 1919 of `look`, the checked place 1920 to 3839. Compared with
        // the frame after, the read begins at `start` and the halves swap roles.
        const auto reference = comparedWithTheFrameBefore ? 0 : (int) length;
        const auto checked = (int) length - reference;
        double typical = 0.0;

        for (int j = reference; j < reference + (int) length; ++j)
            typical += std::abs (l[j] + r[j]);

        const auto threshold = 0.5 * typical / (double) length;
        int above = 0;

        for (int j = checked; j < checked + (int) length; ++j)
            above += std::abs (l[j] + r[j]) >= threshold;

        // A silent reference gives a threshold of zero, which any sample would reach, hence the
        // first test. Of 1920 samples at least 1824 must reach the threshold.
        return threshold > 0.0 && above >= 0.95 * (double) length;
    };

    result = plan (taken, sampleRate, numSamples, freewheelSeconds, hadSignal);

    if (result.framesTaken == 0)
        return inName + ": no LTC found";

    // The recording's own sample format where the writer has it.
    int bitsPerSample = 24;
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        // A depth of 32 makes JUCE's WAV writer store floats, so only a float recording asks for
        // it.
        if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input)); reader != nullptr)
            bitsPerSample = reader->usesFloatingPointData ? 32 : (reader->bitsPerSample == 16 ? 16 : 24);
    }

    juce::StringPairArray metadata;

    if (const auto timeReference = BroadcastWave::readTimeReference (input))
    {
        metadata.set (juce::WavAudioFormat::bwavOriginator, "Ticklane");
        metadata.set (juce::WavAudioFormat::bwavTimeReference, juce::String ((juce::int64) *timeReference));
    }

    // Declared before the stream and the writer, so destroyed after them: on an early return the
    // file is closed first and then deleted.
    juce::TemporaryFile temp (output);
    auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());

    if (stream->failedToOpen())
        return outName + ": cannot write here (" + stream->getStatus().getErrorMessage() + ")";

    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, metadata, 0));

    if (writer == nullptr)
        return "cannot write a WAV file with " + juce::String (numChannels) + " channels at " + juce::String (sampleRate, 0) + " Hz";

    // The writer owns the stream from here on. When none is created the stream stays ours, so the
    // release has to wait for the null check.
    stream.release();

    const LtcLevel level (levelDbfs.value_or (LtcLevel::defaultDbfs()));
    Sink sink (*writer, numChannels, channels);
    std::vector<ltcsnd_sample_t> samples;
    bool high = false;
    juce::int64 done = 0;
    const auto failed = outName + ": writing failed (disk full?)";

    for (const auto& frame : result.frames)
    {
        if (shouldStop && shouldStop())
            return "interrupted; " + outName + " was not written";

        for (; done < frame.start; ++done)
            if (! sink.add (0.0f))
                return failed;

        // Frames placed by rounding may overlap by a sample; the later one gives way.
        const auto skip = (int) juce::jmax ((juce::int64) 0, done - frame.start);
        const auto length = (int) juce::jmin ((juce::int64) frame.length, numSamples - frame.start);
        // Rendered at full length even when its head or tail is not written, since the spacing of
        // its edges and the level handed to the next frame depend on the whole frame.
        renderFrame (frame.ltc, frame.length, high, samples);
        const auto offset = level.frameOffset (LtcLevel::frameDc (samples.data(), frame.length), false);

        for (int j = skip; j < length; ++j, ++done)
            if (! sink.add (level.convert (samples[(size_t) j]) + offset))
                return failed;
    }

    for (; done < numSamples; ++done)
        if (! sink.add (0.0f))
            return failed;

    if (! sink.flush() || ! writer->flush())
        return failed;

    // Destroying the writer closes the file, which has to happen before it is moved over the
    // target.
    writer.reset();

    if (! temp.overwriteTargetFileWithTemporary())
        return outName + ": cannot be replaced";

    return {};
}
