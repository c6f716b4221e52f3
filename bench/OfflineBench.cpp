// Throughput of ticklane-cli's read command on a ten-minute 48 kHz 16-bit stereo WAV file, beside
// a bare libltc decode loop over the same file in the same run, and the wall-clock time of a
// batch of ten such files read on two threads. ltcdump is not a dependency: its figures, measured
// once on the same kind of file, are printed for comparison. Prints figures; asserts nothing.

#include "offline/CliCommands.h"
#include "support/LtcTestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <vector>

namespace
{
// ltcdump 0.7 on a ten-minute 48 kHz 16-bit stereo file: 0.289 s of CPU (median of five),
// 2,076 audio seconds per CPU second. It reads one file at a time. The same day, on the same
// machine, the bare loop below did about 3,100: scaled by that share, ltcdump's figure follows
// this machine's speed, which wanders by a tenth from run to run on a shared host.
constexpr double ltcdumpAudioSecondsPerCpuSecond = 2076.0;
constexpr double ltcdumpShareOfBareLoop = 2076.0 / 3100.0;

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** Ten minutes of 25 fps LTC from the engine tests' fixture, on both channels of a 16-bit WAV. */
bool writeTenMinuteFile (const juce::File& file, double sampleRate, double seconds)
{
    // 1500 frames is one minute; the file repeats it.
    const auto minute = LtcTestSignals::encodeLtc (25.0, {}, 1500, -12.0, sampleRate);

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    const float* channels[] = { minute.data(), minute.data() };

    for (int m = 0; m < (int) (seconds / 60.0); ++m)
        if (! writer->writeFromFloatArrays (channels, 2, (int) minute.size()))
            return false;

    return true;
}
}

void runOfflineBench (const juce::File& folder)
{
    constexpr double sampleRate = 48000.0;
    constexpr double audioSeconds = 600.0;
    constexpr int blockSize = 512;
    const auto file = folder.getChildFile ("ten-minutes.wav");

    if (! writeTenMinuteFile (file, sampleRate, audioSeconds))
    {
        std::printf ("could not write %s\n", file.getFullPathName().toRawUTF8());
        return;
    }

    // The read command exactly as a user runs it, its report going to memory; the median of five.
    std::ostringstream out, err;
    int code = 0;
    std::vector<double> readTimes;

    for (int attempt = 0; attempt < 5; ++attempt)
    {
        out.str ({});
        CliContext context { out, err, false, {} };
        const auto readStart = cpuSeconds();
        code = runTicklaneCli ({ "read", file.getFullPathName() }, context);
        readTimes.push_back (cpuSeconds() - readStart);
    }

    std::sort (readTimes.begin(), readTimes.end());
    const auto readSeconds = readTimes[2];

    // The bare loops: libltc alone decoding the same audio in the same blocks, once from memory
    // and once read from the file as the command reads it.
    const auto bareDecode = [&] (auto&& readBlock, juce::int64 length, int& frames) {
        auto* decoder = ltc_decoder_create ((int) (sampleRate / 25.0), blockSize);
        juce::AudioBuffer<float> block (2, blockSize);
        std::vector<float> mix (blockSize);
        LTCFrameExt frame;
        const auto started = cpuSeconds();

        for (juce::int64 start = 0; start < length; start += blockSize)
        {
            const auto n = (int) juce::jmin ((juce::int64) blockSize, length - start);
            readBlock (block, start, n);
            const auto* left = block.getReadPointer (0);
            const auto* right = block.getReadPointer (1);

            for (int j = 0; j < n; ++j)
                mix[(size_t) j] = left[j] + right[j];

            ltc_decoder_write_float (decoder, mix.data(), (size_t) n, start);

            while (ltc_decoder_read (decoder, &frame) > 0)
                ++frames;
        }

        ltc_decoder_free (decoder);
        return cpuSeconds() - started;
    };

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    const auto length = reader->lengthInSamples;

    int fileFrames = 0;
    const auto fileSeconds = bareDecode ([&] (juce::AudioBuffer<float>& block, juce::int64 start, int n) {
        reader->read (&block, 0, n, start, true, true);
    },
                                         length, fileFrames);

    juce::AudioBuffer<float> whole (2, (int) length);
    reader->read (&whole, 0, (int) length, 0, true, true);
    // The median of three, as the read command's figure is a median too.
    int memoryFrames = 0;
    std::vector<double> memoryTimes;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        memoryFrames = 0;
        memoryTimes.push_back (bareDecode ([&] (juce::AudioBuffer<float>& block, juce::int64 start, int n) {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, whole, c, (int) start, n);
        },
                                           length, memoryFrames));
    }

    std::sort (memoryTimes.begin(), memoryTimes.end());
    const auto memorySeconds = memoryTimes[1];

    const auto report = out.str();
    const auto summaryFrames = juce::String (report).fromLastOccurrenceOf ("\nframes", false, false).trim().getLargeIntValue();

    std::printf ("read command, %.0f s WAV file  %10.0f audio s per CPU s   (bare libltc loop %10.0f, ratio %.2f; "
                 "reading the file too %.0f)   [exit %d, frames %lld, bare %d]\n",
                 audioSeconds, audioSeconds / readSeconds, audioSeconds / memorySeconds, memorySeconds / readSeconds,
                 audioSeconds / fileSeconds, code, (long long) summaryFrames, memoryFrames);

    if (fileFrames != memoryFrames)
        std::printf ("bare loops disagree: %d frames from the file, %d from memory\n", fileFrames, memoryFrames);

    std::printf ("read command against ltcdump's %.0f audio s per CPU s: %.2f times as many; against ltcdump "
                 "at %.2f of this run's bare loop: %.2f times as many\n",
                 ltcdumpAudioSecondsPerCpuSecond, audioSeconds / readSeconds / ltcdumpAudioSecondsPerCpuSecond,
                 ltcdumpShareOfBareLoop, memorySeconds / readSeconds / ltcdumpShareOfBareLoop);

    // Ten such files in one batch on two threads, by the wall clock, against ltcdump reading
    // them one after the other at its measured speed. Other work on the machine shows here.
    juce::StringArray batch { "read", "--summary", "--jobs", "2" };

    for (int i = 0; i < 10; ++i)
    {
        const auto copy = folder.getChildFile ("batch-" + juce::String (i) + ".wav");
        file.copyFileTo (copy);
        batch.add (copy.getFullPathName());
    }

    std::vector<double> batchTimes;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        std::ostringstream batchOut, batchErr;
        CliContext context { batchOut, batchErr, false, {} };
        const auto started = wallSeconds();
        code = juce::jmax (code, runTicklaneCli (batch, context));
        batchTimes.push_back (wallSeconds() - started);
    }

    std::sort (batchTimes.begin(), batchTimes.end());
    const auto ltcdumpBatchSeconds = 10.0 * audioSeconds / ltcdumpAudioSecondsPerCpuSecond;
    std::printf ("batch of ten files, --jobs 2      %6.2f s wall clock (median of three; ltcdump one by one %.2f s: "
                 "%.2f times its speed)   [exit %d]\n",
                 batchTimes[1], ltcdumpBatchSeconds, ltcdumpBatchSeconds / batchTimes[1], code);

    for (int i = 0; i < 10; ++i)
        folder.getChildFile ("batch-" + juce::String (i) + ".wav").deleteFile();

    file.deleteFile();
}
