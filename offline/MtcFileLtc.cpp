#include "MtcFileLtc.h"
#include "LtcFileGenerator.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>

//==============================================================================
double MtcFileLtc::nominalLength (int rateCode) const noexcept
{
    return sampleRate / MtcDecoder::frameRateOf (rateCode).realFramesPerSecond();
}

juce::String MtcFileLtc::placeFrames()
{
    MidiFileTimeCode file;

    if (auto error = file.readFile (input); error.isNotEmpty())
        return error;

    placeFrames (file);

    if (frames.empty())
        return input.getFullPathName() + ": " + MidiFileTimeCode::noTimecodeError();

    return {};
}

void MtcFileLtc::placeFrames (const MidiFileTimeCode& file)
{
    frames.clear();
    MtcDecoder decoder;
    decoder.setLongestPieceGap (MtcDecoder::longestPieceGapFor (sampleRate));

    for (const auto& m : file.messages)
    {
        const auto sample = MidiFileTimeCode::sampleOf (m, sampleRate);
        const auto result = decoder.handle (m.bytes, m.size, sample);

        for (int i = 0; i < result.numFrames; ++i)
        {
            const auto& f = result.frames[i];

            // A frame placed twice (the lock's full frame and the first cycle's piece 0, say)
            // or closer than half a frame to the one before is a repeat or a glitch: the LTC
            // keeps the first, or the cycle's frame, which knows its direction.
            if (! frames.empty() && f.startSample < frames.back().start + (juce::int64) (0.5 * nominalLength (f.rateCode)))
            {
                if (frames.back().fromFullFrame && ! f.fullFrame && f.startSample >= frames.back().start)
                    frames.back() = { f.timecode, f.rateCode, f.startSample, 0, f.backwards, false };

                continue;
            }

            frames.push_back ({ f.timecode, f.rateCode, f.startSample, 0, f.backwards, f.fullFrame });
        }
    }

    for (size_t i = 0; i < frames.size(); ++i)
    {
        auto& f = frames[i];

        if (! f.fromFullFrame)
            continue;

        const auto rate = MtcDecoder::frameRateOf (f.rateCode);

        if (i + 1 < frames.size())
            f.backwards = frames[i + 1].timecode == TimecodeArithmetic::previous (f.timecode, rate);
        else if (i > 0)
            f.backwards = frames[i - 1].backwards;
    }

    for (size_t i = 0; i < frames.size(); ++i)
    {
        auto& f = frames[i];
        const auto nominal = nominalLength (f.rateCode);
        const auto gap = i + 1 < frames.size() ? (double) (frames[i + 1].start - f.start) : 0.0;

        // Up to a frame and a half to the next one is the MIDI Time Code's own speed; beyond it
        // the stream stopped, and the frame runs at normal speed into silence.
        f.length = gap > 0.0 && gap <= 1.5 * nominal ? (juce::int64) gap : (juce::int64) std::llround (nominal);
    }
}

//==============================================================================
namespace
{
/** libltc's encoder for one rate, as the generator sets it up; a frame at a time, at any speed. */
class FrameEncoder
{
public:
    FrameEncoder (double sampleRate, int rateCode)
    {
        const auto rate = MtcDecoder::frameRateOf (rateCode);
        const auto index = LtcFileGenerator::generatorRateIndexFor (rate);
        const auto& g = getGeneratorRate (index);
        standard = g.tvStandard;
        dropFrame = rate.usesDropFrame();
        encoder = ltc_encoder_create (sampleRate, g.framesPerSecond, g.tvStandard, 0);

        if (encoder != nullptr)
        {
            ltc_encoder_set_filter (encoder, 0.0);
            ltc_encoder_set_volume (encoder, 0.0);
        }
    }

    ~FrameEncoder()
    {
        if (encoder != nullptr)
            ltc_encoder_free (encoder);
    }

    /** Encodes `t` into `out` at `speed` times the normal length (negative: backwards). */
    bool encode (const Timecode& t, double speed, std::vector<ltcsnd_sample_t>& out)
    {
        SMPTETimecode s {};
        s.hours = (unsigned char) t.hours;
        s.mins = (unsigned char) t.minutes;
        s.secs = (unsigned char) t.seconds;
        s.frame = (unsigned char) t.frames;
        std::strcpy (s.timezone, "+0000");
        ltc_encoder_set_timecode (encoder, &s);

        LTCFrame frame;
        ltc_encoder_get_frame (encoder, &frame);
        frame.dfbit = dropFrame ? 1 : 0;
        ltc_frame_set_parity (&frame, standard);
        ltc_encoder_set_frame (encoder, &frame);

        out.clear();

        // A byte at a time, so the encoder's buffer (one frame at normal speed) never fills.
        for (int i = 0; i < 10; ++i)
        {
            if (ltc_encoder_encode_byte (encoder, speed < 0.0 ? 9 - i : i, speed) != 0)
                return false;

            ltcsnd_sample_t* samples = nullptr;
            const auto n = ltc_encoder_get_bufferptr (encoder, &samples, 1);
            out.insert (out.end(), samples, samples + n);
        }

        return ! out.empty();
    }

