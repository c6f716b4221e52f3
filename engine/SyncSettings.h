#pragma once

#include "LtcLevel.h"
#include "TimecodeArithmetic.h"

#include <optional>

//==============================================================================
/** A signed timecode added to what is read before it is shown and sent as MIDI Time Code. */
struct SyncOffset
{
    bool negative = false;
    Timecode timecode;

    /** "HH:MM:SS:FF" or "-HH:MM:SS:FF" (a leading "+" is allowed too), colons or dots; hours
        below 24, minutes and seconds below 60, frames below 30. Nothing for any other text.
    */
    static std::optional<SyncOffset> parse (const juce::String&);

    /** "-01:00:00:00", or without the sign when the offset is positive or zero. */
    juce::String toString() const;

    /** The offset as a signed number of frames at `rate`, drop-frame numbering included. */
    juce::int64 toFrames (const FrameRate& rate) const noexcept;

    bool isZero() const noexcept { return timecode == Timecode(); }

    /** One number that holds the whole offset, for handing it across threads in one atomic. */
    juce::int64 pack() const noexcept;
    static SyncOffset unpack (juce::int64) noexcept;

    bool operator== (const SyncOffset& o) const noexcept { return pack() == o.pack(); }
};

//==============================================================================
/** The sync settings kept in the engine's global settings file, and how they are read back:
    a value that is missing or garbled falls back to its default.
*/
struct SyncSettings
{
    static constexpr double defaultFreewheelSeconds = 1.0;
    static constexpr double longestFreewheelSeconds = 10.0;
    static constexpr double defaultMidiLatencyMs = 0.0;
    static constexpr double largestMidiLatencyMs = 100.0;
    static constexpr bool defaultSendUserBits = false;

    static constexpr const char* freewheelKey = "freewheelSeconds";
    static constexpr const char* offsetKey = "timecodeOffset";
    static constexpr const char* midiLatencyKey = "midiLatencyMs";
    static constexpr const char* sendUserBitsKey = "sendUserBits";
    static constexpr const char* ltcLevelKey = "ltcLevelDbfs";

    /** A number of seconds from 0 to 10, as plain decimal text. */
    static std::optional<double> parseFreewheelSeconds (const juce::String&);

    /** A number of milliseconds from -100 to 100, as decimal text with an optional sign. */
    static std::optional<double> parseMidiLatencyMs (const juce::String&);

    /** The latency as the latency field and the settings file show it: up to three decimals,
        at least one, so that what is shown is what is in force.
    */
    static juce::String formatMidiLatencyMs (double);

    /** A peak level in dBFS from -30 to 0, as decimal text with an optional sign, to a hundredth
        of a dB. The default's rounding, -9.05, stands for the default itself.
    */
    static std::optional<double> parseLtcLevelDbfs (const juce::String&);

    /** The level as the level field and the settings file show it, with two decimals. */
    static juce::String formatLtcLevelDbfs (double);

    /** "1" or "true" for on, "0" or "false" for off, in any case; nothing for any other text. */
    static std::optional<bool> parseSwitch (const juce::String&);

    double freewheelSeconds = defaultFreewheelSeconds;
    SyncOffset offset;
    double midiLatencyMs = defaultMidiLatencyMs;
    bool sendUserBits = defaultSendUserBits;
    double ltcLevelDbfs = LtcLevel::defaultDbfs();

    static SyncSettings fromProperties (const juce::PropertySet&);
    void toProperties (juce::PropertySet&) const;
};
