#pragma once

#include "engine/routing/Output.h"

//==============================================================================
/** An output that sends one message a frame and times it itself (Art-Net TimeCode, OSC): the
    frame edges of the block at its own rate and offset, stamped as MIDI Time Code is, into a
    list the sender reads after the block.
*/
class FrameEdgeOutput : public TimecodeOutput
{
public:
    explicit FrameEdgeOutput (FrameEdgeList& destination) noexcept : edges (destination) {}

    /** Adds the block's edges to the list; the caller clears it at the start of the block. */
    void process (const OutputBlock&) noexcept override;

private:
    FrameEdgeList& edges;
};
