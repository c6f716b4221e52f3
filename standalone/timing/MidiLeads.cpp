/*
 * Works out, in samples, how far ahead MIDI Time Code has to be stamped for each sending path,
 * from the device's period and latencies.
 */
#include "MidiLeads.h"

#include <algorithm>

namespace ZelStandalone
{

MidiLeads MidiLeads::forDevice (const Device& d) noexcept
{
    MidiLeads leads;
    // With a period of 256 and latencies of 64 each way, this gives 576 reading and 192
    // generating. Their difference, 384, is the chase: one period plus both latencies.
    leads.timed[0] = 2 * d.period + d.inputLatency;
    leads.timed[1] = d.period - d.outputLatency;
    leads.chase = leads.timed[0] - leads.timed[1];

    for (int g = 0; g < 2; ++g)
        leads.stamped[g] = leads.timed[g];

    if (! d.onJack)
        return leads;

    leads.jack[0] = d.period + d.inputLatency + d.jackPortLatency;
    leads.jack[1] = d.period + d.jackPortLatency - d.outputLatency;
    leads.chase = leads.jack[0] - leads.jack[1];

    for (int g = 0; g < 2; ++g)
    {
        // Art-Net is timed by JACK's frame times as the port is, without the port's latency.
        leads.artNetJack[g] = leads.jack[g] - d.jackPortLatency;
        leads.stamped[g] = d.timedInUse ? std::max (leads.timed[g], leads.jack[g]) : leads.jack[g];
    }

    return leads;
}

bool MidiLeads::operator== (const MidiLeads& o) const noexcept
{
    return std::equal (timed, timed + 2, o.timed) && std::equal (jack, jack + 2, o.jack)
        && std::equal (artNetJack, artNetJack + 2, o.artNetJack) && std::equal (stamped, stamped + 2, o.stamped)
        && chase == o.chase;
}

} // namespace ZelStandalone
