#include "LtcRegenPlan.h"
#include "engine/timecode/FrameContinuity.h"

#include <algorithm>
#include <cmath>

namespace
{
using Readout = OfflineProcessorRun::FrameReadout;
using Repair = LtcRepair;

LTC_TV_STANDARD standardFor (const FrameRate& rate) noexcept
{
    return rate.framesPerSecond == 25 ? LTC_TV_625_50 : LTC_TV_525_60;
}

LTCFrame advanced (LTCFrame frame, const FrameRate& rate, juce::int64 count) noexcept
{
    for (juce::int64 i = 0; i < count; ++i)
        ltc_frame_increment (&frame, rate.framesPerSecond, standardFor (rate), 0);

    return frame;
}

bool isNextOf (const Readout& later, const Readout& earlier, const FrameRate& rate)
{
    return timecodeFromLtcFrame (later.ltc) == timecodeFromLtcFrame (advanced (earlier.ltc, rate, 1));
}

/** The recording's own frame length, which follows its speed better than the nominal one. */
double measuredPeriod (const std::vector<Readout>& taken, const FrameRate& rate, double sampleRate)
{
    // A mean, not a median: at 29.97 frames per second the frames are 1601 and 1602 samples
    // long, and a frame counted on for a second must not drift.
    const auto nominal = sampleRate / rate.realFramesPerSecond();
    double sum = 0.0;
    int counted = 0;

    for (size_t k = 1; k < taken.size(); ++k)
    {
        const auto step = (double) (taken[k].endSample - taken[k - 1].endSample);

        if (! taken[k].reverse && ! taken[k - 1].reverse && isNextOf (taken[k], taken[k - 1], rate)
            && std::abs (step - nominal) < 0.25 * nominal)
        {
            sum += step;
            ++counted;
        }
    }

    return counted > 0 ? sum / counted : nominal;
}

/** Whether `later` carries the label that counting on from `earlier` gives at its place. */
bool fallsInLine (const Readout& earlier, const Readout& later, const FrameRate& rate, double period)
{
    const auto spanned = juce::jmax ((juce::int64) 1, (juce::int64) std::llround ((double) (later.endSample - earlier.endSample) / period));
    return timecodeFromLtcFrame (later.ltc) == timecodeFromLtcFrame (advanced (earlier.ltc, rate, spanned));
}

/** Leaves out each frame read wrong. After a silence libltc's decoder may still time its bits
    by the hiss, and read the frame that brings the signal back as garbage whose digits lie
    near the last frame taken, so near that the reader takes it. Such a frame sits where
    another frame belongs: kept, it would be written as a stale frame with a jump either side.
*/
std::vector<Readout> withoutMisreadFrames (const std::vector<Readout>& taken, const FrameRate& rate, double period)
{
    std::vector<Readout> kept;
    kept.reserve (taken.size());

    for (size_t k = 0; k < taken.size(); ++k)
    {
        const auto& f = taken[k];

        if (! kept.empty() && k + 1 < taken.size() && ! f.reverse && ! kept.back().reverse && ! taken[k + 1].reverse
            && ! fallsInLine (kept.back(), f, rate, period) && fallsInLine (kept.back(), taken[k + 1], rate, period))
            continue;

        kept.push_back (f);
    }

    return kept;
}

/** Moves the ends of each run of frames that follow on each other at the frame length onto
    the line through them. Medians, so that a frame the reader placed badly (the one before a
    cut, say) moves none of the others: the run's speed from steps a dozen frames long, then
    each end from the dozen either side of it.
*/
void smoothRuns (std::vector<Readout>& taken, const FrameRate& rate, double period)
{
    constexpr size_t reach = 12;
    std::vector<double> values;
    std::vector<juce::int64> smoothed;

    const auto median = [] (std::vector<double>& v) {
        std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) (v.size() / 2), v.end());
        return v[v.size() / 2];
    };

    for (size_t first = 0; first < taken.size();)
    {
        auto last = first;

        while (last + 1 < taken.size() && ! taken[last].reverse && ! taken[last + 1].reverse
               && std::abs ((double) (taken[last + 1].endSample - taken[last].endSample) - period) < 0.25 * period
               && isNextOf (taken[last + 1], taken[last], rate))
            ++last;

        values.clear();

        for (auto i = first; i + reach <= last; ++i)
            values.push_back ((double) (taken[i + reach].endSample - taken[i].endSample) / (double) reach);

        const auto slope = values.empty() ? period : median (values);
        smoothed.clear();

        for (auto k = first; k <= last; ++k)
        {
            values.clear();

            for (auto i = k - juce::jmin (reach, k - first); i <= juce::jmin (last, k + reach); ++i)
                values.push_back ((double) taken[i].endSample - ((double) i - (double) k) * slope);

            smoothed.push_back (std::llround (median (values)));
        }

        for (auto k = first; k <= last; ++k)
            taken[k].endSample = smoothed[k - first];

        first = last + 1;
    }
}
} // namespace

