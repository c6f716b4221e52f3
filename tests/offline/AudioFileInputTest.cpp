#include "offline/AudioFileInput.h"
#include "offline/LtcFileReader.h"
#include "engine/LtcTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct TempFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("ticklane-offline-test", {}, false);

    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

/** Writes `channels` (all the same length) with the given format and depth. */
juce::File writeFile (const juce::File& file, juce::AudioFormat& format, int bits, double rate,
                      const std::vector<std::vector<float>>& channels)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned int) channels.size(),
                                                                             bits, {}, 0));
    EXPECT_NE (writer, nullptr) << file.getFileName();

    if (writer == nullptr)
        return file;

    stream.release();
    const auto length = channels.empty() ? 0 : (int) channels[0].size();
    std::vector<const float*> pointers;

    for (auto& c : channels)
        pointers.push_back (c.data());

    if (length > 0)
        writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), length);

    return file;
}

/** JUCE writes 32-bit WAV as floating point only, so the integer kind is put together here. */
juce::File writeInt32Wav (const juce::File& file, double rate, const std::vector<std::vector<float>>& channels)
{
    const auto numChannels = (int) channels.size();
    const auto length = (int) channels[0].size();
    const auto dataBytes = length * numChannels * 4;

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) numChannels);
    out.writeInt ((int) rate);
    out.writeInt ((int) rate * numChannels * 4);
    out.writeShort ((short) (numChannels * 4));
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt (dataBytes);

    for (int i = 0; i < length; ++i)
        for (auto& c : channels)
            out.writeInt ((int) std::lround ((double) c[(size_t) i] * 2147483647.0));

    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

std::vector<float> ramp (int length, float offset)
{
    std::vector<float> v ((size_t) length);

    for (int i = 0; i < length; ++i)
        v[(size_t) i] = offset + 0.5f * (float) i / (float) length;

    return v;
}
} // namespace

TEST (AudioFileInput, ReadsEveryDepthAndFormatAndPicksTheChosenChannels)
{
    TempFolder temp;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;

    // No format: a 32-bit integer WAV file.
    struct Case { const char* name; juce::AudioFormat* format; int bits; float tolerance; int numChannels; };
    const Case cases[] = {
        { "a.wav",  &wav,    16, 1.0f / 16384.0f, 2 },
        { "b.wav",  &wav,    24, 1.0e-6f, 1 },
        { "c.wav",  &wav,    32, 0.0f, 4 },          // JUCE's 32-bit WAV is floating point
        { "d.wav",  nullptr, 32, 1.0e-7f, 3 },
        { "e.aif",  &aiff,   24, 1.0e-6f, 3 },
        { "f.aiff", &aiff,   16, 1.0f / 16384.0f, 1 },
    };

    constexpr int length = 1500;

    for (const auto& c : cases)
    {
        std::vector<std::vector<float>> channels;

        for (int i = 0; i < c.numChannels; ++i)
            channels.push_back (ramp (length, -0.4f + 0.1f * (float) i));

        const auto target = temp.folder.getChildFile (c.name);
        const auto file = c.format != nullptr ? writeFile (target, *c.format, c.bits, 44100.0, channels)
                                              : writeInt32Wav (target, 44100.0, channels);

        AudioFileInput input;
        juce::String error;
        ASSERT_TRUE (input.open (file, error)) << c.name << ": " << error;
        EXPECT_EQ (input.getNumChannels(), c.numChannels) << c.name;
        EXPECT_EQ (input.getLengthInSamples(), length) << c.name;
        EXPECT_EQ (input.getSampleRate(), 44100.0) << c.name;

        // The last channel into input 0, nothing into input 1, read in two uneven pieces.
        const int picked[2] = { c.numChannels - 1, -1 };
        juce::AudioBuffer<float> block (2, length);
        block.clear();
        ASSERT_TRUE (input.read (block, 0, 1000, picked));
        juce::AudioBuffer<float> tail (2, 500);
        ASSERT_TRUE (input.read (tail, 1000, 500, picked));

        for (int i = 0; i < length; ++i)
        {
            const auto got = i < 1000 ? block.getSample (0, i) : tail.getSample (0, i - 1000);
            ASSERT_NEAR (got, channels.back()[(size_t) i], c.tolerance) << c.name << " sample " << i;
            ASSERT_EQ (i < 1000 ? block.getSample (1, i) : tail.getSample (1, i - 1000), 0.0f) << c.name;
        }
    }
}

