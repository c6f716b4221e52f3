#include "MtcInputLink.h"

#include "standalone/jack/JackMidiOutput.h"

#include "engine/processor/PluginProcessor.h"

#include <iostream>

namespace ZelStandalone
{

MtcInputLink::MtcInputLink()
{
    // A quarter frame at 24 frames per second played a fifth as fast, in nanoseconds.
    deviceReceiver.setLongestPieceGap (MtcDecoder::longestPieceGapFor (1.0e9));
}

void MtcInputLink::handle (juce::MidiInput* source, const juce::MidiMessage& message) noexcept
{
    // The framework stamps each message on its own millisecond counter when it comes in; the
    // same moment on the steady clock is as long before now there as here.
    const auto steadyNow = (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
    const auto age = juce::jmax (0.0, juce::Time::getMillisecondCounterHiRes() - message.getTimeStamp() * 1000.0);
    const auto arrival = steadyNow - (juce::int64) (juce::jmin (age, 1000.0) * 1.0e6);

    // One device is followed at a time: a second one sending MIDI Time Code as well would
    // interleave its pieces with the first's. The first to send keeps it until it has been
    // silent for a second.
    auto* current = followed.load (std::memory_order_acquire);

    if (current != source)
    {
        if (current != nullptr && steadyNow - lastNanoseconds.load (std::memory_order_relaxed) < 1000000000)
            return;

        if (! followed.compare_exchange_strong (current, source))
            return;
    }

    if (deviceBusy.test_and_set (std::memory_order_acquire))
        return;

    if (current != source)
        deviceReceiver.resetDecoder();

    lastNanoseconds.store (steadyNow, std::memory_order_relaxed);
    deviceReceiver.handle (message.getRawData(), message.getRawDataSize(), arrival);
    deviceBusy.clear (std::memory_order_release);
}

void MtcInputLink::feedArrivals (PluginProjectAudioProcessor* timecode, const BlockTiming& timing) noexcept
{
    const bool follow = timecode != nullptr && timing.sampleRate > 0.0 && timecode->listsSource (TimecodeSource::mtcInput);

    // A message's arrival is its frame edge at the MIDI input; it goes where the audio stream
    // has the samples that were at the audio inputs at that moment, as for Art-Net.
    const auto take = [&] (const MtcReceiver::Arrival& a, juce::int64 offset) {
        if (follow)
            timecode->takeExternalFrame (TimecodeSource::mtcInput, a.timecode, a.rateCode, offset + timing.inputLatency, a.backwards);
    };

    deviceReceiver.drain ([&] (const MtcReceiver::Arrival& a) { take (a, timing.offsetOfSteadyTime (a.time)); });

#if JUCE_LINUX
    if (auto* jack = timing.jack)
    {
        const auto portLatency = jack->getInputCaptureLatency();

        jack->getMtcReceiver().drain ([&] (const MtcReceiver::Arrival& a) {
            if (juce::int64 offset = 0; jack->offsetOfFrame (a.time, offset))
                take (a, offset - portLatency);
        });
    }
#endif
}

void MtcInputLink::logCounters (JackMidiOutput* jack)
{
    auto log = [] (const char* path, const MtcReceiver& r) {
        if (r.getNumMessages() > 0)
            std::cerr << "MIDI Time Code in (" << path << "): messages " << r.getNumMessages() << ", frame edges "
                      << r.getNumFrames() << ", rejected " << r.getNumRejected() << ", overflowed " << r.getNumOverflowed() << std::endl;
    };

    log ("MIDI input", deviceReceiver);

#if JUCE_LINUX
    if (jack != nullptr)
        log ("JACK", jack->getMtcReceiver());
#else
    juce::ignoreUnused (jack);
#endif
}

} // namespace ZelStandalone
