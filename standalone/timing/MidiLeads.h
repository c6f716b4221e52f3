#pragma once

namespace ZelStandalone
{

//==============================================================================
/** How far ahead of a block the processor stamps its MIDI Time Code, and how much later each
    path sends what it is given, so that every message leaves with the frame edge it marks.

    Indices are [generating]: reading, an edge was at the input connector a period and the
    input latency before its block's callback; generating, the edge leaves the output
    connector the output latency after. The timed path sends a period after the callback;
    a JACK port a period after its cycle began, plus the port's own latency. Where both paths
    are in use the processor stamps for the one that needs more, and the other waits the
    difference.
*/
struct MidiLeads
{
    struct Device
    {
        int period = 0, inputLatency = 0, outputLatency = 0;
        bool onJack = false;
        int jackPortLatency = 0; // the JACK MIDI port's playback latency
        bool timedInUse = false; // a MIDI output device beside the JACK port
    };

    int timed[2] {}, jack[2] {}, artNetJack[2] {}, stamped[2] {};
    /** Jam sync: from an edge at the input connector to the LTC written for it leaving the
        output connector.
    */
    int chase = 0;

    static MidiLeads forDevice (const Device&) noexcept;

    bool operator== (const MidiLeads&) const noexcept;
    bool operator!= (const MidiLeads& other) const noexcept { return ! operator== (other); }
};

} // namespace ZelStandalone
