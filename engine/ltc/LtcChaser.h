#pragma once

#include "LtcLevel.h"
#include "engine/clock/TimecodeClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

//==============================================================================
/** What the chaser asks of whatever says where the frames fall: the timecode clock itself,
    or an output's own view of it at a rate of its own. The frames are the timeline's: their
    labels, rate, period and edges.
*/
class ChaseTimeline
{
public:
    virtual ~ChaseTimeline() = default;

    virtual bool isRunning() const noexcept = 0;
    virtual FrameRate getRate() const noexcept = 0; // not known yet: nothing is written
    virtual FrameRate getCountingRate() const noexcept = 0;
    virtual double getPeriod() const noexcept = 0;
    virtual bool isBackwards() const noexcept = 0;
    virtual double entrySampleOf (juce::int64 frame) const noexcept = 0;
    virtual juce::int64 frameAt (juce::int64 sample) const noexcept = 0;
    virtual double getStopSample() const noexcept = 0;
    virtual Timecode labelOf (juce::int64 frame, juce::int64 offsetFrames) const noexcept = 0;
    virtual juce::uint32 getPhaseNumber() const noexcept = 0;
    virtual bool isPhaseAnnounced() const noexcept = 0;
};

/** A timeline over anything that answers as TimecodeClock does. */
template <typename Clock>
class ChaseTimelineOf final : public ChaseTimeline
{
public:
    explicit ChaseTimelineOf (const Clock& c) noexcept : clock (c) {}

    bool isRunning() const noexcept override { return clock.isRunning(); }
    FrameRate getRate() const noexcept override { return clock.getRate(); }
    FrameRate getCountingRate() const noexcept override { return clock.getCountingRate(); }
    double getPeriod() const noexcept override { return clock.getPeriod(); }
    bool isBackwards() const noexcept override { return clock.isBackwards(); }
    double entrySampleOf (juce::int64 frame) const noexcept override { return clock.entrySampleOf (frame); }
    juce::int64 frameAt (juce::int64 sample) const noexcept override { return clock.frameAt (sample); }
    double getStopSample() const noexcept override { return clock.getStopSample(); }
    Timecode labelOf (juce::int64 frame, juce::int64 offsetFrames) const noexcept override { return clock.labelOf (frame, offsetFrames); }
    juce::uint32 getPhaseNumber() const noexcept override { return clock.getPhaseNumber(); }
    bool isPhaseAnnounced() const noexcept override { return clock.isPhaseAnnounced(); }

private:
    const Clock& clock;
};

//==============================================================================
/** Jam sync: LTC written where the timecode clock says the source is, at its rate, speed and
    direction, frame by frame.

    Each frame starts on the clock's frame edge and is encoded to end on the next one, so that
    its length follows the clock's period (varispeed) and the small corrections of its loop.
    Played backwards a frame goes out reversed. A frame once begun is always finished: a jump
    the clock confirms, a speed outside the play range or a clock that stops counting are
    taken at the end of a frame, followed by a closing transition and silence until the
    clock's next frame edge; so the output never carries a broken frame, and a jump costs at
    most a frame of silence.

    prepare() makes the encoder, with room for the longest frame the play range has; the rest
    runs on the audio thread and neither allocates, locks nor waits.
*/
class LtcChaser
{
public:
    LtcChaser() = default;
    ~LtcChaser();

    /** Not on the audio thread: makes an encoder for `sampleRate` and forgets any frame under
        way. False when the encoder cannot be made (a sample rate below 1).
    */
    bool prepare (double sampleRate);

    struct BlockInput
    {
        /** The clock's stream sample that the block's first output sample stands for: the
            block's start plus the lead that makes up the device latencies.
        */
        juce::int64 windowStart = 0;
        juce::int64 offsetFrames = 0; // added to the label of every frame written
        double levelDbfs = LtcLevel::defaultDbfs();

        /** The last frame read from an LTC source, whose user bits and binary group flags
            the frames written carry; none for another source.
        */
        const LTCFrame* source = nullptr;
    };

    /** Audio thread. Writes LTC or silence into channels 0 and 1 and clears the others. */
    void process (const TimecodeClock&, const BlockInput&, juce::AudioBuffer<float>&) noexcept;

    /** The same, with the frames where the timeline puts them, at its rate: its drop-frame
        flag and rate bits, its labels.
    */
    void process (const ChaseTimeline&, const BlockInput&, juce::AudioBuffer<float>&) noexcept;

    /** Audio thread. Drops the frame under way; what follows starts from silence. */
    void stop() noexcept;

    /** A frame is under way. */
    bool isPlaying() const noexcept { return samplesLeft > 0 || leadInLeft > 0; }

    /** After a jump, how far the clock's frame edge may lie from the end of the frame under
        way for the new place to follow on without a break, as a fraction of the period;
        farther off, the output waits for the edge.
    */
    static constexpr double jumpTolerance = 0.25;

    /** Without a jump the frames count on, each stretched or squeezed by at most this
        fraction towards the clock's edges (a change of speed the clock took a few frames to
        measure); only a clock this many periods away is taken up afresh, from its next edge.
    */
    static constexpr double largestStretch = 0.15, largestLag = 1.5;

private:
    //==============================================================================
    struct Plan
    {
        juce::int64 frame = 0;
        juce::int64 start = 0;
        double length = 0.0;
    };

    bool planFrame (const ChaseTimeline&, juce::int64 position, bool following, Plan&) noexcept;
    void encodeFrame (const ChaseTimeline&, const BlockInput&, const Plan&) noexcept;

    LTCEncoder* encoder = nullptr;
    double sampleRate = 0.0;
    double samplesPerFrameAtSpeedOne = 0.0; // the encoder's frame at speed 1

    LtcLevel level;
    juce::int64 playingFrame = 0;
    bool playingBackwards = false;
    juce::uint32 phaseSeen = 0;
    bool jumpPending = false; // the clock started an announced phase since the frame under way began

    ltcsnd_sample_t* frameSamples = nullptr; // inside the encoder's buffer
    int samplesLeft = 0, readIndex = 0;
    float frameDc = 0.0f;
    bool inverted = false;

    float lastOutput = 0.0f;                      // the sample written last: 0 in silence
    bool lastLevelHigh = false, anyLevel = false; // the last sample written that was not silence
    int tailLeft = 0;                             // samples of the closing transition still to write
    float tailValue = 0.0f;
    int leadInLeft = 0; // samples of the opening level before the frame under way
    float leadInValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LtcChaser)
};
