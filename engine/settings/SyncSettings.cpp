/*
 * Turns the sync settings into text and back, for the settings file and for fields a user types
 * in. Each parser trims its text and returns either a value within its limits or nothing; a value
 * out of range is refused, not clamped. fromProperties() starts from a default SyncSettings and
 * overwrites just the members whose text parses, so one garbled entry does not cost the others.
 * toProperties() writes the same keys in forms those parsers accept, so a change to a format has
 * to be made on both sides. SyncOffset also converts to a frame count and to a single integer.
 */
#include "SyncSettings.h"
#include "engine/system/Ipv4Endpoint.h"

#include <cmath>

// "-01:00:00:00" loses its sign, splits into four fields and gives 1, 0, 0, 0 with `negative` set.
// The text is not trimmed again after the sign, so "- 01:00:00:00" fails the digit test.
std::optional<SyncOffset> SyncOffset::parse (const juce::String& text)
{
    auto rest = text.trim();
    SyncOffset result;

    if (rest.startsWithChar ('-') || rest.startsWithChar ('+'))
    {
        result.negative = rest.startsWithChar ('-');
        rest = rest.substring (1);
    }

    juce::StringArray fields;
    fields.addTokens (rest, ":.", {});

    if (fields.size() != 4)
        return {};

    int values[4] = {};
    const int limits[4] = { 24, 60, 60, 30 };

    for (int i = 0; i < 4; ++i)
    {
        // containsOnly() is true for an empty string, so an empty field, as in "01::00:00", needs
        // its own test. Two digits at most also keep getIntValue() far from overflow.
        if (fields[i].isEmpty() || fields[i].length() > 2 || ! fields[i].containsOnly ("0123456789"))
            return {};

        values[i] = fields[i].getIntValue();

        if (values[i] >= limits[i])
            return {};
    }

    result.timecode = { values[0], values[1], values[2], values[3] };
    // Zero has no sign: "-00:00:00:00" becomes plain zero, so toString() shows no minus and the
    // value survives pack() and unpack() unchanged.
    result.negative = result.negative && ! result.isZero();
    return result;
}

juce::String SyncOffset::toString() const
{
    return (negative ? "-" : "") + timecode.toString();
}

bool SyncOffset::fitsRate (const FrameRate& rate) const noexcept
{
    return ! rate.isKnown() || timecode.frames < rate.framesPerSecond;
}

juce::int64 SyncOffset::toFrames (const FrameRate& rate) const noexcept
{
    // An offset the rate cannot express adds nothing, rather than an amount nobody typed.
    if (! fitsRate (rate))
        return 0;

    // The label is first moved to one that exists at this rate, then counted, and the sign is
    // applied last. At 25 frames per second -00:00:01:05 gives 25 + 5 = 30, returned as -30.
    const auto frames = TimecodeArithmetic::toFrameCount (TimecodeArithmetic::existingLabelFrom (timecode, rate), rate);
    return negative ? -frames : frames;
}

// Total seconds times 100 plus frames, with the sign on the whole number. 01:02:03:04 gives 3723
// seconds and so 372304. The frames must stay below 100, or they would carry into the seconds.
// operator== compares these numbers, so a field added to the offset has to be packed here too.
juce::int64 SyncOffset::pack() const noexcept
{
    const auto magnitude = (((juce::int64) timecode.hours * 60 + timecode.minutes) * 60 + timecode.seconds) * 100 + timecode.frames;
    return negative ? -magnitude : magnitude;
}

SyncOffset SyncOffset::unpack (juce::int64 packed) noexcept
{
    // Takes the fields out of the magnitude, so that division and remainder work on a number that
    // is not negative. 372304 / 360000 is 1 hour, 372304 / 6000 = 62 leaves 2 minutes, 372304 /
    // 100 = 3723 leaves 3 seconds, and the last two digits are 4 frames.
    const auto magnitude = std::abs (packed);
    SyncOffset result;
    result.negative = packed < 0;
    result.timecode = { (int32_t) (magnitude / 360000), (int32_t) (magnitude / 6000 % 60),
                        (int32_t) (magnitude / 100 % 60), (int32_t) (magnitude % 100) };
    return result;
}

