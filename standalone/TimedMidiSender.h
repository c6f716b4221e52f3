#pragma once

#include "MidiEventQueue.h"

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
    than a latency (and at least staleLimitFloor) after it fell due is dropped and counted, so
    a stall never turns into a late burst. stop() ends the thread at once and discards what is
    still queued.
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
        position plus `latencySamples`, at `sampleRate`.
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

    static constexpr std::chrono::nanoseconds staleLimitFloor { std::chrono::milliseconds (5) };

private:
    //==============================================================================
    struct MidiOutputSink : public Sink
    {
        void sendMidi (const juce::uint8* data, int size) override;
        juce::MidiOutput* output = nullptr;
    };

    void run();
    void sendOne (const TimedMidiEvent&);

    //==============================================================================
    MidiEventQueue queue;
    std::thread thread;
    std::atomic<bool> stopRequested { false };

    std::mutex sinkLock;
    Sink* sink = nullptr;
    MidiOutputSink outputSink;

    std::atomic<juce::int64> staleAfterNs { staleLimitFloor.count() };

    std::atomic<int> numQueued { 0 }, numSent { 0 }, numUnrouted { 0 },
        numOverflowed { 0 }, numStale { 0 }, numDiscarded { 0 };

    JUCE_DECLARE_NON_COPYABLE (TimedMidiSender)
};

} // namespace ZelStandalone
