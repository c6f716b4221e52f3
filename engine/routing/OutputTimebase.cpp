#include "OutputTimebase.h"

#include <limits>

namespace
{
// Real frames per second as a fraction: the pulled-down rates and drop-frame run 1000/1001 slow.
juce::int64 numeratorOf (const FrameRate& r) noexcept { return r.runsSlow() ? (juce::int64) r.framesPerSecond * 1000 : r.framesPerSecond; }
juce::int64 denominatorOf (const FrameRate& r) noexcept { return r.runsSlow() ? 1001 : 1; }
} // namespace

double OutputTimebase::convertCount (double sourceCount, const FrameRate& from, const FrameRate& to) noexcept
{
    if (countsAlike (from, to) || ! from.isKnown() || ! to.isKnown())
        return sourceCount;

    return sourceCount * (double) (numeratorOf (to) * denominatorOf (from)) / (double) (denominatorOf (to) * numeratorOf (from));
}

//==============================================================================
double OutputTimebase::outputPosition (double sourcePos) const noexcept
{
    return (sourcePos + (double) (sourceOffset + sourceWrap)) * outputPerSource + (double) dayShift;
}

double OutputTimebase::sourcePosition (double outputPos) const noexcept
{
    return (outputPos - (double) dayShift) * sourcePerOutput - (double) (sourceOffset + sourceWrap);
}

double OutputTimebase::quarterAt (double sample) const noexcept
{
    return 4.0 * outputPosition ((double) refFrame + (sample - refSample) / samplesPerSourceFrame);
}

//==============================================================================
void OutputTimebase::follow (const TimecodeClock& clock, const FrameRate& readRate, juce::int64 sourceOffsetFrames,
                             juce::int64 windowStart) noexcept
{
    const bool wasRunning = running;
    running = false;

    if (! clock.isRunning() || ! (clock.getPeriod() > 0.0))
        return;

    const auto counting = clock.getCountingRate();
    const auto wanted = outputRate == OutputRate::source ? counting : OutputSettings::toFrameRate (outputRate);
    const bool alike = countsAlike (counting, wanted);

    // Until the rate is read, the moment the clock stands at is not known.
    if (! alike && ! readRate.isKnown())
        return;

    const auto newRate = alike ? counting : wanted;
    const auto newNum = alike ? 1 : numeratorOf (wanted) * denominatorOf (counting);
    const auto newDen = alike ? 1 : denominatorOf (wanted) * numeratorOf (counting);
    const auto newOffset = alike ? 0 : sourceOffsetFrames;
    const bool sameLine = wasRunning && newRate == rate && newNum == num && newDen == den && newOffset == sourceOffset
        && alike == ! converting;

    // One to one, the clock numbers its frames anew within a phase (a rate read at last, a
    // freewheel that counted a frame too many): the edges run on where they were, under their
    // new numbers, as the clock's own do.
    const bool renumbered = wasRunning && alike && ! converting && clock.getPhaseNumber() == clockPhase;
    const auto lastFrame = refFrame;
    const auto lastSample = refSample, lastSpacing = samplesPerSourceFrame;

    rate = newRate;
    sourceRate = counting;

    if (newNum != num || newDen != den)
    {
        num = newNum;
        den = newDen;
        outputPerSource = (double) num / (double) den;
        sourcePerOutput = (double) den / (double) num;
    }
    sourceOffset = newOffset;
    labelOffset = alike ? sourceOffsetFrames : 0;
    converting = ! alike;

    // The clock's phase as a line through two of its frame entries. Backwards the tape enters
    // a frame from its end, so frame f's start is where it enters frame f - 1.
    const bool backwards = clock.isBackwards();
    refFrame = clock.frameAt (windowStart);
    refSample = clock.entrySampleOf (backwards ? refFrame - 1 : refFrame);
    samplesPerSourceFrame = clock.entrySampleOf (refFrame + 1) - clock.entrySampleOf (refFrame);
    stopSample = clock.getStopSample();

    if (! (std::abs (samplesPerSourceFrame) > 0.0))
        return;

    period = std::abs (samplesPerSourceFrame) * sourcePerOutput;
    running = true;

    if (renumbered)
    {
        // Nearly always the frame lies where the last block's line has it, give or take the
        // loop's corrections: the numbers stand. Otherwise the next edge keeps its sample.
        const auto predicted = lastSample + (double) (refFrame - lastFrame) * lastSpacing;

        if (std::abs (predicted - refSample) >= 0.5 * std::abs (samplesPerSourceFrame))
        {
            const auto due = lastSample + ((double) cursor * 0.25 - (double) lastFrame) * lastSpacing;
            cursor = (juce::int64) std::llround (quarterAt (due));
        }

        return;
    }

    bool continuous = sameLine;

    if (converting)
    {
        // The moment is the source's count since its own midnight.
        const auto sourceDay = TimecodeArithmetic::framesPerDay (counting);
        const auto wrap = floorMod (refFrame + sourceOffset, sourceDay) - (refFrame + sourceOffset);

        if (! sameLine)
        {
            sourceWrap = wrap;
            dayShift = 0;
        }
        else if (wrap != sourceWrap)
        {
            // Where both days last as long, a midnight of the source is one of the output's:
            // the count runs on and only the labels wrap.
            const auto moved = (wrap - sourceWrap) * num;
            const auto outputDay = TimecodeArithmetic::framesPerDay (rate);

            if (moved % (den * outputDay) == 0)
                dayShift -= moved / den;
            else
                continuous = false;

            sourceWrap = wrap;
        }
    }
    else
    {
        sourceWrap = 0;
        dayShift = 0;
    }

    if (! continuous || clock.getPhaseNumber() != clockPhase)
    {
        startPhase (clock, windowStart, ! continuous ? wasRunning || clock.isPhaseAnnounced() : clock.isPhaseAnnounced());
        return;
    }

    // A step that the clock does not call a phase of its own (an offset at the source's
    // rate moved, a source's rate changed its count): start afresh where the output is.
    if (std::abs ((double) cursor - quarterAt ((double) windowStart)) > 8.0)
        startPhase (clock, windowStart, true);
}

