/*
 * Decodes edges into biphase bit cells and watches the cells for sync words. Each edge adds to the
 * level and shape sums, then its distance from the previous edge, measured against a tracked bit
 * period, decides whether it splits, closes or breaks the cell being built. Closed cells enter a
 * short queue whose tail is compared with the sync word in both directions; a match completes a
 * frame, and a late one becomes an error. Errors take their timecode by counting on from the last
 * good frame.
 */
#include "LtcSignalAnalyser.h"

#include "engine/timecode/TimecodeArithmetic.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bits 64 to 79 of every frame, in the order they arrive when played forwards...
const bool syncWord[16] = { 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1 };
// ...and backwards.
const bool reverseSyncWord[16] = { 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0 };

constexpr int bitsPerFrame = 80;
// 80 + 16: played backwards, a frame's sync word comes first, so its end shows only when the next
// frame's sync word has arrived too.
constexpr size_t cellsKept = 96;
} // namespace

//==============================================================================
LtcSignalAnalyser::LtcSignalAnalyser (double rate)
    : sampleRate (rate), detector (rate)
{
    reset();
}

void LtcSignalAnalyser::reset (juce::int64 position)
{
    detector.reset (position);
    haveLastEdge = false;
    // A starting guess between 24 and 30 fps: at 48 kHz it is 21.8 samples, where real cells last
    // 25 to 20, so both fall inside the whole-cell window (16.4 to 27.3) and tracking can take
    // over.
    bitPeriod = sampleRate / (27.5 * bitsPerFrame);
    building = {};
    cells.clear();
    cellsSinceSync = 0;
    inDropout = false;
    syncExpected = false;
    edgesSinceStart = 0;
    sums = {};
    framePeriod = 0.0;
    records.clear();
    errors.clear();
    parityErrors.clear();
    userBits.clear();
    haveLastGood = false;
    haveUserBits = false;
    maxFramesDigit = -1;
    rateKnown = false;
    dropFrameFlags = framesSeen = 0;
}

void LtcSignalAnalyser::addSamples (const float* samples, int numSamples)
{
    detector.process (samples, numSamples, [this] (const LtcEdge& e) { addEdge (e); });
}

//==============================================================================
void LtcSignalAnalyser::addEdge (const LtcEdge& e)
{
    if (e.rising)
    {
        sums.negative += e.halfWavePeak;
        ++sums.negativeCount;
        sums.lowest = std::min (sums.lowest, e.halfWavePeak);
    }
    else
    {
        sums.positive += e.halfWavePeak;
        ++sums.positiveCount;
        sums.highest = std::max (sums.highest, e.halfWavePeak);
    }

    if (e.transitionSamples > 0.0f)
    {
        if (e.rising)
        {
            sums.rise += e.transitionSamples;
            ++sums.riseCount;
        }
        else
        {
            sums.fall += e.transitionSamples;
            ++sums.fallCount;
        }
    }

    ++edgesSinceStart;

    if (! haveLastEdge)
    {
        haveLastEdge = true;
        lastEdge = e;
        startCell (e);
        return;
    }

    const double d = e.position - lastEdge.position;

    // The gap is no half-wave, so this returns before it can reach the ratios or the bit period.
    // The period is kept for when the signal resumes, while the queued cells go, as they no longer
    // adjoin the new ones.
    if (d > dropoutBits * bitPeriod)
    {
        noteDropout (lastEdge.position);
        syncExpected = false;
        edgesSinceStart = 0;
        cells.clear();
        cellsSinceSync = 0;
        lastEdge = e;
        startCell (e);
        return;
    }

    inDropout = false;
    const bool half = d < 0.75 * bitPeriod;
    // Dividing by the ideal length lets half and whole cells count alike in the asymmetry figures.
    const double ratio = d / (half ? 0.5 * bitPeriod : bitPeriod);

    // A falling edge ends a positive half-wave.
    if (e.rising)
    {
        sums.negativeRatio += ratio;
        ++sums.negativeRatioCount;
    }
    else
    {
        sums.positiveRatio += ratio;
        ++sums.positiveRatioCount;
    }

    // Too short even for a half cell: the cell stays open but is spoilt, and the period does not
    // learn from it.
    if (d < 0.25 * bitPeriod)
    {
        building.broken = true;
    }
    else if (half)
    {
        bitPeriod += 0.05 * (2.0 * d - bitPeriod);

        // The first half interval marks the middle of the cell, the second closes it as a one. A
        // cell closed without a middle is a zero.
        if (building.middle < 0.0)
        {
            building.middle = e.position;
        }
        else
        {
            building.value = true;
            addCell (building);
            startCell (e);
        }
    }
    else if (d <= 1.25 * bitPeriod)
    {
        // In biphase mark a whole interval runs from one cell boundary to the next, so a middle
        // already set means the decoder was half a cell out. The cell is given up, and starting
        // the next at this edge restores the phase.
        if (building.middle >= 0.0)
            building.broken = true;
        else
            bitPeriod += 0.05 * (d - bitPeriod);

        addCell (building);
        startCell (e);
    }
    else
    {
        // Transitions are missing: the cells they should have started are lost.
        const int lost = std::max (1, (int) std::lround (d / bitPeriod));
        const double start = building.start;
        building.broken = true;
        addCell (building);

        // Broken fillers keep the cell count in step with time: a gap of 3 periods gives the open
        // cell plus two fillers.
        for (int i = 1; i < lost; ++i)
        {
            Cell c;
            c.start = start + i * bitPeriod;
            c.broken = true;
            addCell (c);
        }

        startCell (e);
    }

    lastEdge = e;
}

