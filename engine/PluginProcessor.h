#pragma once

#include "LtcGenerator.h"
#include "LtcReader.h"

#include <functional>
#include "MtcSender.h"
#include "FrameContinuity.h"
#include "RateDetector.h"
#include "Timecode.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

//==============================================================================
/** The audio processor: generates LTC on outputs 0 and 1, reads LTC from inputs 0 and 1 and
    sends what it reads as MIDI Time Code.

    The editor writes `sendFullFrame` and `generatorRateIndex`, calls setGenerating() and reads
    `currentTimecode`, `detectedFps`, `mtcRateCode` and `lastFrame.volume`. All of these are
    atomic; the audio thread takes no lock, allocates nothing and never waits.
*/
class PluginProjectAudioProcessor : public juce::AudioProcessor,
                                    public juce::ActionBroadcaster,
                                    public juce::AudioProcessorParameter::Listener
{
public:
    PluginProjectAudioProcessor();
    ~PluginProjectAudioProcessor() override;

    //==============================================================================
    /** Starts LTC from the given timecode at the rate of `generatorRateIndex`, or stops it.
        Starting needs a sample rate of 1 Hz or more; otherwise generation stays off.
    */
    void setGenerating (bool shouldGenerate, int hours, int minutes, int seconds, int frames);

    //==============================================================================
    /** The signal level of the last decoded frame in dBFS; the rest of the frame's record
        belongs to the audio thread.
    */
    struct LastFrame
    {
        LTCFrameExt frame {};
        std::atomic<double> volume { -72.0 };
    };

    /** MIDI Time Code type: false sends quarter-frame pieces, true full-frame messages. */
    std::atomic<bool> sendFullFrame { false };

    /** LTC is being generated. */
    std::atomic<bool> generating { false };

    LastFrame lastFrame;

    /** 0 = 24, 1 = 25, 2 = 30 drop-frame, 3 = 30 frames per second. */
    std::atomic<int> mtcRateCode { 0 };

    /** Frames per second of the incoming signal, 0 until its frame count has wrapped. */
    std::atomic<int> detectedFps { 0 };

    /** Index into the generator's rate table (combo item identifier - 1); used at the next start. */
    std::atomic<int> generatorRateIndex { 0 };

    /** Timecode of the last decoded frame. */
    AtomicTimecode currentTimecode;

    /** Called on the audio thread for every decoded frame the processor takes (not one it
        drops as damaged or holds back), oldest first, once the read-outs above hold that
        frame. Set it only while no audio runs; the app leaves it empty. A tool that runs the
        processor over a file sees every frame of a long block through it.
    */
    std::function<void()> onFrameDecoded;

    //==============================================================================
    /** How often the reader has swapped a locked-out decoder for a fresh one. */
    int getNumDecoderReplacements() const noexcept { return reader.getNumReplacements(); }

    /** The decoder's samples per frame and queue length, as prepareToPlay() set them. */
    int getDecoderSamplesPerFrame() const noexcept { return reader.getSamplesPerFrame(); }
    int getDecoderQueueLength() const noexcept { return reader.getQueueLength(); }

    /** Frees what the audio thread has let go of and makes fresh decoders; never call it from
        the audio thread. A message-thread timer calls it while a message loop runs; whoever
        drives processBlock() without one (a file run) calls it between blocks, or the reader
        runs out of fresh decoders after a few relocks.
    */
    void releaseRetiredResources();

    /** The folder of the global settings file, ending with a separator. */
    const juce::String& getGlobalsFolder() const noexcept { return globalsFolder; }

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

private:
    //==============================================================================
    /** Takes `timecode`, the digits of `lastFrame`, into the read-outs and the rate. */
    void applyDecodedFrame (const Timecode& timecode) noexcept;

    /** Frees what the audio thread has let go of and makes fresh decoders, on the message thread. */
    struct Housekeeper : private juce::Timer
    {
        explicit Housekeeper (PluginProjectAudioProcessor&);
        ~Housekeeper() override;
        void timerCallback() override;
        PluginProjectAudioProcessor& owner;
    };

    //==============================================================================
    int previousFrames = 0;
    int unconfirmedFps = 0;
    FrameContinuity continuity;
    juce::int64 samplesRead = 0;        // input samples fed to the reader so far
    juce::int64 lastTakenStart = -1;    // where the last frame taken began, in those samples
    LtcGenerator generator;
    LtcReader reader;
    MtcSender mtcSender;

    juce::String globalsFolder;
    std::unique_ptr<juce::PropertiesFile> globals;
    std::unique_ptr<Housekeeper> housekeeper;

    // A block carries at most one full-frame message and one cycle of quarter-frame pieces.
    static constexpr size_t midiBytesPerBlock = 256;
    juce::MidiBuffer midiReserve;
    bool midiReserveReady = false;
    const juce::MidiBuffer* midiBufferGivenRoom = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessor)
};

/** The framework's factory: a new processor for the host to own. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
