#pragma once

#include <juce_core/juce_core.h>
#include <ltc.h>

#include <atomic>
#include <cstdint>

//==============================================================================
/** A timecode as four plain numbers. Decoded values are the frame's BCD digits as they arrive,
    so they can exceed the usual ranges when a signal is damaged.
*/
struct Timecode
{
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t frames = 0;

    /** "HH:MM:SS:FF", two digits at least per field. */
    juce::String toString() const;

    bool operator== (const Timecode& other) const noexcept
    {
        return hours == other.hours && minutes == other.minutes
            && seconds == other.seconds && frames == other.frames;
    }

    bool operator!= (const Timecode& other) const noexcept { return ! operator== (other); }
};

//==============================================================================
/** A timecode shared between the audio thread (writer) and the display (reader). Each field is
    atomic on its own, so a reader may combine fields of two consecutive frames; that is fine
    for a display refreshed thirty times a second.
*/
struct AtomicTimecode
{
    std::atomic<int32_t> hours { 0 };
    std::atomic<int32_t> minutes { 0 };
    std::atomic<int32_t> seconds { 0 };
    std::atomic<int32_t> frames { 0 };

    Timecode load() const noexcept
    {
        return { hours.load (std::memory_order_relaxed), minutes.load (std::memory_order_relaxed),
                 seconds.load (std::memory_order_relaxed), frames.load (std::memory_order_relaxed) };
    }

    void store (const Timecode& t) noexcept
    {
        hours.store (t.hours, std::memory_order_relaxed);
        minutes.store (t.minutes, std::memory_order_relaxed);
        seconds.store (t.seconds, std::memory_order_relaxed);
        frames.store (t.frames, std::memory_order_relaxed);
    }
};

//==============================================================================
/** One of the four rates the generator can produce. The generator's index, the MIDI Time Code
    rate code and the detected frame count are three different numberings; keep them apart.
*/
struct GeneratorRate
{
    double framesPerSecond;
    LTC_TV_STANDARD tvStandard;
    bool dropFrame;
    const char* itemText;
};

constexpr int numGeneratorRates = 4;

/** The generator table, indexed by `generatorRateIndex`; an index outside 0..3 is clamped. */
const GeneratorRate& getGeneratorRate (int generatorRateIndex) noexcept;

/** The rate combo reports its selected item identifier (1..4); the generator index is that
    value minus one, truncated toward zero.
*/
int generatorRateIndexFromComboValue (double comboValue) noexcept;

//==============================================================================
/** MIDI Time Code rate codes, as carried in the hours byte and the eighth quarter-frame piece. */
namespace MtcRateCode
{
    constexpr int fps24 = 0;
    constexpr int fps25 = 1;
    constexpr int fps30Drop = 2;
    constexpr int fps30 = 3;
}

/** The rate code for a decoded frame: 24, 25 and 30 map to their codes, other detected rates
    keep `previousCode`, and a frame flagged as drop-frame always gives the drop-frame code.
*/
int mtcRateCodeFor (int detectedFps, bool dropFrameFlag, int previousCode) noexcept;

/** Detects the frame rate from the wrap of the frame count: a wrap to 0 from frame 23 or higher
    tells the rate, and so does, for a frame played backwards, a wrap from 0 back to frame 23 or
    higher. Returns the new detected rate (unchanged when this frame is no wrap).
*/
int detectFramesPerSecond (int previousFrames, int frames, int currentDetectedFps,
                           bool playingBackwards = false) noexcept;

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
        lost to a dropout widen the step that still follows on.
    */
    bool take (const Timecode& t, int periodsElapsed = 1) noexcept;

    static constexpr int framesToConfirm = 3;

    /** Room for one frame lost beside the one expected. A flipped bit in any but the two
        lowest frame digits lands further away.
    */
    static constexpr int longestStep = 2;

private:
    Timecode lastTaken, lastHeld;
    bool anyTaken = false;
    int heldRun = 0;            // held frames in a row that follow on from one another
};
