#include "OutputMtc.h"

void MtcOutput::process (const OutputBlock& block) noexcept
{
    auto in = block.window;
    in.offsetFrames = followBlock (block);
    in.mtcRateCode = rateCodeFor (block);

    // The play range is judged at the output's own rate; its frames run as the source's do.
    if (timebase.convertsRate())
        in.nominalPeriod = in.sampleRate / timebase.getRate().realFramesPerSecond();

    sender.process (timebase, in, block.midi);
}
