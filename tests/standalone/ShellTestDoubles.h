/*
 * Replaces the plugin processor, its editor and the audio device, so that tests can drive the
 * standalone holder and window without hardware. The holder gets its processor from the factory
 * that makeFactory returns, and the same call leaves the test a raw pointer through which it reads
 * what was recorded: input peak, block count and restored state. FakeDevice reports fixed
 * properties and starts nothing, so a test that wants blocks processed has to call the holder's
 * callbacks itself. The peak and the block count are atomics, so a test may read them while
 * another thread processes audio.
 */
#pragma once

#include "standalone/StandalonePluginHolder.h"

#include "MidiTimingDoubles.h"

#include <atomic>
#include <vector>

namespace ShellTestDoubles
{

//==============================================================================
/** An editor of a fixed size that can be asked to be resizable. */
class FakeEditor : public juce::AudioProcessorEditor
{
public:
    FakeEditor (juce::AudioProcessor& p, int width, int height, bool resizable)
        : juce::AudioProcessorEditor (p)
    {
        // The second argument turns the corner resizer off, so a resizable editor brings no extra
        // child component along.
        setResizable (resizable, false);
        setSize (width, height);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkred); }
};

//==============================================================================
/** A processor that records what the shell does to it. */
class FakeProcessor : public juce::AudioProcessor
{
public:
    struct Options
    {
        bool acceptsMidi = false, producesMidi = true;
        juce::MemoryBlock state;
        int editorWidth = 320, editorHeight = 180;
        bool editorResizable = false;
        std::vector<int> midiPositions; // a quarter-frame piece at each, every block
    };

    explicit FakeProcessor (Options o) : options (std::move (o)) {}

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "Fake"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // Positions at or past the end of the block are skipped: 480 adds nothing to a block of
        // 256 samples. The piece number goes up with the events already in the buffer, so in block
        // 3 positions { 0, 100 } give pieces 3 and 4 if the buffer came in empty; % 8 keeps it
        // within the eight pieces of a cycle.
        for (const auto position : options.midiPositions)
            if (position < buffer.getNumSamples())
                midi.addEvent (juce::MidiMessage::quarterFrame ((blocksProcessed + (int) midi.getNumEvents()) % 8, 0), position);

        float peak = 0.0f;

        // The buffer may also hold channels that serve output alone, so the peak is taken from the
        // main input bus.
        for (int ch = 0; ch < getMainBusNumInputChannels(); ++ch)
            peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

        lastInputPeak = peak;
        ++blocksProcessed;
        // Input and output share this buffer, so it is cleared after the measurement; left as it
        // was, the input would pass through to the output.
        buffer.clear();
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return options.acceptsMidi; }
    bool producesMidi() const override { return options.producesMidi; }

    juce::AudioProcessorEditor* createEditor() override
    {
        return new FakeEditor (*this, options.editorWidth, options.editorHeight, options.editorResizable);
    }

    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& block) override
    {
        // The framework's copy of an empty block hands null pointers to memcpy.
        if (options.state.getSize() > 0)
            block = options.state;
    }

    void setStateInformation (const void* data, int size) override
    {
        // Appending instead of replacing makes a second restore show up as extra data, not just in
        // the counter.
        restoredState.append (data, (size_t) size);
        ++stateRestores;
    }

    Options options;
    juce::MemoryBlock restoredState;
    int stateRestores = 0;
    // A magnitude is not negative, so -1 means that no block has been processed yet, while 0 means
    // silent input.
    std::atomic<float> lastInputPeak { -1.0f };
    std::atomic<int> blocksProcessed { 0 };
};

/** A factory for the holder that also tells the test which processor it made. */
inline ZelStandalone::StandalonePluginHolder::ProcessorFactory makeFactory (FakeProcessor*& created,
                                                                            FakeProcessor::Options options = {})
{
    // The caller's pointer is captured by reference and must outlive the factory; the options are
    // copied. The pointer does not own the processor and dangles once the holder has destroyed it.
    return [&created, options] {
        auto p = std::make_unique<FakeProcessor> (options);
        created = p.get();
        return std::unique_ptr<juce::AudioProcessor> (std::move (p));
    };
}

//==============================================================================
/** A device that never runs by itself: the test calls the holder's callbacks as a driver would. */
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (int inputs, int blockSize) : juce::AudioIODevice ("Fake", "Fake"), bufferSize (blockSize)
    {
        // Sets bits 0 to inputs - 1: with 1 the first channel alone is active, with 0 none,
        // although two input names are listed either way.
        active.setRange (0, inputs, true);
    }

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize }; }
    int getDefaultBufferSize() override { return bufferSize; }
    // An empty string is how a JUCE device reports that opening succeeded.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // 3 is binary 11, so output channels 0 and 1 are active.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return active; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    int bufferSize;
    juce::BigInteger active;
};

} // namespace ShellTestDoubles
