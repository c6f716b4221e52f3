#pragma once

#include "engine/timecode/FrameEdgeList.h"
#include "engine/clock/TimecodeClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

//==============================================================================
/** Turns the timecode clock's quarter-frame boundaries into MIDI Time Code: a continuous
    stream of quarter-frame pieces, four a frame, each stamped at the sample where it falls
    due, or a ten-byte full-frame System Exclusive message on every frame edge.

    A cycle of eight pieces names the frame whose start carries its piece 0; forwards that is
    its first piece, backwards (pieces 7 to 0, on the same boundaries crossed the other way)
    its last. At 24, 30 and 30 drop-frame every cycle names an even frame. The timecode is
    taken once for the whole cycle, so a receiver never assembles two frames into one time,
    and a cycle that loses a boundary (a new phase, a block that came too late) is not
    finished: the stream goes on at the next cycle start.

    A new phase that must be announced (a lock, a jump), and a return to the play range, send
    a full-frame message at the next frame edge, naming the frame that starts there. Outside
    the play range (shuttle, spooling, slow play) no pieces go out, only a full frame every
    `shuttleFullFrameSeconds` naming where the tape is. Audio thread only.
*/
class MtcSender
{
public:
    MtcSender() = default;

    struct BlockInput
    {
        juce::int64 blockStart; // the block's first sample in the clock's stream
        int numSamples;
        bool sendFullFrame;
        int mtcRateCode;
        juce::int64 offsetFrames; // added to every timecode sent
        double sampleRate = 48000.0;

        /** How far ahead of the clock's stream the messages are stamped, in samples: a message
            at block position p names the tape at stream sample blockStart + lead + p. It makes
            up the time between a block's processing and its messages leaving the interface.
        */
        juce::int64 lead = 0;

        /** Samples per frame at normal speed; 0 while the rate is not known (taken as in play). */
        double nominalPeriod = 0.0;

        bool sendUserBits = false;
        bool userBitsKnown = false;
        juce::uint32 userBits = 0; // binary groups 1 to 8, group 1 in the lowest four bits
        int userBitFlags = 0;      // the two binary group flags, as the message's last byte
    };

    /** Adds this block's messages to `midi`, at sample positions within the block, and every
        frame edge the block crosses to `frameEdges` when one is given, stamped alike: one
        entry per frame edge whatever the speed, none while the clock does not run. `clock` is
        the TimecodeClock, or anything that hands out edges and labels as it does (an output's
        own timebase at another rate).
    */
    template <typename Clock>
    void process (Clock& clock, const BlockInput& in, juce::MidiBuffer& midi, FrameEdgeList* frameEdges = nullptr) noexcept;

    //==============================================================================
    static std::array<juce::uint8, 10> makeFullFrame (const Timecode&, int mtcRateCode) noexcept;
    static juce::uint8 makeQuarterFrameData (int piece, const Timecode&, int mtcRateCode) noexcept;
    static std::array<juce::uint8, 15> makeUserBits (juce::uint32 userBits, int flags) noexcept;

    /** True where every cycle must name an even frame: all rates but 25. */
    static bool cyclesStartOnEvenFrames (int mtcRateCode) noexcept { return mtcRateCode != MtcRateCode::fps25; }

    static constexpr int piecesPerCycle = 8;

    /** Speeds, as multiples of normal, at which quarter-frames follow the tape: varispeed, with
        a little room for a tape that is off by a hair at 1.1.
    */
    static constexpr double slowestPlaySpeed = 0.88, fastestPlaySpeed = 1.12;

    /** Outside the play range a full frame goes out at the first frame edge this long after
        the last one.
    */
    static constexpr double shuttleFullFrameSeconds = 0.4;

private:
    //==============================================================================
    template <typename Clock>
    void edge (Clock&, const TimecodeClock::Edge&, const BlockInput&, juce::int64 windowStart, juce::MidiBuffer&,
               FrameEdgeList*) noexcept;
    void addFullFrame (const Timecode&, int rateCode, int position, juce::MidiBuffer&) noexcept;

    bool cycleRunning = false;
    juce::int64 cycleFrame = 0, nextBoundary = 0;
    Timecode cycleTimecode;
    int cycleRateCode = 0;

    juce::uint32 phaseSeen = 0;
    bool clockWasRunning = false;
    bool announcePending = false;
    bool inPlayRange = true;
    juce::int64 lastFullFrameSample = 0;
    bool fullFrameSent = false;

    bool userBitsPending = false, userBitsSent = false;
    juce::uint32 userBitsLastSent = 0;
    int userBitFlagsLastSent = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MtcSender)
};