//==============================================================================
std::optional<double> SyncSettings::parseFreewheelSeconds (const juce::String& text)
{
    const auto t = text.trim();

    // The character set keeps out signs and exponents. One dot at most is allowed, at either end
    // too, so ".5" and "5." pass while a lone "." does not.
    if (t.isEmpty() || t.length() > 12 || ! t.containsOnly ("0123456789.") || t.indexOfChar ('.') != t.lastIndexOfChar ('.')
        || t == ".")
        return {};

    const auto seconds = t.getDoubleValue();

    // Written as a negated "in range" so that a value that compares false with everything would be
    // refused as well.
    if (! (seconds >= 0.0 && seconds <= longestFreewheelSeconds))
        return {};

    return seconds;
}

std::optional<double> SyncSettings::parseMidiLatencyMs (const juce::String& text)
{
    auto t = text.trim();

    if (t.startsWithChar ('-') || t.startsWithChar ('+'))
        t = t.substring (1);

    if (t.isEmpty() || t.length() > 12 || ! t.containsOnly ("0123456789.") || t.indexOfChar ('.') != t.lastIndexOfChar ('.')
        || t == ".")
        return {};

    // Finer than a microsecond means nothing to a MIDI interface; rounding there keeps what the
    // field shows exactly what is in force.
    const auto magnitude = std::round (t.getDoubleValue() * 1000.0) / 1000.0;

    // Tested after the rounding, so "100.0004" becomes 100 and is accepted. The magnitude has no
    // sign, so one limit covers both directions.
    if (! (magnitude <= largestMidiLatencyMs))
        return {};

    // `t` has lost its sign by now, so it is read from the original text again. "-0.0004" rounds
    // to zero and is returned as plain 0.0, not as negative zero.
    return text.trim().startsWithChar ('-') && magnitude != 0.0 ? -magnitude : magnitude;
}

juce::String SyncSettings::formatMidiLatencyMs (double milliseconds)
{
    auto text = juce::String (milliseconds, 3);

    // Drops trailing zeros but leaves one digit after the point: "1.500" becomes "1.5" and "2.000"
    // becomes "2.0".
    while (text.endsWithChar ('0') && text.fromLastOccurrenceOf (".", false, false).length() > 1)
        text = text.dropLastCharacters (1);

    // A tiny negative value, or negative zero, prints as "-0.000" and is cut to "-0.0" above; the
    // sign would mean nothing.
    return text == "-0.0" ? juce::String ("0.0") : text;
}

std::optional<double> SyncSettings::parseLtcLevelDbfs (const juce::String& text)
{
    auto t = text.trim();
    const bool negative = t.startsWithChar ('-');

    if (negative || t.startsWithChar ('+'))
        t = t.substring (1);

    if (t.isEmpty() || t.length() > 12 || ! t.containsOnly ("0123456789.") || t.indexOfChar ('.') != t.lastIndexOfChar ('.')
        || t == ".")
        return {};

    // Rounds to the two decimals that formatLtcLevelDbfs() shows, before the range is tested:
    // "-30.004" becomes -30.
    const auto hundredths = std::round (t.getDoubleValue() * 100.0);
    const auto level = negative ? -hundredths / 100.0 : hundredths / 100.0;

    if (! (level >= LtcLevel::lowestDbfs && level <= LtcLevel::highestDbfs))
        return {};

    // No decimal text names the default's 90/255 exactly; the two decimals shown for it bring
    // it back, so that taking what the field shows keeps today's stripe to the bit.
    if (formatLtcLevelDbfs (level) == formatLtcLevelDbfs (LtcLevel::defaultDbfs()))
        return LtcLevel::defaultDbfs();

    // Negative zero equals 0.0, so this replaces it with plain zero.
    return level == 0.0 ? 0.0 : level;
}

juce::String SyncSettings::formatLtcLevelDbfs (double levelDbfs)
{
    const auto text = juce::String (levelDbfs, 2);
    return text == "-0.00" ? juce::String ("0.00") : text;
}

// The result has three states: on, off, and nothing for text that is neither. Callers must test
// for a value before reading it, or "0" and garbage look alike.
std::optional<bool> SyncSettings::parseSwitch (const juce::String& text)
{
    const auto t = text.trim();

    if (t == "1" || t.equalsIgnoreCase ("true"))
        return true;

    if (t == "0" || t.equalsIgnoreCase ("false"))
        return false;

    return {};
}

