/*
 * Checks the text the dump prints for received timecode packets and how a run of it starts, counts
 * and ends. Formatting is tested on hand-built arrivals, with no socket involved. The live test
 * runs the dump on its own thread, learns its port through a callback, sends to it from two
 * sockets and reads the output after joining. The last test calls the dump directly and compares
 * the results it gives for a time limit, a stop request and an address that cannot be bound.
 */
#include "offline/ArtNetDump.h"
#include "support/ArtNetLoopback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

using namespace ArtNetLoopback;

TEST (ArtNetDump, PrintsEachPacketAsAPlainLineOrAJsonObject)
{
    struct Case
    {
        ArtNetTimecode::Frame frame;
        double seconds;
        const char* text;
        const char* json;
    };

    // The rows cover types 0 to 3, which print as 24, 25, 29.97 and 30 frames per second. Type 2
    // is the drop-frame row: the plain line adds "df" to the rate, while the JSON keeps the number
    // bare and sets dropFrame.
    const Case cases[] = {
        { { { 1, 2, 3, 4 }, 1, 0 }, 0.04, "    0.040000  127.168.1.20:6454           0  01:02:03:04  25", R"({"seconds":0.040000,"source":"127.168.1.20:6454","stream":0,"timecode":"01:02:03:04","type":1,"fps":25,"dropFrame":false})" },
        { { { 0, 1, 0, 2 }, 2, 255 }, 12.5, "   12.500000  127.168.1.20:6454         255  00:01:00:02  29.97df", R"({"seconds":12.500000,"source":"127.168.1.20:6454","stream":255,"timecode":"00:01:00:02","type":2,"fps":29.97,"dropFrame":true})" },
        { { { 23, 59, 59, 23 }, 0, 7 }, 3600.0, " 3600.000000  127.168.1.20:6454           7  23:59:59:23  24", R"({"seconds":3600.000000,"source":"127.168.1.20:6454","stream":7,"timecode":"23:59:59:23","type":0,"fps":24,"dropFrame":false})" },
        { { { 10, 0, 0, 29 }, 3, 1 }, 0.0, "    0.000000  127.168.1.20:6454           1  10:00:00:29  30", R"({"seconds":0.000000,"source":"127.168.1.20:6454","stream":1,"timecode":"10:00:00:29","type":3,"fps":30,"dropFrame":false})" },
    };

    const auto heading = ArtNetDump::heading();

    for (const auto& c : cases)
    {
        // The address is one 32-bit number with the first octet on top: 0x7f, 0xa8, 0x01, 0x14
        // reads as 127.168.1.20. The first field stays at its default, because the printed time
        // comes from the seconds argument.
        const ArtNetReceiver::Arrival a { {}, c.frame, { 0x7fa80114u, 6454 } };
        const auto line = ArtNetDump::formatLine (a, c.seconds, false);
        EXPECT_EQ (line, juce::String (c.text));
        EXPECT_EQ (ArtNetDump::formatLine (a, c.seconds, true), juce::String (c.json));
        // Comparing strings would accept malformed JSON on both sides, so the expected text is
        // parsed as well.
        EXPECT_TRUE (juce::JSON::parse (c.json).isObject());

        // Each column starts under its heading.
        EXPECT_EQ (line.indexOf (c.frame.timecode.toString()), heading.indexOf ("timecode")) << c.text;
        EXPECT_EQ (line.indexOf ("127.168."), heading.indexOf ("source")) << c.text;
    }
}

TEST (ArtNetDump, ShowsEverySenderAndStreamUntilTheCountAndSaysWhatItDropped)
{
    std::ostringstream out;
    // Written by the dump's thread and polled by this one, hence atomic. Zero means that the
    // socket is not bound yet.
    std::atomic<int> port { 0 };
    ArtNetDump::Options options;
    options.bindAddress = loopback;
    options.port = 0;
    options.count = 3;
    ArtNetDump::Summary summary;

    std::thread dump ([&] {
        summary = ArtNetDump::run (options, out, {}, [&] (int p) { port = p; });
    });

    // A datagram sent before the socket is bound would be lost, so nothing is sent until the real
    // port is known.
    ASSERT_TRUE (waitFor ([&] { return port.load() > 0; }));
    RawSender first, second;
    const std::vector<uint8_t> noise { 'h', 'e', 'l', 'l', 'o' };
    first.send (port, noise);
    first.send (port, ArtNetTimecode::build ({ 1, 0, 0, 0 }, 1, 0));
    second.send (port, ArtNetTimecode::build ({ 2, 0, 0, 0 }, 3, 9));
    first.send (port, ArtNetTimecode::build ({ 1, 0, 0, 1 }, 1, 0));
    first.send (port, ArtNetTimecode::build ({ 1, 0, 0, 2 }, 1, 0)); // beyond the count
    dump.join();

    EXPECT_EQ (summary.result, ArtNetDump::Result::finished);
    EXPECT_EQ (summary.shown, 3);
    // The noise packet and the three shown make four. The packet beyond the count may or may not
    // have been read before the run ended, so the number is only a lower bound.
    EXPECT_GE (summary.packetsRead, 4);
    juce::StringArray lines;
    lines.addLines (out.str());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 4) << out.str();
    EXPECT_EQ (lines[0], ArtNetDump::heading());

    const juce::String expected[] = {
        "127.0.0.1:" + juce::String (first.getPort()) + " 0 01:00:00:00 25",
        "127.0.0.1:" + juce::String (second.getPort()) + " 9 02:00:00:00 30",
        "127.0.0.1:" + juce::String (first.getPort()) + " 0 01:00:00:01 25",
    };

    for (int i = 0; i < 3; ++i)
    {
        juce::StringArray columns;
        columns.addTokens (lines[i + 1], " ", {});
        // Padding between the columns splits into empty tokens, which must go before the columns
        // are counted.
        columns.removeEmptyStrings();
        ASSERT_EQ (columns.size(), 5) << lines[i + 1];
        EXPECT_GE (columns[0].getDoubleValue(), 0.0) << lines[i + 1];
        // The arrival time differs from run to run, so it is checked for its sign and then left
        // out of the comparison.
        columns.remove (0);
        EXPECT_EQ (columns.joinIntoString (" "), expected[i]);
    }

    EXPECT_EQ (summary.drops, "1 not Art-Net");
}

TEST (ArtNetDump, EndsAfterItsTimeOrWhenToldAndRefusesAnAddressItCannotBind)
{
    std::ostringstream out;
    ArtNetDump::Options options;
    options.bindAddress = loopback;
    options.port = 0;
    options.seconds = 0.1;
    options.json = true;

    const auto timedOut = ArtNetDump::run (options, out, {});
    EXPECT_EQ (timedOut.result, ArtNetDump::Result::finished);
    EXPECT_EQ (out.str(), "") << "JSON lines have no heading";
    EXPECT_EQ (timedOut.packetsRead, 0);
    EXPECT_EQ (timedOut.drops, "nothing dropped");

    options.seconds = 0.0;
    EXPECT_EQ (ArtNetDump::run (options, out, [] { return true; }).result, ArtNetDump::Result::stopped);

    options.bindAddress = "not-an-address";
    // The stop function already answers true here, yet the result is cannotBind: a failed bind is
    // reported ahead of a stop.
    EXPECT_EQ (ArtNetDump::run (options, out, [] { return true; }).result, ArtNetDump::Result::cannotBind);
}
