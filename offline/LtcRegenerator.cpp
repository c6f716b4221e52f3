/*
 * Rebuilds an LTC recording as a new WAV file in three stages. run() first passes the input
 * through the reader and collects the frames it took, then has plan() turn them into a list of
 * frames to write and a list of repairs, and last renders each planned frame as a square wave
 * through a Sink. plan() touches no file itself: it asks about the audio only through the callback
 * it is given, which run() answers by reading the still open input again. The output is built in a
 * temporary file that takes the target's place as the last step.
 */
#include "LtcRegenerator.h"
#include "AudioFileInput.h"
#include "BroadcastWave.h"
#include "engine/FrameContinuity.h"
#include "engine/LtcLevel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace
{
// The standard tells libltc which bit of the frame holds the parity that it sets again after each
// increment; 25 fps uses a different one from the other rates.
LTC_TV_STANDARD standardFor (const FrameRate& rate) noexcept
{
    return rate.framesPerSecond == 25 ? LTC_TV_625_50 : LTC_TV_525_60;
}

// Works on its own copy, so the caller's frame stays as it was and user bits are carried along. A
// count of zero or less returns the frame unchanged.
LTCFrame advanced (LTCFrame frame, const FrameRate& rate, juce::int64 count) noexcept
{
    for (juce::int64 i = 0; i < count; ++i)
        ltc_frame_increment (&frame, rate.framesPerSecond, standardFor (rate), 0);

    return frame;
}

juce::String fileTime (juce::int64 sample, double sampleRate)
{
    // Rounded to whole milliseconds before it is split, so that a carry reaches every field:
    // 59.9996 s becomes 00:01:00.000. Sample 599040 at 48 kHz gives 00:00:12.480.
    const auto ms = (juce::int64) std::llround ((double) sample * 1000.0 / sampleRate);
    return juce::String::formatted ("%02d:%02d:%02d.%03d", (int) (ms / 3600000), (int) (ms / 60000 % 60),
                                    (int) (ms / 1000 % 60), (int) (ms % 1000));
}

const juce::String dash = juce::CharPointer_UTF8 ("\xe2\x80\x93");
const juce::String arrow = juce::CharPointer_UTF8 (" \xe2\x86\x92 ");
} // namespace

//==============================================================================
const char* LtcRegenerator::Repair::kindName (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::damaged: return "damaged";
        case Kind::dropout: return "dropout";
        case Kind::silence: return "silence";
        case Kind::jump: return "jump";
        case Kind::reverse: return "reverse";
    }

    return "";
}

juce::String LtcRegenerator::Repair::describe (double sampleRate) const
{
    // The two spaces after the time are what toVar() searches for to cut the time off its "text"
    // property, so both places must change together.
    const auto at = fileTime (sample, sampleRate) + "  ";

    switch (kind)
    {
        case Kind::damaged: return at + "damaged frame " + first.toString() + " replaced";
        case Kind::dropout:
            return at + "dropout " + first.toString() + dash + last.toString() + " filled (" + juce::String (frames) + " frames)";
        case Kind::silence:
            return at + "no signal beyond the freewheel time: silence to " + fileTime (endSample, sampleRate);
        case Kind::jump: return at + "jump " + expected.toString() + arrow + to.toString() + " kept (confirmed)";
        case Kind::reverse:
            return at + "reverse play " + first.toString() + dash + last.toString() + " left as silence to "
                + fileTime (endSample, sampleRate);
    }

    return at;
}

juce::var LtcRegenerator::Repair::toVar (double sampleRate) const
{
    // The var made at the end holds the reference that keeps this object alive.
    auto* o = new juce::DynamicObject();
    o->setProperty ("kind", kindName (kind));
    o->setProperty ("sample", sample);
    o->setProperty ("time", fileTime (sample, sampleRate));

    if (kind == Kind::damaged || kind == Kind::dropout || kind == Kind::reverse)
    {
        o->setProperty ("first", first.toString());
        o->setProperty ("last", last.toString());
        o->setProperty ("frames", frames);
    }

    if (kind == Kind::jump)
    {
        o->setProperty ("expected", expected.toString());
        o->setProperty ("to", to.toString());
    }

    if (kind == Kind::silence || kind == Kind::reverse)
        o->setProperty ("endSample", endSample);

    o->setProperty ("text", describe (sampleRate).fromFirstOccurrenceOf ("  ", false, false));
    return juce::var (o);
}

