#pragma once

#include "BlockTiming.h"
#include "MidiLeads.h"

#include "engine/clock/TimeOfDay.h"
#include "engine/system/NtpShmRefclock.h"
#include "engine/system/SpscQueue.h"
#include "engine/system/WakeupSignal.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

class PluginProjectAudioProcessor;

namespace ZelStandalone
{

//==============================================================================
/** House timecode for the system clock: time-of-day LTC read on the input, offered to an NTP
    daemon (chrony, ntpd) as a reference clock through NTP's shared-memory segment.

    While the clock is locked to the LTC input, the first frame edge of every second becomes
    one sample: the frame's label (the date from its SMPTE 309M user bits, or else the
    system's, in the time-of-day zone) as the reference's time, stamped with the moment the
    edge was at the input connector on the system clock. Nothing goes out while the clock
    freewheels or is unlocked, nor while the LTC read is the program's own. The audio thread
    hands the edges over through a queue; a thread of this link turns them into samples and
    writes the segment.
*/
class NtpShmLink : private juce::Thread
{
public:
    NtpShmLink();
    ~NtpShmLink() override;

    /** The segment's unit, 0 to 3, or -1 for none, and the zone the labels are counted in;
        message thread.
    */
    void apply (int unit, const TimeOfDay::Zone&);

    /** The unit and zone the processor's settings hold now; message thread. */
    void follow (const PluginProjectAudioProcessor*);

    /** Audio thread, after the processor's block: as Art-Net out is given them. */
    void pushFrameEdges (PluginProjectAudioProcessor*, const BlockTiming&, const MidiLeads&) noexcept;

    /** The moment on the system clock (nanoseconds since 1970) that `label` names, on the
        date given or, without one, on whichever day puts it nearest `nearNs`, the moment it
        was seen: a frame read just before midnight and handled just after is still
        yesterday's. Nothing for a label the rate does not have.
    */
    static std::optional<juce::int64> momentOfLabel (const Timecode& label, const FrameRate&,
                                                     const std::optional<SmpteDate>& date,
                                                     const TimeOfDay::Zone&, juce::int64 nearNs);

    /** The time-of-day rate a MIDI Time Code rate code stands for: 24, 25, 29.97 drop-frame or 30. */
    static FrameRate rateOfCode (int rateCode) noexcept;

    juce::int64 getNumWritten() const noexcept { return numWritten.load(); }

private:
    struct Edge
    {
        Timecode timecode;
        int rateCode = 0;
        juce::int64 steadyNs = 0; // when it was at the input connector
        LTCFrame ltc {};          // the last frame decoded, for its user bits
    };

    void run() override;
    void openWantedUnit();
    void publish (const Edge&);

    SpscQueue<Edge> edges { 16 };
    WakeupSignal wakeup;
    std::atomic<int> wantedUnit { -1 };
    std::atomic<bool> enabled { false };

    // Audio thread.
    int lastSecond = -1;

    // The writer's thread.
    NtpShmRefclock refclock;
    int openUnit = -1;

    juce::SpinLock zoneLock; // the message thread sets it, the writer copies it once a sample
    TimeOfDay::Zone zone;

    std::atomic<juce::int64> numWritten { 0 }, numDropped { 0 }, numUnplaced { 0 };

    JUCE_DECLARE_NON_COPYABLE (NtpShmLink)
};

} // namespace ZelStandalone
