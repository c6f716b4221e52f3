/*
 * Checks the ArtTimeCode packet format without any network: build() turns a timecode, type and
 * stream into 19 bytes, and parse() turns bytes back into a frame or a single drop reason.
 * Expected bytes are written out by hand in one test, so that build() and parse() can't agree on a
 * shared mistake. The helpers start from a good packet and damage one part of it, which ties each
 * reason to its cause. The last tests cover the texts for the reasons and the mapping between
 * types and frame rates.
 */
#include "engine/artnet/ArtNetTimecode.h"

#include <gtest/gtest.h>

#include <vector>

using ArtNetTimecode::DropReason;

namespace
{
std::vector<uint8_t> bytesOf (const ArtNetTimecode::Packet& p)
{
    return { p.begin(), p.end() };
}

/** A good packet with one byte changed, or cut or grown to `size`. */
std::vector<uint8_t> variant (size_t size, int at = -1, uint8_t value = 0)
{
    auto bytes = bytesOf (ArtNetTimecode::build ({ 1, 2, 3, 4 }, 1, 0));
    // Resizes before writing, so `at` must be below `size`. Added bytes are 0xee, not zero, so a
    // parser that took them for fields would show it.
    bytes.resize (size, 0xee);

    if (at >= 0)
        bytes[(size_t) at] = value;

    return bytes;
}

// build() writes the fields without judging them, which makes it usable for labels that don't
// exist, such as hour 24. Refusing those is left to parse().
std::vector<uint8_t> withTimecode (Timecode t, int type)
{
    return bytesOf (ArtNetTimecode::build (t, type, 0));
}

// Takes the size explicitly because the texts contain zero bytes, where a search for the end would
// stop early. `text` must have at least `size` bytes.
std::vector<uint8_t> textBytes (const char* text, size_t size)
{
    std::vector<uint8_t> bytes (text, text + size);
    return bytes;
}
} // namespace

