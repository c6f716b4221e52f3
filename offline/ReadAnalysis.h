#pragma once

#include "LtcUserBits.h"
#include "engine/timecode/TimecodeArithmetic.h"

#include <vector>

//==============================================================================
/** One frame as the processor reported it. */
struct DecodedFrame
{
    juce::int64 sample = 0; // end of the block in which the processor took the frame
    Timecode timecode;
    FrameRate rate;     // detected rate (0 until detected) and drop-frame flag
    double level = 0.0; // dBFS
    juce::uint32 userBits = 0;
    std::optional<SmpteDate> date; // where the frame's flags say its user bits hold one
    juce::int64 endSample = -1;    // the frame's last sample, as the decoder placed it
    bool reverse = false;          // played backwards
};

/** Something in the run of frames that a user would want to know about. */
struct ReadEvent
{
    enum class Kind
    {
        dropout,
        jump,
        repeat,
        reverse
    };

    Kind kind;
    Timecode timecode; // the frame where it happens; for a dropout the last one before it
    juce::int64 sample = 0;
    Timecode expected;       // jump: the timecode that should have come
    bool backwards = false;  // reverse: the direction from here on
    Timecode resumeTimecode; // dropout: the first frame after it
    juce::int64 resumeSample = 0;

    static const char* kindName (Kind) noexcept;
};

//==============================================================================
/** Follows decoded frames one by one and finds dropouts and discontinuities.

    - A dropout is a stretch of audio without a decoded frame that is longer than one and a
      half frame periods plus one block (a block is how finely frames are placed; nothing when
      they are spaced by placement): at least one frame is missing. After a dropout the next timecode is expected where the elapsed time
      says, give or take a frame; anything else is a jump as well. A gap that ends in a jump
      and is no longer than the processor holds frames back to confirm a cut is only a jump.
    - A repeat is the same timecode twice in a row.
    - A reverse is a timecode one frame before the previous one while running forwards (or one
      after it while running backwards): the play direction has changed.
    - A jump is any other timecode than the successor in the current direction, counted at the
      rate detected so far with its drop-frame numbering and wrapping at midnight. Before the
      rate is known, a step that fits any of 24, 25 or 30 frames per second counts as the
      successor.
*/
class ReadAnalysis
{
public:
    /** How far apart two frames lie: by the blocks that took them, for LTC, whose frames are
        each taken in the block where they end; or by where they were placed, for MIDI Time
        Code, whose cycle names its two frames only at its last piece, so that they are taken
        together and a cycle later than the two before.
    */
    enum class Spacing
    {
        byBlock,
        byPlacement
    };

    ReadAnalysis (double sampleRate, int blockSize, Spacing = Spacing::byBlock);

    void addFrame (const DecodedFrame&);

    juce::int64 getNumFrames() const noexcept { return numFrames; }
    const DecodedFrame& getFirstFrame() const noexcept { return first; }
    const DecodedFrame& getLastFrame() const noexcept { return last; }
    const std::vector<ReadEvent>& getEvents() const noexcept { return events; }

private:
    void checkStep (const DecodedFrame&);
    void checkAfterDropout (const DecodedFrame&, juce::int64 gap);

    juce::int64 gapBetween (const DecodedFrame& earlier, const DecodedFrame& later) const noexcept;

    double sampleRate;
    int blockSlack; // how finely frames are placed: a block, or nothing when spaced by placement
    Spacing spacing;
    juce::int64 numFrames = 0;
    DecodedFrame first, last;
    bool backwards = false;
    std::vector<ReadEvent> events;
};
