#pragma once

#include "ReadAnalysis.h"

//==============================================================================
/** Where a recording's LTC puts its first sample: the time of day, in samples since midnight,
    that the timecode implies for sample 0. This is what a Broadcast WAV file's TimeReference
    holds, and what a sequencer needs to place a MIDI file made from the recording.

    The frames from the first one decoded up to the first whole second (frame 0) must run on
    without a gap, a jump or a change of direction; the place of each of them says where sample
    0 lies (a frame period before the end of each), and their average evens out how finely the
    decoder places a frame and how 29.97 fps frames are spread over whole samples.
*/
class LtcFileStart
{
public:
    /** Called with every frame of the run, in order; only the first second's are kept. */
    void addFrame (const DecodedFrame&);

    enum class Status
    {
        found,
        noTimecode,
        tooShort,
        jumps,
        backwards
    };

    struct Result
    {
        Status status = Status::noTimecode;
        juce::int64 samplesSinceMidnight = 0; // of sample 0, within one day

        bool found() const noexcept { return status == Status::found; }
    };

    /** The result at the rate the run detected, `rate`. */
    Result getResult (const FrameRate& rate, double sampleRate) const;

    /** Why there is no result, as the end of a line: "holds no LTC" and so on. */
    static juce::String describe (Status);

    //==============================================================================
    /** Samples in one day of timecode at `rate` (real time: 29.97 fps labels run slow). */
    static double samplesPerDay (const FrameRate&, double sampleRate) noexcept;

    /** The label of the frame that is running at `samplesSinceMidnight`, and how far into it,
        in hundredths of a frame.
    */
    static Timecode timecodeAt (juce::int64 samplesSinceMidnight, const FrameRate&, double sampleRate,
                                int* hundredths = nullptr) noexcept;

private:
    std::vector<DecodedFrame> frames;
    bool reachedWholeSecond = false;
    bool overflowed = false;
};
