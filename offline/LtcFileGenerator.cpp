/*
 * Turns a start label, a rate and a duration into encoded LTC on both channels of a WAV file. The
 * write step first refuses what it cannot do, then pulls whole frames from an encoder, converts
 * their 8-bit samples to floats at the chosen level and hands them to the WAV writer in blocks.
 * Frames and blocks differ in length, so the place within the current frame carries over from one
 * block to the next. When the start comes from the time of day, it must be set before writing,
 * since the encoder and the time reference both read it.
 */
#include "LtcFileGenerator.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>

double LtcFileGenerator::appLevelDbfs() noexcept
{
    return LtcLevel::defaultDbfs();
}

int LtcFileGenerator::generatorRateIndexFor (const FrameRate& rate) noexcept
{
    for (int i = 0; i < numGeneratorRates; ++i)
    {
        const auto& g = getGeneratorRate (i);

        // The request holds a whole number of frames, so the table's rate is rounded first: 29.97
        // would match 30. Drop-frame has to agree as well, because it changes which labels are
        // counted.
        if ((int) std::round (g.framesPerSecond) == rate.framesPerSecond && g.dropFrame == rate.dropFrame)
            return i;
    }

    return -1;
}

std::optional<juce::int64> LtcFileGenerator::startAtTimeOfDay (juce::int64 moment, const TimeOfDay::Zone& zone)
{
    const auto first = TimeOfDay::firstLabelFrom (moment, rate, zone);
    const auto firstDate = first.date.toSmpteDate();

    // Checked before the members are assigned, so a zone without a code leaves the previous start
    // and date untouched.
    if (! UserBitsDate::isSmpteTimezone (firstDate.timezone))
        return std::nullopt;

    start = first.timecode;
    date = firstDate;
    return first.start;
}

juce::int64 LtcFileGenerator::getNumFrames() const noexcept
{
    return TimecodeArithmetic::toFrameCount (duration, rate);
}

juce::int64 LtcFileGenerator::getNumSamples() const noexcept
{
    // Rounds once, on the total, so no error builds up per frame. At 48000 Hz, 250 frames at 25
    // fps give 480000 samples, and 30 frames at 29.97 fps give 48048.
    return (juce::int64) std::llround ((double) getNumFrames() * sampleRate / rate.realFramesPerSecond());
}

juce::int64 LtcFileGenerator::getTimeReference() const noexcept
{
    // The label is turned into real time, not read as a clock: 01:00:00:00 at 25 fps is 90000
    // frames, which is sample 172800000 at 48000 Hz.
    return (juce::int64) std::llround ((double) TimecodeArithmetic::toFrameCount (start, rate) * sampleRate
                                       / rate.realFramesPerSecond());
}

namespace
{
/** libltc's encoder set up as the app's generator sets it up, with the file's extras. */
struct Encoder
{
    Encoder (const LtcFileGenerator& g, const GeneratorRate& r)
    {
        encoder = ltc_encoder_create (g.sampleRate, r.framesPerSecond, r.tvStandard, g.date.has_value() ? LTC_USE_DATE : 0);

        if (encoder == nullptr)
            return;

        // The app's settings: a step between the two levels, 38/218 around the 8-bit centre,
        // which LtcLevel turns into the level asked for.
        ltc_encoder_set_filter (encoder, 0.0);
        ltc_encoder_set_volume (encoder, LtcLevel::encoderVolumeDb);

        SMPTETimecode t {};
        t.hours = (unsigned char) g.start.hours;
        t.mins = (unsigned char) g.start.minutes;
        t.secs = (unsigned char) g.start.seconds;
        t.frame = (unsigned char) g.start.frames;
        std::strcpy (t.timezone, "+0000");

        if (g.date.has_value())
        {
            // The timecode struct takes a two-digit year, so 2024 goes in as 24.
            t.years = (unsigned char) (g.date->year % 100);
            t.months = (unsigned char) g.date->month;
            t.days = (unsigned char) g.date->day;
            std::strncpy (t.timezone, g.date->timezone.toRawUTF8(), 5);
        }

        ltc_encoder_set_timecode (encoder, &t);

        if (g.userBits.has_value())
            ltc_encoder_set_user_bits (encoder, (unsigned long) *g.userBits);

        if (g.date.has_value())
        {
            // The binary group flags say the user bits hold a SMPTE 309M date (BGF2 set, BGF0
            // clear); libltc leaves them to us. At 25 fps they sit in other bits, and the
            // parity moves with them.
            LTCFrame frame;
            // This edits a copy of the encoder's frame, so the timecode must already be loaded,
            // and the copy has to be handed back for the flags to be encoded.
            ltc_encoder_get_frame (encoder, &frame);
            UserBitsDate::setDateFlags (frame, r.tvStandard == LTC_TV_625_50 ? 25 : 30);
            ltc_encoder_set_frame (encoder, &frame);
        }
    }

    ~Encoder()
    {
        if (encoder != nullptr)
            ltc_encoder_free (encoder);
    }