void OutputTimebase::startPhase (const TimecodeClock& clock, juce::int64 windowStart, bool announce) noexcept
{
    clockPhase = clock.getPhaseNumber();
    ++phaseNumber;
    phaseAnnounced = announce;
    firstOfPhase = true;
    direction = clock.isBackwards() ? -1 : 1;

    // As the clock does: the first edge is the one that closes the frame that started the
    // phase, or the first one of the window if that lies further on.
    // The loop in forEachEdge passes over what is due before the window, by the clock's rule;
    // starting a quarter early leaves the edge at the window's start to that rule.
    const auto phaseFirst = 4.0 * outputPosition ((double) clock.getPhaseFirstBoundary() * 0.25);
    const auto windowFirst = quarterAt ((double) windowStart - 0.0625 * period) - (double) direction;

    if (direction > 0)
        cursor = (juce::int64) std::ceil (juce::jmax (phaseFirst, windowFirst) - 1.0e-9);
    else
        cursor = (juce::int64) std::floor (juce::jmin (phaseFirst, windowFirst) + 1.0e-9);
}

//==============================================================================
double OutputTimebase::midnightBefore (double limit) noexcept
{
    const auto never = std::numeric_limits<double>::infinity();

    if (! converting)
        return never;

    // The source's position at the end of the window, and the day it is in there.
    const auto sourceDay = TimecodeArithmetic::framesPerDay (sourceRate);
    const auto last = (juce::int64) std::floor ((double) refFrame + (limit - refSample) / samplesPerSourceFrame);
    const auto wrap = floorMod (last + sourceOffset, sourceDay) - (last + sourceOffset);

    if (wrap == sourceWrap)
        return never;

    nextWrap = wrap;

    // Forwards the count reaches a day, backwards it falls below 0.
    const auto crossing = (double) ((direction > 0 ? sourceDay : 0) - sourceOffset - sourceWrap);
    return sampleOfSource (crossing);
}

bool OutputTimebase::crossMidnight (double sample) noexcept
{
    const auto moved = (nextWrap - sourceWrap) * num;
    const auto outputDay = TimecodeArithmetic::framesPerDay (rate);
    sourceWrap = nextWrap;

    if (moved % (den * outputDay) == 0)
    {
        dayShift -= moved / den;
        return false;
    }

    ++phaseNumber;
    phaseAnnounced = true;
    firstOfPhase = true;
    const auto q = quarterAt (sample);
    cursor = direction > 0 ? (juce::int64) std::ceil (q - 1.0e-9) : (juce::int64) std::floor (q + 1.0e-9);
    return true;
}
