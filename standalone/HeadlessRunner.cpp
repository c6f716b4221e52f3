/*
 * Runs the engine with no window by owning one plugin holder for its whole life: construction
 * creates the holder and logs the audio device it got, and destruction stops playback, stores the
 * processor state and frees the holder.
 */
#include "HeadlessRunner.h"

namespace ZelStandalone
{

HeadlessRunner::HeadlessRunner (juce::PropertySet* settingsToUse,
                                const juce::String& preferredDefaultDeviceName,
                                const juce::Array<StandalonePluginHolder::ChannelCounts>& channels,
                                std::ostream& log,
                                StandalonePluginHolder::ProcessorFactory factory)
    : holder (std::make_unique<StandalonePluginHolder> (settingsToUse, preferredDefaultDeviceName,
                                                        channels, std::move (factory)))
{
    // A service's journal is the only place a box with no screen can tell what it opened.
    log << "ticklane: " << describeDevice (holder->getDeviceManager()).toStdString()
        << "; running without a window, SIGTERM or SIGINT quits" << std::endl;
}

HeadlessRunner::~HeadlessRunner()
{
    // The order matters: the state is saved once playback has stopped, and both calls need the
    // holder, so it goes last.
    holder->stopPlayback();
    saveState();
    holder = nullptr;
}

void HeadlessRunner::saveState()
{
    holder->saveProcessorState();
}

juce::String HeadlessRunner::describeDevice (juce::AudioDeviceManager& deviceManager)
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return "no audio device is open (choose one in the window's Device Settings, or in the settings file)";

    // The rate is rounded to whole hertz, so 47999.6 is reported as 48000 Hz.
    return device->getTypeName() + " device " + device->getName().quoted() + " at "
        + juce::String (juce::roundToInt (device->getCurrentSampleRate())) + " Hz";
}

} // namespace ZelStandalone
