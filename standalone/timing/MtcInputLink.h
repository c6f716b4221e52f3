#pragma once

#include "BlockTiming.h"

#include "engine/mtc/MtcReceiver.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

class PluginProjectAudioProcessor;

namespace ZelStandalone
{

//==============================================================================
/** MIDI Time Code coming in, for the standalone program: decoded from the enabled MIDI input
    devices as it arrives (and, on JACK, by the JACK MIDI port itself), then handed to the
    processor as frame edges of the audio stream while it is the source.
*/
class MtcInputLink
{
public:
    MtcInputLink();

    /** The MIDI Time Code decoded from the MIDI input devices, their times in steady clock
        nanoseconds.
    */
    MtcReceiver& getDeviceReceiver() noexcept { return deviceReceiver; }

    /** Any MIDI input thread: a message from an enabled MIDI input device. */
    void handle (juce::MidiInput* source, const juce::MidiMessage&) noexcept;

    /** Audio thread, before the processor's block. */
    void feedArrivals (PluginProjectAudioProcessor*, const BlockTiming&) noexcept;

    /** The decoders' counts, for a terminal or a rig's log; `jack` may be null. */
    void logCounters (JackMidiOutput* jack);

private:
    MtcReceiver deviceReceiver;
    std::atomic_flag deviceBusy = ATOMIC_FLAG_INIT; // two devices' threads never decode at once
    std::atomic<juce::MidiInput*> followed { nullptr };
    std::atomic<juce::int64> lastNanoseconds { 0 };
};

} // namespace ZelStandalone