    /** Encodes the next frame and moves the encoder on; returns its samples. */
    int encodeFrame (bool reverse, ltcsnd_sample_t*& samples) noexcept
    {
        // Either way the frame is encoded before the timecode steps, so the first frame written
        // carries the start label itself. The returned samples lie in libltc's own buffer and hold
        // only until the next frame is encoded.
        if (reverse)
        {
            ltc_encoder_encode_reversed_frame (encoder);
            const auto n = ltc_encoder_get_bufferptr (encoder, &samples, 1);
            ltc_encoder_dec_timecode (encoder);
            return n;
        }

        // An LTC frame is 80 bits, sent as ten bytes at normal speed.
        for (int b = 0; b < 10; ++b)
            ltc_encoder_encode_byte (encoder, b, 1.0);

        const auto n = ltc_encoder_get_bufferptr (encoder, &samples, 1);
        ltc_encoder_inc_timecode (encoder);
        return n;
    }

    // Null when libltc refused the settings; encodeFrame() does not check, so the caller must.
    LTCEncoder* encoder = nullptr;
};
}

juce::String LtcFileGenerator::write (const OfflineProcessorRun::ProgressCallback& onProgress,
                                      const OfflineProcessorRun::StopCheck& shouldStop) const
{
    const auto rateIndex = generatorRateIndexFor (rate);

    if (rateIndex < 0)
        return "cannot generate at " + rate.toString() + " frames per second";

    const auto numSamples = getNumSamples();

    if (numSamples <= 0)
        return "the duration is zero";

    const auto name = output.getFullPathName();

    if (output.isDirectory())
        return name + ": is a folder";

    if (! output.getParentDirectory().isDirectory())
        return name + ": the folder does not exist";

    Encoder encoder (*this, getGeneratorRate (rateIndex));

    if (encoder.encoder == nullptr)
        return "the generator could not start";

    // Its destructor deletes the temporary file, so the early returns below leave nothing behind.
    // It is declared before the writer so that the writer closes the file first.
    juce::TemporaryFile temp (output);
    auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());

    if (stream->failedToOpen())
        return name + ": cannot write here (" + stream->getStatus().getErrorMessage() + ")";

    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::bwavOriginator, "Ticklane");
    metadata.set (juce::WavAudioFormat::bwavTimeReference, juce::String (getTimeReference()));

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2,
                                                                                             bitsPerSample, metadata, 0));

    if (writer == nullptr)
        return "cannot write a WAV file with " + juce::String (bitsPerSample) + "-bit samples at "
            + juce::String (sampleRate, 0) + " Hz";

    // The writer now owns the stream, and releasing it here avoids a double delete. Had creation
    // failed, the unique_ptr would still have freed it.
    stream.release();

    // The app's conversion, so that a level gives the app's samples to the bit.
    const LtcLevel level (levelDbfs.value_or (LtcLevel::defaultDbfs()));

    juce::AudioBuffer<float> block (2, blockSize);
    ltcsnd_sample_t* samples = nullptr;
    int samplesLeft = 0;
    float frameOffset = 0.0f;
    // Reports about each hundredth of the file, but at most once a block. For 480000 samples in
    // blocks of 512 the step is 4800: the first report comes at 512, the next at 5632. A final
    // report at the full length is not assured.
    const auto progressEvery = juce::jmax ((juce::int64) blockSize, numSamples / 100);
    juce::int64 nextProgress = 0;

    for (juce::int64 done = 0; done < numSamples;)
    {
        if (shouldStop && shouldStop())
            return "interrupted; " + name + " was not written";

        const auto count = (int) juce::jmin ((juce::int64) blockSize, numSamples - done);
        auto* left = block.getWritePointer (0);

        for (int j = 0; j < count; ++j)
        {
            // A frame of 1920 samples (25 fps at 48000 Hz) spans almost four blocks of 512, so a
            // new one is encoded only when the last has run out, wherever in the block that falls.
            if (samplesLeft <= 0)
            {
                if ((samplesLeft = encoder.encodeFrame (reverse, samples)) <= 0)
                    return "the generator could not encode a frame";

                // Measured over the whole frame before the pointer moves on, then held for all of
                // its samples.
                frameOffset = level.frameOffset (LtcLevel::frameDc (samples, samplesLeft), false);
            }

            left[j] = level.convert (*samples++) + frameOffset;
            --samplesLeft;
        }

        block.copyFrom (1, 0, block, 0, 0, count);

        if (! writer->writeFromAudioSampleBuffer (block, 0, count))
            return name + ": writing failed (disk full?)";

        done += count;

        if (onProgress && done >= nextProgress)
        {
            onProgress (done, numSamples);
            nextProgress = done + progressEvery;
        }
    }

    if (! writer->flush())
        return name + ": writing failed (disk full?)";

    // Closes the file, which has to happen before it can replace the target: some systems refuse
    // to move a file that is still open.
    writer.reset();

    if (! temp.overwriteTargetFileWithTemporary())
        return name + ": cannot be replaced";

    return {};
}
