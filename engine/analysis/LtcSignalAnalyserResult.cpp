/*
 * Works out the final report from the frame records and errors gathered while reading. analyse()
 * fits a line of edge position against frame index, splits it where the edges step, and fits
 * again; the slope is the frame period and the distances from the line are the jitter. That slope
 * then settles the rate, which in turn is needed for the speed and for the timecodes of errors
 * that have none, so the stages must stay in this order. The method is const and builds the report
 * anew from the stored records.
 */
#include "LtcSignalAnalyser.h"

#include "engine/timecode/TimecodeArithmetic.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double halfCellsPerFrame = 160.0;

// A frame whose first transition rises, as libltc and Ticklane's generator write it with a
// right polarity-correction bit.
constexpr bool normalStartRises = true;

// Edges that move at once by more than this, or by more than this many times their usual
// frame-to-frame change, have stepped.
constexpr double smallestStepUs = 20.0;
constexpr double stepOverUsualChange = 10.0;
constexpr int stepWindow = 5;

// Takes a copy because nth_element reorders it. An even count gives the upper of the two middle
// values: 3 for 1, 2, 3, 4.
double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

double toDb (double level)
{
    // The floor of 1.0e-5 makes silence -100 dB instead of minus infinity.
    return 20.0 * std::log10 (std::max (level, 1.0e-5));
}

// An edge in segment s is expected at intercepts[s] + slope * index.
struct Line
{
    double slope = 0.0;
    std::vector<double> intercepts; // one a segment
};

/** One slope through all segments, an intercept each: a step moves the edges, not the clock. */
template <typename Records>
Line fit (const Records& records, const std::vector<size_t>& starts)
{
    // Each segment is centred on its own mean, so a step between segments does not tilt the slope.
    // Edges 0, 10, 20 then 35, 45 at indices 0 to 4 give 25 / 2.5 = 10 for the slope and
    // intercepts of 0 and 5: a step of 5.
    Line line;
    double sxy = 0.0, sxx = 0.0;
    std::vector<std::pair<double, double>> means;

    for (size_t s = 0; s < starts.size(); ++s)
    {
        const size_t end = s + 1 < starts.size() ? starts[s + 1] : records.size();
        double mk = 0.0, me = 0.0;

        for (size_t i = starts[s]; i < end; ++i)
        {
            mk += (double) records[i].index;
            me += records[i].edge;
        }

        // Starts must ascend, without duplicates, and lie below records.size(); an empty segment
        // would divide by zero.
        mk /= (double) (end - starts[s]);
        me /= (double) (end - starts[s]);
        means.push_back ({ mk, me });

        for (size_t i = starts[s]; i < end; ++i)
        {
            const double dk = (double) records[i].index - mk;
            sxy += dk * (records[i].edge - me);
            sxx += dk * dk;
        }
    }

    line.slope = sxx > 0.0 ? sxy / sxx : 0.0;

    for (const auto& m : means)
        line.intercepts.push_back (m.second - line.slope * m.first);

    return line;
}
} // namespace