//==============================================================================
LtcRegenerator::Plan LtcRegenerator::plan (const std::vector<OfflineProcessorRun::FrameReadout>& readouts, double sampleRate,
                                           juce::int64 numSamples, double freewheelSeconds, const SignalCheck& hadSignal)
{
    // A copy, because the smoothing below rewrites the end samples.
    auto taken = readouts;
    Plan p;

    // Searched from the back: the last rate reported serves the whole plan, including frames taken
    // before any rate was known. Without one the plan stays empty and framesTaken stays 0, which
    // run() reports as no LTC.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        if (it->framesPerSecond > 0)
        {
            p.rate = { it->framesPerSecond, it->dropFrame, it->pulledDown };
            break;
        }

    if (! p.rate.isKnown())
        return p;

    // The recording's own frame length, which follows its speed better than the nominal one.
    std::vector<juce::int64> steps;

    for (size_t k = 1; k < taken.size(); ++k)
        if (! taken[k].reverse && ! taken[k - 1].reverse
            && timecodeFromLtcFrame (taken[k].ltc) == timecodeFromLtcFrame (advanced (taken[k - 1].ltc, p.rate, 1)))
            steps.push_back (taken[k].endSample - taken[k - 1].endSample);

    // A mean, not a median: at 29.97 frames per second the frames are 1601 and 1602 samples
    // long, and a frame counted on for a second must not drift.
    const auto nominal = sampleRate / p.rate.realFramesPerSecond();
    double sum = 0.0;
    int counted = 0;

    // Steps a quarter or more off the nominal length are left out, so a gap or a badly placed
    // frame cannot pull the mean. At 25 fps and 48 kHz (1920 samples), steps between 1440 and 2400
    // count.
    for (auto step : steps)
        if (std::abs ((double) step - nominal) < 0.25 * nominal)
        {
            sum += (double) step;
            ++counted;
        }

    const auto period = counted > 0 ? sum / counted : nominal;

    // The ends of a run of frames that follow on each other at the frame length, smoothed.
    for (size_t first = 0; first < taken.size();)
    {
        auto last = first;

        // A run ends at a reverse frame, a label that does not follow on, or a step a quarter or
        // more off the period. Nothing is smoothed across such a break, so a real jump in position
        // keeps its place. A reverse frame forms a run of its own and keeps its end sample.
        while (last + 1 < taken.size() && ! taken[last].reverse && ! taken[last + 1].reverse
               && std::abs ((double) (taken[last + 1].endSample - taken[last].endSample) - period) < 0.25 * period
               && timecodeFromLtcFrame (taken[last + 1].ltc) == timecodeFromLtcFrame (advanced (taken[last].ltc, p.rate, 1)))
            ++last;

        // Medians, so that a frame the reader placed badly (the one before a cut, say) moves
        // none of the others: the run's speed from steps a dozen frames long, then each end
        // from the dozen either side of it.
        constexpr size_t reach = 12;
        std::vector<double> values;

        // This needs at least 13 frames in the run; a shorter one leaves the list empty and uses
        // the period of the whole recording as its slope.
        for (auto i = first; i + reach <= last; ++i)
            values.push_back ((double) (taken[i + reach].endSample - taken[i].endSample) / (double) reach);

        const auto median = [] (std::vector<double>& v) {
            std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) (v.size() / 2), v.end());
            return v[v.size() / 2];
        };

        const auto slope = values.empty() ? period : median (values);
        std::vector<juce::int64> smoothed;

        for (auto k = first; k <= last; ++k)
        {
            values.clear();

            // Each neighbour votes for where frame k ends by moving its own end along the slope:
            // with 1920 samples a frame, one three frames later ending at 15760 votes for 10000.
            // At the edges of the run fewer neighbours vote. The results go to a separate list, as
            // the frames still to come must vote with their unsmoothed ends.
            for (auto i = k - juce::jmin (reach, k - first); i <= juce::jmin (last, k + reach); ++i)
                values.push_back ((double) taken[i].endSample - ((double) i - (double) k) * slope);

            smoothed.push_back (std::llround (median (values)));
        }

        for (auto k = first; k <= last; ++k)
            taken[k].endSample = smoothed[k - first];

        first = last + 1;
    }

    // Whole frames only: 1 s at 48 kHz and 1920 samples a frame gives 25. The small addend keeps a
    // quotient just under a whole number from losing a frame.
    const auto freewheelFrames = (juce::int64) std::floor (freewheelSeconds * sampleRate / period + 1.0e-9);
    const auto addFrame = [&p] (juce::int64 start, juce::int64 end, const LTCFrame& ltc) {
        // Rounding or clipping can leave a frame with no samples; it is dropped here, so each
        // planned frame has a positive length.
        if (end > start)
            p.frames.push_back ({ start, (int) (end - start), ltc });
    };

    // Counts on from `from` (whose last sample is end - 1) over `missing` frames of `length`
    // spread up to `until`, for the freewheel time at most, and lists what it did.
    const auto fill = [&] (const LTCFrame& from, juce::int64 end, juce::int64 missing, double length, juce::int64 until,
                           bool wholeFramesOnly) {
        // With `missing` at zero or below, which happens when the next frame or reverse run
        // follows directly, the rest of this function does nothing.
        const auto written = juce::jmin (missing, freewheelFrames);
        LTCFrame frame = from;

        // Frames that the reader could not take only because of what follows them, listed as
        // read.
        juce::int64 carried = 0;

        // Goes forward from the start of the gap and stops at the first place without signal. Each
        // place is compared with the one just before it, the first with the frame that was read.
        while (carried < written && hadSignal
               && hadSignal (end + std::llround ((double) carried * length),
                             juce::jmin (until, end + (juce::int64) std::llround ((double) (carried + 1) * length)), true))
            ++carried;

        for (juce::int64 i = 0; i < written; ++i)
        {
            frame = advanced (frame, p.rate, 1);
            // Both ends are computed from the start of the gap and not from the previous frame, so
            // rounding does not add up and neighbouring frames meet exactly.
            addFrame (end + std::llround ((double) i * length),
                      juce::jmin (until, end + (juce::int64) std::llround ((double) (i + 1) * length)), frame);
        }

        // The same for the frames just before the next one read: the reader may need a frame
        // to find the signal again.
        juce::int64 carriedAtEnd = 0;

        // Goes backwards from the next frame read, and only if the counting reached it; after a
        // freewheel that ran out, the last frame written does not touch that frame. The sum in the
        // condition keeps a frame from being counted from both sides.
        while (! wholeFramesOnly && carried + carriedAtEnd < written && written == missing && hadSignal
               && hadSignal (end + std::llround ((double) (written - 1 - carriedAtEnd) * length),
                             end + std::llround ((double) (written - carriedAtEnd) * length), false))
            ++carriedAtEnd;

        // When the gap need not hold a whole number of frames, `missing` was rounded up, so the
        // whole ones are counted afresh here. A remainder of 0.4 of a frame is then written but
        // not listed.
        const auto wholeMissing = (wholeFramesOnly ? (juce::int64) std::floor ((double) (until - end) / length) : missing) - carried;

        if (written > carried + carriedAtEnd && wholeMissing - carriedAtEnd > 0)
        {
            const auto listed = written - carried - carriedAtEnd;
            // Damaged means that exactly one frame was lost. One frame written because the
            // freewheel time allowed no more is a dropout.
            Repair r { listed == 1 && wholeMissing - carriedAtEnd == 1 ? Repair::Kind::damaged : Repair::Kind::dropout,
                       end + std::llround ((double) carried * length) };
            r.first = timecodeFromLtcFrame (advanced (from, p.rate, carried + 1));
            r.last = timecodeFromLtcFrame (advanced (from, p.rate, carried + listed));
            r.frames = (int) listed;
            p.repairs.push_back (r);
        }

        // The freewheel time ran out first. With 40 frames missing and 25 allowed, 25 are written
        // and the silence covers the place of the other 15, listed after the dropout.
        if (written < missing)
        {
            Repair r { Repair::Kind::silence, end + (juce::int64) std::llround ((double) written * length) };
            r.endSample = until;
            p.repairs.push_back (r);
        }
    };

    const OfflineProcessorRun::FrameReadout* previous = nullptr;

    for (size_t k = 0; k < taken.size(); ++k)
    {
        const auto& f = taken[k];
        const auto end = f.endSample + 1;

        if (f.reverse)
        {
            auto last = k;

            // Consecutive reverse frames become one repair; k is set to the last of them below, so
            // that the loop goes on behind the run.
            while (last + 1 < taken.size() && taken[last + 1].reverse)
                ++last;

            const auto runStart = juce::jmax ((juce::int64) 0, end - (juce::int64) std::llround (period));

            if (previous != nullptr)
            {
                const auto from = previous->endSample + 1;
                // Rounded up, so that counting on reaches the start of the reverse run. The 0.01
                // forgives small placement errors: a gap of 1921 samples at a period of 1920 stays
                // one frame and does not become two.
                const auto missing = (juce::int64) std::ceil ((double) (runStart - from) / period - 0.01);
                fill (previous->ltc, from, missing, period, runStart, true);
            }

            Repair r { Repair::Kind::reverse, runStart };
            r.first = timecodeFromLtcFrame (f.ltc);
            r.last = timecodeFromLtcFrame (taken[last].ltc);
            r.frames = (int) (last - k + 1);
            r.endSample = taken[last].endSample + 1;
            p.repairs.push_back (r);
            // Makes the next forward frame start afresh like the first of the recording: nothing
            // is counted on across reverse play, and no jump is listed after it.
            previous = nullptr;
            k = last;
            continue;
        }

        ++p.framesTaken;

        if (previous == nullptr)
        {
            // No frame before it tells where this one starts, so it is given one period, cut at
            // the start of the file.
            addFrame (juce::jmax ((juce::int64) 0, end - (juce::int64) std::llround (period)), end, f.ltc);
            previous = &f;
            continue;
        }

        const auto from = previous->endSample + 1;
        const auto gap = end - from;
        // The gap runs to the end of this frame, so it counts the missing frames and this one.
        // With a period of 1920, a gap of 5800 spans 3 frames of 1933.33 samples: two are filled
        // and this one starts 3867 samples in. The minimum of 1 keeps the division below valid.
        const auto spanned = juce::jmax ((juce::int64) 1, (juce::int64) std::llround ((double) gap / period));
        const auto length = (double) gap / (double) spanned;
        const auto start = from + (juce::int64) std::llround ((double) (spanned - 1) * length);
        fill (previous->ltc, from, spanned - 1, length, start, false);

        // Compares labels only, so differing user bits make no jump. The missing frames have
        // already been counted on from the old place, and the repair sits where the new label
        // starts.
        if (const auto expected = timecodeFromLtcFrame (advanced (previous->ltc, p.rate, spanned)),
            actual = timecodeFromLtcFrame (f.ltc);
            expected != actual)
        {
            Repair r { Repair::Kind::jump, start };
            r.expected = expected;
            r.to = actual;
            p.repairs.push_back (r);
        }

        addFrame (start, end, f.ltc);
        previous = &f;
    }

    // To the end of the recording, where a frame cut off by its end is finished as it began.
    if (previous != nullptr && previous->endSample + 1 < numSamples)
    {
        const auto from = previous->endSample + 1;
        const auto missing = (juce::int64) std::ceil ((double) (numSamples - from) / period);
        fill (previous->ltc, from, missing, period, numSamples, true);
    }

    return p;
}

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
        // A channel of -1 matches no index, so it marks nothing.
        for (int ch = 0; ch < numChannels; ++ch)
            carries.push_back (ch == ltcChannels[0] || ch == ltcChannels[1]);

        block.clear();
    }

    bool add (float value)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.setSample (ch, filled, carries[(size_t) ch] ? value : 0.0f);

        // The block is written out as soon as it is full, so false means that writing failed. The
        // samples left in a part-filled block need a flush() at the end.
        return ++filled < blockSize || flush();
    }

    bool flush()
    {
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
    const auto at = [length] (double cell) { return (int) std::llround (cell * length / (double) LTC_FRAME_BIT_COUNT); };

    // The bits are read from the lowest of each byte upwards. Each cell's end is the next one's
    // beginning, rounded from the same formula, so the cells fill the frame without gaps even when
    // they are not whole samples. At 1920 samples a cell is 24 long, and a one flips again after
    // 12.
    for (int bit = 0; bit < LTC_FRAME_BIT_COUNT; ++bit)
    {
        const bool one = ((bytes[bit / 8] >> (bit % 8)) & 1) != 0;
        const auto begin = at (bit), middle = at (bit + 0.5), end = at (bit + 1);
        high = ! high;

        for (int j = begin; j < end; ++j)
        {
            if (one && j == middle)
                high = ! high;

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

    // The unused channel, -1, passes this test; the message counts channels from 1.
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
        // The reader gets the same freewheel time that plan() uses below.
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

        // Both spans lie side by side and are read in one go, so a place whose comparison frame
        // would fall outside the recording counts as having no signal.
        if (length <= 0 || from < 0 || from + count > numSamples)
            return false;

        look.setSize (2, count, false, false, true);

        if (! in.read (look, from, count, channels))
            return false;

        const auto* l = look.getReadPointer (0);
        const auto* r = look.getReadPointer (1);
        // One half of the buffer gives the typical level and the other is tested; which comes
        // first depends on the side of the frame compared with.
        const auto reference = comparedWithTheFrameBefore ? 0 : (int) length;
        const auto checked = (int) length - reference;
        double typical = 0.0;

        for (int j = reference; j < reference + (int) length; ++j)
            typical += std::abs (l[j] + r[j]);

        const auto threshold = 0.5 * typical / (double) length;
        int above = 0;

        for (int j = checked; j < checked + (int) length; ++j)
            above += std::abs (l[j] + r[j]) >= threshold;

        // Without the test for zero, digital silence would pass, since each of its samples reaches
        // a threshold of 0. For 1920 samples at least 1824 must reach it.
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

        if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input)); reader != nullptr)
            bitsPerSample = reader->usesFloatingPointData ? 32 : (reader->bitsPerSample == 16 ? 16 : 24);
    }

    juce::StringPairArray metadata;

    // The output starts at the same sample as the input, so the time reference still holds and is
    // copied unchanged.
    if (const auto timeReference = BroadcastWave::readTimeReference (input))
    {
        metadata.set (juce::WavAudioFormat::bwavOriginator, "Ticklane");
        metadata.set (juce::WavAudioFormat::bwavTimeReference, juce::String ((juce::int64) *timeReference));
    }

    // Declared before the stream and the writer, so on an early return those are destroyed and the
    // file closed before this object deletes it.
    juce::TemporaryFile temp (output);
    auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());

    if (stream->failedToOpen())
        return outName + ": cannot write here (" + stream->getStatus().getErrorMessage() + ")";

    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, metadata, 0));

    if (writer == nullptr)
        return "cannot write a WAV file with " + juce::String (numChannels) + " channels at " + juce::String (sampleRate, 0) + " Hz";

    // The writer owns the stream from here on. Until it exists the unique_ptr must keep it, or a
    // failed creation would leak it.
    stream.release();

    const LtcLevel level (levelDbfs.value_or (LtcLevel::defaultDbfs()));
    Sink sink (*writer, numChannels, channels);
    std::vector<ltcsnd_sample_t> samples;
    // Kept outside the loop so that each frame opens with a transition from the level on which the
    // one before ended.
    bool high = false;
    // Counts the output samples handed to the sink, and so is also the position of the next one.
    juce::int64 done = 0;
    const auto failed = outName + ": writing failed (disk full?)";

    for (const auto& frame : result.frames)
    {
        if (shouldStop && shouldStop())
            return "interrupted; " + outName + " was not written";

        // Fills the silence up to the frame, which covers the lead-in, reverse play and gaps
        // beyond the freewheel time.
        for (; done < frame.start; ++done)
            if (! sink.add (0.0f))
                return failed;

        // Frames placed by rounding may overlap by a sample; the later one gives way.
        const auto skip = (int) juce::jmax ((juce::int64) 0, done - frame.start);
        // Smoothing may place an end beyond the recording; limiting the length here keeps the
        // output as long as the input. The frame is still rendered at its full length, so its bit
        // cells keep their places.
        const auto length = (int) juce::jmin ((juce::int64) frame.length, numSamples - frame.start);
        renderFrame (frame.ltc, frame.length, high, samples);
        const auto offset = level.frameOffset (LtcLevel::frameDc (samples.data(), frame.length), false);

        for (int j = skip; j < length; ++j, ++done)
            if (! sink.add (level.convert (samples[(size_t) j]) + offset))
                return failed;
    }

    for (; done < numSamples; ++done)
        if (! sink.add (0.0f))
            return failed;

    // The order matters: the sink hands its last part-filled block to the writer before the writer
    // itself is flushed.
    if (! sink.flush() || ! writer->flush())
        return failed;

    // Closes the file, which has to happen before it can take the target's place. The sink still
    // refers to the writer and must not be used after this.
    writer.reset();

    if (! temp.overwriteTargetFileWithTemporary())
        return outName + ": cannot be replaced";

    return {};
}
