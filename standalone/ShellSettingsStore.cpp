/*
 * Translates between live objects and entries in a property set: processor state travels as Base64
 * text, the device setup as XML and the mute as a flag.
 */
#include "ShellSettingsStore.h"

namespace ZelStandalone::ShellSettingsStore
{

namespace Keys
{
// Saving and loading share these names; changing one orphans the values already stored under it.
static constexpr const char* audioSetup = "audioSetup";
static constexpr const char* shouldMuteInput = "shouldMuteInput";
static constexpr const char* filterState = "filterState";
} // namespace Keys

void saveProcessorState (juce::PropertySet& settings, juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    settings.setValue (Keys::filterState, state.toBase64Encoding());
}

void restoreProcessorState (const juce::PropertySet& settings, juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;

    // Text that fails to decode, or decodes to zero bytes, leaves the processor's current state
    // untouched.
    if (state.fromBase64Encoding (settings.getValue (Keys::filterState)) && state.getSize() > 0)
        processor.setStateInformation (state.getData(), (int) state.getSize());
}

void saveDeviceSetup (juce::PropertySet& settings, const juce::AudioDeviceManager& deviceManager, bool muteInput)
{
    const auto state = deviceManager.createStateXml();
    settings.setValue (Keys::audioSetup, state.get());
    settings.setValue (Keys::shouldMuteInput, muteInput);
}

std::unique_ptr<juce::XmlElement> readDeviceSetup (const juce::PropertySet& settings, bool& muteInput)
{
    // Written even when the returned setup is null; without a stored value it becomes false.
    muteInput = settings.getBoolValue (Keys::shouldMuteInput, false);
    return settings.getXmlValue (Keys::audioSetup);
}

} // namespace ZelStandalone::ShellSettingsStore
