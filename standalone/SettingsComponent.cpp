/*
 * Builds the audio settings panel and finds the holder of the running standalone window.
 * createSettingsComponent takes the channel limits from the holder's first channel configuration
 * and hands them to the panel. The panel keeps them until updateDeviceSelector runs, which creates
 * the framework's device selector while the panel is showing and destroys it otherwise.
 */
#include "StandalonePluginHolder.h"
#include "StandaloneFilterWindow.h"

namespace ZelStandalone
{

StandalonePluginHolder::SettingsComponent::SettingsComponent (StandalonePluginHolder& holder,
                                                              juce::AudioDeviceManager& deviceManagerToUse,
                                                              int maxAudioInputChannels,
                                                              int maxAudioOutputChannels)
    : juce::ComponentMovementWatcher (this),
      owner (holder),
      deviceManager (deviceManagerToUse),
      maxInputs (maxAudioInputChannels),
      maxOutputs (maxAudioOutputChannels)
{
    setOpaque (true);

    lookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff808080));
    // The component stores only this pointer, and the selector added later inherits the colours
    // through its parent.
    setLookAndFeel (&lookAndFeel);
}

StandalonePluginHolder::SettingsComponent::~SettingsComponent()
{
    // The selector draws with the panel's look-and-feel, so it goes first; the pointer is then
    // cleared before the look-and-feel object itself is destroyed.
    deviceSelector.reset();
    setLookAndFeel (nullptr);
}

void StandalonePluginHolder::SettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void StandalonePluginHolder::SettingsComponent::resized()
{
    if (deviceSelector != nullptr)
        deviceSelector->setBounds (getLocalBounds());
}

void StandalonePluginHolder::SettingsComponent::updateDeviceSelector()
{
    // isShowing is also false when a parent is hidden, so a visible panel inside a hidden window
    // holds no selector.
    if (! isShowing())
    {
        deviceSelector.reset();
        return;
    }

    // Repeated calls while showing keep the existing selector and whatever the user has open in
    // it.
    if (deviceSelector != nullptr)
        return;

    const auto* processor = owner.getProcessor();
    // The minimum of 0 lets every channel be switched off. The last two flags show channels as
    // stereo pairs and keep the advanced options visible without a button.
    deviceSelector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager,
                                                                           0, maxInputs,
                                                                           0, maxOutputs,
                                                                           owner.takesMidiInput(),
                                                                           processor != nullptr && processor->producesMidi(),
                                                                           true,
                                                                           false);
    addAndMakeVisible (*deviceSelector);
    // The new child has empty bounds and the panel's own size has not changed, so the layout must
    // be run by hand.
    resized();
}

//==============================================================================
std::unique_ptr<StandalonePluginHolder::SettingsComponent> StandalonePluginHolder::createSettingsComponent()
{
    int maxInputs = 0, maxOutputs = 0;

    if (! channelConfig.isEmpty())
    {
        // Negative counts become 0: inputs of -1 give 0, while 2 stays 2. An empty configuration
        // leaves both limits at 0.
        maxInputs = juce::jmax (0, (int) channelConfig.getReference (0).inputs);
        maxOutputs = juce::jmax (0, (int) channelConfig.getReference (0).outputs);
    }

    return std::make_unique<SettingsComponent> (*this, deviceManager, maxInputs, maxOutputs);
}

StandalonePluginHolder* StandalonePluginHolder::getInstance()
{
    if (juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_Standalone)
        return nullptr;

    auto& desktop = juce::Desktop::getInstance();

    // Searches the top-level windows, so the result is null until such a window is on the desktop.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<StandaloneFilterWindow*> (desktop.getComponent (i)))
            return window->getHolder();

    return nullptr;
}

} // namespace ZelStandalone
