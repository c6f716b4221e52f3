#pragma once

#include "OscSettings.h"
#include "TimeOfDaySettings.h"
#include "engine/ltc/LtcLevel.h"
#include "engine/timecode/TimecodeArithmetic.h"

#include <array>
#include <optional>

//==============================================================================
/** A signed timecode added to what is read before it is shown and sent as MIDI Time Code. */
struct SyncOffset
{
    bool negative = false;
    Timecode timecode;

    /** "HH:MM:SS:FF" or "-HH:MM:SS:FF" (a leading "+" is allowed too), colons or dots; hours
        below 24, minutes and seconds below 60, frames below 30, the most any rate has. Nothing
        for any other text. Whether the rate read has the frames is for fitsRate() to say.
    */
    static std::optional<SyncOffset> parse (const juce::String&);

    /** "-01:00:00:00", or without the sign when the offset is positive or zero. */
    juce::String toString() const;

    /** Whether `rate` has the offset's frames: 27 frames mean nothing at 25 frames per second,
        where taken as they stand they would add a second and two frames. Any offset fits a
        rate that is not known yet.
    */
    bool fitsRate (const FrameRate& rate) const noexcept;

    /** The offset as a signed number of frames at `rate`: none where the rate does not have its
        frames. At drop-frame a label that the numbering skips counts as the label after it, so
        that a longer offset never adds fewer frames (00:01:00:00 adds 1800, as 00:01:00:02 does,
        one more than 00:00:59:29).
    */
    juce::int64 toFrames (const FrameRate& rate) const noexcept;

    bool isZero() const noexcept { return timecode == Timecode(); }

    /** One number that holds the whole offset, for handing it across threads in one atomic. */
    juce::int64 pack() const noexcept;
    static SyncOffset unpack (juce::int64) noexcept;

    bool operator== (const SyncOffset& o) const noexcept { return pack() == o.pack(); }
};

//==============================================================================
/** Where the timecode that drives the clock comes from. */
enum class TimecodeSource
{
    ltcInput,
    artNetInput,
    mtcInput,
    timeOfDay // the system clock
};

/** The sources the clock may follow, highest priority first, each at most once. */
struct TimecodeSourceList
{
    static constexpr int capacity = 6;

    std::array<TimecodeSource, capacity> items {};
    int size = 0;

    /** False when the source is listed already or the list is full. */
    bool add (TimecodeSource) noexcept;
    int indexOf (TimecodeSource) const noexcept;
    bool contains (TimecodeSource s) const noexcept { return indexOf (s) >= 0; }
    TimecodeSource first() const noexcept { return size > 0 ? items[0] : TimecodeSource::ltcInput; }

    static TimecodeSourceList of (TimecodeSource s) noexcept
    {
        TimecodeSourceList list;
        list.add (s);
        return list;
    }

    /** One number that holds the whole list, for handing it across threads in one atomic. */
    juce::uint32 pack() const noexcept;
    static TimecodeSourceList unpack (juce::uint32) noexcept;

    bool operator== (const TimecodeSourceList& o) const noexcept { return pack() == o.pack(); }
    bool operator!= (const TimecodeSourceList& o) const noexcept { return pack() != o.pack(); }
};

/** What the LTC output plays while GENERATE is on: a count from the typed start, or the
    clock's own position, rate and direction (jam sync).
*/
enum class GenerateMode
{
    startOffset,
    chaseSource
};

/** Art-Net TimeCode out and in. The destination is "HOST" or "HOST:PORT" as typed, resolved
    where it is used; empty means the directed broadcast address of the network interface.
    The interface is a dotted quad, empty for the first one that is not the loopback.
*/
struct ArtNetSettings
{
    bool send = false;
    juce::String destination;
    int streamId = 0;
    bool input = false;
    juce::String interfaceAddress;
    int inputPort = 6454; // kept in the file only: for a second program on the same machine

