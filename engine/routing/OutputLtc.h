#pragma once

#include "engine/ltc/LtcChaser.h"
#include "engine/routing/Output.h"

//==============================================================================
/** The jam-sync LTC out: the chaser's frames at the output's own rate and offset.

    At the rate read (or one that numbers its frames alike) the chaser follows the clock
    itself, frame for frame. At a rate of its own it follows the output's timebase: each frame
    names the moment the clock stands at, at the output's rate, and starts where that moment
    crosses the output's frame edge, with the output's drop-frame flag and rate bits; the user
    bits are copied as at the rate read.

    The processor hands it the block's audio before process(); a block without it writes
    nothing. Audio thread, apart from setRoute().
*/
class LtcOutput : public TimecodeOutput
{
public:
    explicit LtcOutput (LtcChaser& chaserToDrive) noexcept : chaser (chaserToDrive) {}

    /** The buffer the next process() writes into, and the chase as LtcChaser takes it; the
        chase's own offset is the output's, so its `offsetFrames` is ignored.
    */
    void setBlockAudio (juce::AudioBuffer<float>& buffer, const LtcChaser::BlockInput& chase) noexcept
    {
        audio = &buffer;
        chaseInput = chase;
    }

    void process (const OutputBlock&) noexcept override;

private:
    LtcChaser& chaser;
    juce::AudioBuffer<float>* audio = nullptr;
    LtcChaser::BlockInput chaseInput;
};