void LtcSignalAnalyser::startCell (const LtcEdge& e)
{
    building = {};
    building.start = e.position;
    building.ordinal = edgesSinceStart;
    building.risingStart = e.rising;
}

void LtcSignalAnalyser::addCell (const Cell& c)
{
    cells.push_back (c);

    if (cells.size() > cellsKept)
        cells.pop_front();

    ++cellsSinceSync;

    auto endsWith = [this] (const bool* word) {
        if (cells.size() < 16)
            return false;

        for (size_t i = 0; i < 16; ++i)
        {
            const auto& cell = cells[cells.size() - 16 + i];

            if (cell.broken || cell.value != word[i])
                return false;
        }

        return true;
    };

    // Forwards the sync word ends the frame, so 80 cells are enough; backwards all 96 are needed.
    if (cells.size() >= (size_t) bitsPerFrame && endsWith (syncWord))
    {
        frameComplete (false);
        cellsSinceSync = 0;
        syncExpected = true;
    }
    else if (cells.size() >= cellsKept && endsWith (reverseSyncWord))
    {
        frameComplete (true);
        cellsSinceSync = 0;
        syncExpected = true;
    }
    else if (cellsSinceSync >= bitsPerFrame + 8 && syncExpected)
    {
        // Where the sync word should have ended, eight cells ago.
        addError (LtcSignalError::Kind::sync, cells[cells.size() - 9].start, false);
        // Those eight cells already belong to the next frame, so another missing sync word is
        // reported 80 cells later, at 88 again.
        cellsSinceSync = 8;
    }
}

void LtcSignalAnalyser::noteDropout (double where)
{
    if (! inDropout)
        addError (LtcSignalError::Kind::dropout, where, false);

    inDropout = true;
}

//==============================================================================
FrameRate LtcSignalAnalyser::rateSoFar() const noexcept
{
    FrameRate rate;

    // Once the rate is known, the highest frame digit gives it: 24 means 25 fps. Before that, only
    // a digit of 25 or more settles it, as 30.
    if (rateKnown)
        rate.framesPerSecond = maxFramesDigit + 1;
    else if (maxFramesDigit >= 25)
        rate.framesPerSecond = 30;

    // A strict majority, so a few misread flags do not switch the counting.
    rate.dropFrame = rate.framesPerSecond == 30 && dropFrameFlags * 2 > framesSeen;
    return rate;
}

double LtcSignalAnalyser::framePeriodSoFar() const noexcept
{
    return framePeriod > 0.0 ? framePeriod : bitsPerFrame * bitPeriod;
}

Timecode LtcSignalAnalyser::predictedTimecode (double sample, bool fromFrameEdge, bool& known) const
{
    known = haveLastGood;

    if (! haveLastGood)
        return {};

    const double frames = (sample - lastGood.edge) / framePeriodSoFar();
    // A frame edge may jitter either way, so it rounds to the nearest frame. Any other position
    // belongs to the frame it lies in; the small margin lets 2.9996 count as 3.
    const auto count = (juce::int64) (fromFrameEdge ? std::round (frames) : std::floor (frames + 1.0e-3));
    auto rate = rateSoFar();

    if (! rate.isKnown())
        rate.framesPerSecond = 25;

    return TimecodeArithmetic::offset (lastGood.timecode, lastGood.reverse ? -count : count, rate);
}

void LtcSignalAnalyser::addError (LtcSignalError::Kind kind, double sample, bool fromFrameEdge)
{
    LtcSignalError error;
    error.kind = kind;
    error.sample = (juce::int64) std::floor (sample);
    error.timecode = predictedTimecode (sample, fromFrameEdge, error.known);
    (kind == LtcSignalError::Kind::parity ? parityErrors : errors).push_back (error);
}

//==============================================================================
void LtcSignalAnalyser::forgetBefore (juce::int64 sample)
{
    // Records are oldest first, so this can stop at the first one kept. `lastGood` is a separate
    // copy, so predictions still work after its record has gone.
    while (! records.empty() && records.front().edge < (double) sample)
        records.pop_front();

    auto drop = [sample] (auto& list) {
        list.erase (std::remove_if (list.begin(), list.end(), [sample] (const auto& item) { return item.sample < sample; }),
                    list.end());
    };

    drop (errors);
    drop (parityErrors);
    drop (userBits);
}