TEST (AudioFileInput, RefusesWhatItCannotReadWithOneLine)
{
    TempFolder temp;
    juce::WavAudioFormat wav;

    const auto text = temp.folder.getChildFile ("notes.wav");
    text.replaceWithText ("these are not samples\n");
    const auto empty = writeFile (temp.folder.getChildFile ("empty.wav"), wav, 16, 48000.0, { {}, {} });
    const auto slow = writeFile (temp.folder.getChildFile ("slow.wav"), wav, 16, 4000.0, { ramp (100, 0.0f) });

    struct Case { juce::File file; const char* message; };
    const Case cases[] = {
        { temp.folder.getChildFile ("missing.wav"), "no such file" },
        { temp.folder, "is a folder" },
        { text, "not a WAV or AIFF audio file" },
        { empty, "holds no audio" },
        { slow, "sample rate 4000 Hz is outside 8000 to 384000 Hz" },
    };

    for (const auto& c : cases)
    {
        AudioFileInput input;
        juce::String error;
        EXPECT_FALSE (input.open (c.file, error)) << c.message;
        EXPECT_TRUE (error.endsWith (c.message)) << error;
        EXPECT_TRUE (error.startsWith (c.file.getFullPathName())) << error;
        EXPECT_FALSE (error.containsChar ('\n')) << error;
    }
}

TEST (OfflineRead, ReportsEveryFrameTheProcessorTakesOnce)
{
    TempFolder temp;
    juce::WavAudioFormat wav;
    const auto ltc = LtcTestSignals::encodeLtc (25.0, { 10, 0, 0, 0 }, 75, -6.0);
    const auto file = writeFile (temp.folder.getChildFile ("ltc.wav"), wav, 24, LtcTestSignals::sampleRate,
                                 { std::vector<float> (ltc.size()), ltc });

    AudioFileInput input;
    juce::String error;
    ASSERT_TRUE (input.open (file, error)) << error;

    OfflineProcessorRun run (input.getSampleRate(), 512);
    run.getProcessor().sendFullFrame = true;
    std::vector<DecodedFrame> frames;
    std::vector<juce::int64> blockEnds;
    const int channels[2] = { 0, 1 };

    const auto result = run.runFile (input, channels, [&] (const OfflineProcessorRun::Block& block)
    {
        blockEnds.push_back (block.start + block.numSamples);
        forEachDecodedFrame (block, [&] (const DecodedFrame& f) { frames.push_back (f); });
    });

    ASSERT_EQ (result, OfflineProcessorRun::Result::finished);
    EXPECT_EQ (blockEnds.back(), (juce::int64) ltc.size());

    // The decoder needs the frame after the last to see its end, so one may be missing there.
    ASSERT_GE (frames.size(), 74u);
    Timecode expected { 10, 0, 0, 0 };

    for (size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_EQ (frames[i].timecode, expected) << i;
        expected = TimecodeArithmetic::next (expected, { 25, false });

        // Reported at the end of the block that holds the frame's last sample, or the next one.
        const auto frameEnd = (juce::int64) (i + 1) * 1920;
        EXPECT_GE (frames[i].sample, frameEnd) << i;
        EXPECT_LE (frames[i].sample, frameEnd + 2 * 512) << i;
        EXPECT_NEAR (frames[i].level, -6.0, 1.5) << i;
        EXPECT_EQ (frames[i].rate.framesPerSecond, i >= 25 ? 25 : 0) << i;
    }
}

TEST (OfflineRead, ABlockWithSeveralFramesReportsEachOldestFirst)
{
    PluginProjectAudioProcessor processor;
    processor.currentTimecode.store ({ 35, 2, 3, 5 });
    processor.detectedFps = 30;
    processor.mtcRateCode = MtcRateCode::fps30Drop;
    processor.lastFrame.volume = -9.0;

    juce::MidiBuffer midi;
    const juce::uint8 older[] = { 0xf0, 0x7f, 0x7f, 0x01, 0x01, (2 << 5) | 3, 2, 3, 4, 0xf7 };
    const juce::uint8 newest[] = { 0xf0, 0x7f, 0x7f, 0x01, 0x01, (2 << 5) | 3, 2, 3, 5, 0xf7 };
    const juce::uint8 piece[] = { 0xf1, 0x05 };
    midi.addEvent (older, 10, 0);
    midi.addEvent (piece, 2, 100);
    midi.addEvent (newest, 10, 300);
    juce::AudioBuffer<float> audio (2, 512);

    std::vector<DecodedFrame> frames;
    forEachDecodedFrame ({ 1024, 512, audio, midi, processor }, [&] (const DecodedFrame& f) { frames.push_back (f); });

    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (frames[0].timecode, (Timecode { 3, 2, 3, 4 }));       // hours modulo 32, as the message has them
    EXPECT_EQ (frames[1].timecode, (Timecode { 35, 2, 3, 5 }));      // the read-outs keep the decoded hours

    for (const auto& f : frames)
    {
        EXPECT_EQ (f.sample, 1536);
        EXPECT_EQ (f.rate, (TimecodeRate { 30, true }));
        EXPECT_EQ (f.level, -9.0);
    }

    midi.clear();
    frames.clear();
    midi.addEvent (piece, 2, 100);
    forEachDecodedFrame ({ 1024, 512, audio, midi, processor }, [&] (const DecodedFrame& f) { frames.push_back (f); });
    EXPECT_TRUE (frames.empty());
}
