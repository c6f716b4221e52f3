#pragma once

#include "engine/processor/PluginProcessor.h"

#include <functional>
#include <memory>
#include <vector>

class AudioFileInput;

//==============================================================================
/** Runs the app's processor over audio that does not come from a device: a file's channels
    into its inputs, or silence while it generates. Blocks have the length the app's device
    would use; the last one may be shorter.
*/
class OfflineProcessorRun
{
public:
    OfflineProcessorRun (double sampleRate, int blockSize);
    ~OfflineProcessorRun();

    PluginProjectAudioProcessor& getProcessor() noexcept { return *processor; }

    /** The processor's read-outs straight after it decoded one frame. */
    struct FrameReadout
    {
        Timecode timecode;
        int framesPerSecond = 0;
        bool dropFrame = false;
        double level = 0.0;
        LTCFrame ltc {};            // the whole frame: user bits and flags
        juce::int64 endSample = -1; // the frame's last sample in the run
        bool reverse = false;       // the frame was played backwards
        bool pulledDown = false;
    };

    /** What the processor made of one block, handed over straight after processBlock(). */
    struct Block
    {
        juce::int64 start; // the block's first sample in the run
        int numSamples;
        const juce::AudioBuffer<float>& output; // the processor's outputs
        const juce::MidiBuffer& midi;           // positions relative to `start`
        const PluginProjectAudioProcessor& processor;

        /** Every frame the processor took in this block, oldest first, as its read-outs
            showed it.
        */
        const std::vector<FrameReadout>& frames;
    };

    using BlockCallback = std::function<void (const Block&)>;

    /** Called now and then with the samples done and the total. */
    using ProgressCallback = std::function<void (juce::int64 done, juce::int64 total)>;

    /** Polled between blocks; returning true ends the run early. */
    using StopCheck = std::function<bool()>;

    enum class Result
    {
        finished,
        stopped,
        readError
    };

    /** Called before each block with its first sample and length: the place to hand the
        processor what arrives beside its audio inputs, e.g. frames of another timecode source.
    */
    using BlockFeed = std::function<void (juce::int64 start, int numSamples)>;
    void setBeforeEachBlock (BlockFeed feed) { beforeEachBlock = std::move (feed); }

    /** Feeds the file's chosen channels (0-based, -1 for silence) to inputs 0 and 1. */
    Result runFile (AudioFileInput&, const int (&channels)[2], const BlockCallback&,
                    const ProgressCallback& = {}, const StopCheck& = {});

    /** Feeds silence for `numSamples` samples, e.g. while the generator runs. */
    Result runSilence (juce::int64 numSamples, const BlockCallback&,
                       const ProgressCallback& = {}, const StopCheck& = {});

private:
    using BlockSource = std::function<bool (juce::AudioBuffer<float>&, juce::int64 start, int numSamples)>;
    Result run (juce::int64 numSamples, const BlockSource&, const BlockCallback&,
                const ProgressCallback&, const StopCheck&);

    std::unique_ptr<PluginProjectAudioProcessor> processor;
    int blockSize;
    BlockFeed beforeEachBlock;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<FrameReadout> frames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineProcessorRun)
};
