#pragma once

#include "engine/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/** Stands in for the product editor until the layout-driven one replaces it. */
class PluginProjectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                          public juce::ActionListener
{
public:
    explicit PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor&);
    ~PluginProjectAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void actionListenerCallback (const juce::String& message) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessorEditor)
};
