#pragma once

#include "BlockTiming.h"
#include "MidiLeads.h"

#include "engine/osc/OscReceiver.h"
#include "engine/osc/OscTimecodeSender.h"
#include "engine/settings/OscSettings.h"
#include "engine/timecode/FrameEdgeList.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

class PluginProjectAudioProcessor;

namespace ZelStandalone
{

//==============================================================================
/** OSC for the standalone program: the processor's frame edges sent as messages, timed as
    its Art-Net TimeCode is, the state and rate when they change, and the commands that
    arrive run on the message thread as the page's own controls run them.

    It looks at the processor's OSC settings a few dozen times a second and follows them, so
    the settings file, the Sync page and a command all reach it the same way; with no window
    at all it works just the same.
*/
class OscLink : private juce::Timer
{
public:
    /** `processorOfHolder` gives the processor the holder runs, or nullptr while it has none;
        it is asked on the message thread only.
    */
    explicit OscLink (std::function<PluginProjectAudioProcessor*()> processorOfHolder);
    ~OscLink() override;

    OscTimecodeSender& getSender() noexcept { return sender; }
    OscReceiver& getReceiver() noexcept { return receiver; }

    /** Audio thread, after the processor's block: the frame edges it crossed at OSC's own rate
        and offset (nullptr while there is no processor), due `lead` samples after their places
        in the block, less what the processor already stamped for.
    */
    void pushFrameEdges (const FrameEdgeList*, const BlockTiming&, const MidiLeads&, int generating, int lead) noexcept;

    /** Message thread: follows the settings, runs the commands that arrived, tells of a new
        state or rate and lets old subscriptions go. The timer calls it; tests may too.
    */
    void update();

    /** Message thread: what a command does, as the page's control for it does it. */
    void run (const OscCommand&);

    /** One line each for whoever runs the program from a terminal, or checks a rig's log. */
    void logCounters();

    /** How long a subscription lasts unless renewed. */
    static constexpr int leaseSeconds = 3600;

private:
    void timerCallback() override { update(); }
    static constexpr int busyIntervalMs = 20, idleIntervalMs = 250;
    void apply (const OscSettings&);
    void tellStateAndRate (bool always);
    void subscribe (Ipv4Endpoint, bool);
    bool runOn (PluginProjectAudioProcessor&, const OscCommand&);

    struct Subscription
    {
        Ipv4Endpoint endpoint;
        juce::uint32 expiresAtMs = 0;
    };

    std::function<PluginProjectAudioProcessor*()> processorOf;
    OscTimecodeSender sender;
    OscReceiver receiver;
    std::atomic<bool> sending { false }; // the audio thread pushes only while set

    OscSettings applied; // message thread
    bool appliedOnce = false;
    std::vector<Subscription> subscriptions;
    int lastState = -1;
    FrameRate lastRate;
    bool rateTold = false;
};

} // namespace ZelStandalone
