#pragma once

#include "MidiEventQueue.h"

#include "engine/system/WakeupSignal.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace ZelStandalone
{

//==============================================================================
/** Sends MIDI messages at the moment they fall due, from a thread of its own.

    The audio thread hands over each block's messages with the time the block began; every
    message is then sent at that time plus its position in the block plus a fixed latency,
    which gives the sending thread room to be woken. The hand-over goes through a queue whose
    room is reserved up front: pushBlock() allocates nothing, takes no lock and never waits.

    A message is sent at its due time or not at all: one that the sending thread reaches more
    than the stale limit (a quarter frame) after it fell due is dropped and counted, so a stall
    never turns into a late burst. A quarter-frame piece dropped so takes the rest of its cycle
    with it: a receiver would otherwise assemble pieces of two cycles into a time that never
    was. The stream goes on with the next cycle's first piece. stop() ends the thread at once
    and discards what is still queued.

    The thread sleeps until a message falls due or a push wakes it; with nothing queued it
    does not run at all.
*/
class TimedMidiSender
{
public:
    using Clock = std::chrono::steady_clock;

    /** Where the messages go; called on the sending thread only. */
    struct Sink
    {
        virtual ~Sink() = default;
        virtual void sendMidi (const juce::uint8* data, int size) = 0;
    };

    /** Room for `capacity` messages waiting to be sent. */
    explicit TimedMidiSender (int capacity = 2048);
    ~TimedMidiSender();

    //==============================================================================
    /** Starts the sending thread; does nothing if it runs. */
    void start();

    /** Ends the sending thread; nothing is sent once this returns, and whatever was still
        queued is discarded.
    */
    void stop();

    bool isRunning() const noexcept { return thread.joinable(); }

    /** Routes everything sent from now on; returns once a send to the previous sink (if one
        is under way) has finished, so the previous sink may then be destroyed. Null sends
        nothing (the messages count as unrouted). Never call this on the audio thread.
    */
    void setSink (Sink* newSink);

    /** The same for a framework MIDI output, which must outlive its use here. */
    void setMidiOutput (juce::MidiOutput* output);

    //==============================================================================
    /** Audio thread: queues the block's messages, each due at `blockTime` plus its sample
        position plus `latencySamples`, at `sampleRate`. Wakes the sending thread when anything
        was queued.
    */
    void pushBlock (const juce::MidiBuffer& midi,
                    Clock::time_point blockTime,
                    double sampleRate,
                    int latencySamples) noexcept;

    //==============================================================================
    /** Counters for tests and diagnostics; each only grows. */
    int getNumQueued() const noexcept { return numQueued.load(); }
    int getNumSent() const noexcept { return numSent.load(); }
    int getNumUnrouted() const noexcept { return numUnrouted.load(); }
    int getNumOverflowed() const noexcept { return numOverflowed.load(); }
    int getNumStale() const noexcept { return numStale.load(); }
    int getNumDiscarded() const noexcept { return numDiscarded.load(); }

    /** How late a message may leave; from now on. A quarter frame of the rate in use. */
    void setStaleLimit (std::chrono::nanoseconds limit) noexcept { staleAfterNs.store (limit.count(), std::memory_order_relaxed); }

    /** A quarter frame at 30 frames per second, the shortest a rate has. */
    static constexpr std::chrono::nanoseconds defaultStaleLimit { 1000000000 / 120 };

private:
    //==============================================================================
    struct MidiOutputSink : public Sink
    {
        void sendMidi (const juce::uint8* data, int size) override;
        juce::MidiOutput* output = nullptr;
    };

    void run();
    void sendOne (const TimedMidiEvent&);

    /** Whether a quarter-frame piece is to be dropped after `stale`, for the cycle it belongs to. */
    bool dropsWithItsCycle (const TimedMidiEvent&, bool stale) noexcept;

    //==============================================================================
    MidiEventQueue queue;
    std::thread thread;
    std::atomic<bool> stopRequested { false };
    WakeupSignal wake; // the audio thread wakes it: no lock, unlike a condition variable

    // The sending thread's view of the quarter-frame stream: the last piece seen, the
    // direction the pieces run, and whether the current cycle lost a piece.
    int lastPiece = -1, pieceStep = 1;
    bool droppingCycle = false;

    std::mutex sinkLock;
    Sink* sink = nullptr;
    MidiOutputSink outputSink;

    std::atomic<juce::int64> staleAfterNs { defaultStaleLimit.count() };

    std::atomic<int> numQueued { 0 }, numSent { 0 }, numUnrouted { 0 },
        numOverflowed { 0 }, numStale { 0 }, numDiscarded { 0 };

    JUCE_DECLARE_NON_COPYABLE (TimedMidiSender)
};

} // namespace ZelStandalone
