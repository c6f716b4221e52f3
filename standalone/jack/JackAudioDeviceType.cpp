/*
 * Finds the JACK clients that have audio ports and creates a JackAudioDevice for a chosen pair.
 * scanForDevices() fills the two name lists, which the lookups and createDevice() then rely on, so
 * a scan has to come first.
 */
#include "JackAudioDeviceType.h"

#if JUCE_LINUX

namespace ZelStandalone
{

JackAudioDeviceType::JackAudioDeviceType (const JackAudioDevice::Names& n)
    : juce::AudioIODeviceType ("JACK"), names (n)
{
}

void JackAudioDeviceType::scanForDevices()
{
    // Cleared before any early return, so without a library or server no old names remain.
    inputNames.clear();
    outputNames.clear();

    const auto& jack = JackLibrary::get();

    if (! jack.isComplete())
        return;

    jack_status_t status {};
    // A short-lived client with no ports of its own, used just to ask the server; the loops below
    // leave out the program's own client.
    auto* scanner = jack.clientOpen ((names.client + " scan").toRawUTF8(), JackNoStartServer, &status);

    if (scanner == nullptr)
        return;

    // A client whose outputs can feed ours is an input device, and the other way round.
    for (const auto& port : findJackAudioPorts (scanner, JackPortIsOutput))
        if (const auto device = jackClientOf (port); device != names.client)
            inputNames.addIfNotAlreadyThere (device);

    for (const auto& port : findJackAudioPorts (scanner, JackPortIsInput))
        if (const auto device = jackClientOf (port); device != names.client)
            outputNames.addIfNotAlreadyThere (device);

    jack.clientClose (scanner);
}

juce::StringArray JackAudioDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jackDevice = dynamic_cast<JackAudioDevice*> (device))
        return asInput ? inputNames.indexOf (jackDevice->inputDevice) : outputNames.indexOf (jackDevice->outputDevice);

    return -1;
}

juce::AudioIODevice* JackAudioDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // One known name is enough; only a pair with both names unknown is refused.
    if (! inputNames.contains (inputDeviceName) && ! outputNames.contains (outputDeviceName))
        return nullptr;

    // The lambda keeps a pointer to this type, which must therefore outlive the device.
    return new JackAudioDevice (names, inputDeviceName, outputDeviceName, [this] { callDeviceChangeListeners(); });
}

} // namespace ZelStandalone

#endif