//==============================================================================
LtcAnalysis LtcSignalAnalyser::analyse() const
{
    LtcAnalysis a;
    // Microseconds in one sample, about 20.8 at 48 kHz; positions stay in samples until they are
    // reported.
    const double us = 1.0e6 / sampleRate;
    const size_t n = records.size();
    a.framesRead = (int) n;

    // Timing: the line through the frame edges, then again with a segment for each step.
    std::vector<double> residuals (n, 0.0);
    std::vector<size_t> starts { 0 };
    Line line;

    if (n >= 2)
    {
        line = fit (records, starts);

        for (size_t i = 0; i < n; ++i)
            residuals[i] = records[i].edge - (line.intercepts[0] + line.slope * (double) records[i].index);

        std::vector<double> changes;

        for (size_t i = 1; i < n; ++i)
            changes.push_back (std::abs (residuals[i] - residuals[i - 1]));

        // In samples: at 48 kHz the smallest step is 0.96, and a median change of 0.2 raises the
        // threshold to 2. The median keeps the steps themselves from lifting it much.
        const double threshold = std::max (smallestStepUs / us, stepOverUsualChange * median (changes));

        // Five records are needed on both sides, so a step nearer than that to either end is not
        // looked for, and fewer than ten records give none.
        for (size_t i = stepWindow; i + stepWindow <= n; ++i)
        {
            double beforeMean = 0.0, afterMean = 0.0;

            for (int j = 0; j < stepWindow; ++j)
            {
                beforeMean += residuals[i - 1 - (size_t) j];
                afterMean += residuals[i + (size_t) j];
            }

            const double moved = (afterMean - beforeMean) / stepWindow;

            // The second test pins the step to its own frame. With a threshold of 2 and a step of
            // 10 at record 100, the means already differ by 4 at record 97, but the residual
            // itself does not change until 100.
            if (std::abs (moved) > threshold && std::abs (residuals[i] - residuals[i - 1]) > 0.5 * threshold)
            {
                starts.push_back (i);
                // Skips the records whose window before them would still straddle this step, which
                // would otherwise be found twice.
                i += stepWindow;
            }
        }

        line = fit (records, starts);
    }

    double sumEdge = 0.0, peakEdge = 0.0, sumBit = 0.0, countBit = 0.0, peakBit = 0.0;
    const double beta = line.slope / halfCellsPerFrame;
    size_t segment = 0;

    for (size_t i = 0; i < n; ++i)
    {
        while (segment + 1 < starts.size() && starts[segment + 1] <= i)
            ++segment;

        const auto& r = records[i];
        LtcFramePoint point;
        point.edgeSample = r.edge;

        if (n >= 2)
        {
            // Positive when the edge comes later than the line says.
            const double e = r.edge - (line.intercepts[segment] + line.slope * (double) r.index);
            sumEdge += e * e;
            peakEdge = std::max (peakEdge, std::abs (e));
            point.edgeJitterUs = e * us;

            if (r.n > 0.0)
            {
                // Each transition at u after the edge, h half-cells in, against edge - e + beta h.
                const double squares = r.sumUU + beta * beta * r.sumHH + r.n * e * e - 2.0 * beta * r.sumUH
                    + 2.0 * e * r.sumU - 2.0 * beta * e * r.sumH;
                // The sum of (u + e - beta * h) squared, multiplied out over the frame's
                // transitions. Large terms cancel here, so rounding can leave it slightly below
                // zero, which the square root must not see.
                sumBit += std::max (0.0, squares);
                countBit += r.n;
                point.bitJitterRmsUs = std::sqrt (std::max (0.0, squares) / r.n) * us;
                if (r.extremesSettled)
                    peakBit = std::max ({ peakBit, std::abs (r.maxU + e), std::abs (r.minU + e) });
            }
        }

        const float high = std::max (r.levels.highest, -r.levels.lowest);
        point.peakDbfs = toDb (high);
        point.periodSamples = i + 1 < n ? records[i + 1].edge - r.edge : 0.0;
        a.frames.push_back (point);
    }

    if (n >= 2)
    {
        a.edgeJitterUs = { std::sqrt (sumEdge / (double) n) * us, peakEdge * us };
        a.bitJitterUs = { countBit > 0.0 ? std::sqrt (sumBit / countBit) * us : 0.0, peakBit * us };

        // Starts at 1 because a step lies between two segments. A positive size means the edges
        // moved later.
        for (size_t s = 1; s < starts.size(); ++s)
            a.steps.push_back ({ (juce::int64) records[starts[s]].edge, records[starts[s]].timecode,
                                 (line.intercepts[s] - line.intercepts[s - 1]) * us });
    }

    // The rate: the frames digit's count and the drop-frame flag, then the measured speed tells
    // 29.97 from 30 and 23.976 from 24.
    a.rate = rateSoFar();

    if (line.slope > 0.0)
        a.measuredFramesPerSecond = sampleRate / line.slope;

    if (! a.rate.isKnown() && a.measuredFramesPerSecond > 0.0)
    {
        // Ties stay with 25, as the comparison is strict.
        int nearest = 25;

        for (int fps : { 24, 25, 30 })
            if (std::abs (a.measuredFramesPerSecond - fps) < std::abs (a.measuredFramesPerSecond - nearest))
                nearest = fps;

        // The rate must have room for the highest digit read: a measured 24.1 with a digit of 24
        // seen gives 25.
        a.rate.framesPerSecond = std::max (nearest, maxFramesDigit + 1);
    }

    if (a.rate.isKnown() && a.rate.framesPerSecond != 25 && a.measuredFramesPerSecond > 0.0)
    {
        // A measured 29.98 is 0.03% from 29.97 but 0.07% from 30, so it counts as pulled down.
        // Drop-frame does so whatever the speed.
        const double slow = a.rate.framesPerSecond * 1000.0 / 1001.0;
        a.rate.pulledDown = a.rate.usesDropFrame()
            || std::abs (a.measuredFramesPerSecond / slow - 1.0)
                < std::abs (a.measuredFramesPerSecond / a.rate.framesPerSecond - 1.0);
    }

    if (a.rate.isKnown())
    {
        a.rateLabel = a.rate.usesDropFrame() ? juce::String ("29.97df") : a.rate.toLabel();

        // Must follow the pulled-down decision, or 29.97 material would show as about 1000 ppm
        // slow.
        if (a.measuredFramesPerSecond > 0.0)
            a.speedPpm = (a.measuredFramesPerSecond / a.rate.realFramesPerSecond() - 1.0) * 1.0e6;
    }

    // Level and shape.
    std::vector<double> rises, falls;
    double dc = 0.0, positiveRatio = 0.0, negativeRatio = 0.0;
    int dcCount = 0, positiveRatios = 0, negativeRatios = 0;
    float highest = 0.0f, lowest = 0.0f;
    int rising = 0, risingCounted = 0, goodParity = 0;
    int flagCounts[5] {};

    // Counted in a pass of its own, since the next loop has to know beforehand whether any frame
    // has good parity.
    for (const auto& r : records)
        goodParity += r.goodParity ? 1 : 0;

    for (const auto& r : records)
    {
        const auto& l = r.levels;
        highest = std::max (highest, l.highest);
        lowest = std::min (lowest, l.lowest);

        if (l.positiveCount > 0 && l.negativeCount > 0)
        {
            // Each side is averaged first, so unequal numbers of positive and negative values do
            // not shift the result: 0.5 and -0.4 give 0.05.
            dc += 0.5 * (l.positive / l.positiveCount + l.negative / l.negativeCount);
            ++dcCount;
        }

        if (l.riseCount > 0)
            rises.push_back (l.rise / l.riseCount);

        if (l.fallCount > 0)
            falls.push_back (l.fall / l.fallCount);

        positiveRatio += l.positiveRatio;
        negativeRatio += l.negativeRatio;
        positiveRatios += l.positiveRatioCount;
        negativeRatios += l.negativeRatioCount;

        // Without a right polarity-correction bit, frames start either way: only those with it count.
        if (r.goodParity || goodParity == 0)
        {
            rising += r.risingStart ? 1 : 0;
            ++risingCounted;
        }

        for (int i = 0; i < 5; ++i)
            flagCounts[i] += r.flags[i] ? 1 : 0;
    }

    a.peakDbfs = toDb (std::max (highest, -lowest));
    a.peakToPeakDbfs = toDb (highest - lowest);
    a.dcOffset = dcCount > 0 ? dc / dcCount : 0.0;
    a.riseTimeUs = median (rises) * us;
    a.fallTimeUs = median (falls) * us;

    if (positiveRatios > 0 && negativeRatios > 0)
    {
        const double p = positiveRatio / positiveRatios, q = negativeRatio / negativeRatios;
        // Ratios of 1.1 and 0.9 give 10 percent; a positive result means the positive side is the
        // larger.
        a.asymmetryPercent = 100.0 * (p - q) / (p + q);
    }

    if (risingCounted > 0)
        a.polarity = (rising * 2 > risingCounted) == normalStartRises ? LtcAnalysis::Polarity::normal
                                                                      : LtcAnalysis::Polarity::inverted;

    // More than half, so a few misread frames cannot set a flag, and 5 of 10 is not enough.
    auto most = [n] (int count) { return n > 0 && (size_t) count * 2 > n; };
    a.dropFrame = most (flagCounts[0]);
    a.colourFrame = most (flagCounts[1]);
    a.bgf0 = most (flagCounts[2]);
    a.bgf1 = most (flagCounts[3]);
    a.bgf2 = most (flagCounts[4]);
    a.framesWithWrongParity = (int) n - goodParity;
    a.userBits = userBits;

    // A source that never sets the polarity-correction bit has no parity errors, only frames.
    a.errors = errors;

    // Under a quarter of the frames: 24 wrong in 100 are listed as errors, 25 are not.
    if (a.framesWithWrongParity * 4 < a.framesRead)
        a.errors.insert (a.errors.end(), parityErrors.begin(), parityErrors.end());

    std::stable_sort (a.errors.begin(), a.errors.end(), [] (const auto& x, const auto& y) { return x.sample < y.sample; });

    if (n > 0)
    {
        const auto& first = records.front();
        const double period = line.slope > 0.0 ? line.slope : framePeriodSoFar();
        auto rate = a.rate.isKnown() ? a.rate : FrameRate { 25, false, false };

        for (auto& e : a.errors)
        {
            if (e.known)
                continue;

            // Frames back from the first record to the one holding the error: with a period of
            // 1920, an edge at 9600 and an error at 5000, 2.4 rounds up to 3. The small allowance
            // is for samples cut to whole numbers: 9600.4 against 5760 gives 2.0002, which must
            // stay 2.
            const auto back = (juce::int64) std::ceil ((first.edge - (double) e.sample) / period - 1.0e-3);
            e.timecode = TimecodeArithmetic::offset (first.timecode, first.reverse ? back : -back, rate);
            e.known = true;
        }

        a.firstSample = (juce::int64) first.edge;
        a.lastSample = (juce::int64) records.back().edge;
        a.firstTimecode = first.timecode;
        a.lastTimecode = records.back().timecode;
    }

    return a;
}
