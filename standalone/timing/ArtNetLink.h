#pragma once

#include "BlockTiming.h"
#include "MidiLeads.h"

#include "engine/artnet/ArtNetReceiver.h"
#include "engine/artnet/ArtNetSender.h"
#include "engine/settings/SyncSettings.h"

#include <atomic>

class PluginProjectAudioProcessor;

namespace ZelStandalone
{

//==============================================================================
/** Art-Net TimeCode for the standalone program: the processor's frame edges sent as packets,
    timed as its MIDI Time Code is, and the packets that arrive handed to it as frames of the
    audio stream, while its settings ask for either.
*/
class ArtNetLink
{
public:
    ArtNetSender& getSender() noexcept { return sender; }
    ArtNetReceiver& getReceiver() noexcept { return receiver; }

    /** Starts, stops and points the sender and the receiver; message thread. */
    void apply (const ArtNetSettings&);

    /** Sends nothing more, not even what was due within the next block; message thread. */
    void stop();

    /** Audio thread, after the processor's block: its frame edges, due `lead` samples after
        their places in the block, less what the processor already stamped for.
    */
    void pushFrameEdges (PluginProjectAudioProcessor&, const BlockTiming&, const MidiLeads&, int generating, int lead) noexcept;

    /** Audio thread, before the processor's block: each packet that arrived becomes a frame
        edge where the audio stream has the samples that were at the inputs at that moment.
    */
    void feedArrivals (PluginProjectAudioProcessor*, const BlockTiming&) noexcept;

    /** One line each for whoever runs the program from a terminal, or checks a rig's log. */
    void logCounters();

private:
    ArtNetSender sender;
    std::atomic<bool> sending { false }; // the audio thread pushes only while set
    ArtNetReceiver receiver;
    juce::String listeningAddress; // message thread
    int listeningPort = 0;         // message thread
};

} // namespace ZelStandalone
