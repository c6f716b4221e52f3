#include "OutputFrameEdges.h"

void FrameEdgeOutput::process (const OutputBlock& block) noexcept
{
    const auto ownOffset = followBlock (block);
    const auto rateCode = rateCodeFor (block);
    const auto windowStart = block.window.blockStart + block.window.lead;

    timebase.forEachEdge (windowStart, windowStart + block.window.numSamples, [&] (const OutputTimebase::Edge& e) {
        if (e.quarter != 0)
            return;

        // Backwards the tape leaves a frame at its start and enters the one before.
        const auto entered = e.backwards ? e.frame - 1 : e.frame;
        edges.add ({ (int) (e.sample - windowStart), timebase.labelOf (entered, ownOffset), rateCode, e.backwards });
    });
}
