/*
 * Passes timed MIDI events from one pushing thread to one taking thread through a ring whose size
 * is fixed at construction. The producer fills a slot and then publishes it by advancing
 * `written`; the consumer reads the slot and then frees it by advancing `read`, so neither touches
 * a slot the other still holds.
 */
#include "MidiEventQueue.h"

#include <cstring>

namespace ZelStandalone
{

//==============================================================================
MidiEventQueue::MidiEventQueue (int minimumCapacity)
{
    size_t capacity = 2;

    while (capacity < (size_t) juce::jmax (2, minimumCapacity))
        capacity *= 2;

    events.resize (capacity);
    mask = capacity - 1;
}

bool MidiEventQueue::push (juce::int64 due, const juce::uint8* data, int size) noexcept
{
    if (size <= 0 || size > TimedMidiEvent::maxBytes)
        return false;

    const auto w = written.load (std::memory_order_relaxed);

    if (w - read.load (std::memory_order_acquire) >= events.size())
        return false;

    // The power-of-two capacity lets the mask stand in for a modulo: with 8 slots, counter 11
    // lands in slot 3.
    auto& event = events[w & mask];
    event.due = due;
    event.size = size;
    std::memcpy (event.bytes, data, (size_t) size);

    written.store (w + 1, std::memory_order_release);
    return true;
}

const TimedMidiEvent* MidiEventQueue::peek() const noexcept
{
    const auto r = read.load (std::memory_order_relaxed);

    if (r == written.load (std::memory_order_acquire))
        return nullptr;

    return &events[r & mask];
}

void MidiEventQueue::pop() noexcept
{
    const auto r = read.load (std::memory_order_relaxed);

    if (r != written.load (std::memory_order_acquire))
        read.store (r + 1, std::memory_order_release);
}

int MidiEventQueue::clear() noexcept
{
    const auto r = read.load (std::memory_order_relaxed);
    const auto w = written.load (std::memory_order_acquire);
    read.store (w, std::memory_order_release);
    return (int) (w - r);
}

} // namespace ZelStandalone