//==============================================================================
LtcRegenPlan LtcRegenPlan::make (const std::vector<OfflineProcessorRun::FrameReadout>& readouts, double sampleRate,
                                 juce::int64 numSamples, double freewheelSeconds, const SignalCheck& hadSignal)
{
    LtcRegenPlan p;

    for (auto it = readouts.rbegin(); it != readouts.rend(); ++it)
        if (it->framesPerSecond > 0)
        {
            p.rate = { it->framesPerSecond, it->dropFrame, it->pulledDown };
            break;
        }

    if (! p.rate.isKnown())
        return p;

    const auto period = measuredPeriod (readouts, p.rate, sampleRate);
    auto taken = withoutMisreadFrames (readouts, p.rate, period);
    smoothRuns (taken, p.rate, period);

    const auto freewheelFrames = (juce::int64) std::floor (freewheelSeconds * sampleRate / period + 1.0e-9);
    const auto addFrame = [&p] (juce::int64 start, juce::int64 end, const LTCFrame& ltc) {
        if (end > start)
            p.frames.push_back ({ start, (int) (end - start), ltc });
    };

    // Counts on from `from` (whose last sample is end - 1) over `missing` frames of `length`
    // spread up to `until`, for the freewheel time at most, and lists what it did.
    const auto fill = [&] (const LTCFrame& from, juce::int64 end, juce::int64 missing, double length, juce::int64 until,
                           bool wholeFramesOnly) {
        const auto placeOf = [&] (juce::int64 i) { return juce::jmin (until, end + (juce::int64) std::llround ((double) i * length)); };

        // Frames that the reader could not take only because of what follows them, listed as
        // read. The clock freewheels from the frame before them, so they count in its time.
        juce::int64 carried = 0;

        while (carried < juce::jmin (missing, freewheelFrames) && hadSignal && hadSignal (placeOf (carried), placeOf (carried + 1), true))
            ++carried;

        // The same for the frames just before the next one read: the reader may need a frame
        // or two to find the signal again, and they are no part of the dropout, so they are
        // written even where the dropout has outlasted the freewheel time.
        juce::int64 carriedAtEnd = 0;

        while (! wholeFramesOnly && carried + carriedAtEnd < missing && hadSignal
               && hadSignal (placeOf (missing - 1 - carriedAtEnd), placeOf (missing - carriedAtEnd), false))
            ++carriedAtEnd;

        const auto silent = missing - carried - carriedAtEnd;
        const auto counted = juce::jmax ((juce::int64) 0, juce::jmin (silent, freewheelFrames - carried));
        LTCFrame frame = from;

        for (juce::int64 i = 0; i < missing; ++i)
        {
            frame = advanced (frame, p.rate, 1);

            if (i < carried + counted || i >= missing - carriedAtEnd)
                addFrame (placeOf (i), placeOf (i + 1), frame);
        }

        const auto wholeMissing = (wholeFramesOnly ? (juce::int64) std::floor ((double) (until - end) / length) : missing) - carried;

        if (counted > 0 && wholeMissing - carriedAtEnd > 0)
        {
            Repair r { counted == 1 && wholeMissing - carriedAtEnd == 1 ? Repair::Kind::damaged : Repair::Kind::dropout,
                       placeOf (carried) };
            r.first = timecodeFromLtcFrame (advanced (from, p.rate, carried + 1));
            r.last = timecodeFromLtcFrame (advanced (from, p.rate, carried + counted));
            r.frames = (int) counted;
            p.repairs.push_back (r);
        }

        if (counted < silent)
        {
            Repair r { Repair::Kind::silence, placeOf (carried + counted) };
            r.endSample = carriedAtEnd > 0 ? placeOf (missing - carriedAtEnd) : until;
            p.repairs.push_back (r);
        }
    };

    const Readout* previous = nullptr;

    for (size_t k = 0; k < taken.size(); ++k)
    {
        const auto& f = taken[k];
        const auto end = f.endSample + 1;

        if (f.reverse)
        {
            auto last = k;

            while (last + 1 < taken.size() && taken[last + 1].reverse)
                ++last;

            const auto runStart = juce::jmax ((juce::int64) 0, end - (juce::int64) std::llround (period));

            if (previous != nullptr)
            {
                const auto from = previous->endSample + 1;
                const auto missing = (juce::int64) std::ceil ((double) (runStart - from) / period - 0.01);
                fill (previous->ltc, from, missing, period, runStart, true);
            }

            Repair r { Repair::Kind::reverse, runStart };
            r.first = timecodeFromLtcFrame (f.ltc);
            r.last = timecodeFromLtcFrame (taken[last].ltc);
            r.frames = (int) (last - k + 1);
            r.endSample = taken[last].endSample + 1;
            p.repairs.push_back (r);
            previous = nullptr;
            k = last;
            continue;
        }

        ++p.framesTaken;

        if (previous == nullptr)
        {
            addFrame (juce::jmax ((juce::int64) 0, end - (juce::int64) std::llround (period)), end, f.ltc);
            previous = &f;
            continue;
        }

        const auto from = previous->endSample + 1;
        const auto gap = end - from;
        const auto spanned = juce::jmax ((juce::int64) 1, (juce::int64) std::llround ((double) gap / period));
        const auto length = (double) gap / (double) spanned;
        const auto start = from + (juce::int64) std::llround ((double) (spanned - 1) * length);
        fill (previous->ltc, from, spanned - 1, length, start, false);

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
