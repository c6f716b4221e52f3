/*
 * Writes OSC packets in memory and reads them back, then feeds the parser bytes with one thing
 * wrong at a time and checks which error it gives. The writer makes the valid packets; the helpers
 * in OscTestSupport turn them into byte vectors and wrap them in bundles. Results that are looked
 * into are held as Parsed, because the packet's views point into the bytes and need them kept
 * alive. No sockets are involved.
 */
#include "OscTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace OscTestSupport;
using OscPacket::Error;

TEST (OscPacket, ReadsBackWhatTheWriterWrites)
{
    // The tags are fixed first and the arguments must then be added in that order. Every part is
    // padded to four bytes: the 16 characters of this address take 20 bytes with their ending
    // zero, and ",sids" takes 8.
    OscPacket::Writer w ("/ticklane/status", "sids");
    w.addString ("locked").addInt (-7).addDouble (3723.16).addString ("");
    ASSERT_TRUE (w.isValid());
    EXPECT_EQ (w.size() % 4, 0u);

    const Parsed p (bytesOf (w));
    ASSERT_TRUE (p.isValid()) << OscPacket::describe (p.error);
    ASSERT_EQ (p.numMessages, 1);

    const auto& m = p.messages[0];
    EXPECT_EQ (m.address, "/ticklane/status");
    EXPECT_EQ (m.types, "sids");
    EXPECT_EQ (m.arguments[0].text, "locked");
    EXPECT_EQ (m.arguments[1].intValue, -7);
    EXPECT_DOUBLE_EQ (m.arguments[2].doubleValue, 3723.16);
    EXPECT_EQ (m.arguments[3].text, "");
}

TEST (OscPacket, WriterRefusesWhatDoesNotMatchItsTagsOrBuffer)
{
    OscPacket::Writer wrongType ("/a", "i");
    wrongType.addString ("x");
    EXPECT_FALSE (wrongType.isValid());

    // A packet with too few arguments is invalid too, so isValid() has to be asked after the last
    // one is added.
    OscPacket::Writer missing ("/a", "ii");
    missing.addInt (1);
    EXPECT_FALSE (missing.isValid());

    OscPacket::Writer tooLong ("/a", "s");
    // The string alone is as long as the whole buffer, which leaves no room for the address and
    // the tags.
    tooLong.addString (std::string (OscPacket::Writer::capacity, 'x'));
    EXPECT_FALSE (tooLong.isValid());
}

TEST (OscPacket, ReadsBundlesNestedUpToTheLimit)
{
    const auto query = bytesOf (OscPacket::Writer ("/ticklane/query", ""));
    auto nested = bundleOf ({ query, query });

    // One level is the outermost bundle; each wrap adds one.
    for (int depth = 1; depth < OscPacket::maxBundleDepth; ++depth)
        nested = bundleOf ({ nested });

    const Parsed p (nested);
    ASSERT_TRUE (p.isValid()) << OscPacket::describe (p.error);
    EXPECT_EQ (p.numMessages, 2);
    EXPECT_EQ (p.messages[1].address, "/ticklane/query");

    // The loop ends with exactly maxBundleDepth levels, which still parse; this one more wrap
    // passes the limit.
    EXPECT_EQ (parse (bundleOf ({ nested })).error, Error::tooDeep);
    EXPECT_TRUE (parse (bundleOf ({})).isValid());
}

TEST (OscPacket, RefusesEveryMalformedDatagramWhole)
{
    // The offsets used below rest on this layout: the address fills bytes 0 to 19, the comma is
    // byte 20, the tag 'i' byte 21, and the integer bytes 24 to 27, 28 bytes in all. goodString
    // has 12 bytes, the last two of them padding after "ab".
    const auto good = bytesOf (OscPacket::Writer ("/ticklane/generate", "i").addInt (1));
    const auto goodString = bytesOf (OscPacket::Writer ("/x", "s").addString ("ab"));

    // These helpers take the bytes by value, so each case damages its own copy and the good
    // packets stay whole for the next.
    auto with = [] (std::vector<uint8_t> b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    auto cut = [] (std::vector<uint8_t> b, size_t n) {
        b.resize (n);
        return b;
    };
    auto plus = [] (std::vector<uint8_t> b, std::initializer_list<uint8_t> more) {
        b.insert (b.end(), more);
        return b;
    };

    auto tooMany = bundleOf ({});

    // Runs one past the limit, so the bundle holds maxMessages + 1 messages, each of them good by
    // itself.
    for (int i = 0; i <= OscPacket::maxMessages; ++i)
    {
        putInt (tooMany, (uint32_t) good.size());
        tooMany.insert (tooMany.end(), good.begin(), good.end());
    }

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        Error expected;
    };

    // In a bundle the first element's size lies in bytes 16 to 19, so changing byte 19 makes it
    // claim 32 bytes where 28 follow. A length that is not a multiple of four gives the same error
    // as no bytes at all.
    const Case cases[] = {
        { "nothing", {}, Error::empty },
        { "unaligned", cut (good, good.size() - 1), Error::empty },
        { "no slash", with (good, 0, 'x'), Error::badString },
        { "wildcard address", with (good, 1, '*'), Error::badString },
        { "control character in the address", with (good, 2, 0x01), Error::badString },
        { "address padding not zero", with (bytesOf (OscPacket::Writer ("/a", "")), 3, 'x'), Error::badString },
        { "no type tags", cut (good, 20), Error::truncated },
        { "tags without comma", with (good, 20, 'i'), Error::badTypeTags },
        { "unsupported type", with (good, 21, 'T'), Error::badTypeTags },
        { "argument cut off", cut (good, good.size() - 4), Error::truncated },
        { "bytes after the arguments", plus (good, { 0, 0, 0, 0 }), Error::trailingBytes },
        { "string padding not zero", with (goodString, goodString.size() - 1, 'c'), Error::badString },
        { "string without its end", cut (goodString, goodString.size() - 4), Error::truncated },
        { "bundle element too long", with (bundleOf ({ good }), 19, (uint8_t) (good.size() + 4)), Error::badBundle },
        { "bundle element of size zero", plus (bundleOf ({}), { 0, 0, 0, 0 }), Error::badBundle },
        { "bundle tag misspelt", with (bundleOf ({ good }), 1, 'B'), Error::badBundle },
        { "bundle without a time tag", cut (bundleOf ({}), 8), Error::badBundle },
        { "more messages than taken", tooMany, Error::tooManyMessages },
    };

    for (const auto& c : cases)
    {
        const Parsed p (c.bytes);
        EXPECT_EQ (p.error, c.expected) << c.what << ": " << OscPacket::describe (p.error);

        if (c.expected != Error::none)
        {
            // Messages read before the fault must not be left behind: the bundle with too many has
            // maxMessages good ones ahead of the one that breaks the limit.
            EXPECT_EQ (p.numMessages, 0) << c.what;
        }
    }
}
