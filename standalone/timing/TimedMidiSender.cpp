/*
 * Sends MIDI events at their due times from a thread of its own, so that whoever calls pushBlock()
 * does not wait for the output. pushBlock() turns sample positions into due times in nanoseconds
 * and queues the events; run() peeks at the next one, sleeps until it is due, then sends it to the
 * sink or drops it as stale. The sink can change while the thread runs, under sinkLock. stop()
 * joins the thread before it clears the queue.
 */
#include "TimedMidiSender.h"

#include "engine/system/SendingThreadPriority.h"

#include <cmath>

namespace ZelStandalone
{

namespace
{
juce::int64 toNanoseconds (TimedMidiSender::Clock::time_point t) noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (t.time_since_epoch()).count();
}

// A push or stop wakes the thread; this only bounds a sleep should the system lose a wake-up.
constexpr std::chrono::milliseconds longestSleep { 250 };
} // namespace

//==============================================================================
TimedMidiSender::TimedMidiSender (int capacity) : queue (capacity) {}

TimedMidiSender::~TimedMidiSender()
{
    stop();
}

void TimedMidiSender::start()
{
    if (thread.joinable())
        return;

    // Cleared before the thread exists: left set by an earlier stop(), it would end run() at once.
    stopRequested = false;
    thread = std::thread ([this] { run(); });
}

void TimedMidiSender::stop()
{
    if (thread.joinable())
    {
        // Set before the wake-up, so that the woken loop finds it; events still queued are then
        // discarded, not sent.
        stopRequested = true;
        wake.notify();
        thread.join();
    }

    // The consumer is gone, so clearing from here cannot race it.
    numDiscarded += queue.clear();
}

void TimedMidiSender::setSink (Sink* newSink)
{
    // sendOne() holds this lock throughout a send, so once this returns the old sink is no longer
    // in use.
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
    // At 48000 Hz with a latency of 480 samples, an event at sample 24 is due 10 ms plus 0.5 ms
    // after blockTime.
    const auto start = toNanoseconds (blockTime) + std::llround (latencySamples * nsPerSample);
    bool queued = false;

    for (const auto metadata : midi)
    {
        const auto due = start + std::llround (metadata.samplePosition * nsPerSample);

        if (queue.push (due, metadata.data, metadata.numBytes))
        {
            numQueued.fetch_add (1, std::memory_order_relaxed);
            queued = true;
        }
        else
        {
            numOverflowed.fetch_add (1, std::memory_order_relaxed);
        }
    }

    if (queued)
        wake.notify();
}

//==============================================================================
void TimedMidiSender::run()
{
    raiseSendingThreadPriority (true);

    while (! stopRequested.load (std::memory_order_relaxed))
    {
        const auto* event = queue.peek();

        if (event == nullptr)
        {
            wake.waitUntil (Clock::now() + longestSleep);
            continue;
        }

        const auto now = toNanoseconds (Clock::now());

        if (event->due > now)
        {
            // Whatever ends the sleep, the loop starts over and checks the stop flag, the queue
            // and the clock again.
            wake.waitUntil (Clock::now() + std::min<Clock::duration> (longestSleep, std::chrono::nanoseconds (event->due - now)));
            continue;
        }

        const bool stale = now - event->due > staleAfterNs.load (std::memory_order_relaxed);

        // The stream's view must take in every piece, the stale one too.
        if (dropsWithItsCycle (*event, stale) || stale)
            numStale.fetch_add (1, std::memory_order_relaxed);
        else
            sendOne (*event);

        queue.pop();
    }
}

// Drops the rest of a quarter-frame cycle once one of its pieces is stale, since a receiver needs
// all eight for a full timecode. Running forwards, a stale piece 3 takes 4 to 7 with it even if
// they are on time, and the next 0 is sent again. Other messages return false and leave the state
// alone.
bool TimedMidiSender::dropsWithItsCycle (const TimedMidiEvent& event, bool stale) noexcept
{
    if (event.size != 2 || event.bytes[0] != 0xf1)
        return false;

    const int piece = event.bytes[1] >> 4;

    // Modulo 8, adding 7 steps back by one: 4 after 5 means backwards. A repeat or a skip keeps
    // the last direction.
    if (lastPiece >= 0 && piece == ((lastPiece + 1) & 7))
        pieceStep = 1;
    else if (lastPiece >= 0 && piece == ((lastPiece + 7) & 7))
        pieceStep = -1;

    // Forwards a cycle opens with piece 0, backwards with piece 7; after a break in the stream
    // either may open one.
    const bool follows = lastPiece >= 0 && piece == ((lastPiece + 8 + pieceStep) & 7);
    const bool opensCycle = follows ? piece == (pieceStep > 0 ? 0 : 7) : (piece == 0 || piece == 7);
    lastPiece = piece;

    if (stale)
        droppingCycle = true;
    else if (opensCycle)
        droppingCycle = false;

    return droppingCycle;
}

void TimedMidiSender::sendOne (const TimedMidiEvent& event)
{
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
