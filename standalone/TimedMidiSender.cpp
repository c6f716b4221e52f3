#include "TimedMidiSender.h"

#include <cmath>

#if ! JUCE_WINDOWS
    #include <pthread.h>
    #include <sched.h>
#endif

namespace ZelStandalone
{

namespace
{
juce::int64 toNanoseconds (TimedMidiSender::Clock::time_point t) noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (t.time_since_epoch()).count();
}

// New messages are due a block after they are queued at the earliest, so looking for them
// this often costs nothing in timing down to blocks of well under a millisecond.
constexpr auto idlePoll = std::chrono::microseconds (250);

// Bounds how long stop() can take while a message is due far ahead.
constexpr auto longestSleep = std::chrono::milliseconds (2);
} // namespace

//==============================================================================
TimedMidiSender::TimedMidiSender (int capacity) : queue (capacity) {}

TimedMidiSender::~TimedMidiSender()
{
    // Destroying a std::thread that is still joinable would terminate the process.
    stop();
}

void TimedMidiSender::start()
{
    if (thread.joinable())
        return;

    // Cleared before the thread exists; left set by an earlier stop(), it would make run() return
    // at once.
    stopRequested = false;
    thread = std::thread ([this] { run(); });
}

void TimedMidiSender::stop()
{
    if (thread.joinable())
    {
        stopRequested = true;
        thread.join();
    }

    // The consumer is gone, so clearing from here cannot race it.
    numDiscarded += queue.clear();
}

void TimedMidiSender::setSink (Sink* newSink)
{
    const std::lock_guard<std::mutex> lock (sinkLock);
    sink = newSink;
}

void TimedMidiSender::setMidiOutput (juce::MidiOutput* output)
{
    const std::lock_guard<std::mutex> lock (sinkLock);
    outputSink.output = output;
    sink = output != nullptr ? &outputSink : nullptr;
}

//==============================================================================
void TimedMidiSender::pushBlock (const juce::MidiBuffer& midi,
                                 Clock::time_point blockTime,
                                 double sampleRate,
                                 int latencySamples) noexcept
{
    if (sampleRate <= 0.0 || midi.isEmpty())
        return;

    const auto nsPerSample = 1.0e9 / sampleRate;
    const auto start = toNanoseconds (blockTime) + std::llround (latencySamples * nsPerSample);

    staleAfterNs.store (juce::jmax ((juce::int64) staleLimitFloor.count(), (juce::int64) std::llround (latencySamples * nsPerSample)),
                        std::memory_order_relaxed);

    for (const auto metadata : midi)
    {
        const auto due = start + std::llround (metadata.samplePosition * nsPerSample);

        if (queue.push (due, metadata.data, metadata.numBytes))
            numQueued.fetch_add (1, std::memory_order_relaxed);
        else
            numOverflowed.fetch_add (1, std::memory_order_relaxed);
    }
}

//==============================================================================
void TimedMidiSender::run()
{
#if ! JUCE_WINDOWS
    // Where the system grants it (as it does to the audio threads of a studio machine), the
    // lowest real-time priority keeps busy ordinary threads from delaying a due message. The
    // thread sleeps between messages, so it takes nothing from them; refused, it runs as is.
    sched_param param {};
    param.sched_priority = sched_get_priority_min (SCHED_FIFO);
    pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);
#endif

    while (! stopRequested.load (std::memory_order_relaxed))
    {
        const auto* event = queue.peek();

        if (event == nullptr)
        {
            std::this_thread::sleep_for (idlePoll);
            continue;
        }

        const auto now = toNanoseconds (Clock::now());

        if (event->due > now)
        {
            const auto wait = juce::jmin (event->due - now, (juce::int64) std::chrono::nanoseconds (longestSleep).count());
            std::this_thread::sleep_until (Clock::time_point (std::chrono::duration_cast<Clock::duration> (std::chrono::nanoseconds (now + wait))));
            continue;
        }

        if (now - event->due > staleAfterNs.load (std::memory_order_relaxed))
            numStale.fetch_add (1, std::memory_order_relaxed);
        else
            sendOne (*event);

        queue.pop();
    }
}

void TimedMidiSender::sendOne (const TimedMidiEvent& event)
{
    // Held throughout the send, which is what makes setSink() wait for it to finish.
    const std::lock_guard<std::mutex> lock (sinkLock);

    if (sink == nullptr)
    {
        numUnrouted.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    sink->sendMidi (event.bytes, event.size);
    numSent.fetch_add (1, std::memory_order_relaxed);
}

void TimedMidiSender::MidiOutputSink::sendMidi (const juce::uint8* data, int size)
{
    if (output != nullptr)
        output->sendMessageNow (juce::MidiMessage (data, size));
}

} // namespace ZelStandalone
