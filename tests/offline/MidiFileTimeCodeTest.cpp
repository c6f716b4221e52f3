/*
 * Checks that MidiFileTimeCode takes the time code messages out of a Standard MIDI File with the
 * right bytes at the right second, and refuses broken or absurd files in words that say why. The
 * files are built in memory by the MidiFileFixtures helpers and go to read() as a pointer and a
 * size. An empty string from read() means success, and the result then stands in messages;
 * otherwise the string holds the reason.
 */
#include "MidiFileFixtures.h"
#include "offline/MidiFileTimeCode.h"

#include <gtest/gtest.h>

using namespace MidiFileFixtures;

namespace
{
struct Expected
{
    double seconds;
    // The message as sent: a System Exclusive one comes without the length byte that the file
    // stores after 0xf0.
    Bytes bytes;
};
} // namespace

//==============================================================================
TEST (MidiFileTimeCode, ReadsEveryTrackThroughTheTempoMap)
{
    struct Case
    {
        const char* what;
        Bytes file;
        std::vector<Expected> expected;
    };

    // The 0x09 counts the bytes after it, the closing 0xf7 included, and belongs to the file, not
    // to the message.
    const Bytes fullFrame { 0xf0, 0x09, 0x7f, 0x7f, 0x01, 0x01, 0x21, 0x00, 0x00, 0x00, 0xf7 };
    // In the first case 0x07a120 is 500000 us a quarter note, so tick 192 falls at 1 s; from there
    // 0x0f4240 makes a quarter last 1 s, which puts ticks 288 and 384 at 2 s and 3 s. An SMPTE
    // division holds the negated frame rate in its high byte: 0xe728 is -25 and 40, or 1000 ticks
    // a second, and 0xe3 is -29, which stands for 29.97.
    const Case cases[] = {
        { "format 1, 96 ticks a quarter note, 120 then 60 bpm from tick 192",
          midiFile (1, 96,
                    { track ({ { 0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 } }, { 192, { 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40 } } }),
                      track ({ { 0, { 0xf1, 0x01 } },
                               { 96, { 0x90, 0x40, 0x7f } },
                               { 0, { 0x41, 0x7f } }, // running status
                               { 96, { 0xf7, 0x02, 0xf1, 0x12 } },
                               { 96, fullFrame },
                               { 0, { 0xff, 0x01, 0x03, 'a', 'b', 'c' } },
                               { 96, { 0xf7, 0x04, 0xf1, 0x23, 0xf1, 0x34 } } }) }),
          { { 0.0, { 0xf1, 0x01 } },
            { 1.0, { 0xf1, 0x12 } },
            { 2.0, { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x21, 0x00, 0x00, 0x00, 0xf7 } },
            { 3.0, { 0xf1, 0x23 } },
            { 3.0, { 0xf1, 0x34 } } } },
        { "two tracks of messages merge in time order",
          midiFile (1, 480, { track ({ { 480, { 0xf7, 0x02, 0xf1, 0x10 } } }), track ({ { 240, { 0xf7, 0x02, 0xf1, 0x00 } } }) }),
          { { 0.25, { 0xf1, 0x00 } }, { 0.5, { 0xf1, 0x10 } } } },
        { "an SMPTE division of 25 frames and 40 ticks", midiFile (0, 0xe728, { track ({ { 1000, { 0xf7, 0x02, 0xf1, 0x05 } } }) }), { { 1.0, { 0xf1, 0x05 } } } },
        { "an SMPTE division of 29.97 frames and 80 ticks", midiFile (0, 0xe350, { track ({ { 2400, { 0xf7, 0x02, 0xf1, 0x05 } } }) }), { { 2400.0 / (30000.0 / 1001.0 * 80.0), { 0xf1, 0x05 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MidiFileTimeCode file;
        ASSERT_EQ (file.read (c.file.data(), c.file.size()), juce::String());
        // The loop below indexes messages by the expected count, so a wrong size has to end the
        // test here.
        ASSERT_EQ (file.messages.size(), c.expected.size());

        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            const auto& m = file.messages[i];
            EXPECT_NEAR (m.seconds, c.expected[i].seconds, 1.0e-9) << i;
            EXPECT_EQ (Bytes (m.bytes, m.bytes + m.size), c.expected[i].bytes) << i;
        }
    }
}

TEST (MidiFileTimeCode, SaysWhyAFileIsNoMidiFile)
{
    struct Case
    {
        Bytes file;
        const char* error;
    };

    // The three bytes lost belong to the end-of-track event, so the chunk's length still says 9
    // with 6 left.
    auto cutShort = midiFile (0, 96, { track ({ { 0, { 0xf7, 0x02, 0xf1, 0x05 } } }) });
    cutShort.resize (cutShort.size() - 3);
    const Case cases[] = {
        { {}, "not a Standard MIDI File" },
        { { 'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E' }, "not a Standard MIDI File" },
        { midiFile (3, 96, {}), "format 3" },
        { midiFile (0, 0, {}), "no time division" },
        { cutShort, "cut short" },
        { midiFile (0, 96, { track ({ { 0, { 0x40, 0x7f } } }) }), "no status byte" },
    };

    for (const auto& c : cases)
    {
        MidiFileTimeCode file;
        EXPECT_TRUE (file.read (c.file.data(), c.file.size()).contains (c.error)) << c.error;
    }

    // Cut anywhere, a file is refused (or, cut between chunks, has nothing in it) and is
    // never read past its end.
    const auto whole = midiFile (1, 96,
                                 { track ({ { 0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 } } }),
                                   track ({ { 0, { 0xf7, 0x02, 0xf1, 0x05 } },
                                            { 300, { 0xf0, 0x09, 0x7f, 0x7f, 0x01, 0x01, 0x21, 0x00, 0x00, 0x00, 0xf7 } },
                                            { 0x0fffffff, { 0x90, 0x40, 0x7f } } }) });

    // The bare 14-byte header, and the header with just the tempo track, are the cuts between
    // chunks; neither holds a message.
    for (size_t size = 0; size < whole.size(); ++size)
    {
        const Bytes cut (whole.begin(), whole.begin() + (std::ptrdiff_t) size);
        MidiFileTimeCode file;
        const auto error = file.read (cut.data(), cut.size());
        EXPECT_TRUE (error.isNotEmpty() || file.messages.empty()) << size;
    }
}

TEST (MidiFileTimeCode, RefusesTimingThatNoRecordingHas)
{
    for (const auto& c : filesOfAbsurdTiming())
    {
        SCOPED_TRACE (c.what);
        MidiFileTimeCode file;
        const auto error = file.read (c.file.data(), c.file.size());
        EXPECT_TRUE (error.contains (c.error)) << error;
        EXPECT_FALSE (error.containsAnyOf ("\r\n"));
        // A refusal leaves no partial result, even where a full frame stood at tick 0 before the
        // timing ran too far.
        EXPECT_TRUE (file.messages.empty());
    }

    // Just inside two days the file is read, every message at its time.
    const auto inside = longDeltas (30, 24000);
    MidiFileTimeCode file;
    ASSERT_EQ (file.read (inside.data(), inside.size()), juce::String());
    ASSERT_EQ (file.messages.size(), 30u);
    // With no tempo event the default of 500000 us applies, so 48000 ticks make a second. Thirty
    // deltas come to about 46.6 hours; a thirty-first would make 48.2.
    EXPECT_DOUBLE_EQ (file.messages.back().seconds, 30.0 * longestDelta / 48000.0);
    EXPECT_LT (file.messages.back().seconds, MidiFileTimeCode::longestSeconds);
}
