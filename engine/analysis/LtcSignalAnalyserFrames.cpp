/*
 * Turns the newest cells into one frame record and checks it against the frame before.
 * frameComplete() unpacks the bits, gives the frame an index that counts frame periods since the
 * last good frame, and adds up where its transitions fall so that analyse() can judge jitter
 * later. checkContinuity() then compares the timecode step with the index step. Both rest on
 * lastGood, which is replaced at the very end, so the check has to run before that. A frame with a
 * broken cell leaves an error but no record, and lastGood stays as it was.
 */
#include "LtcSignalAnalyser.h"

#include "engine/timecode/TimecodeArithmetic.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int bitsPerFrame = 80;
constexpr double halfCellsPerFrame = 160.0;
constexpr size_t cellsKept = 96;
constexpr size_t placingSpan = 250;
constexpr juce::int64 settledSpan = 10;
} // namespace

//==============================================================================
void LtcSignalAnalyser::frameComplete (bool reverse)
{
    // Needs 80 cells held, or 96 in reverse, as the subtraction is unsigned. In reverse the newest
    // 16 cells come after the frame, so bit 0 is the cell at size - 17 and its far end, the start
    // of cell size - 16, is the edge.
    const size_t w0 = cells.size() - (reverse ? cellsKept : (size_t) bitsPerFrame);
    const double edge = reverse ? cells[cells.size() - 16].start : cells[w0].start;
    bool bits[bitsPerFrame];
    bool broken = false;

    for (int i = 0; i < bitsPerFrame; ++i)
    {
        const auto& cell = cells[w0 + (size_t) (reverse ? bitsPerFrame - 1 - i : i)];
        bits[i] = cell.value;
        broken = broken || cell.broken;
    }

    // Taken and cleared before the broken test, so a bad frame's levels do not leak into the next
    // one.
    const auto levels = sums;
    sums = {};

    if (broken)
    {
        addError (LtcSignalError::Kind::biphase, edge, true);
        return;
    }

    LTCFrame raw {};
    auto* bytes = reinterpret_cast<unsigned char*> (&raw);
    int ones = 0;

    for (int i = 0; i < bitsPerFrame; ++i)
    {
        if (bits[i])
        {
            // Lowest bit first: bit 10 lands in byte 1 as the value 4.
            bytes[i / 8] = (unsigned char) (bytes[i / 8] | (1 << (i % 8)));
            ++ones;
        }
    }

    SMPTETimecode st {};
    ltc_frame_to_time (&st, &raw, 0);

    FrameRecord r;
    r.edge = edge;
    r.reverse = reverse;
    r.levels = levels;
    r.goodParity = ones % 2 == 0;
    // Played backwards, a rise is met as a fall, so the direction is turned round.
    r.risingStart = reverse ? ! cells[cells.size() - 16].risingStart : cells[w0].risingStart;
    r.timecode = { st.hours, st.mins, st.secs, st.frame };

    const double period = framePeriodSoFar();

    if (haveLastGood)
    {
        const double d = edge - lastGood.edge;
        // With a period of 1920, an edge 5800 samples on gives 3.02, so the index moves by 3 and
        // two lost frames keep their place on the time line. At least 1, so no two frames share an
        // index.
        const auto gap = std::max ((juce::int64) 1, (juce::int64) std::llround (d / period));
        r.index = lastGood.index + gap;

        if (gap == 1 && d > 0.5 * period && d < 1.5 * period)
            framePeriod = framePeriod > 0.0 ? framePeriod + 0.02 * (d - framePeriod) : d;

        // The frames digit wraps after the last frame of the second: that names the rate.
        if (! reverse && gap == 1 && r.timecode.frames == 0 && (lastGood.timecode.frames == 23 || lastGood.timecode.frames == 24 || lastGood.timecode.frames == 29))
        {
            // From here a misread digit can no longer raise maxFramesDigit through the maximum
            // below.
            rateKnown = true;
            maxFramesDigit = lastGood.timecode.frames;
        }
    }

    if (! rateKnown)
        maxFramesDigit = std::max (maxFramesDigit, (int) r.timecode.frames);

    const int fps = rateSoFar().framesPerSecond;
    // At 25 fps two of the binary group flags sit at other bit positions than at the other rates.
    const int flagBits[3] = { fps == 25 ? 27 : 43, 58, fps == 25 ? 43 : 59 };
    r.flags[0] = bits[10];
    r.flags[1] = bits[11];

    for (int i = 0; i < 3; ++i)
        r.flags[2 + i] = bits[flagBits[i]];

    dropFrameFlags += bits[10] ? 1 : 0;
    ++framesSeen;

    if (! reverse)
    {
        // The secant over the last few seconds of frames: the fitted line's slope comes later,
        // and the transitions' extremes are kept against this, which is close to it.
        double placed = framePeriodSoFar();

        if (! records.empty())
        {
            // This frame is not in records yet, so the secant runs from up to 250 records back to
            // the current edge. Under 10 frames of span it is too rough, and extremesSettled stays
            // unset.
            const auto& from = records[records.size() > placingSpan ? records.size() - placingSpan : 0];

            if (r.index - from.index >= settledSpan)
            {
                placed = (edge - from.edge) / (double) (r.index - from.index);
                r.extremesSettled = true;
            }
        }

        r.placedPeriod = placed;

        // u is in samples after the edge, h in half-cells. The sums let analyse() get the squared
        // error for whatever slope it fits, without keeping each transition; extremes cannot be
        // refitted that way, hence the provisional period.
        auto add = [&r, placed] (double u, double h) {
            r.n += 1.0;
            r.sumU += u;
            r.sumUU += u * u;
            r.sumUH += u * h;
            r.sumH += h;
            r.sumHH += h * h;
            const double rest = u - placed * h / halfCellsPerFrame;
            r.maxU = std::max (r.maxU, rest);
            r.minU = std::min (r.minU, rest);
        };

        for (int i = 0; i < bitsPerFrame; ++i)
        {
            const auto& cell = cells[w0 + (size_t) i];
            // Cell i starts 2i half-cells in; a one has a second transition at 2i + 1.
            add (cell.start - edge, 2.0 * i);

            if (cell.value)
                add (cell.middle - edge, 2.0 * i + 1.0);
        }
    }

    checkContinuity (r);

    const auto user = (juce::uint32) ltc_frame_get_user_bits (&raw);

    if (! haveUserBits || user != lastUserBits)
    {
        LtcUserBitsChange change;
        change.sample = (juce::int64) edge;
        change.timecode = r.timecode;
        change.userBits = user;

        // SMPTE 309M: BGF2 set and BGF0 clear say the user bits hold a date and time zone.
        if (r.flags[4] && ! r.flags[2])
        {
            SMPTETimecode dated {};
            ltc_frame_to_time (&dated, &raw, LTC_USE_DATE);

            if (dated.years <= 99 && dated.months >= 1 && dated.months <= 12 && dated.days >= 1 && dated.days <= 31)
            {
                change.isDate = true;
                // 70 becomes 1970 and 69 becomes 2069.
                change.year = dated.years >= 70 ? 1900 + dated.years : 2000 + dated.years;
                change.month = dated.months;
                change.day = dated.days;
                change.timezone = juce::String (dated.timezone, 5);
            }
        }

        userBits.push_back (change);
        haveUserBits = true;
        lastUserBits = user;
    }

    // Forward frames from the settling time at the start are left out of the statistics, yet still
    // serve as lastGood for the next frame.
    if (reverse || cells[w0].ordinal > settlingEdges)
        records.push_back (r);

    if (! r.goodParity)
        addError (LtcSignalError::Kind::parity, edge, true);

    lastGood = r;
    haveLastGood = true;
}