// Names are matched in lower case only, unlike the words of parseSwitch(), and must stay the ones
// sourceName() returns, or a saved source would not be read back. The trim also lets
// parseSources() take "ltc, mtc" with a space.
std::optional<TimecodeSource> SyncSettings::parseSource (const juce::String& text)
{
    const auto t = text.trim();

    if (t == "ltc")
        return TimecodeSource::ltcInput;

    if (t == "artnet")
        return TimecodeSource::artNetInput;

    if (t == "mtc")
        return TimecodeSource::mtcInput;

    if (t == "timeofday")
        return TimecodeSource::timeOfDay;

    return {};
}

const char* SyncSettings::sourceName (TimecodeSource source) noexcept
{
    switch (source)
    {
        case TimecodeSource::artNetInput: return "artnet";
        case TimecodeSource::mtcInput: return "mtc";
        case TimecodeSource::timeOfDay: return "timeofday";
        // Leaves the switch for the return below, which also answers for a value outside the
        // enumeration, so the result is never null.
        case TimecodeSource::ltcInput: break;
    }

    return "ltc";
}

std::optional<GenerateMode> SyncSettings::parseGenerateMode (const juce::String& text)
{
    const auto t = text.trim();

    if (t == "offset")
        return GenerateMode::startOffset;

    if (t == "chase")
        return GenerateMode::chaseSource;

    return {};
}

const char* SyncSettings::generateModeName (GenerateMode mode) noexcept
{
    return mode == GenerateMode::chaseSource ? "chase" : "offset";
}

std::optional<int> SyncSettings::parseStreamId (const juce::String& text)
{
    const auto t = text.trim();

    // Three digits at most keep getIntValue() in range, and without a sign there is no lower limit
    // to test. Leading zeros are fine: "007" is 7.
    if (t.isEmpty() || t.length() > 3 || ! t.containsOnly ("0123456789") || t.getIntValue() > 255)
        return {};

    return t.getIntValue();
}

std::optional<juce::String> SyncSettings::parseDestination (const juce::String& text)
{
    const auto t = text.trim();

    // An empty string inside the optional means the default destination was chosen; an empty
    // optional means the text was refused.
    if (t.isEmpty())
        return juce::String();

    // Splits at the first colon. A second one lands in the port, where the digit test refuses it:
    // "a:1:2" gives the port "1:2".
    const auto colon = t.indexOfChar (':');
    const auto host = colon < 0 ? t : t.substring (0, colon);
    const auto port = colon < 0 ? juce::String() : t.substring (colon + 1);

    if (host.isEmpty() || host.length() > 253 || ! host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-")
        || host.startsWithChar ('.') || host.startsWithChar ('-') || host.contains (".."))
        return {};

    // Tested only when a colon was typed: "host" needs no port, but "host:" is refused for its
    // empty one.
    if (colon >= 0
        && (port.isEmpty() || port.length() > 5 || ! port.containsOnly ("0123456789") || port.getIntValue() < 1 || port.getIntValue() > 65535))
        return {};

    // Digits and dots alone are meant as an address, never looked up as a name.
    if (host.containsOnly ("0123456789.") && ! Ipv4Endpoint::parseDottedQuad (host).has_value())
        return {};

    // Returns the trimmed text whole, port included, not the parts checked above.
    return t;
}

std::optional<juce::String> SyncSettings::parseInterface (const juce::String& text)
{
    const auto t = text.trim();

    // Empty text is returned as a value, so it can be told apart from text that is refused.
    if (t.isEmpty() || Ipv4Endpoint::parseDottedQuad (t).has_value())
        return t;

    return {};
}

std::optional<int> SyncSettings::parseNtpShmUnit (const juce::String& text)
{
    const auto t = text.trim();

    // The single-character test refuses "03" and "+1", which getIntValue() would otherwise turn
    // into valid units.
    if (t == "-1" || (t.length() == 1 && t.containsOnly ("0123")))
        return t.getIntValue();

    return {};
}

