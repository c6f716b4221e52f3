#pragma once

#include <juce_core/juce_core.h>
#include <ltc.h>

//==============================================================================
/** A frame rate as a count of frames in a timecode second, with or without drop-frame
    numbering, and whether the frames run 1000/1001 slower than that count (23.976 and 29.97
    frames per second). Drop-frame numbering only exists at 30: it leaves out frames 0 and 1
    at the start of every minute except minutes 0, 10, 20, 30, 40 and 50, and always runs
    slow. The generator's index, the MIDI Time Code rate code and this rate are three
    different numberings; keep them apart.
*/
struct FrameRate
{
    int framesPerSecond = 0;
    bool dropFrame = false;
    bool pulledDown = false;

    bool isKnown() const noexcept { return framesPerSecond > 0; }
    bool usesDropFrame() const noexcept { return dropFrame && framesPerSecond == 30; }
    bool runsSlow() const noexcept { return pulledDown || usesDropFrame(); }

    /** Real frames per second: 30000/1001 for drop-frame or pulled-down 30, the count otherwise. */
    double realFramesPerSecond() const noexcept;

    /** "24", "25", "30" or "30df", as the file tool names the rates it writes. */
    juce::String toString() const;

    /** What the rate display shows: "24", "23.976", "25", "30", "29.97"; "-" when unknown. */
    juce::String toLabel() const;

    /** The MIDI Time Code rate code; `fallback` when the rate is not known. */
    int getMtcRateCode (int fallback = 0) const noexcept;

    bool operator== (const FrameRate& other) const noexcept
    {
        return framesPerSecond == other.framesPerSecond && dropFrame == other.dropFrame
            && pulledDown == other.pulledDown;
    }

    bool operator!= (const FrameRate& other) const noexcept { return ! operator== (other); }
};

//==============================================================================
/** MIDI Time Code rate codes, as carried in the hours byte and the eighth quarter-frame piece.
    The pulled-down rates have no codes of their own and share those of 24 and 30.
*/
namespace MtcRateCode
{
constexpr int fps24 = 0;
constexpr int fps25 = 1;
constexpr int fps30Drop = 2;
constexpr int fps30 = 3;
}

//==============================================================================
/** One of the four rates the generator can produce. */
struct GeneratorRate
{
    double framesPerSecond;
    LTC_TV_STANDARD tvStandard;
    bool dropFrame;
    const char* itemText;

    FrameRate toFrameRate() const noexcept;
};

constexpr int numGeneratorRates = 4;

/** The generator table, indexed by `generatorRateIndex`; an index outside 0..3 is clamped. */
const GeneratorRate& getGeneratorRate (int generatorRateIndex) noexcept;
