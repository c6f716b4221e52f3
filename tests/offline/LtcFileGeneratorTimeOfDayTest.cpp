#include "OfflineFixtures.h"
#include "offline/BroadcastWave.h"
#include "offline/LtcFileGenerator.h"

#include <gtest/gtest.h>

using namespace OfflineFixtures;

namespace
{
struct DecodedFrame
{
    Timecode timecode;
    std::optional<SmpteDate> date;
};

/** The frames of the file's first channel, as libltc reads them. */
std::vector<DecodedFrame> decodeFile (const juce::File& file, int fps)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, false);

    auto* decoder = ltc_decoder_create ((int) (reader->sampleRate / fps), 32);
    ltc_decoder_write_float (decoder, audio.getWritePointer (0), (size_t) audio.getNumSamples(), 0);

    std::vector<DecodedFrame> frames;
    LTCFrameExt f;

    while (ltc_decoder_read (decoder, &f) > 0)
    {
        SMPTETimecode t {};
        ltc_frame_to_time (&t, &f.ltc, 0);
        frames.push_back ({ { t.hours, t.mins, t.secs, t.frame }, LtcUserBits::getDate (f.ltc, fps) });
    }

    ltc_decoder_free (decoder);
    return frames;
}

juce::int64 utc (const char* text)
{
    return *TimeOfDay::parseMoment (text, *TimeOfDay::Zone::parse ("utc"));
}
} // namespace

TEST (LtcFileGeneratorTimeOfDay, StartsOnTheFirstFrameAfterTheMomentWithTheDate)
{
    TempFolder temp;

    struct Case
    {
        const char* rate;
        const char* zone;
        const char* at;      // UTC
        Timecode first;      // in the zone
        const char* firstAt; // its moment, UTC
        const char* date;
        const char* timezone;
        Timecode second;
        const char* secondDate;
    };

    const Case cases[] = {
        // Across midnight at 25: the date moves on with the label.
        { "25", "utc", "2026-12-31T23:59:59.95", { 23, 59, 59, 24 }, "2026-12-31T23:59:59.96", "2026-12-31", "+0000", { 0, 0, 0, 0 }, "2027-01-01" },
        // On a frame's moment that frame comes first; the zone moves the labels and the date.
        { "24", "+0100", "2026-06-15T11:00:00.5", { 12, 0, 0, 12 }, "2026-06-15T11:00:00.5", "2026-06-15", "+0100", { 12, 0, 0, 13 }, "2026-06-15" },
        // Drop-frame counts from midnight, its labels ahead of the clock: the tenth minute's first
        // frame starts 599.9994 s after it.
        { "29.97df", "utc", "2026-03-01T00:09:59.999", { 0, 10, 0, 0 }, "2026-03-01T00:09:59.9994", "2026-03-01", "+0000", { 0, 10, 0, 1 }, "2026-03-01" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " " + c.at);
        LtcFileGenerator generator;
        generator.output = temp.folder.getChildFile ("tod.wav");
        generator.rate = *TimeOfDay::parseRate (c.rate);
        generator.duration = { 0, 0, 0, 5 };

        const auto first = generator.startAtTimeOfDay (utc (c.at), *TimeOfDay::Zone::parse (c.zone));
        ASSERT_TRUE (first.has_value());
        EXPECT_NEAR ((double) *first, (double) utc (c.firstAt), 1000.0);
        EXPECT_EQ (generator.start, c.first);
        ASSERT_EQ (generator.write(), juce::String());

        const auto frames = decodeFile (generator.output, generator.rate.framesPerSecond);
        ASSERT_GE (frames.size(), 2u);
        EXPECT_EQ (frames[0].timecode, c.first);
        ASSERT_TRUE (frames[0].date.has_value());
        EXPECT_EQ (frames[0].date->dateString(), c.date);
        EXPECT_EQ (frames[0].date->timezone, c.timezone);
        EXPECT_EQ (frames[1].timecode, c.second);
        ASSERT_TRUE (frames[1].date.has_value());
        EXPECT_EQ (frames[1].date->dateString(), c.secondDate);

        // The time reference is the first label's place in the day, as for any start.
        EXPECT_EQ (BroadcastWave::readTimeReference (generator.output), (juce::uint64) generator.getTimeReference());
    }
}

TEST (LtcFileGeneratorTimeOfDay, RefusesAZoneSmpte309MCannotCarry)
{
    LtcFileGenerator generator;
    EXPECT_FALSE (generator.startAtTimeOfDay (utc ("2026-06-15T12:00:00"), *TimeOfDay::Zone::parse ("+0517")).has_value());
}
