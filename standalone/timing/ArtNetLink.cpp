#include "ArtNetLink.h"

#include "standalone/jack/JackMidiOutput.h"

#include "engine/system/NetworkInterfaces.h"
#include "engine/processor/PluginProcessor.h"

#include <iostream>

namespace ZelStandalone
{

namespace
{
juce::int64 nanosecondsOf (ArtNetReceiver::Clock::time_point t)
{
    return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (t.time_since_epoch()).count();
}

[[maybe_unused]] ArtNetSender::Clock::time_point steadyTimeOf (juce::int64 nanoseconds)
{
    return ArtNetSender::Clock::time_point (std::chrono::duration_cast<ArtNetSender::Clock::duration> (std::chrono::nanoseconds (nanoseconds)));
}
} // namespace

void ArtNetLink::apply (const ArtNetSettings& s)
{
    sender.setStreamId (s.streamId);
    receiver.setStreamId (s.streamId);

    // The socket is bound only while the input is on, and bound anew only when where it
    // listens changes.
    const auto address = s.interfaceAddress.isNotEmpty() ? s.interfaceAddress : NetworkInterfaces::defaultInterface();

    if (! s.input)
    {
        receiver.stop();
    }
    else if (! receiver.isRunning() || address != listeningAddress || s.inputPort != listeningPort)
    {
        listeningAddress = address;
        listeningPort = s.inputPort;

        if (! receiver.start (address, s.inputPort))
            std::cerr << "Art-Net in: cannot listen on " << address << ":" << s.inputPort << std::endl;
    }

    if (! s.send)
    {
        sending = false;
        sender.stop();
        return;
    }

    // Unless the user names a destination, the packets go to every console on the subnet.
    const auto destination = s.destination.isNotEmpty() ? s.destination : NetworkInterfaces::broadcastAddressOf (address);
    juce::String error;

    if (destination.isEmpty() || ! sender.setDestination (destination, error))
    {
        sender.clearDestination();
        std::cerr << "Art-Net out: no destination: " << error << std::endl;
    }

    sending = sender.start();
}

void ArtNetLink::stop()
{
    sending = false;
    sender.stop();
    receiver.stop();
}

//==============================================================================
void ArtNetLink::pushFrameEdges (PluginProjectAudioProcessor& timecode, const BlockTiming& timing, const MidiLeads& leads,
                                 int generating, int lead) noexcept
{
    // While Art-Net may drive the clock (listed as a source, a backup too) nothing goes back
    // out: the packets would reach whoever listens on the same stream, this program included.
    if (timing.sampleRate <= 0.0 || ! sending.load (std::memory_order_acquire)
        || timecode.listsSource (TimecodeSource::artNetInput))
        return;

#if JUCE_LINUX
    // On JACK an edge's time is its frame's time by JACK's own clock: a packet leaves when
    // the JACK MIDI port's message for the same edge would, less the port's latency.
    if (auto* jack = timing.jack)
    {
        const auto delay = timing.period + juce::jmax (0, lead - leads.artNetJack[generating]);

        for (const auto& edge : timecode.getFrameEdges())
            if (juce::int64 due = 0; jack->timeOfFrame (edge.position + delay, due))
                sender.push (steadyTimeOf (due), edge.timecode, edge.rateCode);

        return;
    }
#endif

    // The packets leave as the timed MIDI does: the sending thread waits for each one's due
    // time, a period after the block's own start, and the lead covers both paths.
    const auto delay = timing.period + juce::jmax (0, lead - leads.timed[generating]);

    for (const auto& edge : timecode.getFrameEdges())
    {
        const auto due = timing.start
            + std::chrono::duration_cast<ArtNetSender::Clock::duration> (
                             std::chrono::duration<double> ((double) (edge.position + delay) / timing.sampleRate));
        sender.push (due, edge.timecode, edge.rateCode);
    }
}

void ArtNetLink::feedArrivals (PluginProjectAudioProcessor* timecode, const BlockTiming& timing) noexcept
{
    const bool follow = timecode != nullptr && timing.sampleRate > 0.0 && timecode->listsSource (TimecodeSource::artNetInput);

    receiver.drain ([&] (const ArtNetReceiver::Arrival& a) {
        if (! follow)
            return;

        juce::int64 offset = 0;

#if JUCE_LINUX
        if (auto* jack = timing.jack)
        {
            if (! jack->frameOfTime (nanosecondsOf (a.time), offset))
                return;
        }
        else
#endif
        {
            offset = timing.offsetOfSteadyTime (nanosecondsOf (a.time));
        }

        timecode->takeExternalFrame (TimecodeSource::artNetInput, a.frame.timecode, a.frame.type, offset + timing.inputLatency);
    });
}

void ArtNetLink::logCounters()
{
    if (sender.getNumQueued() > 0 || sender.getNumOverflowed() > 0)
        std::cerr << "Art-Net out: queued " << sender.getNumQueued() << ", sent " << sender.getNumSent()
                  << ", late " << sender.getNumDroppedLate() << ", overflowed " << sender.getNumOverflowed()
                  << ", rejected " << sender.getNumRejected() << ", unrouted " << sender.getNumUnrouted()
                  << ", send errors " << sender.getNumSendErrors() << std::endl;

    if (receiver.getNumRead() > 0)
    {
        std::cerr << "Art-Net in: read " << receiver.getNumRead() << ", taken " << receiver.getNumTaken();

        for (int r = 1; r < ArtNetTimecode::numDropReasons; ++r)
            std::cerr << ", " << ArtNetTimecode::describe ((ArtNetTimecode::DropReason) r) << " "
                      << receiver.getNumDropped ((ArtNetTimecode::DropReason) r);

        std::cerr << ", other stream " << receiver.getNumOtherStream() << ", other sender "
                  << receiver.getNumOtherSender() << ", overflowed " << receiver.getNumOverflowed() << std::endl;
    }
}

} // namespace ZelStandalone
