#include "PluginEditor.h"

PluginProjectAudioProcessorEditor::PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    setSize (1024, 512);
}

PluginProjectAudioProcessorEditor::~PluginProjectAudioProcessorEditor() = default;

void PluginProjectAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void PluginProjectAudioProcessorEditor::actionListenerCallback (const juce::String&) {}
