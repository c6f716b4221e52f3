#include "OfflineProcessorRun.h"
#include "AudioFileInput.h"

OfflineProcessorRun::OfflineProcessorRun (double sampleRate, int blockSizeToUse)
    : blockSize (juce::jmax (1, blockSizeToUse)),
      buffer (2, blockSize)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    midi.ensureSize (2048);

    processor.onFrameDecoded = [this]
    {
        frames.push_back ({ processor.getLastTakenTimecode(),
                            processor.detectedFps.load(),
                            processor.mtcRateCode.load() == MtcRateCode::fps30Drop,
                            processor.lastFrame.volume.load(),
                            processor.ratePulledDown.load() });
    };
}

OfflineProcessorRun::Result OfflineProcessorRun::runFile (AudioFileInput& input, const int (&channels)[2],
                                                          const BlockCallback& onBlock,
                                                          const ProgressCallback& onProgress,
                                                          const StopCheck& shouldStop)
{
    return run (input.getLengthInSamples(),
                [&input, &channels] (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples)
                {
                    return input.read (dest, start, numSamples, channels);
                },
                onBlock, onProgress, shouldStop);
}

OfflineProcessorRun::Result OfflineProcessorRun::runSilence (juce::int64 numSamples, const BlockCallback& onBlock,
                                                             const ProgressCallback& onProgress,
                                                             const StopCheck& shouldStop)
{
    return run (numSamples,
                [] (juce::AudioBuffer<float>& dest, juce::int64, int)
                {
                    dest.clear();
                    return true;
                },
                onBlock, onProgress, shouldStop);
}

OfflineProcessorRun::Result OfflineProcessorRun::run (juce::int64 numSamples, const BlockSource& source,
                                                      const BlockCallback& onBlock,
                                                      const ProgressCallback& onProgress,
                                                      const StopCheck& shouldStop)
{
    // Progress about a hundred times per run is plenty for a line on a terminal.
    const auto progressEvery = juce::jmax ((juce::int64) blockSize, numSamples / 100);
    juce::int64 nextProgress = 0;

    for (juce::int64 start = 0; start < numSamples; start += blockSize)
    {
        if (shouldStop && shouldStop())
            return Result::stopped;

        const auto count = (int) juce::jmin ((juce::int64) blockSize, numSamples - start);
        buffer.setSize (2, count, false, false, true);

        if (! source (buffer, start, count))
            return Result::readError;

        frames.clear();
        processor.processBlock (buffer, midi);

        // No message loop runs here to restock the reader between blocks, so the run does it.
        processor.releaseRetiredResources();

        if (onBlock)
            onBlock ({ start, count, buffer, midi, processor, frames });

        if (onProgress && start >= nextProgress)
        {
            onProgress (start, numSamples);
            nextProgress = start + progressEvery;
        }
    }

    if (onProgress)
        onProgress (numSamples, numSamples);

    return Result::finished;
}
