/*
 * Wraps another processor so that a listener hears of each block before it plays and, unless the
 * inner processor is suspended, gets the MIDI left after it. The constructor mirrors the inner
 * main buses, prepareToPlay() hands on channel counts and precision, and play() then runs each
 * block. The inner processor is held by reference and must outlive this object.
 */
#include "MidiCapturingProcessor.h"

namespace ZelStandalone
{

//==============================================================================
juce::AudioProcessor::BusesProperties MidiCapturingProcessor::mainBusesOf (const juce::AudioProcessor& p)
{
    // Takes only bus 0 of each direction, and nothing for a direction without one: a stereo synth
    // with no input yields a single output bus.
    BusesProperties buses;

    for (const auto isInput : { true, false })
    {
        if (const auto* bus = p.getBus (isInput, 0))
        {
            // A disabled bus has no layout of its own; the framework wants one to fall back on.
            auto layout = bus->getLastEnabledLayout();

            if (layout.size() == 0)
                layout = bus->getDefaultLayout();

            buses.addBus (isInput, bus->getName(), layout, bus->isEnabled());
        }
    }

    return buses;
}

//==============================================================================
MidiCapturingProcessor::MidiCapturingProcessor (juce::AudioProcessor& processorToPlay, Listener& listenerToUse)
    : juce::AudioProcessor (mainBusesOf (processorToPlay)),
      inner (processorToPlay),
      listener (listenerToUse)
{
}

const juce::String MidiCapturingProcessor::getName() const { return inner.getName(); }

void MidiCapturingProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The player has just given this object the channel counts it settled on.
    inner.setPlayConfigDetails (getTotalNumInputChannels(), getTotalNumOutputChannels(),
                                sampleRate, maximumExpectedSamplesPerBlock);
    // Set before the inner prepareToPlay(), which may size its buffers by precision; play() later
    // calls the overload for that sample type.
    inner.setProcessingPrecision (getProcessingPrecision());
    inner.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
}

void MidiCapturingProcessor::releaseResources() { inner.releaseResources(); }
void MidiCapturingProcessor::reset() { inner.reset(); }

template <typename Sample>
void MidiCapturingProcessor::play (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi)
{
    // Told even when the block turns out to be suspended, in which case blockMidiProduced() does
    // not follow.
    listener.blockAboutToPlay (buffer.getNumSamples());

    {
        // The player locks and checks this wrapper, not the inner processor, so the inner lock and
        // suspension have to be honoured here.
        const juce::ScopedLock sl (inner.getCallbackLock());

        if (inner.isSuspended())
        {
            // The buffer arrives holding input, which would otherwise pass straight to the output.
            buffer.clear();
            midi.clear();
            return;
        }

        inner.processBlock (buffer, midi);
    }

    // Runs after the inner lock is released, so the listener's work does not hold up threads
    // waiting for it.
    listener.blockMidiProduced (midi, buffer.getNumSamples());
}

void MidiCapturingProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    play (buffer, midi);
}

void MidiCapturingProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    play (buffer, midi);
}

bool MidiCapturingProcessor::supportsDoublePrecisionProcessing() const
{
    return inner.supportsDoublePrecisionProcessing();
}

bool MidiCapturingProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return inner.checkBusesLayoutSupported (layout);
}

double MidiCapturingProcessor::getTailLengthSeconds() const { return inner.getTailLengthSeconds(); }
bool MidiCapturingProcessor::acceptsMidi() const { return inner.acceptsMidi(); }
bool MidiCapturingProcessor::producesMidi() const { return inner.producesMidi(); }
bool MidiCapturingProcessor::isMidiEffect() const { return inner.isMidiEffect(); }

// Hosts expect at least one program, so an inner count of 0 is reported as 1.
int MidiCapturingProcessor::getNumPrograms() { return juce::jmax (1, inner.getNumPrograms()); }
int MidiCapturingProcessor::getCurrentProgram() { return inner.getCurrentProgram(); }
void MidiCapturingProcessor::setCurrentProgram (int index) { inner.setCurrentProgram (index); }

const juce::String MidiCapturingProcessor::getProgramName (int index)
{
    return inner.getProgramName (index);
}

void MidiCapturingProcessor::changeProgramName (int index, const juce::String& newName)
{
    inner.changeProgramName (index, newName);
}

// The state is the inner processor's alone; the wrapper adds nothing to it.
void MidiCapturingProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    inner.getStateInformation (destData);
}

void MidiCapturingProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    inner.setStateInformation (data, sizeInBytes);
}

} // namespace ZelStandalone
