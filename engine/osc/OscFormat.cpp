/*
 * Renders timecode, clock state and frame rate as text or numbers and packs them into OSC
 * messages. The message builders share the small formatters above them, so a timecode looks the
 * same in a frame message and in the status reply. In each builder the type string and the chain
 * of add calls must agree in order and count, as the tags announce the arguments that follow.
 */
#include "OscFormat.h"

#include "engine/timecode/TimecodeArithmetic.h"

namespace OscFormat
{
namespace
{
FrameRate rateOfCode (int rateCode) noexcept
{
    switch (rateCode)
    {
        case MtcRateCode::fps24: return { 24, false, false };
        case MtcRateCode::fps25: return { 25, false, false };
        case MtcRateCode::fps30Drop: return { 30, true, false };
        default: break;
    }

    // Any code not listed above counts as 30 frames non-drop, so callers always get a usable,
    // non-zero rate to divide by.
    return { 30, false, false };
}

void putTwoDigits (int v, char* at) noexcept
{
    // Clamping keeps each field exactly two digits wide: 123 becomes "99" and -1 becomes "00", so
    // nothing spills into the separators.
    v = juce::jlimit (0, 99, v);
    at[0] = (char) ('0' + v / 10);
    at[1] = (char) ('0' + v % 10);
}
} // namespace

void timecodeText (const Timecode& t, int rateCode, char (&text)[12]) noexcept
{
    putTwoDigits (t.hours, text);
    putTwoDigits (t.minutes, text + 3);
    putTwoDigits (t.seconds, text + 6);
    putTwoDigits (t.frames, text + 9);
    text[2] = text[5] = ':';
    text[8] = rateCode == MtcRateCode::fps30Drop ? ';' : ':';
    text[11] = 0;
}

juce::String timecodeText (const Timecode& t, int rateCode)
{
    char text[12];
    timecodeText (t, rateCode, text);
    return text;
}

double secondsSinceMidnight (const Timecode& t, int rateCode) noexcept
{
    const auto rate = rateOfCode (rateCode);

    // Skipped labels make the fields unusable as plain time, so the real frames are counted:
    // 00:01:00;02 is frame 1800, which at 30000/1001 per second starts at 60.06 seconds.
    if (rate.usesDropFrame())
        return (double) TimecodeArithmetic::toFrameCount (t, rate) / rate.realFramesPerSecond();

    // The frames add a fraction of a second: 01:00:00:12 at 24 gives 3600.5.
    return t.hours * 3600.0 + t.minutes * 60.0 + t.seconds + (double) t.frames / rate.framesPerSecond;
}

OscPacket::Writer timecodeMessage (std::string_view address, OscTimecodeFormat format, const Timecode& t, int rateCode) noexcept
{
    switch (format)
    {
        case OscTimecodeFormat::fields:
        {
            OscPacket::Writer message (address, "iiiii");
            message.addInt (t.hours).addInt (t.minutes).addInt (t.seconds).addInt (t.frames).addInt (rateCode);
            return message;
        }

        case OscTimecodeFormat::seconds:
        {
            OscPacket::Writer message (address, "d");
            message.addDouble (secondsSinceMidnight (t, rateCode));
            return message;
        }

        case OscTimecodeFormat::string:
            // Leaves the switch for the text form below, which therefore also serves a value
            // outside the enum.
            break;
    }

    char text[12];
    timecodeText (t, rateCode, text);
    OscPacket::Writer message (address, "s");
    message.addString (text);
    return message;
}

const char* stateName (TimecodeClock::State state) noexcept
{
    switch (state)
    {
        case TimecodeClock::State::locked: return "locked";
        case TimecodeClock::State::freewheeling: return "freewheel";
        case TimecodeClock::State::unlocked: break;
    }

    return "unlocked";
}

juce::String rateName (const FrameRate& rate)
{
    if (! rate.isKnown())
        return "-";

    // Drop-frame is tested first, so such a rate gets this fixed name and toLabel() is asked only
    // for the others.
    return rate.usesDropFrame() ? "29.97df" : rate.toLabel();
}

OscPacket::Writer stateMessage (TimecodeClock::State state) noexcept
{
    OscPacket::Writer message (stateAddress, "s");
    message.addString (stateName (state));
    return message;
}

OscPacket::Writer rateMessage (const FrameRate& rate)
{
    OscPacket::Writer message (rateAddress, "s");
    // The temporary string lives until the end of this statement, which keeps the pointer valid
    // during the call.
    message.addString (rateName (rate).toRawUTF8());
    return message;
}

OscPacket::Writer statusMessage (TimecodeClock::State state, const Timecode& shown, int rateCode, const FrameRate& rate,
                                 const juce::String& source, bool generating)
{
    char text[12];
    // The rate code decides only the separator before the frames, while the rate's name comes from
    // the separate rate argument; the two are not compared here.
    timecodeText (shown, rateCode, text);
    OscPacket::Writer message (statusAddress, "ssssi");
    message.addString (stateName (state))
        .addString (text)
        .addString (rateName (rate).toRawUTF8())
        .addString (source.toRawUTF8())
        .addInt (generating ? 1 : 0);
    return message;
}
} // namespace OscFormat
