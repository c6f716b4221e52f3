#pragma once

#include "engine/timecode/TimecodeArithmetic.h"

#include <cmath>

//==============================================================================
/** Where the tape is, between and beyond the frames read from it.

    Fed every frame the processor takes, with the sample of the stream at which the frame
    starts, the clock follows the edges between frames with a small loop filter on phase and
    period, so that it can say where any frame edge falls, including edges that lie ahead of
    the last frame decoded. Positions are linear frame counts at the clock's rate.

    - Unlocked: three frames in a row that follow on, evenly spaced, lock it; the last two
      give the period.
    - Locked: a frame where the clock expects it corrects phase and period a little; two
      spacings in a row that agree with each other but not with the period set the period
      anew (the tape changed speed). A frame anywhere else is held; a second one that follows
      on from it confirms a jump, a turn of direction or a change of speed that the frames in
      between account for, and the clock starts a new phase there, at the speed the two
      frames measure.
    - Freewheeling: frames stopped coming. The clock counts on at the measured period for the
      freewheel time; a frame within one frame of where it expects one carries on from there,
      anything else locks afresh. Past the freewheel time it is unlocked again.

    No allocation, no lock: the audio thread owns it.
*/
class TimecodeClock
{
public:
    enum class State
    {
        unlocked,
        locked,
        freewheeling
    };

    /** What the clock made of a frame. */
    enum class FrameResult
    {
        locked,    // started a new phase after having none: a receiver must be told where
        jumped,    // started a new phase elsewhere: a jump or locate
        turned,    // started a new phase running the other way from where it was
        respeeded, // started a new phase at the tape's new speed, from where it was
        followed,  // where the clock expected it
        resumed,   // after a freewheel, within a frame of where the clock expected it
        held       // nothing confirms it yet
    };

    /** A quarter-frame boundary of the tape, crossed at `sample`: the start of `frame` plus
        `quarter` quarters of it. Running backwards the tape crosses the same boundaries as
        forwards, in descending order, so quarter 0 of a frame is where the tape leaves it.
    */
    struct Edge
    {
        juce::int64 sample;
        juce::int64 frame;
        int quarter;
        bool backwards;
        bool firstOfPhase; // the first edge since the clock started a new phase
        bool announce;     // that phase needs the receiver told the position

        /** The boundary as one count of quarter frames: 4 * frame + quarter. */
        juce::int64 position() const noexcept { return 4 * frame + quarter; }
    };

    //==============================================================================
    /** Forgets everything and counts at `sampleRate` from here on. */
    void reset (double sampleRate) noexcept;

    /** How long to count on without frames, in samples; 0 stops at once. */
    void setFreewheelSamples (juce::int64 samples) noexcept { freewheelSamples = juce::jmax ((juce::int64) 0, samples); }

    /** The rate that labels count at. A change keeps the position of the last frame taken. */
    void setRate (const FrameRate&) noexcept;
    const FrameRate& getRate() const noexcept { return rate; }

    /** The rate labels are counted at: the rate, or 30 frames per second while it is unknown. */
    FrameRate getCountingRate() const noexcept { return rate.isKnown() ? rate : FrameRate { 30, rate.dropFrame }; }

    /** A frame taken from the decoder: its label, the stream sample where it starts and its
        direction of play.
    */
    FrameResult takeFrame (const Timecode&, juce::int64 startSample, bool backwards) noexcept;

    /** Moves the clock's idea of now to `sample` (the end of a block): frames expected before it
        and not seen make it freewheel, and a freewheel past its time unlocks it.
    */
    void advanceTo (juce::int64 sample) noexcept;

    /** Calls `onEdge (const Edge&)` for every quarter-frame boundary crossed in [start, end), in
        order. Boundaries crossed well before `start` that no call has handed out yet are passed
        over: whoever sends them could only send them late. Call it once per block, after the
        block's frames and advanceTo(); the range may lie ahead of what has been read, which
        the clock then predicts.
    */
    template <typename EdgeHandler>
    void forEachEdge (juce::int64 start, juce::int64 end, EdgeHandler&& onEdge) noexcept
    {
        if (state == State::unlocked || ! cursorValid)
            return;

        const auto limit = juce::jmin ((double) end, stopSample());

        for (;; cursor += direction)
        {
            const auto due = boundarySample (cursor);

            if (! (due < limit))
                return;

            // The loop's corrections move boundaries by a sample or two, which may put one
            // that was not due in the last block just before this one: that one still goes.
            if (due < (double) start - 0.0625 * period)
                continue;

            const auto frame = floorDiv4 (cursor);
            onEdge (Edge { juce::jmax (start, (juce::int64) std::floor (due)), frame, (int) (cursor - 4 * frame), direction < 0,
                           cursorFirstOfPhase, phaseAnnounced });
            cursorFirstOfPhase = false;
        }
    }

    /** Where counting on without frames ends: no boundary is handed out from here on. */
    double getStopSample() const noexcept { return stopSample(); }

    /** Where the tape enters `frame`, as the current phase has it: the frame's start
        forwards, its end backwards. Meaningful while the clock runs.
    */
    double entrySampleOf (juce::int64 frame) const noexcept { return boundarySample (4 * (frame + (direction < 0 ? 1 : 0))); }

