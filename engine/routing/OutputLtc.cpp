#include "OutputLtc.h"

#include <utility>

void LtcOutput::process (const OutputBlock& block) noexcept
{
    auto* buffer = std::exchange (audio, nullptr);

    if (buffer == nullptr)
        return;

    // The chase leads by the device's latencies rather than by what MIDI adds: the timebase
    // follows the clock for the window the written samples stand for.
    OutputBlock chaseBlock { block };
    chaseBlock.window.lead = chaseInput.windowStart - block.window.blockStart;
    const auto ownOffset = followBlock (chaseBlock);
    auto in = chaseInput;

    if (timebase.convertsRate())
    {
        in.offsetFrames = ownOffset;
        chaser.process (ChaseTimelineOf<OutputTimebase> { timebase }, in, *buffer);
        return;
    }

    // Until the rate is read, only an offset every rate has is added.
    const auto ownRoute = getRoute();
    const auto counting = block.clock.getCountingRate();
    in.offsetFrames = block.sourceOffsetFrames
        + (block.sourceRate.isKnown() || ownRoute.offset.fitsRate (FrameRate { 24 }) ? ownRoute.offset.toFrames (counting) : 0);
    chaser.process (block.clock, in, *buffer);
}
