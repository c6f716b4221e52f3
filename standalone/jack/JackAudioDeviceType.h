#pragma once

#include "JackAudioDevice.h"

#if JUCE_LINUX

namespace ZelStandalone
{

//==============================================================================
/** Lists as devices the JACK clients that have audio ports, as the framework's JACK type
    does, and opens them as JackAudioDevice.
*/
class JackAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit JackAudioDeviceType (const JackAudioDevice::Names&);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    JackAudioDevice::Names names;
    juce::StringArray inputNames, outputNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioDeviceType)
};

} // namespace ZelStandalone

#endif
