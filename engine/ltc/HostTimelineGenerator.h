#pragma once

#include "LtcLevel.h"
#include "engine/timecode/Timecode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

//==============================================================================
/** LTC laid on a host's timeline, for a plug-in: every frame starts where its timecode falls
    on the timeline, so the stripe follows the host's transport through starts, stops, locates
    and loops without ever running on by itself.

    Nothing is carried from one block to the next: each sample's level follows from its place on
    the timeline alone. That is what lets a locate or a loop take effect on the very next block.
    The biphase phase-correction bit gives every frame an even number of transitions, so every
    frame starts on the same level and the level anywhere in a frame depends on that frame only.
*/
class HostTimelineGenerator
{
public:
    HostTimelineGenerator() = default;

    //==============================================================================
    /** Where the host's transport is at the start of a block, in samples of the timeline. */
    struct Transport
    {
        bool playing = false;
        juce::int64 timeInSamples = 0;

        /** A loop whose end falls inside the block jumps back to its start there, when the host
            says where its loop is (in beats, with the tempo, which are turned into samples).
        */
        bool looping = false;
        juce::int64 loopStart = 0, loopEnd = 0;

        /** The host's own frame rate; unknown when it gives none or one LTC cannot carry. */
        FrameRate hostRate;
    };

    /** The transport of a play head's position, at the given sample rate. */
    static Transport transportOf (const juce::AudioPlayHead::PositionInfo&, double sampleRate) noexcept;

    /** Audio thread, once every block: the transport for a block of `numSamples` samples. A
        play head that has a position gives it; without one (an LV2 host tells of the transport
        only when it changes, and JUCE's LV2 wrapper then has no position) the transport of the
        last block carries on from where that block ended, looping as it did.
    */
    Transport follow (const juce::Optional<juce::AudioPlayHead::PositionInfo>&, double sampleRate, int numSamples) noexcept;

    /** Where a transport is after `numSamples` samples, its loop included. */
    static juce::int64 timelineAfter (const Transport&, juce::int64 numSamples) noexcept;

    /** The host's rate as a timecode rate: 24, 23.976, 25, 30, 29.97 drop or not; any other
        is unknown.
    */
    static FrameRate toFrameRate (const juce::AudioPlayHead::FrameRate&) noexcept;

    //==============================================================================
    /** Any thread. The timecode at the timeline's zero (01:00:00:00 at bar 1 is the usual
        studio choice); from the next block.
    */
    void setStartOffset (const Timecode& offset) noexcept { startOffset.store (offset); }
    Timecode getStartOffset() const noexcept { return startOffset.load(); }

    /** Audio thread. While the transport plays, clears every channel and writes the LTC of the
        block's stretch of the timeline into channels 0 and 1 at the peak level given, at the
        host's rate when it gives one and at `fallbackRate` otherwise; returns true. While it is
        stopped, leaves the buffer alone and returns false. No allocation, no lock.
    */
    bool process (juce::AudioBuffer<float>&, const Transport&, const FrameRate& fallbackRate, double sampleRate,
                  double levelDbfs) noexcept;

    /** The timecode of the frame that holds the given timeline sample. */
    static Timecode timecodeAt (juce::int64 timelineSample, const Timecode& startOffset, const FrameRate&,
                                double sampleRate) noexcept;

private:
    //==============================================================================
    struct Frame
    {
        bool valid = false;
        juce::int64 index = 0; // frames from the timeline's zero
        FrameRate rate;
        Timecode offset;
        bool bits[80] {};
        bool highBefore[80] {}; // the level over the first half of each bit
        float dc = 0.0f;        // the frame's mean level, in steps of one peak
    };

    void prepareFrame (juce::int64 index, const FrameRate&, const Timecode& offset) noexcept;

    AtomicTimecode startOffset;
    Transport carried; // audio thread: the last block's transport, at the block's end
    LtcLevel level;
    Frame frame; // audio thread: the frame of the last sample written

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostTimelineGenerator)
};
