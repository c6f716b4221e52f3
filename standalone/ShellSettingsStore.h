#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace ZelStandalone
{

//==============================================================================
/** What the standalone program keeps in the shell's settings store between runs: the
    processor's state, the audio device setup and whether the input is muted.
*/
namespace ShellSettingsStore
{
void saveProcessorState (juce::PropertySet&, juce::AudioProcessor&);
void restoreProcessorState (const juce::PropertySet&, juce::AudioProcessor&);

/** Null while nothing was chosen explicitly, which stores an empty value: the next start then
    follows the framework's defaults again instead of pinning whatever happened to open.
*/
void saveDeviceSetup (juce::PropertySet&, const juce::AudioDeviceManager&, bool muteInput);

/** The stored device setup (null if none), and the stored mute in `muteInput`. */
std::unique_ptr<juce::XmlElement> readDeviceSetup (const juce::PropertySet&, bool& muteInput);
} // namespace ShellSettingsStore

} // namespace ZelStandalone
