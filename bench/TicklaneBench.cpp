// Throughput of the processor's two signal paths against bare libltc loops over the same audio.
// Prints figures; it is not a test and asserts nothing about speed.

#include "engine/processor/PluginProcessor.h"
#include "support/LtcTestSignals.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

void runOfflineBench (const juce::File& folder);
void runAnalyzeBench (const juce::File& folder);
void runMidiSendBench();
void runArtNetSendBench();

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double audioSeconds = 600.0;
constexpr int totalSamples = (int) (audioSeconds * sampleRate);
constexpr int numBlocks = totalSamples / blockSize;

// The reader is measured at an ordinary and at a large device buffer; both divide the input.
constexpr int readerBlockSizes[] = { 512, 4096 };
constexpr int largestBlockSize = 4096;
constexpr int numAttempts = 5;

double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

template <typename Body>
double measure (Body&& body)
{
    const auto start = cpuSeconds();
    body();
    return cpuSeconds() - start;
}

/** One minute of 25 fps LTC at -12 dBFS, looped to make ten minutes of input. */
std::vector<float> makeInput()
{
    // 1500 frames at 25 fps is exactly one minute.
    auto samples = LtcTestSignals::encodeLtc (25.0, {}, 1500, -12.0, sampleRate);
    samples.resize ((size_t) (60.0 * sampleRate) / largestBlockSize * largestBlockSize);
    return samples;
}

const float* blockOf (const std::vector<float>& input, int block, int size = blockSize)
{
    return input.data() + ((size_t) block * (size_t) size) % input.size();
}

void report (const char* path, double seconds, double bareSeconds, int events)
{
    std::printf ("%-28s %10.0f audio s per CPU s   (bare libltc loop %10.0f, ratio %.2f)   [%d]\n",
                 path, audioSeconds / seconds, audioSeconds / bareSeconds, bareSeconds / seconds, events);
}
} // namespace

