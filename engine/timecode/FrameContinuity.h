#pragma once

#include "TimecodeArithmetic.h"

#include <ltc.h>

//==============================================================================
/** Hours, minutes, seconds and frames of an LTC frame, from its BCD digits without range checks. */
Timecode timecodeFromLtcFrame (const LTCFrame& frame) noexcept;

/** False when a digit of the frame is one that no timecode has: a units digit above 9, frame
    30 or more, second or minute 60 or more, hour 24 or more. LTC carries no checksum, so bits
    flipped by noise or a dropout can still end in a good sync word and reach the decoder's
    queue; the digits are all that give such a frame away.
*/
bool hasPossibleDigits (const LTCFrame& frame) noexcept;

//==============================================================================
/** Tells a frame mangled on the way from a real change of position. A click, a short dropout
    or heavy hiss can flip or slip bits inside a frame and leave its sync word whole, and the
    digits may still look possible. A frame is taken when it lies within `longestStep` frames
    of the last frame taken, either way, so rocking the tape back and forth shows at once.
    Any other frame is held back, and is taken only once `framesToConfirm` frames in a row,
    itself included, follow on from one another (the tape was located); otherwise it was a
    glitch and is forgotten. A clean signal loses nothing; a real jump shows two frames later.
*/
class FrameContinuity
{
public:
    /** True when `t` should be taken as the position of the signal. `periodsElapsed` is how
        many frame periods of the fastest rate have passed since the last frame taken: frames
        lost to a dropout widen the step that still follows on. Once the rate is known the
        step is counted at that rate, drop-frame numbering included; until then at whichever
        of 24, 25 and 30 frames per second makes it shortest.
    */
    bool take (const Timecode& t, int periodsElapsed = 1, const FrameRate& knownRate = {}) noexcept;

    static constexpr int framesToConfirm = 3;

    /** Room for one frame lost beside the one expected. A flipped bit in any but the two
        lowest frame digits lands further away.
    */
    static constexpr int longestStep = 2;

private:
    Timecode lastTaken, lastHeld;
    bool anyTaken = false;
    int heldRun = 0; // held frames in a row that follow on from one another
};