//==============================================================================
TEST (ArtNetTimecode, BuildsTheNineteenBytesFieldByField)
{
    struct Case
    {
        Timecode timecode;
        int type;
        int streamId;
        std::vector<uint8_t> expected;
    };

    // The timecode goes out smallest unit first: 01:02:03:04 becomes 4, 3, 2, 1, followed by the
    // type. The OpCode 0x9700 has its low byte first, while the version, 14, has its high byte
    // first. The stream is the byte just before the frames.
    const Case cases[] = {
        { { 1, 2, 3, 4 }, 1, 0, { 'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x97, 0x00, 0x0e, 0, 0, 4, 3, 2, 1, 1 } },
        { { 23, 59, 58, 29 }, 2, 7, { 'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x97, 0x00, 0x0e, 0, 7, 29, 58, 59, 23, 2 } },
        { { 0, 0, 0, 0 }, 0, 255, { 'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x97, 0x00, 0x0e, 0, 255, 0, 0, 0, 0, 0 } },
        { { 10, 20, 30, 29 }, 3, 128, { 'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x97, 0x00, 0x0e, 0, 128, 29, 30, 20, 10, 3 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bytesOf (ArtNetTimecode::build (c.timecode, c.type, c.streamId)), c.expected)
            << c.timecode.toString() << " type " << c.type;
}

TEST (ArtNetTimecode, ReadsBackWhatItBuildsAtEveryRateAndItsEdges)
{
    // The highest frame number is 23 at type 0, 24 at type 1 and 29 at types 2 and 3. The
    // drop-frame rows surround the labels left out, which are frames 0 and 1 of second 0 in each
    // minute not divisible by ten.
    const ArtNetTimecode::Frame frames[] = {
        { { 0, 0, 0, 0 }, 0, 0 },
        { { 23, 59, 59, 23 }, 0, 1 },
        { { 12, 34, 56, 24 }, 1, 2 },
        { { 23, 59, 59, 24 }, 1, 255 },
        { { 0, 1, 0, 2 }, 2, 3 },  // first label of a minute that drops 0 and 1
        { { 0, 10, 0, 0 }, 2, 4 }, // tenth minutes keep them
        { { 0, 1, 1, 0 }, 2, 5 },  // only second 0 drops them
        { { 23, 59, 59, 29 }, 2, 6 },
        { { 0, 1, 0, 0 }, 3, 7 }, // 30 without drop-frame keeps every label
        { { 23, 59, 59, 29 }, 3, 8 },
    };

    for (const auto& f : frames)
    {
        const auto packet = ArtNetTimecode::build (f.timecode, f.type, f.streamId);
        const auto result = ArtNetTimecode::parse (packet.data(), packet.size());

        EXPECT_TRUE (result.isValid()) << f.timecode.toString() << " type " << f.type << ": "
                                       << ArtNetTimecode::describe (result.dropReason);
        EXPECT_EQ (result.frame, f) << f.timecode.toString() << " type " << f.type;
    }
}

TEST (ArtNetTimecode, TakesLaterProtocolVersionsLongerPacketsAndAnyFiller)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };

    // All start from 01:02:03:04 at type 1, stream 0, and must read back as exactly that. The
    // longer packets show that bytes after the nineteenth are ignored.
    const Case cases[] = {
        { "version 15", variant (19, 11, 15) },
        { "version 256", variant (19, 10, 1) },
        { "filler set", variant (19, 12, 0xff) },
        { "one byte more", variant (20) },
        { "as long as a DMX packet", variant (530) },
    };

    for (const auto& c : cases)
    {
        const auto result = ArtNetTimecode::parse (c.bytes.data(), c.bytes.size());
        EXPECT_TRUE (result.isValid()) << c.what << ": " << ArtNetTimecode::describe (result.dropReason);
        EXPECT_EQ (result.frame, (ArtNetTimecode::Frame { { 1, 2, 3, 4 }, 1, 0 })) << c.what;
    }
}

TEST (ArtNetTimecode, DropsEachBadPacketForTheFirstCheckItFails)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        DropReason reason;
    };

    // The rows fix the order of the checks: identifier, OpCode, version, length, type, field
    // ranges, drop-frame label. A short packet is therefore tooShort only if the parts it does
    // contain are right: "Arx" is notArtNet, and 12 bytes with version 13 are oldProtocol.
    // Likewise type 9 with hour 99 is reported for its type. Changing the order in parse() changes
    // the reasons counted by a receiver.
    const Case cases[] = {
        { "empty", {}, DropReason::tooShort },
        { "half the identifier", variant (4), DropReason::tooShort },
        { "identifier alone", variant (8), DropReason::tooShort },
        { "half the OpCode", variant (9), DropReason::tooShort },
        { "OpCode without version", variant (10), DropReason::tooShort },
        { "half the version", variant (11), DropReason::tooShort },
        { "version without fields", variant (12), DropReason::tooShort },
        { "one byte short", variant (18), DropReason::tooShort },

        { "another protocol", textBytes ("HTTP/1.1 200 OK\r\n\r\n", 19), DropReason::notArtNet },
        { "upper case", textBytes ("ART-NET\0\0\x97\0\x0e\0\0\0\0\0\0\0", 19), DropReason::notArtNet },
        { "identifier without its zero", variant (19, 7, ' '), DropReason::notArtNet },
        { "short and wrong", textBytes ("Arx", 3), DropReason::notArtNet },

        { "ArtPoll", variant (14, 9, 0x20), DropReason::otherOpCode },
        { "ArtDmx", variant (19, 9, 0x50), DropReason::otherOpCode },
        { "OpCode bytes swapped", [] { auto b = variant (19, 8, 0x97); b[9] = 0; return b; }(), DropReason::otherOpCode },
        { "another OpCode, cut short", variant (10, 9, 0x20), DropReason::otherOpCode },

        { "version 13", variant (19, 11, 13), DropReason::oldProtocol },
        { "version 0", variant (19, 11, 0), DropReason::oldProtocol },
        { "old version, cut short", variant (12, 11, 13), DropReason::oldProtocol },

        { "type 4", variant (19, 18, 4), DropReason::unknownType },
        { "type 255", variant (19, 18, 255), DropReason::unknownType },
        { "unknown type with a bad field", [] { auto b = variant (19, 18, 9); b[17] = 99; return b; }(), DropReason::unknownType },

        { "frame 24 at 24", withTimecode ({ 0, 0, 0, 24 }, 0), DropReason::fieldOutOfRange },
        { "frame 25 at 25", withTimecode ({ 0, 0, 0, 25 }, 1), DropReason::fieldOutOfRange },
        { "frame 30 at 29.97 drop-frame", withTimecode ({ 0, 0, 1, 30 }, 2), DropReason::fieldOutOfRange },
        { "frame 30 at 30", withTimecode ({ 0, 0, 0, 30 }, 3), DropReason::fieldOutOfRange },
        { "hour 24", withTimecode ({ 24, 0, 0, 0 }, 1), DropReason::fieldOutOfRange },
        { "minute 60", withTimecode ({ 0, 60, 0, 0 }, 1), DropReason::fieldOutOfRange },
        { "second 60", withTimecode ({ 0, 0, 60, 0 }, 1), DropReason::fieldOutOfRange },
        { "every byte 255", withTimecode ({ 255, 255, 255, 255 }, 3), DropReason::fieldOutOfRange },

        { "frame 0 at minute 1", withTimecode ({ 0, 1, 0, 0 }, 2), DropReason::missingDropFrameLabel },
        { "frame 1 at minute 1", withTimecode ({ 0, 1, 0, 1 }, 2), DropReason::missingDropFrameLabel },
        { "frame 0 at minute 59", withTimecode ({ 5, 59, 0, 0 }, 2), DropReason::missingDropFrameLabel },
        { "frame 1 at minute 21", withTimecode ({ 23, 21, 0, 1 }, 2), DropReason::missingDropFrameLabel },
    };

    for (const auto& c : cases)
    {
        const auto result = ArtNetTimecode::parse (c.bytes.data(), c.bytes.size());
        // Compares the reason itself, since a packet refused for the wrong one would still pass
        // the check for validity.
        EXPECT_EQ (result.dropReason, c.reason) << c.what << ": got " << ArtNetTimecode::describe (result.dropReason)
                                                << ", expected " << ArtNetTimecode::describe (c.reason);
        EXPECT_FALSE (result.isValid()) << c.what;
    }
}

TEST (ArtNetTimecode, NamesEveryDropReasonApart)
{
    juce::StringArray names;

    // A text used for two reasons is added once, which leaves the list shorter than the number of
    // reasons.
    for (int r = 0; r < ArtNetTimecode::numDropReasons; ++r)
        names.addIfNotAlreadyThere (ArtNetTimecode::describe ((DropReason) r));

    EXPECT_EQ (names.size(), ArtNetTimecode::numDropReasons);
    EXPECT_FALSE (names.contains ("?"));
}

TEST (ArtNetTimecode, TypesAreTheMidiTimeCodeRateCodes)
{
    struct Case
    {
        int type;
        FrameRate rate;
    };

    // Checked in both directions and against getMtcRateCode(), so the three mappings can't drift
    // apart.
    const Case cases[] = {
        { 0, { 24, false } },
        { 1, { 25, false } },
        { 2, { 30, true } },
        { 3, { 30, false } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ArtNetTimecode::toFrameRate (c.type), c.rate) << c.type;
        EXPECT_EQ (ArtNetTimecode::toType (c.rate), c.type) << c.type;
        EXPECT_EQ (c.rate.getMtcRateCode(), c.type) << c.type;
    }

    EXPECT_FALSE (ArtNetTimecode::toFrameRate (4).isKnown());
    EXPECT_FALSE (ArtNetTimecode::toFrameRate (-1).isKnown());
    // Going out loses information: both 24 and 23.976 become type 0, and type 0 reads back as 24.
    // Rates without a type, 50 or an unknown one, give -1, which callers must not put into a
    // packet.
    EXPECT_EQ (ArtNetTimecode::toType ({ 24, false, true }), 0) << "23.976 goes out as 24";
    EXPECT_EQ (ArtNetTimecode::toType ({ 30, false, true }), 3) << "29.97 without drop-frame goes out as 30";
    EXPECT_EQ (ArtNetTimecode::toType ({ 50, false }), -1);
    EXPECT_EQ (ArtNetTimecode::toType ({}), -1);
}
