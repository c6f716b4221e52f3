#pragma once

#include "MidiCapturingProcessor.h"
#include "jack/JackAudioDevice.h"
#include "timing/ArtNetLink.h"
#include "timing/OscLink.h"
#include "timing/MidiLeads.h"
#include "timing/MtcInputLink.h"
#include "timing/NtpShmLink.h"
#include "timing/SampleClockMapping.h"
#include "timing/TimeOfDayLink.h"
#include "timing/TimedMidiSender.h"

#include "controls/FocusCaret.h"
#include "engine/settings/SyncSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <optional>

class PluginProjectAudioProcessor;

namespace ZelStandalone
{

//==============================================================================
/** Owns everything that makes sound in the standalone application: the processor, the audio
    and MIDI devices, and the player that runs the processor in the device callback.

    The device settings and the processor state are restored from the shell's settings store
    when the holder is created; the device settings are written back when it is destroyed.
    MIDI that the processor emits goes to the device manager's default MIDI output, each
    message at the moment its sample position in the block falls due, one block later than
    the block began on the device's own schedule. While the audio runs on JACK it also leaves
    on a JACK MIDI port of its own, at its exact sample, one period later.

    The holder tells the processor how far ahead to stamp its MIDI Time Code so that each
    message leaves with the frame edge it marks (MidiLeads), worked out on the audio thread
    for every block from the period and the latencies the device reports then, so that a
    server that changes its period is followed from the first block of the new size.
*/
class StandalonePluginHolder : private juce::AudioIODeviceCallback,
                               private juce::MidiInputCallback,
                               private juce::Timer,
                               private juce::Value::Listener,
                               private juce::ChangeListener,
                               private MidiCapturingProcessor::Listener
{
public:
    //==============================================================================
    struct ChannelCounts
    {
        juce::int16 inputs, outputs;
    };

    /** Makes the processor. Empty means the product's own processor, created for the standalone
        wrapper; tests hand in processors of their own.
    */
    using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

    /** Opens the devices with the stored settings and starts running the processor.

        @param settingsToUse         the shell's settings store, not owned; may be null
        @param preferredDefaultDeviceName  the device to open when nothing is stored
        @param channels              preferred channel counts; the first entry is used
    */
    StandalonePluginHolder (juce::PropertySet* settingsToUse,
                            const juce::String& preferredDefaultDeviceName,
                            const juce::Array<ChannelCounts>& channels,
                            ProcessorFactory factory = {});

    ~StandalonePluginHolder() override;

    //==============================================================================
    virtual void createProcessor();
    virtual void deleteProcessor();

    void startPlayback();
    void stopPlayback();

    void saveProcessorState();
    void restoreProcessorState();

    void saveDeviceSettings();
    void restoreDeviceSettings (bool enableAudioInput,
                                const juce::String& preferredDefaultDeviceName,
                                const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);

    //==============================================================================
    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    juce::Value& getMuteInputValue() noexcept { return muteInputValue; }
    bool isInputMuted() const noexcept { return inputMuted.load(); }
    bool hasPotentialFeedbackLoop() const noexcept { return potentialFeedbackLoop; }
    juce::PropertySet* getSettings() const noexcept { return settings; }

    /** The thread that sends the processor's MIDI to the MIDI output at its due times. */
    TimedMidiSender& getMidiSender() noexcept { return midiSender; }

    /** The thread that sends the processor's frame edges as Art-Net TimeCode, timed as the
        MIDI is, while the processor's Art-Net settings ask for it.
    */
    ArtNetSender& getArtNetSender() noexcept { return artNet.getSender(); }

    /** Listens for Art-Net TimeCode while the processor's settings ask for it; what it takes
        drives the processor while Art-Net is its source.
    */
    ArtNetReceiver& getArtNetReceiver() noexcept { return artNet.getReceiver(); }

    /** The short name of the JACK MIDI port that carries the processor's MIDI while the audio
        runs on JACK.
    */
    static constexpr const char* jackMidiPortName = "mtc_out";

    /** The JACK MIDI port whose MIDI Time Code the processor follows while it is the source. */
    static constexpr const char* jackMidiInputPortName = "mtc_in";

    /** Whether the device panel offers MIDI inputs: the processor takes MIDI, or follows
        MIDI Time Code.
    */
    bool takesMidiInput() const noexcept;

    /** The MIDI Time Code decoded from the enabled MIDI input devices, their times in steady
        clock nanoseconds.
    */
    MtcReceiver& getMtcDeviceReceiver() noexcept { return mtcInput.getDeviceReceiver(); }

    /** Whether MIDI Time Code may go to the output device named `outputName`: not while it
        is the source and the output is a port of a device it comes in on, which would send
        it straight back to the master it chases.
    */
    static bool mayUseMidiOutput (TimecodeSource, const juce::String& outputName, const juce::StringArray& enabledInputNames);

    //==============================================================================
    /** The audio and MIDI device panel for this holder's device manager; the caller owns it.
        The framework's panel inside exists only while it can be seen: its input meter polls
        twenty times a second and has the audio thread measure the input for it, which an app
        that idles with the page hidden should not pay for.
    */
    class SettingsComponent : public juce::Component,
                              private juce::ComponentMovementWatcher
    {
    public:
        SettingsComponent (StandalonePluginHolder& holder,
                           juce::AudioDeviceManager& deviceManagerToUse,
                           int maxAudioInputChannels,
                           int maxAudioOutputChannels);

        ~SettingsComponent() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        /** The panel while the page is showing, otherwise nullptr. */
        juce::AudioDeviceSelectorComponent* getDeviceSelector() const noexcept { return deviceSelector.get(); }

    private:
        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override { updateDeviceSelector(); }
        void componentVisibilityChanged() override { updateDeviceSelector(); }
        void updateDeviceSelector();

        FocusCaretLookAndFeel lookAndFeel;
        StandalonePluginHolder& owner;
        juce::AudioDeviceManager& deviceManager;
        const int maxInputs, maxOutputs;
        std::unique_ptr<juce::AudioDeviceSelectorComponent> deviceSelector;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
    };

    std::unique_ptr<SettingsComponent> createSettingsComponent();

    /** The holder of the running standalone application's main window, or nullptr when there is
        no such window or the process is not running as a standalone application.
    */
    static StandalonePluginHolder* getInstance();

    //==============================================================================
    // The device callbacks are public so that a host (or a test) can drive the holder with a
    // device of its own; the device manager calls them through the base classes.
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    /** Any MIDI input thread: the enabled MIDI input devices' messages. */
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;

private:
    //==============================================================================
    void valueChanged (juce::Value& value) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void blockAboutToPlay (int numSamples) noexcept override;
    void blockMidiProduced (const juce::MidiBuffer& midi, int numSamples) noexcept override;

    void routeMidiOutput();
    void timerCallback() override;

    /** Takes in what the current device says of its latencies and MIDI output; message thread. */
    void updateDeviceTiming();
    /** The leads for the block about to play, from what the device reports now; audio thread. */
    MidiLeads leadsForThisBlock() const noexcept;
#if JUCE_LINUX
    /** The current device's JACK MIDI ports, or null off JACK; message thread. */
    JackMidiOutput* currentJackMidiPorts() const;
#endif

    /** Starts, stops and points Art-Net as the processor's settings say; message thread. */
    void applyArtNetSettings();

    //==============================================================================
    juce::PropertySet* settings = nullptr;
    ProcessorFactory processorFactory;
    std::unique_ptr<juce::AudioProcessor> processor;
    PluginProjectAudioProcessor* timecodeProcessor = nullptr; // the processor, when it is ours
    std::unique_ptr<MidiCapturingProcessor> capture;
    /** The framework's devices, but on JACK one that carries the MIDI ports on its own client. */
    struct DeviceManager : juce::AudioDeviceManager
    {
        void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>&) override;
    };

    DeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    juce::Array<ChannelCounts> channelConfig;
    bool potentialFeedbackLoop = false;
    std::atomic<bool> inputMuted { false };
    juce::Value muteInputValue;
    juce::AudioBuffer<float> silentInputs;
    std::optional<juce::AudioDeviceManager::AudioDeviceSetup> preferredSetup;

    bool playerTakesMidi = false;

    TimedMidiSender midiSender;
    SampleClockMapping sampleClock; // audio thread only
    juce::int64 streamSamples = 0;  // audio thread only
    BlockTiming blockTiming;        // audio thread only
    MidiLeads leads;                // audio thread only
    std::atomic<bool> sampleClockRestart { true };

    // What the message thread learns of the device, for the audio thread.
    std::atomic<double> deviceSampleRate { 0.0 };
    std::atomic<int> deviceBlockSize { 0 }, deviceInputLatency { 0 }, deviceOutputLatency { 0 };
    std::atomic<bool> timedOutputInUse { false };

    ArtNetLink artNet;
    NtpShmLink ntpShm; // the LTC read, offered to an NTP daemon
    OscLink osc { [this] { return timecodeProcessor; } };
    MtcInputLink mtcInput;
    TimeOfDayLink timeOfDay;                                   // audio thread only
    TimecodeSource routedForSource = TimecodeSource::ltcInput; // message thread

#if JUCE_LINUX
    std::atomic<JackAudioDevice*> jackDeviceFeed { nullptr }; // what the audio thread reads
    std::atomic<JackMidiOutput*> jackMidiFeed { nullptr };    // and writes to
#endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePluginHolder)
};

} // namespace ZelStandalone
