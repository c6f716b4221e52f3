// Throughput of ticklane-cli's analyze command on a ten-minute 48 kHz 16-bit stereo WAV file,
// beside a bare libltc decode loop reading the same file in the same run, and beside ltcdump's
// figure measured once on the same kind of file (ltcdump is not a dependency; see
// OfflineBench.cpp for how it was measured). Prints figures; asserts nothing.

#include "offline/CliCommands.h"
#include "support/LtcTestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <vector>

namespace
{
// As in OfflineBench.cpp: ltcdump 0.7 read such a file at 2,076 audio seconds per CPU second,
// when the bare loop did about 3,100 on the same machine.
constexpr double ltcdumpAudioSecondsPerCpuSecond = 2076.0;
constexpr double ltcdumpShareOfBareLoop = 2076.0 / 3100.0;

double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

bool writeFile (const juce::File& file, double sampleRate, int minutes)
{
    const auto minute = LtcTestSignals::encodeLtc (25.0, {}, 1500, -12.0, sampleRate);
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    const float* channels[] = { minute.data(), minute.data() };

    for (int m = 0; m < minutes; ++m)
        if (! writer->writeFromFloatArrays (channels, 2, (int) minute.size()))
            return false;

    return true;
}

template <typename Run>
double medianOfThree (Run&& run)
{
    std::vector<double> times;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto started = cpuSeconds();
        run();
        times.push_back (cpuSeconds() - started);
    }

    std::sort (times.begin(), times.end());
    return times[1];
}
} // namespace

void runAnalyzeBench (const juce::File& folder)
{
    constexpr double sampleRate = 48000.0;
    constexpr int minutes = 10;
    constexpr double audioSeconds = 60.0 * minutes;
    constexpr int blockSize = 4096;
    const auto file = folder.getChildFile ("analyze-ten-minutes.wav");

    if (! writeFile (file, sampleRate, minutes))
    {
        std::printf ("could not write %s\n", file.getFullPathName().toRawUTF8());
        return;
    }

    int code = 0;
    std::string report;
    const auto analyzeSeconds = medianOfThree ([&] {
        std::ostringstream out, err;
        CliContext context { out, err, false, {} };
        code = runTicklaneCli ({ "analyze", file.getFullPathName() }, context);
        report = out.str();
    });

    // libltc alone over the same file, read through JUCE in the same blocks and summed as the
    // command sums the two channels.
    int frames = 0;
    const auto bareSeconds = medianOfThree ([&] {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        auto* decoder = ltc_decoder_create ((int) (sampleRate / 25.0), 32);
        juce::AudioBuffer<float> block (2, blockSize);
        std::vector<float> mix (blockSize);
        LTCFrameExt frame;
        frames = 0;

        for (juce::int64 start = 0; start < reader->lengthInSamples; start += blockSize)
        {
            const auto n = (int) juce::jmin ((juce::int64) blockSize, reader->lengthInSamples - start);
            reader->read (&block, 0, n, start, true, true);

            for (int j = 0; j < n; ++j)
                mix[(size_t) j] = block.getSample (0, j) + block.getSample (1, j);

            ltc_decoder_write_float (decoder, mix.data(), (size_t) n, start);

            while (ltc_decoder_read (decoder, &frame) > 0)
                ++frames;
        }

        ltc_decoder_free (decoder);
    });

    const auto framesRead = juce::String (report).fromFirstOccurrenceOf ("ppm, ", false, false).getIntValue();

    std::printf ("analyze command, %.0f s WAV file %10.0f audio s per CPU s   (bare libltc loop %10.0f, ratio %.2f)   "
                 "[exit %d, frames %d, bare %d]\n",
                 audioSeconds, audioSeconds / analyzeSeconds, audioSeconds / bareSeconds, bareSeconds / analyzeSeconds,
                 code, framesRead, frames);
    std::printf ("analyze command against ltcdump's %.0f audio s per CPU s: %.2f times as many; against ltcdump "
                 "at %.2f of this run's bare loop: %.2f times as many\n",
                 ltcdumpAudioSecondsPerCpuSecond, audioSeconds / analyzeSeconds / ltcdumpAudioSecondsPerCpuSecond,
                 ltcdumpShareOfBareLoop, bareSeconds / analyzeSeconds / ltcdumpShareOfBareLoop);

    file.deleteFile();
}
