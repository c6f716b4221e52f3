#include "OfflineProcessorRun.h"
#include "AudioFileInput.h"

#include <mutex>

namespace
{
// Processors made and dropped on several threads at once (a batch of files) would otherwise
// save the one settings file they share at the same moment.
std::mutex& processorLifetimeLock()
{
    static std::mutex lock;
    return lock;
}
}

OfflineProcessorRun::OfflineProcessorRun (double sampleRate, int blockSizeToUse)
    : blockSize (juce::jmax (1, blockSizeToUse)),
      buffer (2, blockSize)
{
    {
        const std::lock_guard<std::mutex> lock (processorLifetimeLock());
        processor = std::make_unique<PluginProjectAudioProcessor>();
    }

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    midi.ensureSize (2048);
    frames.reserve (16);

    processor->onFrameDecoded = [this] {
        const auto& p = *processor;

        // The processor hands libltc the samples read so far as each block's position, so the
        // decoder places the frame in the run's own sample count. A first frame that begins
        // right at the file's start may be placed a sample or two before it; its end is exact.
        const auto& f = p.lastFrame.frame;
        const auto end = (juce::int64) f.off_end;

        frames.push_back ({ p.getLastTakenTimecode(),
                            p.detectedFps.load(),
                            p.mtcRateCode.load() == MtcRateCode::fps30Drop,
                            p.lastFrame.volume.load(),
                            p.lastFrame.frame.ltc,
                            end,
                            f.reverse != 0,
                            p.ratePulledDown.load() });
    };
}

OfflineProcessorRun::~OfflineProcessorRun()
{
    const std::lock_guard<std::mutex> lock (processorLifetimeLock());
    processor.reset();
}

OfflineProcessorRun::Result OfflineProcessorRun::runFile (AudioFileInput& input, const int (&channels)[2],
                                                          const BlockCallback& onBlock,
                                                          const ProgressCallback& onProgress,
                                                          const StopCheck& shouldStop)
{
    return run (
        input.getLengthInSamples(),
        [&input, &channels] (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples) {
            return input.read (dest, start, numSamples, channels);
        },
        onBlock, onProgress, shouldStop);
}

OfflineProcessorRun::Result OfflineProcessorRun::runSilence (juce::int64 numSamples, const BlockCallback& onBlock,
                                                             const ProgressCallback& onProgress,
                                                             const StopCheck& shouldStop)
{
    return run (
        numSamples,
        [] (juce::AudioBuffer<float>& dest, juce::int64, int) {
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

        if (beforeEachBlock)
            beforeEachBlock (start, count);

        frames.clear();
        processor->processBlock (buffer, midi);

        // No message loop runs here to restock the reader between blocks, so the run does it.
        processor->releaseRetiredResources();

        if (onBlock)
            onBlock ({ start, count, buffer, midi, *processor, frames });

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
