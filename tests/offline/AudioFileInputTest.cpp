/*
 * Checks that audio files of several depths and channel counts are opened, described and read
 * correctly, and that unusable ones are refused with a readable message. Test signals are written
 * into a temporary folder, opened through the input and read in blocks, with a pair of channel
 * numbers choosing what goes into each output channel. The first test compares with the source
 * signal within a tolerance for each depth. The last compares sample for sample with what the
 * framework's own reader returns for the same file.
 */
#include "offline/AudioFileInput.h"
#include "OfflineFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace OfflineFixtures;

namespace
{
/** JUCE writes 32-bit WAV as floating point only, so the integer kind is put together here. */
juce::File writeInt32Wav (const juce::File& file, double rate, const std::vector<std::vector<float>>& channels)
{
    const auto numChannels = (int) channels.size();
    const auto length = (int) channels[0].size();
    // Four bytes per sample: 1500 samples on three channels make 18000. There must be at least one
    // channel, and the others must be as long as the first.
    const auto dataBytes = length * numChannels * 4;

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The size field leaves out its own eight leading bytes: 4 for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, so 18000 bytes of audio give 18036.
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

    // Samples are interleaved, so the loop over channels is the inner one.
    for (int i = 0; i < length; ++i)
        for (auto& c : channels)
            out.writeInt ((int) std::lround ((double) c[(size_t) i] * 2147483647.0));

    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

// Rises from offset to just under offset + 0.5. Channels made with different offsets differ at
// each sample, so reading the wrong one shows up.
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
    struct Case
    {
        const char* name;
        juce::AudioFormat* format;
        int bits;
        float tolerance;
        int numChannels;
    };
    // The tolerance follows the depth: 1/16384 is two steps of a 16-bit sample, and floating point
    // must come back exactly.
    const Case cases[] = {
        { "a.wav", &wav, 16, 1.0f / 16384.0f, 2 },
        { "b.wav", &wav, 24, 1.0e-6f, 1 },
        { "c.wav", &wav, 32, 0.0f, 4 }, // JUCE's 32-bit WAV is floating point
        { "d.wav", nullptr, 32, 1.0e-7f, 3 },
        { "e.aif", &aiff, 24, 1.0e-6f, 3 },
        { "f.aiff", &aiff, 16, 1.0f / 16384.0f, 1 },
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
        // Unlike the first block, this one is not cleared, so the silence expected in its channel
        // 1 has to be written by read itself for the -1.
        juce::AudioBuffer<float> tail (2, 500);
        ASSERT_TRUE (input.read (tail, 1000, 500, picked));

        for (int i = 0; i < length; ++i)
        {
            // The second piece starts at sample 1000 of the file but at 0 in its own buffer.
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
    // Two channels with no samples: a valid header with nothing behind it.
    const auto empty = writeFile (temp.folder.getChildFile ("empty.wav"), wav, 16, 48000.0, { {}, {} });
    const auto slow = writeFile (temp.folder.getChildFile ("slow.wav"), wav, 16, 4000.0, { ramp (100, 0.0f) });

    struct Case
    {
        juce::File file;
        const char* message;
    };
    // Each file has a different reason to be refused. The text file carries a .wav name, so its
    // content has to be what gives it away, and the slow file holds real samples, so that its rate
    // is the reason.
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
        // The message names the file first and the reason last.
        EXPECT_TRUE (error.startsWith (c.file.getFullPathName())) << error;
        EXPECT_FALSE (error.containsChar ('\n')) << error;
    }
}

TEST (AudioFileInput, ReadsWaveFilesDirectlyAsTheFrameworkReadsThem)
{
    TempFolder temp;
    juce::WavAudioFormat wav;
    constexpr int length = 3000;

    // Full scale both ways, a ramp and some noise, on three channels.
    juce::Random random (7);
    std::vector<std::vector<float>> channels (3, std::vector<float> (length));

    for (int i = 0; i < length; ++i)
    {
        // Alternates between the two extremes, where scaling and sign mistakes are most likely to
        // show.
        channels[0][(size_t) i] = i % 2 == 0 ? 1.0f : -1.0f;
        channels[1][(size_t) i] = -1.0f + 2.0f * (float) i / length;
        // The fixed seed gives the same noise on each run, so a failure can be repeated.
        channels[2][(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
    }

    struct Case
    {
        const char* name;
        int bits;
        bool withBext;
    };

    for (const auto& c : { Case { "a.wav", 16, false }, Case { "b.wav", 24, true }, Case { "c.wav", 32, true },
                           Case { "d.wav", 32, false } })
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.folder.getChildFile (c.name);

        // Wrapped in a string so that the characters are compared and not the pointers.
        if (std::string (c.name) == "d.wav")
        {
            writeInt32Wav (file, 48000.0, channels);
        }
        else
        {
            // A bext chunk in front of the audio moves it off the usual offset.
            auto stream = std::make_unique<juce::FileOutputStream> (file);
            const auto metadata = c.withBext ? juce::WavAudioFormat::createBWAVMetadata ("odd", "x", "", {}, 12345, "A")
                                             : juce::StringPairArray();
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 3, c.bits, metadata, 0));
            ASSERT_NE (writer, nullptr);
            // The writer owns the stream once it has been created. Releasing only after the null
            // check keeps the stream from being freed twice on success or leaked on failure.
            stream.release();
            const float* pointers[] = { channels[0].data(), channels[1].data(), channels[2].data() };
            // The writer is destroyed at the end of this block, which completes the header and
            // closes the file before it is opened for reading below.
            writer->writeFromFloatArrays (pointers, 3, length);
        }

        AudioFileInput input;
        juce::String error;
        ASSERT_TRUE (input.open (file, error)) << error;
        EXPECT_TRUE (input.readsDirectly());

        // The reference is the framework's result and not the source arrays, since 16 and 24 bits
        // round the signal. That lets the comparison below be exact.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        juce::AudioBuffer<float> expected (3, length);
        reader->read (&expected, 0, length, 0, true, true);

        juce::AudioBuffer<float> got (2, 700);

        // Any two channels, and the first two, which 16-bit files read in one pass.
        for (const auto& picked : { std::array<int, 2> { 2, 0 }, std::array<int, 2> { 0, 1 } })
        {
            const int channelPair[2] = { picked[0], picked[1] };

            for (int start = 0; start < length; start += 700)
            {
                // 3000 samples make four blocks of 700 and a last one of 200.
                const auto n = juce::jmin (700, length - start);
                ASSERT_TRUE (input.read (got, start, n, channelPair));

                for (int i = 0; i < n; ++i)
                {
                    ASSERT_EQ (got.getSample (0, i), expected.getSample (picked[0], start + i)) << "sample " << start + i;
                    ASSERT_EQ (got.getSample (1, i), expected.getSample (picked[1], start + i)) << "sample " << start + i;
                }
            }
        }

        const int picked[2] = { 2, 0 };
        // Asks for samples 2990 to 3009 of a file that ends at 2999; a range running past the end
        // is refused.
        EXPECT_FALSE (input.read (got, length - 10, 20, picked));
    }
}