void LtcSignalAnalyser::checkContinuity (const FrameRecord& r)
{
    if (! haveLastGood)
        return;

    using Kind = LtcSignalError::Kind;
    auto report = [this, &r] (Kind kind) {
        LtcSignalError error;
        error.kind = kind;
        error.sample = (juce::int64) std::floor (r.edge);
        error.timecode = r.timecode;
        errors.push_back (error);
    };

    if (r.reverse != lastGood.reverse)
    {
        report (Kind::reverse);
        return;
    }

    const auto gap = r.index - lastGood.index;
    // Backwards, the timecode is expected to count down as the index goes up.
    const auto step = r.reverse ? -gap : gap;

    auto fits = [&] (const FrameRate& rate, juce::int64 frames) {
        return TimecodeArithmetic::isValid (lastGood.timecode, rate)
            && TimecodeArithmetic::offset (lastGood.timecode, frames, rate) == r.timecode;
    };

    auto rate = rateSoFar();
    std::vector<FrameRate> candidates;

    if (rate.isKnown())
        candidates.push_back (rate);
    else
        for (int fps : { 24, 25, 30 })
            candidates.push_back ({ fps, fps == 30 && dropFrameFlags * 2 > framesSeen, false });

    // A gap of 3 with a timecode 3 frames on is continuous. While the rate is unknown, a fit at
    // one candidate rate is enough.
    for (const auto& c : candidates)
        if (fits (c, step))
            return;

    if (r.timecode == lastGood.timecode)
        report (Kind::repeat);
    else if (std::any_of (candidates.begin(), candidates.end(), [&] (const FrameRate& c) { return fits (c, -step); }))
        report (Kind::reverse);
    else
        report (Kind::jump);
}
