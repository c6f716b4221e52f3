#pragma once

#include "OfflineProcessorRun.h"

#include <optional>
#include <vector>

//==============================================================================
/** Regenerates a damaged LTC track: the recording is run through the app's reader, and a
    clean stripe is written in its place with each frame's edges where the frames the reader
    took had theirs, their bits (user bits included) copied.

    - Runs of frames that follow on are placed on a line fitted through their ends a dozen
      frames either side, so that hiss moving the edges the reader saw does not move the
      regenerated ones.
    - A gap in what the reader took is filled by counting on from the frame before it, for as
      long as the app's clock would freewheel; the frames spread evenly over the gap, so their
      edges fall where the missing frames' were. Past the freewheel time the stripe is silent
      until the next frame taken. A gap of one frame is listed as a damaged frame replaced.
    - A jump is kept where the reader confirmed it: the first frame taken at the new place
      starts it; the frames it held back to confirm it are counted on from the old place.
    - Backwards play is left as silence; counting on stops where it begins.
    - Before the first frame taken and after the last (beyond the freewheel time) it is silent.

    The output has the recording's length, sample rate, channel count and sample format (16 or
    24-bit integer, 32-bit float; other formats are written as 24-bit), the LTC on the channels
    it was read from and silence on the others, and the recording's bext TimeReference.
*/
struct LtcRegenerator
{
    juce::File input, output;
    int channels[2] = { 0, 1 }; // the input channels read, 0-based; -1 for none
    double freewheelSeconds = 1.0;
    std::optional<double> levelDbfs; // the app's default level when not given
    int blockSize = 512;

    //==============================================================================
    struct Repair
    {
        enum class Kind
        {
            damaged, // one frame replaced
            dropout, // frames filled
            silence, // no signal beyond the freewheel time
            jump,    // kept, confirmed
            reverse  // backwards play left as silence
        };

        Kind kind;
        juce::int64 sample = 0;    // where in the file it starts
        Timecode first, last;      // the frames written (dropout, damaged), or the reverse frames read
        int frames = 0;            // frames written, or reverse frames left out
        Timecode expected;         // jump: what counting on would have given
        Timecode to;               // jump: where it went
        juce::int64 endSample = 0; // silence, reverse: one past its last sample

        static const char* kindName (Kind) noexcept;

        /** One line, e.g. "00:00:12.480  dropout 00:01:02:03–00:01:02:12 filled (10 frames)". */
        juce::String describe (double sampleRate) const;
        juce::var toVar (double sampleRate) const;
    };

    struct PlannedFrame
    {
        juce::int64 start = 0;
        int length = 0;
        LTCFrame ltc {};
    };

    struct Plan
    {
        std::vector<PlannedFrame> frames;
        std::vector<Repair> repairs;
        FrameRate rate;
        juce::int64 framesTaken = 0;
    };

    /** Whether the recording carries LTC over samples [start, end) at the level of the frame
        before it (or with false, the frame after it).
    */
    using SignalCheck = std::function<bool (juce::int64 start, juce::int64 end, bool comparedWithTheFrameBefore)>;

    /** From the frames the reader took (in the order taken) to the frames to write. A frame
        filled straight after one read whose place `hadSignal` says was whole is written but not
        listed: the reader cannot take the last frame before a silence, nor a recording's last.
    */
    static Plan plan (const std::vector<OfflineProcessorRun::FrameReadout>& taken, double sampleRate,
                      juce::int64 numSamples, double freewheelSeconds, const SignalCheck& hadSignal = {});

    /** Reads `input`, plans and writes `output` through a temporary file next to it, which
        replaces it only once complete. Returns an empty string on success, otherwise one line
        saying what failed (and `output` is left as it was).
    */
    juce::String run (Plan& result, const OfflineProcessorRun::ProgressCallback& = {},
                      const OfflineProcessorRun::StopCheck& = {}) const;
};
