#pragma once

#include "engine/clock/TimecodeClock.h"
#include "engine/settings/OutputSettings.h"

#include <limits>

//==============================================================================
/** An output's own view of the clock: its frame and quarter-frame edges at the output's rate,
    and the labels they carry.

    At the rate read (or a rate of the same numbering: 24 for 23.976, 30 for 29.97) frames go
    one to one and the edges are the clock's own. At another rate the output names, at each of
    its edges, the moment the clock stands at: the source's count since midnight (the offset
    that moves everything included) over the source's real frames per second, times the
    output's. Its edges fall where that moment crosses the output's frames, worked out from
    where the clock puts its own; backwards, jumps and freewheel follow the clock's phases.
    The source's midnight is the output's: where the two days differ in length (drop-frame,
    the pulled-down rates) the output jumps there as at any jump.

    Audio thread; no allocation. It offers what MtcSender asks of a clock, so a sender takes
    either.
*/
class OutputTimebase
{
public:
    using Edge = TimecodeClock::Edge;

    /** The rate this output sends at; from the next follow(). */
    void setRate (OutputRate r) noexcept { outputRate = r; }
    OutputRate getOutputRate() const noexcept { return outputRate; }

    /** Takes the clock as the block left it, for the edges of [windowStart, ...). The
        source's rate is the rate read (not known yet: the clock's counting rate, and an
        output at a rate of its own waits); `sourceOffsetFrames` is the offset that moves
        everything, at the source's rate.
    */
    void follow (const TimecodeClock&, const FrameRate& sourceRate, juce::int64 sourceOffsetFrames, juce::int64 windowStart) noexcept;

    bool isRunning() const noexcept { return running; }
    juce::uint32 getPhaseNumber() const noexcept { return phaseNumber; }
    bool isPhaseAnnounced() const noexcept { return phaseAnnounced; }

    /** Samples per frame of the output. */
    double getPeriod() const noexcept { return period; }

    /** The rate the labels count at, and its MIDI Time Code rate code. */
    const FrameRate& getRate() const noexcept { return rate; }
    int getMtcRateCode() const noexcept { return rate.getMtcRateCode(); }

    /** True while the output counts at a rate of its own rather than one to one. */
    bool convertsRate() const noexcept { return converting; }

    /** As the clock's: the output's counting rate, its direction, where it enters frame
        `frame` (backwards from the frame's end), the frame at a sample and where it stops.
    */
    FrameRate getCountingRate() const noexcept { return rate; }
    bool isBackwards() const noexcept { return direction < 0; }
    double entrySampleOf (juce::int64 frame) const noexcept { return sampleOfQuarter (4 * (frame + (direction < 0 ? 1 : 0))); }
    juce::int64 frameAt (juce::int64 sample) const noexcept { return (juce::int64) std::floor (quarterAt ((double) sample) * 0.25); }
    double getStopSample() const noexcept { return stopSample; }

    /** The label of the output's frame `frame`, `offsetFrames` of the output's own later. */
    Timecode labelOf (juce::int64 frame, juce::int64 offsetFrames = 0) const noexcept
    {
        return TimecodeArithmetic::fromFrameCount (frame + labelOffset + offsetFrames, rate);
    }

    /** As TimecodeClock::forEachEdge, for the output's edges. */
    template <typename EdgeHandler>
    void forEachEdge (juce::int64 start, juce::int64 end, EdgeHandler&& onEdge) noexcept
    {
        if (! running)
            return;

        const auto limit = juce::jmin ((double) end, stopSample);
        auto midnight = midnightBefore (limit);

        for (;; cursor += direction)
        {
            auto due = sampleOfQuarter (cursor);

            if (due >= midnight)
            {
                if (crossMidnight (midnight))
                    due = sampleOfQuarter (cursor);

                midnight = std::numeric_limits<double>::infinity();
            }

            if (! (due < limit))
                return;

            if (due < (double) start - 0.0625 * period)
                continue;

            const auto frame = floorDiv4 (cursor);
            onEdge (Edge { juce::jmax (start, (juce::int64) std::floor (due)), frame, (int) (cursor - 4 * frame), direction < 0,
                           firstOfPhase, phaseAnnounced });
            firstOfPhase = false;
        }
    }

    //==============================================================================
    /** The output's count, in its own frames, of the moment a source count names: the count
        over the source's real frames per second, times the output's; one to one where the
        two number their frames alike. Neither wraps at midnight.
    */
    static double convertCount (double sourceCount, const FrameRate& from, const FrameRate& to) noexcept;

    /** True where `to` numbers frames as `from` does, so that frames go one to one. */
    static bool countsAlike (const FrameRate& from, const FrameRate& to) noexcept
    {
        return from.framesPerSecond == to.framesPerSecond && from.usesDropFrame() == to.usesDropFrame();
    }

private:
    //==============================================================================
    static juce::int64 floorDiv4 (juce::int64 quarters) noexcept { return quarters >= 0 ? quarters / 4 : -((3 - quarters) / 4); }
    static juce::int64 floorMod (juce::int64 a, juce::int64 b) noexcept { return ((a % b) + b) % b; }

    /** The output's position, in its frames, at a source position in the clock's frames. */
    double outputPosition (double sourcePosition) const noexcept;
    double sourcePosition (double outputPos) const noexcept;
    double sampleOfSource (double sourcePos) const noexcept { return refSample + (sourcePos - (double) refFrame) * samplesPerSourceFrame; }
    double sampleOfQuarter (juce::int64 quarters) const noexcept { return sampleOfSource (sourcePosition ((double) quarters * 0.25)); }
    double quarterAt (double sample) const noexcept;
    void startPhase (const TimecodeClock&, juce::int64 windowStart, bool announce) noexcept;

    /** Where the source passes its midnight before `limit`, converting; past it otherwise. */
    double midnightBefore (double limit) noexcept;

    /** Counts from the source's new day on from `sample`; true where the output starts a new
        phase there (its day lasts otherwise than the source's).
    */
    bool crossMidnight (double sample) noexcept;

    OutputRate outputRate = OutputRate::source;
    FrameRate rate, sourceRate;
    bool running = false, converting = false;
    juce::int64 labelOffset = 0;

    // The moment, as output frames: (source position + offset + wrap) * num / den + dayShift.
    juce::int64 num = 1, den = 1, sourceOffset = 0, sourceWrap = 0, dayShift = 0, nextWrap = 0;
    double outputPerSource = 1.0, sourcePerOutput = 1.0;

    // The clock's current phase as a line: source frame refFrame at refSample.
    juce::int64 refFrame = 0;
    double refSample = 0.0, samplesPerSourceFrame = 0.0, stopSample = 0.0, period = 0.0;

    int direction = 1;
    juce::int64 cursor = 0;
    juce::uint32 clockPhase = 0, phaseNumber = 0;
    bool phaseAnnounced = false, firstOfPhase = false;
};
