#include "StandalonePluginHolder.h"

namespace ZelStandalone
{

StandalonePluginHolder::SettingsComponent::SettingsComponent (StandalonePluginHolder& holder,
                                                              juce::AudioDeviceManager& deviceManagerToUse,
                                                              int maxAudioInputChannels,
                                                              int maxAudioOutputChannels)
    : owner (holder),
      deviceSelector (deviceManagerToUse,
                      0, maxAudioInputChannels,
                      0, maxAudioOutputChannels,
                      owner.getProcessor() != nullptr && owner.getProcessor()->acceptsMidi(),
                      owner.getProcessor() != nullptr && owner.getProcessor()->producesMidi(),
                      true,
                      false)
{
    setOpaque (true);

    lookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff808080));
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (deviceSelector);
}

StandalonePluginHolder::SettingsComponent::~SettingsComponent()
{
    setLookAndFeel (nullptr);
}

void StandalonePluginHolder::SettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void StandalonePluginHolder::SettingsComponent::resized()
{
    deviceSelector.setBounds (getLocalBounds());
}

} // namespace ZelStandalone
