#pragma once

#include "engine/routing/Output.h"

//==============================================================================
/** MIDI Time Code out (the MIDI device and the JACK port): quarter-frame cycles or full
    frames at the output's own rate and offset, into the block's MIDI.
*/
class MtcOutput : public TimecodeOutput
{
public:
    void process (const OutputBlock&) noexcept override;

private:
    MtcSender sender;
};
