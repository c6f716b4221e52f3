#include "LtcFileGenerator.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

int LtcFileGenerator::generatorRateIndexFor (const FrameRate& rate) noexcept
{
    for (int i = 0; i < numGeneratorRates; ++i)
    {
        const auto& g = getGeneratorRate (i);

        if ((int) std::round (g.framesPerSecond) == rate.framesPerSecond && g.dropFrame == rate.dropFrame)
            return i;
    }

    return -1;
}

juce::int64 LtcFileGenerator::getNumFrames() const noexcept
{
    return TimecodeArithmetic::toFrameCount (duration, rate);
}

juce::int64 LtcFileGenerator::getNumSamples() const noexcept
{
    return (juce::int64) std::llround ((double) getNumFrames() * sampleRate / rate.realFramesPerSecond());
}

juce::String LtcFileGenerator::write (const OfflineProcessorRun::ProgressCallback& onProgress,
                                      const OfflineProcessorRun::StopCheck& shouldStop) const
{
    const auto rateIndex = generatorRateIndexFor (rate);

    if (rateIndex < 0)
        return "cannot generate at " + rate.toString() + " frames per second";

    if (getNumSamples() <= 0)
        return "the duration is zero";

    const auto name = output.getFullPathName();

    if (output.isDirectory())
        return name + ": is a folder";

    if (! output.getParentDirectory().isDirectory())
        return name + ": the folder does not exist";

    juce::TemporaryFile temp (output);
    auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());

    if (stream->failedToOpen())
        return name + ": cannot write here (" + stream->getStatus().getErrorMessage() + ")";

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2,
                                                                                             bitsPerSample, {}, 0));

    if (writer == nullptr)
        return "cannot write a WAV file with " + juce::String (bitsPerSample) + "-bit samples at "
             + juce::String (sampleRate, 0) + " Hz";

    stream.release();

    OfflineProcessorRun run (sampleRate, blockSize);
    auto& processor = run.getProcessor();
    processor.generatorRateIndex = rateIndex;
    processor.setGenerating (true, start.hours, start.minutes, start.seconds, start.frames);

    if (! processor.generating.load())
        return "the generator could not start";

    // The outputs swing around the encoder's 8-bit centre, an offset that no audio interface
    // passes on: a recording of them is centred on zero, and so is the file.
    juce::AudioBuffer<float> centred (2, blockSize);
    bool writeFailed = false;

    const auto result = run.runSilence (getNumSamples(), [&] (const OfflineProcessorRun::Block& block)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            centred.copyFrom (channel, 0, block.output, channel, 0, block.numSamples);
            juce::FloatVectorOperations::add (centred.getWritePointer (channel), -LtcGenerator::centreLevel, block.numSamples);
        }

        if (! writeFailed)
            writeFailed = ! writer->writeFromAudioSampleBuffer (centred, 0, block.numSamples);
    }, onProgress, shouldStop);

    processor.setGenerating (false, 0, 0, 0, 0);

    if (result == OfflineProcessorRun::Result::stopped)
        return "interrupted; " + name + " was not written";

    if (writeFailed || ! writer->flush())
        return name + ": writing failed (disk full?)";

    writer.reset();

    if (! temp.overwriteTargetFileWithTemporary())
        return name + ": cannot be replaced";

    return {};
}