SyncSettings SyncSettings::fromProperties (const juce::PropertySet& properties)
{
    // Starts with the defaults. A missing key reads as empty text, which the parsers either
    // refuse, leaving the default, or take as the default itself, as for the destination and the
    // interface.
    SyncSettings result;

    if (auto seconds = parseFreewheelSeconds (properties.getValue (freewheelKey)))
        result.freewheelSeconds = *seconds;

    if (auto offset = SyncOffset::parse (properties.getValue (offsetKey)))
        result.offset = *offset;

    if (auto latency = parseMidiLatencyMs (properties.getValue (midiLatencyKey)))
        result.midiLatencyMs = *latency;

    // The condition asks whether there is a value, not whether it is true, so a stored "0" still
    // switches this off.
    if (auto userBits = parseSwitch (properties.getValue (sendUserBitsKey)))
        result.sendUserBits = *userBits;

    if (auto level = parseLtcLevelDbfs (properties.getValue (ltcLevelKey)))
        result.ltcLevelDbfs = *level;
    // A file from before the list holds only `source`, and an older version that changed it
    // left a list that no longer starts with it: `source` then is the list.
    const auto single = parseSource (properties.getValue (sourceKey));
    const auto sources = parseSources (properties.getValue (sourcesKey));

    // With "mtc" in `source` and "ltc,mtc" in the list, the first entries differ and the result is
    // "mtc" alone. Without a `source` key the list stands by itself. A `source` that is there but
    // garbled rules the list out too, and the default stays.
    if (sources && (single ? sources->first() == *single : ! properties.containsKey (sourceKey)))
        result.sources = *sources;
    else if (single)
        result.sources = TimecodeSourceList::of (*single);

    // Set from the list in each of these cases, so the two members agree after reading.
    result.source = result.sources.first();

    if (auto seconds = parseFailoverSeconds (properties.getValue (failoverKey)))
        result.failoverSeconds = *seconds;

    if (auto seconds = parseFailbackSeconds (properties.getValue (failbackKey)))
        result.failbackSeconds = *seconds;

    if (auto mode = parseGenerateMode (properties.getValue (generateKey)))
        result.generate = *mode;

    if (auto send = parseSwitch (properties.getValue (artNetSendKey)))
        result.artNet.send = *send;

    if (auto destination = parseDestination (properties.getValue (artNetDestinationKey)))
        result.artNet.destination = *destination;

    if (auto streamId = parseStreamId (properties.getValue (artNetStreamIdKey)))
        result.artNet.streamId = *streamId;

    if (auto input = parseSwitch (properties.getValue (artNetInputKey)))
        result.artNet.input = *input;

    if (auto address = parseInterface (properties.getValue (artNetInterfaceKey)))
        result.artNet.interfaceAddress = *address;

    // Empty text gets through the length and digit tests, but its value 0 fails the lower limit,
    // so a missing key keeps the default port.
    if (const auto port = properties.getValue (artNetInputPortKey).trim();
        port.length() <= 5 && port.containsOnly ("0123456789") && port.getIntValue() >= 1 && port.getIntValue() <= 65535)
        result.artNet.inputPort = port.getIntValue();

    result.osc = OscSettings::fromProperties (properties);
    result.timeOfDay = TimeOfDaySettings::fromProperties (properties);

    if (auto unit = parseNtpShmUnit (properties.getValue (ntpShmUnitKey)))
        result.ntpShmUnit = *unit;

    return result;
}

void SyncSettings::toProperties (juce::PropertySet& properties) const
{
    properties.setValue (freewheelKey, juce::String (freewheelSeconds));
    properties.setValue (offsetKey, offset.toString());
    properties.setValue (midiLatencyKey, formatMidiLatencyMs (midiLatencyMs));
    properties.setValue (sendUserBitsKey, sendUserBits ? "1" : "0");
    properties.setValue (ltcLevelKey, formatLtcLevelDbfs (ltcLevelDbfs));
    // A list that does not start with `source` was set through `source` alone.
    const auto list = sources.size > 0 && sources.first() == source ? sources : TimecodeSourceList::of (source);
    // Both keys come from the same list, so fromProperties() finds them in agreement. If only
    // `source` was changed to mtcInput, both are written as "mtc".
    properties.setValue (sourceKey, sourceName (list.first()));
    properties.setValue (sourcesKey, sourcesText (list));
    properties.setValue (failoverKey, juce::String (failoverSeconds));
    properties.setValue (failbackKey, juce::String (failbackSeconds));
    properties.setValue (generateKey, generateModeName (generate));
    properties.setValue (artNetSendKey, artNet.send ? "1" : "0");
    properties.setValue (artNetDestinationKey, artNet.destination);
    properties.setValue (artNetStreamIdKey, juce::String (artNet.streamId));
    properties.setValue (artNetInputKey, artNet.input ? "1" : "0");
    properties.setValue (artNetInterfaceKey, artNet.interfaceAddress);
    properties.setValue (artNetInputPortKey, juce::String (artNet.inputPort));
    osc.toProperties (properties);
    timeOfDay.toProperties (properties);
    properties.setValue (ntpShmUnitKey, juce::String (ntpShmUnit));
}
