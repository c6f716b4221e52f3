/*
 * Checks how OSC messages become commands and why others are dropped. Table rows are written into
 * real packet bytes, parsed again and handed to OscCommands::decode, so the address, the type tags
 * and the values are tested as they would arrive. Further tests look at the decoded timecode, sign
 * and word, and at whether a timecode exists at a given frame rate. That last question is separate
 * from decoding, which has no rate to judge by.
 */
#include "OscTestSupport.h"

#include "engine/osc/OscCommands.h"

#include <gtest/gtest.h>

using namespace OscTestSupport;
using OscCommands::Drop;
using Kind = OscCommand::Kind;

namespace
{
// One message and its expected outcome. The kind and value of a row that expects a drop are
// fillers and are not compared.
struct Case
{
    const char* address;
    const char* types;
    int intArgument;
    const char* textArgument;
    Drop expected;
    Kind kind;
    int value;
};

Drop decode (const Case& c, OscCommand& command)
{
    OscPacket::Writer w (c.address, c.types);

    // Writes one argument per type tag in tag order, so the payload matches the declared types.
    // Tags of the same type share one value: "ii" with 1 writes 1 twice.
    for (const char* t = c.types; *t != 0; ++t)
    {
        if (*t == 'i')
            w.addInt (c.intArgument);
        else if (*t == 's')
            w.addString (c.textArgument);
        else if (*t == 'd')
            w.addDouble (1.0);
    }

    const Parsed p (bytesOf (w));
    EXPECT_TRUE (p.isValid()) << c.address;
    // A packet that does not hold exactly one message counts as malformed and leaves the command
    // untouched. No row expects that result, so a broken packet fails its row.
    return p.numMessages == 1 ? OscCommands::decode (p.messages[0], command) : Drop::malformed;
}
} // namespace

TEST (OscCommands, TakesEachCommandWithItsTypesAndValues)
{
    // Addresses have to match in full, so a trailing slash or a lost separator makes them unknown.
    // Timecode fields need two digits and stay below 24, 60 and 30; a sign is accepted for the
    // offset but not for the start. Words are case-sensitive, as FF against ff shows. The rate
    // value is the command's own number: 30df gives 3, whereas MIDI timecode uses 2 for
    // drop-frame, so the two must not be interchanged.
    const Case cases[] = {
        { "/ticklane/generate", "i", 1, "", Drop::none, Kind::generate, 1 },
        { "/ticklane/generate", "i", 0, "", Drop::none, Kind::generate, 0 },
        { "/ticklane/generate", "i", 2, "", Drop::invalidValue, Kind::generate, 0 },
        { "/ticklane/generate", "s", 0, "1", Drop::wrongTypes, Kind::generate, 0 },
        { "/ticklane/generate", "", 0, "", Drop::wrongTypes, Kind::generate, 0 },
        { "/ticklane/generate", "ii", 1, "", Drop::wrongTypes, Kind::generate, 0 },
        { "/ticklane/start", "s", 0, "03:00:00:00", Drop::none, Kind::start, 0 },
        { "/ticklane/start", "s", 0, "24:00:00:00", Drop::invalidValue, Kind::start, 0 },
        { "/ticklane/start", "s", 0, "00:60:00:00", Drop::invalidValue, Kind::start, 0 },
        { "/ticklane/start", "s", 0, "00:00:00:30", Drop::invalidValue, Kind::start, 0 },
        { "/ticklane/start", "s", 0, "3:00:00:00", Drop::invalidValue, Kind::start, 0 },
        { "/ticklane/start", "s", 0, "-00:00:01:00", Drop::invalidValue, Kind::start, 0 },
        { "/ticklane/start", "i", 3, "", Drop::wrongTypes, Kind::start, 0 },
        { "/ticklane/offset", "s", 0, "-00:00:01:00", Drop::none, Kind::offset, 0 },
        { "/ticklane/offset", "s", 0, "+01:00:00;00", Drop::none, Kind::offset, 0 },
        { "/ticklane/offset", "s", 0, "--01:00:00:00", Drop::invalidValue, Kind::offset, 0 },
        { "/ticklane/rate", "s", 0, "25", Drop::none, Kind::rate, 1 },
        { "/ticklane/rate", "s", 0, "30df", Drop::none, Kind::rate, 3 },
        { "/ticklane/rate", "s", 0, "29.97", Drop::invalidValue, Kind::rate, 0 },
        { "/ticklane/source", "s", 0, "artnet", Drop::none, Kind::source, 0 },
        { "/ticklane/source", "s", 0, "../etc", Drop::invalidValue, Kind::source, 0 },
        { "/ticklane/source", "s", 0, "averyveryverylongname", Drop::invalidValue, Kind::source, 0 },
        { "/ticklane/sources", "s", 0, "ltc,mtc,artnet,timeofday", Drop::none, Kind::sources, 0 },
        { "/ticklane/sources", "s", 0, "ltc;rm -rf", Drop::invalidValue, Kind::sources, 0 },
        { "/ticklane/sources", "s", 0, "ltc,mtc,artnet,timeofday,ltc,mtc,artnet,x", Drop::invalidValue, Kind::sources, 0 },
        { "/ticklane/sources", "i", 1, "", Drop::wrongTypes, Kind::sources, 0 },
        { "/ticklane/mtc", "s", 0, "ff", Drop::none, Kind::mtc, 1 },
        { "/ticklane/mtc", "s", 0, "qf", Drop::none, Kind::mtc, 0 },
        { "/ticklane/mtc", "s", 0, "FF", Drop::invalidValue, Kind::mtc, 0 },
        { "/ticklane/query", "", 0, "", Drop::none, Kind::query, 0 },
        { "/ticklane/query", "i", 0, "", Drop::wrongTypes, Kind::query, 0 },
        { "/ticklane/subscribe", "i", 1, "", Drop::none, Kind::subscribe, 1 },
        { "/ticklane/subscribe", "i", -1, "", Drop::invalidValue, Kind::subscribe, 0 },
        { "/ticklane/quit", "", 0, "", Drop::unknownAddress, Kind::query, 0 },
        { "/ticklane/", "", 0, "", Drop::unknownAddress, Kind::query, 0 },
        { "/ticklane/query/", "", 0, "", Drop::unknownAddress, Kind::query, 0 },
        { "/other/query", "", 0, "", Drop::unknownAddress, Kind::query, 0 },
        { "/ticklanequery", "", 0, "", Drop::unknownAddress, Kind::query, 0 },
    };

    for (const auto& c : cases)
    {
        // A fresh command for each row, so that a value left from the row before cannot satisfy a
        // check.
        OscCommand command;
        const auto drop = decode (c, command);
        EXPECT_EQ (drop, c.expected) << c.address << " ," << c.types << " " << c.intArgument << " '" << c.textArgument
                                     << "': " << OscCommands::describe (drop);

        // Contents are compared when both sides agree that the message was accepted; a mismatch
        // has already been reported above.
        if (drop == Drop::none && c.expected == Drop::none)
        {
            EXPECT_EQ (command.kind, c.kind) << c.address;

            // These four kinds carry their result in value. The timecode and word kinds keep
            // theirs in other fields, so the 0 in their rows says nothing.
            if (c.kind == Kind::generate || c.kind == Kind::rate || c.kind == Kind::mtc || c.kind == Kind::subscribe)
            {
                EXPECT_EQ (command.value, c.value) << c.address << " " << c.textArgument;
            }
        }
    }
}

