#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace ZelStandalone
{

//==============================================================================
/** One short MIDI message with the time at which it is due, in whatever unit the queue's
    users agree on (nanoseconds of a steady clock, or frames of an audio server).
*/
struct TimedMidiEvent
{
    /** Longer than any MIDI Time Code message (a full-frame message has ten bytes). */
    static constexpr int maxBytes = 16;

    juce::int64 due = 0;
    int size = 0;
    juce::uint8 bytes[maxBytes] {};
};

//==============================================================================
/** A single-producer, single-consumer queue of timed MIDI events whose room is reserved when
    it is made, so that the audio thread can push without allocating, locking or waiting.
*/
class MidiEventQueue
{
public:
    /** Room for at least `minimumCapacity` events (rounded up to a power of two). */
    explicit MidiEventQueue (int minimumCapacity);

    /** Producer side. False, and the event is not queued, when the queue is full or the
        message does not fit an event; nothing else happens.
    */
    bool push (juce::int64 due, const juce::uint8* data, int size) noexcept;

    /** Consumer side: the oldest event, without taking it. Null when the queue is empty. */
    const TimedMidiEvent* peek() const noexcept;

    /** Consumer side: drops the event that peek() returned. */
    void pop() noexcept;

    /** Consumer side: drops everything queued so far; returns how many events that was. */
    int clear() noexcept;

    int getCapacity() const noexcept { return (int) events.size(); }

private:
    std::vector<TimedMidiEvent> events;
    size_t mask;

    // Counters that only grow; their difference is the number of events queued. Each sits on
    // a cache line of its own so that producer and consumer do not fight over one.
    alignas (64) std::atomic<size_t> written { 0 };
    alignas (64) std::atomic<size_t> read { 0 };

    JUCE_DECLARE_NON_COPYABLE (MidiEventQueue)
};

} // namespace ZelStandalone
