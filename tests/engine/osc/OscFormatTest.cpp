/*
 * Checks the OSC messages that report timecode, rate and state, and the settings that control
 * sending and listening. Messages are built by OscFormat, turned into bytes and parsed again, so
 * the tests see what a receiver would. Settings go through a juce::PropertySet: a full set must
 * survive the round trip, and single bad entries must fall back to a usable value. The tests share
 * no state.
 */
#include "OscTestSupport.h"

#include "engine/osc/OscFormat.h"
#include "engine/settings/OscSettings.h"

#include <gtest/gtest.h>

using namespace OscTestSupport;

TEST (OscFormat, NamesTheFrameInEachFormat)
{
    struct Case
    {
        Timecode timecode;
        int rateCode;
        const char* text;
        double seconds;
    };

    // At 25 fps 01:02:03:04 is 3600 + 120 + 3 seconds plus 4 / 25, or 3723.16. Drop-frame seconds
    // follow real time instead of the label: ten minutes hold 18000 labels less two in nine of the
    // minutes, 17982 frames, which last 599.9994 seconds. The text marks drop-frame with a
    // semicolon.
    const Case cases[] = {
        { { 1, 2, 3, 4 }, MtcRateCode::fps25, "01:02:03:04", 3723.16 },
        { { 23, 59, 59, 23 }, MtcRateCode::fps24, "23:59:59:23", 86399.0 + 23.0 / 24.0 },
        { { 0, 0, 1, 15 }, MtcRateCode::fps30, "00:00:01:15", 1.5 },
        // Drop-frame: 00:01:00;02 is the 1,800th frame, at 30000/1001 frames a second.
        { { 0, 1, 0, 2 }, MtcRateCode::fps30Drop, "00:01:00;02", 1800.0 * 1001.0 / 30000.0 },
        { { 0, 10, 0, 0 }, MtcRateCode::fps30Drop, "00:10:00;00", 17982.0 * 1001.0 / 30000.0 },
    };

    for (const auto& c : cases)
    {
        const Parsed asString (bytesOf (OscFormat::timecodeMessage ("/timecode", OscTimecodeFormat::string, c.timecode, c.rateCode)));
        // A failed parse has to end the test here, since the lines below index the first message.
        ASSERT_EQ (asString.numMessages, 1);
        EXPECT_EQ (asString.messages[0].address, "/timecode");
        EXPECT_EQ (asString.messages[0].types, "s");
        EXPECT_EQ (asString.messages[0].arguments[0].text, c.text);

        const Parsed asFields (bytesOf (OscFormat::timecodeMessage ("/tc/in", OscTimecodeFormat::fields, c.timecode, c.rateCode)));
        ASSERT_EQ (asFields.numMessages, 1);
        EXPECT_EQ (asFields.messages[0].address, "/tc/in");
        // The type string is asserted before five arguments are read by index. Hours, minutes,
        // seconds and frames come first, then the rate code, without which a receiver could not
        // interpret the frame number.
        ASSERT_EQ (asFields.messages[0].types, "iiiii");
        const auto& f = asFields.messages[0].arguments;
        EXPECT_EQ ((Timecode { f[0].intValue, f[1].intValue, f[2].intValue, f[3].intValue }), c.timecode);
        EXPECT_EQ (f[4].intValue, c.rateCode);

        const Parsed asSeconds (bytesOf (OscFormat::timecodeMessage ("/timecode", OscTimecodeFormat::seconds, c.timecode, c.rateCode)));
        ASSERT_EQ (asSeconds.numMessages, 1);
        ASSERT_EQ (asSeconds.messages[0].types, "d");
        // The tolerance demands a double: near 86400 a 32-bit float moves in steps of about 0.008
        // seconds.
        EXPECT_NEAR (asSeconds.messages[0].arguments[0].doubleValue, c.seconds, 1.0e-9) << c.text;
    }
}

