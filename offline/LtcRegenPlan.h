#pragma once

#include "LtcRepair.h"
#include "OfflineProcessorRun.h"

#include <functional>
#include <vector>

//==============================================================================
/** What the regenerator writes for a damaged LTC track, worked out from the frames the app's
    reader took: each frame to write, where it starts and ends, and the repairs made.

    - Runs of frames that follow on are placed on a line fitted through their ends a dozen
      frames either side, so that hiss moving the edges the reader saw does not move the
      regenerated ones.
    - A frame that agrees with neither the frame before nor the frame after, while those two
      agree with each other across it, was read wrong (a decoder mistimed by a silence can
      make one whose digits look near enough to be taken) and is left out.
    - A gap in what the reader took is filled by counting on from the frame before it, for as
      long as the app's clock would freewheel; the frames spread evenly over the gap, so their
      edges fall where the missing frames' were. Past the freewheel time the stripe is silent
      until the next frame taken. A gap of one frame is listed as a damaged frame replaced.
    - A jump is kept where the reader confirmed it: the first frame taken at the new place
      starts it; the frames it held back to confirm it are counted on from the old place.
    - Backwards play is left as silence; counting on stops where it begins.
    - Before the first frame taken and after the last (beyond the freewheel time) it is silent.
*/
struct LtcRegenPlan
{
    struct Frame
    {
        juce::int64 start = 0;
        int length = 0;
        LTCFrame ltc {};
    };

    std::vector<Frame> frames;
    std::vector<LtcRepair> repairs;
    FrameRate rate;
    juce::int64 framesTaken = 0;

    /** Whether the recording carries LTC over samples [start, end) at the level of the frame
        before it (or with false, the frame after it).
    */
    using SignalCheck = std::function<bool (juce::int64 start, juce::int64 end, bool comparedWithTheFrameBefore)>;

    /** From the frames the reader took (in the order taken) to the frames to write. A frame
        filled straight after one read whose place `hadSignal` says was whole is written but not
        listed: the reader cannot take the last frame before a silence, nor a recording's last.
    */
    static LtcRegenPlan make (const std::vector<OfflineProcessorRun::FrameReadout>& taken, double sampleRate,
                              juce::int64 numSamples, double freewheelSeconds, const SignalCheck& hadSignal = {});
};