    bool operator== (const ArtNetSettings& o) const noexcept
    {
        return send == o.send && destination == o.destination && streamId == o.streamId && input == o.input
            && interfaceAddress == o.interfaceAddress && inputPort == o.inputPort;
    }

    bool operator!= (const ArtNetSettings& o) const noexcept { return ! operator== (o); }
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
    static constexpr const char* sourceKey = "source";
    static constexpr const char* sourcesKey = "sources";
    static constexpr const char* failoverKey = "failoverSeconds";
    static constexpr const char* failbackKey = "failbackSeconds";
    static constexpr double defaultFailoverSeconds = 0.5;
    static constexpr double shortestFailoverSeconds = 0.1;
    static constexpr double longestFailoverSeconds = 10.0;
    static constexpr double defaultFailbackSeconds = 3.0;
    static constexpr double longestFailbackSeconds = 60.0;
    static constexpr const char* generateKey = "generate";
    static constexpr const char* artNetSendKey = "artNetSend";
    static constexpr const char* artNetDestinationKey = "artNetDestination";
    static constexpr const char* artNetStreamIdKey = "artNetStreamId";
    static constexpr const char* artNetInputKey = "artNetInput";
    static constexpr const char* artNetInterfaceKey = "artNetInterface";
    static constexpr const char* artNetInputPortKey = "artNetInputPort";
    static constexpr const char* ntpShmUnitKey = "ntpShmUnit";
    static constexpr int ntpShmOff = -1;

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

    /** "ltc", "artnet" or "mtc". */
    static std::optional<TimecodeSource> parseSource (const juce::String&);
    static const char* sourceName (TimecodeSource) noexcept;

    /** Source names as parseSource() takes them, separated by commas, highest priority first:
        at least one, none twice.
    */
    static std::optional<TimecodeSourceList> parseSources (const juce::String&);
    static juce::String sourcesText (const TimecodeSourceList&);

    /** Seconds as plain decimal text: 0.1 to 10 for the failover, 0 to 60 for the failback. */
    static std::optional<double> parseFailoverSeconds (const juce::String&);
    static std::optional<double> parseFailbackSeconds (const juce::String&);

    /** "offset" or "chase". */
    static std::optional<GenerateMode> parseGenerateMode (const juce::String&);
    static const char* generateModeName (GenerateMode) noexcept;

    /** A whole number from 0 to 255. */
    static std::optional<int> parseStreamId (const juce::String&);

    /** "HOST" or "HOST:PORT" as text: a dotted quad or a host name (letters, digits, dots and
        hyphens), a port from 1 to 65535. Nothing is looked up; empty text is the default.
    */
    static std::optional<juce::String> parseDestination (const juce::String&);

    /** A dotted quad, or empty for the default. */
    static std::optional<juce::String> parseInterface (const juce::String&);

    /** NTP's shared-memory unit the LTC read is offered on: 0 to 3, or -1 for none. */
    static std::optional<int> parseNtpShmUnit (const juce::String&);

    double freewheelSeconds = defaultFreewheelSeconds;
    SyncOffset offset;
    double midiLatencyMs = defaultMidiLatencyMs;
    bool sendUserBits = defaultSendUserBits;
    double ltcLevelDbfs = LtcLevel::defaultDbfs();
    TimecodeSource source = TimecodeSource::ltcInput; // the first of `sources`, for older versions
    TimecodeSourceList sources = TimecodeSourceList::of (TimecodeSource::ltcInput);
    double failoverSeconds = defaultFailoverSeconds;
    double failbackSeconds = defaultFailbackSeconds;
    GenerateMode generate = GenerateMode::startOffset;
    ArtNetSettings artNet;
    OscSettings osc;
    TimeOfDaySettings timeOfDay;
    int ntpShmUnit = ntpShmOff;

    static SyncSettings fromProperties (const juce::PropertySet&);
    void toProperties (juce::PropertySet&) const;
};