    LTCEncoder* encoder = nullptr;

private:
    LTC_TV_STANDARD standard = LTC_TV_525_60;
    bool dropFrame = false;
};
} // namespace

juce::String MtcFileLtc::write (const OfflineProcessorRun::ProgressCallback& onProgress,
                                const OfflineProcessorRun::StopCheck& shouldStop) const
{
    const auto name = output.getFullPathName();

    if (frames.empty())
        return "no frames to write";

    if (output.isDirectory())
        return name + ": is a folder";

    if (! output.getParentDirectory().isDirectory())
        return name + ": the folder does not exist";

    std::unique_ptr<FrameEncoder> encoders[4];

    for (const auto& f : frames)
    {
        if (encoders[f.rateCode & 3] == nullptr)
            encoders[f.rateCode & 3] = std::make_unique<FrameEncoder> (sampleRate, f.rateCode);

        if (encoders[f.rateCode & 3]->encoder == nullptr)
            return "the generator could not start";
    }

    // Time zero of the MIDI file, as a place in the day, counted back from the first frame.
    const auto& first = frames.front();
    const auto firstRate = MtcDecoder::frameRateOf (first.rateCode);
    const auto firstDaySample = (double) TimecodeArithmetic::toFrameCount (first.timecode, firstRate) * sampleRate / firstRate.realFramesPerSecond();
    const auto timeReference = juce::jmax ((juce::int64) 0, (juce::int64) std::llround (firstDaySample) - first.start);

    juce::TemporaryFile temp (output);
    auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());

    if (stream->failedToOpen())
        return name + ": cannot write here (" + stream->getStatus().getErrorMessage() + ")";

    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::bwavOriginator, "Ticklane");
    metadata.set (juce::WavAudioFormat::bwavTimeReference, juce::String (timeReference));

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2,
                                                                                             bitsPerSample, metadata, 0));

    if (writer == nullptr)
        return "cannot write a WAV file with " + juce::String (bitsPerSample) + "-bit samples at " + juce::String (sampleRate, 0) + " Hz";

    stream.release();

    const auto gain = (float) juce::Decibels::decibelsToGain (levelDbfs.value_or (LtcFileGenerator::appLevelDbfs()));
    juce::AudioBuffer<float> block (2, blockSize);
    int filled = 0;
    juce::int64 written = 0;
    const auto total = getNumSamples();

    const auto flush = [&]() -> bool {
        block.copyFrom (1, 0, block, 0, 0, filled);
        const bool ok = writer->writeFromAudioSampleBuffer (block, 0, filled);
        written += filled;
        filled = 0;

        if (onProgress)
            onProgress (written, total);

        return ok;
    };

    const auto put = [&] (float value) -> bool {
        block.setSample (0, filled++, value);
        return filled < blockSize || flush();
    };

    std::vector<ltcsnd_sample_t> samples;
    juce::int64 position = 0;

    for (const auto& f : frames)
    {
        if (shouldStop && shouldStop())
            return "interrupted; " + name + " was not written";

        for (; position < f.start; ++position)
            if (! put (0.0f))
                return name + ": writing failed (disk full?)";

        const auto speed = (double) f.length / nominalLength (f.rateCode);

        if (! encoders[f.rateCode & 3]->encode (f.timecode, f.backwards ? -speed : speed, samples))
            return "the generator could not encode " + f.timecode.toString();

        // The encoder's count may differ from the length by a sample of rounding: the frame is
        // cut or held to fit, so the next one starts where it is placed.
        for (juce::int64 i = 0; i < f.length; ++i, ++position)
        {
            const auto s = samples[(size_t) juce::jmin (i, (juce::int64) samples.size() - 1)];

            if (! put (((float) s - 128.0f) / 127.0f * gain))
                return name + ": writing failed (disk full?)";
        }
    }

    if ((filled > 0 && ! flush()) || ! writer->flush())
        return name + ": writing failed (disk full?)";

    writer.reset();

    if (! temp.overwriteTargetFileWithTemporary())
        return name + ": cannot be replaced";

    return {};
}