TEST (OscFormat, TellsTheStateRateAndStatus)
{
    struct RateCase
    {
        FrameRate rate;
        const char* name;
    };

    // The third flag selects the slowed rates, turning 24 into 23.976 and 30 into 29.97.
    // Drop-frame is named 29.97df even with that flag off. These names are for output; the rate
    // command in the OscCommands tests takes 30df and refuses 29.97.
    const RateCase rates[] = {
        { { 24, false, false }, "24" },
        { { 25, false, false }, "25" },
        { { 30, true, false }, "29.97df" },
        { { 30, false, false }, "30" },
        { { 24, false, true }, "23.976" },
        { { 30, false, true }, "29.97" },
    };

    for (const auto& r : rates)
    {
        const Parsed p (bytesOf (OscFormat::rateMessage (r.rate)));
        ASSERT_EQ (p.numMessages, 1);
        EXPECT_EQ (p.messages[0].address, "/ticklane/rate");
        EXPECT_EQ (p.messages[0].arguments[0].text, r.name);
    }

    const Parsed state (bytesOf (OscFormat::stateMessage (TimecodeClock::State::freewheeling)));
    ASSERT_EQ (state.numMessages, 1);
    EXPECT_EQ (state.messages[0].address, "/ticklane/state");
    // The text on the wire is "freewheel", shorter than the name of the state, and receivers
    // compare against that exact word.
    EXPECT_EQ (state.messages[0].arguments[0].text, "freewheel");

    const Parsed status (bytesOf (OscFormat::statusMessage (TimecodeClock::State::locked, { 3, 0, 0, 1 }, MtcRateCode::fps25,
                                                            { 25, false, false }, "ltc", true)));
    ASSERT_EQ (status.numMessages, 1);
    const auto& m = status.messages[0];
    EXPECT_EQ (m.address, "/ticklane/status");
    // Four strings and an integer, in a fixed order that receivers index by: state, timecode,
    // rate, source, and the closing flag, where true is sent as 1.
    ASSERT_EQ (m.types, "ssssi");
    EXPECT_EQ (m.arguments[0].text, "locked");
    EXPECT_EQ (m.arguments[1].text, "03:00:00:01");
    EXPECT_EQ (m.arguments[2].text, "25");
    EXPECT_EQ (m.arguments[3].text, "ltc");
    EXPECT_EQ (m.arguments[4].intValue, 1);
}

//==============================================================================
TEST (OscSettings, KeepsWhatIsValidAndFallsBackOtherwise)
{
    juce::PropertySet file;
    OscSettings s;
    s.send = true;
    s.destination = "127.0.0.1:7000";
    s.address = "/composition/timecode";
    s.format = OscTimecodeFormat::seconds;
    s.listen = true;
    s.listenPort = 9101;
    s.allowFrom = "127.0.0.1, 127.0.0.2";
    s.toProperties (file);
    // Writes the settings out and reads them back. A field left out on either side would return as
    // its default and break the equality; the format, for one, falls back to string and is set to
    // seconds here.
    EXPECT_TRUE (OscSettings::fromProperties (file) == s);

    struct Case
    {
        const char* key;
        const char* text;
        std::function<bool (const OscSettings&)> check;
    };

    // Captured by reference in the checks below, so it has to outlive the table.
    const OscSettings defaults;
    // An address must start with a slash and hold no space or pattern character. Ports 0 and 65536
    // lie just outside the valid range and give the default port. An unusable interface falls back
    // to the local machine, and a flag written as "yes" reads as off. A list entry that cannot be
    // read is dropped while the good ones stay, joined again with a comma and one space; an empty
    // list stays empty.
    const Case cases[] = {
        { OscSettings::addressKey, "timecode", [&] (const OscSettings& r) { return r.address == defaults.address; } },
        { OscSettings::addressKey, "/time code", [&] (const OscSettings& r) { return r.address == defaults.address; } },
        { OscSettings::addressKey, "/tc/*", [&] (const OscSettings& r) { return r.address == defaults.address; } },
        { OscSettings::formatKey, "bytes", [] (const OscSettings& r) { return r.format == OscTimecodeFormat::string; } },
        { OscSettings::formatKey, "fields", [] (const OscSettings& r) { return r.format == OscTimecodeFormat::fields; } },
        { OscSettings::listenPortKey, "0", [] (const OscSettings& r) { return r.listenPort == OscSettings::defaultListenPort; } },
        { OscSettings::listenPortKey, "65536", [] (const OscSettings& r) { return r.listenPort == OscSettings::defaultListenPort; } },
        { OscSettings::listenInterfaceKey, "", [] (const OscSettings& r) { return r.listenInterface == "127.0.0.1"; } },
        { OscSettings::listenInterfaceKey, "any", [] (const OscSettings& r) { return r.listenInterface == "127.0.0.1"; } },
        { OscSettings::destinationKey, "host name with spaces", [] (const OscSettings& r) { return r.destination.isEmpty(); } },
        { OscSettings::listenKey, "yes", [] (const OscSettings& r) { return ! r.listen; } },
        // An allow list that does not read never opens the port to everyone.
        { OscSettings::allowFromKey, "127.0.0.1, nobody", [] (const OscSettings& r) { return r.allowFrom == "127.0.0.1"; } },
        { OscSettings::allowFromKey, " 127.0.0.1 ,127.0.0.3", [] (const OscSettings& r) { return r.allowFrom == "127.0.0.1, 127.0.0.3"; } },
        { OscSettings::allowFromKey, "", [] (const OscSettings& r) { return r.allowFrom.isEmpty(); } },
    };

    for (const auto& c : cases)
    {
        // Each row gets its own set with a single key, so the result depends on that entry and on
        // defaults for the rest.
        juce::PropertySet one;
        one.setValue (c.key, c.text);
        EXPECT_TRUE (c.check (OscSettings::fromProperties (one))) << c.key << " = '" << c.text << "'";
    }

    const auto allowed = OscSettings::allowedAddresses ("127.0.0.1, 127.0.0.3");
    ASSERT_EQ (allowed.size(), 2u);
    EXPECT_EQ (allowed[1], 0x7f000003u);
}
