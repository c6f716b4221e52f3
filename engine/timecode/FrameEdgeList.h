#pragma once

#include "Timecode.h"

#include <juce_core/juce_core.h>

#include <array>

//==============================================================================
/** The frame edges one block of the processor crossed, for senders that stamp a message per
    frame and time it themselves, such as Art-Net TimeCode.

    A fixed array that the audio thread clears and fills for each block: nothing is
    allocated. An edge that finds it full is counted and dropped, which only happens in a
    shuttle far faster than play, where a receiver cannot follow every frame anyway.
*/
class FrameEdgeList
{
public:
    struct Edge
    {
        /** Where the edge's message falls due, in samples from the start of the block, as a
            MIDI message of the block is placed: it names the tape as it is that many samples
            into the block plus the lead the block was stamped with.
        */
        int position = 0;

        /** The frame entered at the edge, offset included, and its rate as MIDI Time Code and
            Art-Net number them (MtcRateCode).
        */
        Timecode timecode;
        int rateCode = 0;
        bool backwards = false;
    };

    static constexpr int capacity = 64;

    void clear() noexcept { count = 0; }

    void add (const Edge& edge) noexcept
    {
        if (count < capacity)
            edges[(size_t) count++] = edge;
        else
            ++numOverflowed;
    }

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    const Edge& operator[] (int index) const noexcept { return edges[(size_t) index]; }
    const Edge* begin() const noexcept { return edges.data(); }
    const Edge* end() const noexcept { return edges.data() + count; }

    /** Edges dropped because a block crossed more than `capacity`; only grows. */
    juce::int64 getNumOverflowed() const noexcept { return numOverflowed; }

private:
    std::array<Edge, capacity> edges {};
    int count = 0;
    juce::int64 numOverflowed = 0;
};
