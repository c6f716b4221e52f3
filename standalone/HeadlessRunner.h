#pragma once

#include "StandalonePluginHolder.h"

#include <ostream>

namespace ZelStandalone
{

//==============================================================================
/** The engine without a window, for a machine with no screen: the holder with the shell's
    stored settings (the devices, and through the processor the sync, generator and network
    settings it keeps in its own file), and nothing that needs a display. The processor is
    driven from outside (the network, the settings file), not by an editor.

    Its destruction is a window's close: playback stops, the processor state and the device
    settings are written back.
*/
class HeadlessRunner
{
public:
    /** Opens the devices and starts the processor, then tells `log` in one line what runs, or
        why no audio device could be opened (the engine then waits without audio, as the
        window would).

        @param settingsToUse  the shell's settings store, not owned; may be null
    */
    HeadlessRunner (juce::PropertySet* settingsToUse,
                    const juce::String& preferredDefaultDeviceName,
                    const juce::Array<StandalonePluginHolder::ChannelCounts>& channels,
                    std::ostream& log,
                    StandalonePluginHolder::ProcessorFactory factory = {});

    ~HeadlessRunner();

    StandalonePluginHolder& getHolder() noexcept { return *holder; }

    /** Writes the processor's state into the settings store, as the window does on a quit. */
    void saveState();

    /** The line that tells what the engine runs on: the device type, the device and its sample
        rate, or that no audio device is open.
    */
    static juce::String describeDevice (juce::AudioDeviceManager&);

private:
    std::unique_ptr<StandalonePluginHolder> holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeadlessRunner)
};

} // namespace ZelStandalone
