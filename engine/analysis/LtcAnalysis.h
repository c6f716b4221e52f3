#pragma once

#include "engine/timecode/Timecode.h"

#include <ltc.h>

#include <optional>
#include <vector>

//==============================================================================
/** Something wrong in the signal, at the sample where it happens. */
struct LtcSignalError
{
    enum class Kind
    {
        biphase, // a bit cell without its transitions
        sync,    // a frame's sync word broken or missing
        parity,  // the polarity-correction bit does not match the frame
        dropout, // the signal stops
        jump,
        repeat,
        reverse
    };

    Kind kind = Kind::biphase;
    juce::int64 sample = 0;

    /** The frame's timecode; for a frame that cannot be read, the one it should have, counted on
        from its neighbours (and `known` false while none has been read yet).
    */
    Timecode timecode;
    bool known = true;

    static const char* kindName (Kind) noexcept;
};

/** A change of the user bits, with the SMPTE 309M date they carry when the flags say so. */
struct LtcUserBitsChange
{
    juce::int64 sample = 0;
    Timecode timecode;
    juce::uint32 userBits = 0;
    bool isDate = false;
    int year = 0, month = 0, day = 0; // year in full; only when isDate
    juce::String timezone;            // "+0100" and the like; only when isDate
};

/** A step in the frame-edge timing: the edges move by `sizeMicroseconds` at once. */
struct LtcTimingStep
{
    juce::int64 sample = 0;
    Timecode timecode;
    double sizeMicroseconds = 0.0;
};

/** One frame, for plots over time. */
struct LtcFramePoint
{
    double edgeSample = 0.0;     // its first edge
    double edgeJitterUs = 0.0;   // that edge against the fitted line
    double bitJitterRmsUs = 0.0; // its transitions against their places on that line
    double peakDbfs = -100.0;
    double periodSamples = 0.0; // to the next frame's first edge (0 for the last)
};

struct RmsPeak
{
    double rms = 0.0;
    double peak = 0.0;
};

//==============================================================================
/** What LtcSignalAnalyser measured over the frames it holds. Times in microseconds; levels in
    dB against full scale 1.0; NaN where there was nothing to measure.
*/
struct LtcAnalysis
{
    FrameRate rate;               // from the frames' digits, flags and measured speed
    juce::String rateLabel = "-"; // "24", "25", "29.97df", "30", "23.976", "29.97"
    double speedPpm = 0.0;        // measured frame rate against the nominal one, + fast
    double measuredFramesPerSecond = 0.0;

    RmsPeak edgeJitterUs, bitJitterUs;
    std::vector<LtcTimingStep> steps;

    double peakDbfs = -100.0, peakToPeakDbfs = -100.0;
    double dcOffset = 0.0;                     // fraction of full scale
    double asymmetryPercent = 0.0;             // positive half-waves longer than negative ones: +
    double riseTimeUs = 0.0, fallTimeUs = 0.0; // 10 % to 90 %, median of the edges

    enum class Polarity
    {
        unknown,
        normal,
        inverted
    };
    Polarity polarity = Polarity::unknown;

    // Flags, as most frames carry them.
    bool dropFrame = false, colourFrame = false;
    bool bgf0 = false, bgf1 = false, bgf2 = false;
    int framesWithWrongParity = 0;
    std::vector<LtcUserBitsChange> userBits;

    std::vector<LtcSignalError> errors;

    int framesRead = 0; // frames with a sync word and no broken cell
    juce::int64 firstSample = 0, lastSample = 0;
    Timecode firstTimecode, lastTimecode;
    std::vector<LtcFramePoint> frames; // one per frame read, oldest first

    static const char* polarityName (Polarity) noexcept;

    /** The limits SMPTE 12M gives a transition's 10 % to 90 % time. */
    static constexpr double standardRiseTimeUs = 25.0, standardRiseToleranceUs = 5.0;
};