TEST (OscCommands, ReadsTheTimecodeAndTheSignOfAnOffset)
{
    OscCommand command;
    // ASSERT rather than EXPECT, because the fields read next mean something only after a
    // successful decode.
    ASSERT_EQ (decode ({ "/ticklane/offset", "s", 0, "-01:02:03:04", Drop::none, Kind::offset, 0 }, command), Drop::none);
    EXPECT_TRUE (command.negative);
    EXPECT_EQ (command.timecode, (Timecode { 1, 2, 3, 4 }));

    ASSERT_EQ (decode ({ "/ticklane/start", "s", 0, "23:59:59;29", Drop::none, Kind::start, 0 }, command), Drop::none);
    // The same command was negative a moment ago, so this also shows that decoding a start clears
    // the sign left by the offset. Frame 29 is the highest accepted, and a semicolon before the
    // frames reads like a colon.
    EXPECT_FALSE (command.negative);
    EXPECT_EQ (command.timecode, (Timecode { 23, 59, 59, 29 }));

    ASSERT_EQ (decode ({ "/ticklane/source", "s", 0, "timeofday", Drop::none, Kind::source, 0 }, command), Drop::none);
    EXPECT_STREQ (command.word.data(), "timeofday");
}

TEST (OscCommands, RefusesATimecodeTheRateDoesNotHave)
{
    struct FitCase
    {
        Timecode timecode;
        FrameRate rate;
        bool fits;
    };

    // Frame numbers run from 0 to one below the rate: 24 fits 25 fps but not 24 fps. Drop-frame
    // leaves out frames 0 and 1 at the start of each minute except every tenth, so 00:01:00 begins
    // at frame 2 while 00:10:00 has its frame 0.
    const FitCase cases[] = {
        { { 0, 0, 0, 24 }, { 25, false, false }, true },
        { { 0, 0, 0, 25 }, { 25, false, false }, false },
        { { 0, 0, 0, 24 }, { 24, false, false }, false },
        { { 0, 0, 0, 29 }, { 30, false, false }, true },
        { { 0, 1, 0, 0 }, { 30, true, false }, false }, // a label drop-frame skips
        { { 0, 1, 0, 2 }, { 30, true, false }, true },
        { { 0, 10, 0, 0 }, { 30, true, false }, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OscCommands::fitsRate (c.timecode, c.rate), c.fits) << c.timecode.toString() << " at " << c.rate.toString();
}
