#pragma once

#include "engine/analysis/LtcSignalAnalyser.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

//==============================================================================
/** What the live analysis shows: the figures of the last few seconds of the LTC input, with
    a point for each frame (`figures.frames`) to plot.
*/
struct LiveAnalysis
{
    /** Bumped with every snapshot the measuring thread publishes; 0 until the first. */
    juce::int64 sequence = 0;

    double sampleRate = 0.0;

    /** The stream position of the newest sample measured, and how many seconds of signal the
        figures cover (at most AnalysisTap::windowSeconds).
    */
    juce::int64 newestSample = 0;
    double secondsCovered = 0.0;

    /** Samples the audio thread had to drop since watching began, the ring being full. */
    juce::int64 droppedSamples = 0;

    LtcAnalysis figures;
};

//==============================================================================
/** Hands what comes in on the LTC input to a measuring thread, which keeps the figures of
    the last `windowSeconds` up to date while someone watches them.

    The audio thread copies each block into a ring of its own and never waits: what finds the
    ring full is dropped and marks a gap there, after which the measuring starts afresh. The
    measuring thread runs only between startWatching() and stopWatching() (a page that
    shows), and the audio thread copies nothing at other times. The snapshot is guarded by a
    mutex that only the measuring thread and the readers of the snapshot take.
*/
class AnalysisTap : private juce::Thread
{
public:
    AnalysisTap();
    ~AnalysisTap() override;

    //==============================================================================
    /** While no block is processed: sizes the ring for `ringSeconds` at `sampleRate` and
        starts the measuring afresh (it goes on running if it ran).
    */
    void prepare (double sampleRate);

    /** Audio thread, before anything is written over the inputs: copies channels 0 and 1,
        summed and limited to [-1, 1] as the LTC reader takes them, while someone watches; a
        missing channel counts as silence.
    */
    void write (const juce::AudioBuffer<float>&) noexcept;

    //==============================================================================
    /** Message thread: someone begins or ends looking at the figures. The measuring thread
        runs while anyone looks; each start measures afresh.
    */
    void startWatching();
    void stopWatching();

    /** Whether the measuring thread runs. */
    bool isMeasuring() const noexcept { return isThreadRunning(); }

    /** Samples the audio thread has handed over that the measuring has not taken yet. */
    juce::int64 getBacklog() const noexcept
    {
        return written.load (std::memory_order_acquire) - consumed.load (std::memory_order_acquire);
    }

    /** Any thread: the snapshot published last. */
    LiveAnalysis getSnapshot() const;

    //==============================================================================
    static constexpr double windowSeconds = 10.0;
    static constexpr double ringSeconds = 4.0;

    /** How often the measuring thread looks at the ring, and publishes. */
    static constexpr int pollIntervalMs = 20, publishIntervalMs = 100;

private:
    //==============================================================================
    void run() override;
    void startMeasuringIfWatched();
    void stopMeasuring();
    int readFromRing (float* destination, int maximum, bool& gapBefore) noexcept;
    void publish (const LtcSignalAnalyser&, juce::int64 measuredFrom, juce::int64 measuredTo);

    //==============================================================================
    // Changed only while the measuring thread is stopped and no block is processed.
    juce::HeapBlock<float> ring;
    juce::int64 capacity = 0;
    double rate = 0.0;

    // The ring's single producer (the audio thread) and single consumer (the measuring thread).
    std::atomic<juce::int64> written { 0 }, consumed { 0 };
    std::atomic<juce::int64> gapAt { -1 }, dropped { 0 };
    std::atomic<bool> accepting { false };

    // Serialises prepare() with the watchers' calls; never taken by the audio thread.
    std::mutex control;
    int watchers = 0;

    // The measuring thread's own, set before it starts.
    juce::int64 gapHandled = -1, droppedAtStart = 0;

    mutable std::mutex snapshotLock;
    LiveAnalysis snapshot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalysisTap)
};