int main (int argc, char** argv)
{
    // "ticklane_bench artnet" prints the Art-Net figure alone, in seconds rather than minutes.
    if (argc > 1 && juce::String (argv[1]) == "artnet")
    {
        juce::ScopedJuceInitialiser_GUI juce;
        runArtNetSendBench();
        return 0;
    }

    // "ticklane_bench analyze" prints the analyze command's figure alone.
    if (argc > 1 && juce::String (argv[1]) == "analyze")
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ticklane-bench-analyze", {}, false);
        folder.createDirectory();
        runAnalyzeBench (folder);
        folder.deleteRecursively();
        return 0;
    }

    // "ticklane_bench reader" prints the reader's figures alone, for profiling that path.
    const bool readerOnly = argc > 1 && juce::String (argv[1]) == "reader";

    // The processor writes its settings file below HOME; keep the user's own out of it.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ticklane-bench-home", {}, false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto input = makeInput();

        std::printf ("%.0f s of 48 kHz audio; the generator in %d-sample blocks\n", audioSeconds, blockSize);

        //==============================================================================
        // Reader and MIDI Time Code: LTC on both inputs, quarter-frame messages out, against
        // the same signal mixed and fed through libltc's float entry point. Both paths get
        // their input the way a host hands it over, copied into a two-channel buffer block by
        // block; the copy alone is timed too, so its share can be read off.
        for (const auto size : readerBlockSizes)
        {
            const int blocks = totalSamples / size;
            int bareFrames = 0, midiEvents = 0;
            juce::AudioBuffer<float> buffer (2, size);
            float copyChecksum = 0.0f;

            auto hostCopy = [&] (int b) {
                buffer.copyFrom (0, 0, blockOf (input, b, size), size);
                buffer.copyFrom (1, 0, blockOf (input, b, size), size);
            };

            auto copyOnly = [&] {
                for (int b = 0; b < blocks; ++b)
                {
                    hostCopy (b);
                    copyChecksum += buffer.getSample (1, b % size);
                }
            };

            auto bareDecode = [&] {
                bareFrames = 0;
                auto* decoder = ltc_decoder_create ((int) (sampleRate / 25.0), size);
                std::vector<float> mix ((size_t) size);
                LTCFrameExt frame;

                for (int b = 0; b < blocks; ++b)
                {
                    hostCopy (b);
                    const auto* left = buffer.getReadPointer (0);
                    const auto* right = buffer.getReadPointer (1);

                    for (int j = 0; j < size; ++j)
                        mix[(size_t) j] = left[j] + right[j];

                    ltc_decoder_write_float (decoder, mix.data(), (size_t) size, 0);

                    while (ltc_decoder_read (decoder, &frame) > 0)
                        ++bareFrames;
                }

                ltc_decoder_free (decoder);
            };

            // Made outside the measurement: the processor's settings file is written on the way.
            PluginProjectAudioProcessor processor;
            processor.setRateAndBufferSizeDetails (sampleRate, size);
            processor.prepareToPlay (sampleRate, size);
            juce::MidiBuffer midi;

            auto readerPath = [&] {
                midiEvents = 0;

                for (int b = 0; b < blocks; ++b)
                {
                    hostCopy (b);
                    processor.processBlock (buffer, midi);
                    midiEvents += midi.getNumEvents();
                }
            };

            // Other work on the machine only ever slows a run down, so each path counts with its
            // fastest of a few runs, taken in turns.
            double bareSeconds = 1.0e9, readerSeconds = 1.0e9, copySeconds = 1.0e9;

            for (int attempt = 0; attempt < numAttempts; ++attempt)
            {
                bareSeconds = std::min (bareSeconds, measure (bareDecode));
                readerSeconds = std::min (readerSeconds, measure (readerPath));
                copySeconds = std::min (copySeconds, measure (copyOnly));
            }

            const auto t = processor.currentTimecode.load();
            const auto lastFrames = (t.minutes * 60 + t.seconds) * 25 + t.frames;

            std::printf ("%d-sample blocks: frames decoded: bare %d; the reader shows frame %d of the last minute\n",
                         size, bareFrames, lastFrames);
            const auto label = juce::String ("reader + MIDI Time Code ") + juce::String (size);
            report (label.toRawUTF8(), readerSeconds, bareSeconds, midiEvents);
            std::printf ("%-28s %10.0f audio s per CPU s   (%.1f %% of the bare loop's time; checksum %.1f)\n",
                         "  of which the host's copy", audioSeconds / copySeconds, 100.0 * copySeconds / bareSeconds,
                         (double) copyChecksum);
        }

        if (readerOnly)
        {
            home.deleteRecursively();
            return 0;
        }

        //==============================================================================
        // Generator: LTC into both outputs.
        float bareChecksum = 0.0f;
        auto bareEncodeLoop = [&] {
            auto* encoder = ltc_encoder_create (sampleRate, 25.0, LTC_TV_625_50, 0);
            ltc_encoder_set_filter (encoder, 0.0);
            ltc_encoder_set_volume (encoder, -3.0);
            std::vector<float> out (blockSize);
            ltcsnd_sample_t* buffer = nullptr;
            int left = 0, index = 0;

            for (int b = 0; b < numBlocks; ++b)
            {
                for (int j = 0; j < blockSize; ++j)
                {
                    if (left == 0)
                    {
                        ltc_encoder_encode_frame (encoder);
                        left = ltc_encoder_get_bufferptr (encoder, &buffer, 1);
                        ltc_encoder_inc_timecode (encoder);
                        index = 0;
                    }

                    out[(size_t) j] = (float) buffer[index++] / 255.0f;
                    --left;
                }

                bareChecksum += out[0];
            }

            ltc_encoder_free (encoder);
        };

        float checksum = 0.0f;
        auto generatorLoop = [&] {
            LtcGenerator generator;
            generator.start (sampleRate, 1, {});
            juce::AudioBuffer<float> buffer (2, blockSize);

            for (int b = 0; b < numBlocks; ++b)
            {
                generator.process (buffer);
                checksum += buffer.getSample (0, 0);
            }
        };

        int loopEvents = 0;
        auto generatingLoop = [&] {
            loopEvents = 0;
            PluginProjectAudioProcessor processor;
            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
            processor.generatorRateIndex = 1;
            processor.setGenerating (true, 0, 0, 0, 0);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (256);

            for (int b = 0; b < numBlocks; ++b)
            {
                processor.processBlock (buffer, midi);
                loopEvents += midi.getNumEvents();
            }
        };

        double bareEncode = 1.0e9, generatorStage = 1.0e9, generatingBlock = 1.0e9;

        for (int attempt = 0; attempt < numAttempts; ++attempt)
        {
            bareEncode = std::min (bareEncode, measure (bareEncodeLoop));
            generatorStage = std::min (generatorStage, measure (generatorLoop));
            generatingBlock = std::min (generatingBlock, measure (generatingLoop));
        }

        std::printf ("checksums: bare %.1f, generator %.1f\n", (double) bareChecksum, (double) checksum);
        report ("generator stage", generatorStage, bareEncode, 0);
        report ("processBlock while generating", generatingBlock, bareEncode, loopEvents);

        runOfflineBench (home);
        runAnalyzeBench (home);
        runMidiSendBench();
        runArtNetSendBench();
    }

    home.deleteRecursively();
    return 0;
}
