#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ZelStandalone
{

//==============================================================================
/** Plays another processor unchanged and shows each block's MIDI output to a listener right
    after the block, on the audio thread.

    The framework's player keeps the MIDI a processor emits to itself and can only forward it
    to a MIDI output at once, in a burst; standing between the player and the processor is
    how the shell gets at the messages with their sample positions. The processor underneath
    sees the same channel layout, rate, block size, precision and suspension it would have
    seen from the player directly.
*/
class MidiCapturingProcessor : public juce::AudioProcessor
{
public:
    struct Listener
    {
        virtual ~Listener() = default;

        /** Audio thread, before the block, while nothing can take the processor away. */
        virtual void blockAboutToPlay (int numSamples) noexcept { juce::ignoreUnused (numSamples); }

        /** Audio thread; `midi` holds the block's messages at their sample positions. */
        virtual void blockMidiProduced (const juce::MidiBuffer& midi, int numSamples) noexcept = 0;
    };

    /** Both must outlive this object. */
    MidiCapturingProcessor (juce::AudioProcessor& processorToPlay, Listener& listenerToUse);

    juce::AudioProcessor& getPlayedProcessor() const noexcept { return inner; }

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override;

    bool isBusesLayoutSupported (const BusesLayout&) const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    static BusesProperties mainBusesOf (const juce::AudioProcessor&);

    template <typename Sample>
    void play (juce::AudioBuffer<Sample>&, juce::MidiBuffer&);

    juce::AudioProcessor& inner;
    Listener& listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiCapturingProcessor)
};

} // namespace ZelStandalone
