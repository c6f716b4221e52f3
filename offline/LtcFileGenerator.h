#pragma once

#include "LtcUserBits.h"
#include "OfflineProcessorRun.h"
#include "engine/clock/TimeOfDay.h"
#include "engine/ltc/LtcLevel.h"
#include "engine/timecode/TimecodeArithmetic.h"

#include <optional>

//==============================================================================
/** Writes LTC as a stereo Broadcast WAV file: by default exactly what the app's outputs 0 and
    1 carry while it generates from `start` at `rate` (libltc's encoder with the app's settings,
    centred on zero as a recording of those outputs is), for `duration`. The `bext` chunk's
    TimeReference is the start timecode's place in the day, so an editor puts the file there.

    Beyond the app it can fill the user bits, carry a SMPTE 309M date and time zone in them
    (the date moves on at midnight), write at another level and write the LTC backwards, as a
    tape played in reverse from `start` gives it.
*/
struct LtcFileGenerator
{
    juce::File output;
    FrameRate rate { 25, false };
    Timecode start;
    Timecode duration; // a timecode at `rate`; drop-frame durations count labels
    double sampleRate = 48000.0;
    int bitsPerSample = 16; // 16 or 24 for integer samples, 32 for floating point
    int blockSize = 512;

    std::optional<juce::uint32> userBits;
    std::optional<SmpteDate> date;   // with its time zone
    std::optional<double> levelDbfs; // peak level; the app's own when not given
    bool reverse = false;

    /** The peak level of the app's output by default: libltc's -3 dB setting, 90/255. */
    static double appLevelDbfs() noexcept;

    /** The generator's rate index for a rate, or -1 when it cannot generate it. */
    static int generatorRateIndexFor (const FrameRate&) noexcept;

    /** Time-of-day LTC as the app generates it from `moment` on (the system clock's reading,
        nanoseconds since 1970): sets `start` to the first frame at `rate` whose moment is at
        or after it, in `zone`, and `date` to that frame's date and zone. Returns the frame's
        moment, or nothing when SMPTE 309M has no code for the zone's offset then.
    */
    std::optional<juce::int64> startAtTimeOfDay (juce::int64 moment, const TimeOfDay::Zone& zone);

    /** Frames and samples that `duration` comes to. */
    juce::int64 getNumFrames() const noexcept;
    juce::int64 getNumSamples() const noexcept;

    /** The TimeReference written: the start label's place in the day, in samples. */
    juce::int64 getTimeReference() const noexcept;

    /** Writes the file through a temporary file next to it, which replaces `output` only once
        complete. Returns an empty string on success, otherwise one line saying what failed
        (and `output` is left as it was).
    */
    juce::String write (const OfflineProcessorRun::ProgressCallback& = {},
                        const OfflineProcessorRun::StopCheck& = {}) const;
};