    /** The frame the tape is in at `sample`, as the current phase has it. */
    juce::int64 frameAt (juce::int64 sample) const noexcept;

    /** Counts the phases started so far: a new one means a lock, a jump, a turn or a change of
        speed, which whoever follows the edges must start afresh from.
    */
    juce::uint32 getPhaseNumber() const noexcept { return phaseNumber; }
    bool isPhaseAnnounced() const noexcept { return phaseAnnounced; }

    /** The first boundary forEachEdge hands out in the current phase, in quarter frames, for an
        output that counts the phase's edges for itself.
    */
    juce::int64 getPhaseFirstBoundary() const noexcept { return phaseFirstBoundary; }

    //==============================================================================
    State getState() const noexcept { return state; }
    bool isRunning() const noexcept { return state != State::unlocked; }
    bool isBackwards() const noexcept { return direction < 0; }

    /** The frame to show: the last one followed while locked, the last one counted to while
        freewheeling, the last one seen otherwise.
    */
    juce::int64 getDisplayFrame() const noexcept { return displayFrame; }
    bool hasDisplayFrame() const noexcept { return displayValid; }

    /** Samples per frame as the loop filter has it now. */
    double getPeriod() const noexcept { return period; }

    /** Samples per frame over the whole current run of followed frames, and its length in
        samples: far steadier than the loop's own period once the run is long.
    */
    double getRunPeriod() const noexcept;
    juce::int64 getRunLength() const noexcept { return runSteps > 0 ? runLastSample - runFirstSample : 0; }

    /** The label of a linear frame count at the clock's rate, `offsetFrames` later, wrapped
        to the day.
    */
    Timecode labelOf (juce::int64 frame, juce::int64 offsetFrames = 0) const noexcept;
    juce::int64 countOf (const Timecode& t) const noexcept { return TimecodeArithmetic::toFrameCount (t, getCountingRate()); }

    /** The loop's corrections per frame, as fractions of the phase error. */
    static constexpr double phaseGain = 0.25;
    static constexpr double periodGain = 0.03;

    /** Two frames whose spacing differs from the period by more than this have a new speed. */
    static constexpr double speedChangeTolerance = 0.03;

    /** Frames in a row that lock an unlocked clock. */
    static constexpr int framesToLock = 3;

private:
    //==============================================================================
    double edgeSampleOf (juce::int64 frame, int quarter) const noexcept
    {
        return anchorSample + ((double) ((frame - anchorFrame) * direction) + quarter * 0.25) * period;
    }

    /** When the tape crosses a boundary counted in quarter frames. Played backwards, a frame is
        read from its end: the anchor sample is where the tape enters the anchor frame from the
        frame after it.
    */
    double boundarySample (juce::int64 quarters) const noexcept
    {
        const auto anchorQuarters = 4 * (anchorFrame + (direction < 0 ? 1 : 0));
        return anchorSample + (double) ((quarters - anchorQuarters) * direction) * 0.25 * period;
    }

    static juce::int64 floorDiv4 (juce::int64 quarters) noexcept { return quarters >= 0 ? quarters / 4 : -((3 - quarters) / 4); }

    double stopSample() const noexcept;
    double expectedBy() const noexcept;
    void startPhase (const Timecode&, juce::int64 frame, juce::int64 startSample, int newDirection, double newPeriod, bool announce) noexcept;
    void follow (const Timecode&, juce::int64 frame, juce::int64 startSample) noexcept;
    void remember (const Timecode&, juce::int64 frame, juce::int64 startSample, int frameDirection, bool held) noexcept;
    bool plausiblePeriod (double p) const noexcept { return p >= shortestPeriod && p <= longestPeriod; }

    double sampleRate = 48000.0;
    double shortestPeriod = 0.0, longestPeriod = 0.0;
    juce::int64 freewheelSamples = 0;
    FrameRate rate;
    State state = State::unlocked;

    int direction = 1;
    juce::int64 anchorFrame = 0;
    double anchorSample = 0.0;
    double period = 0.0;

    // The frame last followed (or that locked the clock), and the last one seen at all.
    juce::int64 lastFollowedFrame = 0;
    Timecode lastFollowedLabel, lastSeenLabel;
    juce::int64 lastSeenFrame = 0, lastSeenSample = 0;
    int lastSeenDirection = 1;
    bool anySeen = false, lastSeenHeld = false;
    int seenRun = 0; // frames in a row, each following on from the one before
    double lastSeenSpacing = 0.0;
    bool spacingSteady = false; // the last frame's spacing agreed with the one before

    juce::int64 displayFrame = 0;
    bool displayValid = false;

    juce::int64 runFirstSample = 0, runLastSample = 0, runSteps = 0;

    juce::int64 cursor = 0; // the next boundary to hand out, in quarter frames
    juce::int64 phaseFirstBoundary = 0;
    bool cursorValid = false, cursorFirstOfPhase = false, phaseAnnounced = false;
    juce::uint32 phaseNumber = 0;
};