//==============================================================================
template <typename Clock>
void MtcSender::process (Clock& clock, const BlockInput& in, juce::MidiBuffer& midi, FrameEdgeList* frameEdges) noexcept
{
    const auto windowStart = in.blockStart + in.lead;

    if (! clock.isRunning())
    {
        cycleRunning = false;
        clockWasRunning = false;
        return;
    }

    if (! clockWasRunning || clock.getPhaseNumber() != phaseSeen)
    {
        phaseSeen = clock.getPhaseNumber();
        cycleRunning = false;

        if (clock.isPhaseAnnounced())
        {
            announcePending = true;
            userBitsPending = true;
        }
    }

    clockWasRunning = true;

    const auto speed = in.nominalPeriod > 0.0 && clock.getPeriod() > 0.0 ? in.nominalPeriod / clock.getPeriod() : 1.0;
    const bool playRange = speed >= slowestPlaySpeed && speed <= fastestPlaySpeed;

    if (playRange && ! inPlayRange)
        announcePending = true;

    if (! playRange && inPlayRange)
    {
        // The first frame edge out of range says where the tape is, the rest follow at the
        // shuttle's pace.
        cycleRunning = false;
        fullFrameSent = false;
    }

    inPlayRange = playRange;

    clock.forEachEdge (windowStart, windowStart + in.numSamples,
                       [&] (const TimecodeClock::Edge& e) { edge (clock, e, in, windowStart, midi, frameEdges); });
}

template <typename Clock>
void MtcSender::edge (Clock& clock, const TimecodeClock::Edge& e, const BlockInput& in, juce::int64 windowStart,
                      juce::MidiBuffer& midi, FrameEdgeList* frameEdges) noexcept
{
    const auto position = (int) juce::jlimit ((juce::int64) 0, (juce::int64) in.numSamples - 1, e.sample - windowStart);
    const auto boundary = e.position();
    const auto step = e.backwards ? -1 : 1;

    if (cycleRunning && boundary != nextBoundary)
        cycleRunning = false;

    if (e.quarter == 0)
    {
        // Backwards the tape leaves a frame at its start and enters the one before.
        const auto entered = e.backwards ? e.frame - 1 : e.frame;

        if (frameEdges != nullptr)
            frameEdges->add ({ (int) (e.sample - windowStart), clock.labelOf (entered, in.offsetFrames), in.mtcRateCode, e.backwards });

        const bool fast = in.nominalPeriod > 0.0 && in.nominalPeriod / clock.getPeriod() > fastestPlaySpeed;
        const bool shuttleDue = ! inPlayRange
            && (! fullFrameSent || (double) (e.sample - lastFullFrameSample) >= shuttleFullFrameSeconds * in.sampleRate);

        if (announcePending || (in.sendFullFrame && ! fast) || shuttleDue)
        {
            addFullFrame (clock.labelOf (entered, in.offsetFrames), in.mtcRateCode, position, midi);
            lastFullFrameSample = e.sample;
            announcePending = false;
        }

        if (in.sendUserBits && in.userBitsKnown
            && (userBitsPending || ! userBitsSent || in.userBits != userBitsLastSent || in.userBitFlags != userBitFlagsLastSent))
        {
            const auto message = makeUserBits (in.userBits, in.userBitFlags);
            midi.addEvent (message.data(), (int) message.size(), position);
            userBitsSent = true;
            userBitsLastSent = in.userBits;
            userBitFlagsLastSent = in.userBitFlags;
        }

        userBitsPending = false;
    }

    if (in.sendFullFrame || ! inPlayRange)
    {
        cycleRunning = false;
        return;
    }

    if (! cycleRunning)
    {
        // A cycle starts on the boundary that carries its first piece: piece 0 at the start of
        // its frame forwards, piece 7 three quarters into the frame after it backwards.
        if (e.quarter != (e.backwards ? 3 : 0))
            return;

        const auto frame = e.backwards ? e.frame - 1 : e.frame;
        const auto timecode = clock.labelOf (frame, in.offsetFrames);

        if (cyclesStartOnEvenFrames (in.mtcRateCode) && (timecode.frames & 1) != 0)
            return;

        cycleRunning = true;
        cycleFrame = frame;
        cycleTimecode = timecode;
        cycleRateCode = in.mtcRateCode;
    }

    const auto piece = (int) (boundary - 4 * cycleFrame);
    const juce::uint8 message[] = { 0xf1, makeQuarterFrameData (piece, cycleTimecode, cycleRateCode) };
    midi.addEvent (message, 2, position);
    nextBoundary = boundary + step;

    if (piece == (e.backwards ? 0 : piecesPerCycle - 1))
        cycleRunning = false;
}
