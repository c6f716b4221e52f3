/*
 * Shows incoming timecode packets as text while they arrive. run() starts a receiver that queues
 * arrivals, then repeats one round until a limit or a stop request ends it: drain the queue,
 * format and write each packet, flush, test the limits, sleep. After the loop it stops the
 * receiver and turns its counters into the summary.
 */
#include "ArtNetDump.h"

#include <thread>

namespace
{
// How often the printing thread looks at what the receiver queued; a dump is read by eye.
constexpr auto drainInterval = std::chrono::milliseconds (5);
}

juce::String ArtNetDump::rateName (int type)
{
    switch (type)
    {
        case MtcRateCode::fps24: return "24";
        case MtcRateCode::fps25: return "25";
        case MtcRateCode::fps30Drop: return "29.97df";
        case MtcRateCode::fps30: return "30";
        // An unknown type still gets its line in the dump, with a question mark for the rate.
        default: return "?";
    }
}

juce::String ArtNetDump::heading()
{
    // The widths 12, 21, 6 and 11 must match those in formatLine(), or the columns drift apart. 21
    // holds the longest IPv4 address with a port: 15 characters, a colon and 5 digits.
    return juce::String ("seconds").paddedLeft (' ', 12) + "  " + juce::String ("source").paddedRight (' ', 21) + "  "
        + juce::String ("stream").paddedLeft (' ', 6) + "  " + juce::String ("timecode").paddedRight (' ', 11) + "  rate";
}

juce::String ArtNetDump::formatLine (const ArtNetReceiver::Arrival& a, double secondsSinceStart, bool json)
{
    const auto& f = a.frame;

    if (json)
    {
        // Drop-frame is written as a fixed 29.97, so the output does not carry the endless digits
        // of 30000/1001.
        const auto fps = f.type == MtcRateCode::fps30Drop ? juce::String ("29.97") : juce::String (ArtNetTimecode::toFrameRate (f.type).framesPerSecond);
        return "{\"seconds\":" + juce::String (secondsSinceStart, 6) + ",\"source\":\"" + a.source.toString()
            + "\",\"stream\":" + juce::String (f.streamId) + ",\"timecode\":\"" + f.timecode.toString()
            + "\",\"type\":" + juce::String (f.type) + ",\"fps\":" + fps
            + ",\"dropFrame\":" + (f.type == MtcRateCode::fps30Drop ? "true" : "false") + "}";
    }

    return juce::String (secondsSinceStart, 6).paddedLeft (' ', 12) + "  " + a.source.toString().paddedRight (' ', 21) + "  "
        + juce::String (f.streamId).paddedLeft (' ', 6) + "  " + f.timecode.toString().paddedRight (' ', 11) + "  "
        + rateName (f.type);
}

juce::String ArtNetDump::describeDrops (const ArtNetReceiver& receiver)
{
    juce::StringArray parts;

    for (int r = 1; r < ArtNetTimecode::numDropReasons; ++r)
        if (const auto n = receiver.getNumDropped ((ArtNetTimecode::DropReason) r); n > 0)
            parts.add (juce::String (n) + " " + ArtNetTimecode::describe ((ArtNetTimecode::DropReason) r));

    if (const auto n = receiver.getNumOverflowed(); n > 0)
        parts.add (juce::String (n) + " not printed in time");

    if (const auto n = receiver.getNumReadErrors(); n > 0)
        parts.add (juce::String (n) + " read errors");

    return parts.isEmpty() ? juce::String ("nothing dropped") : parts.joinIntoString (", ");
}

//==============================================================================
ArtNetDump::Summary ArtNetDump::run (const Options& options, std::ostream& out, const std::function<bool()>& shouldStop,
                                     const std::function<void (int port)>& onListening)
{
    using Clock = ArtNetReceiver::Clock;

    // Room for a few seconds of every stream a busy network might carry between two looks.
    ArtNetReceiver receiver (4096);
    // Both settings are made before start(), so that from the first packet no stream is filtered
    // out and no sender holds the others off.
    receiver.setStreamId (ArtNetReceiver::anyStream);
    receiver.setSenderHoldTime (std::chrono::milliseconds (0));

    Summary summary;

    if (! receiver.start (options.bindAddress, options.port))
    {
        // Nothing has been written and onListening has not been called at this point; the counts
        // in the summary stay 0.
        summary.result = Result::cannotBind;
        return summary;
    }

    const auto start = Clock::now();
    // With `seconds` at 0 this equals `start`, which is why each test against it also asks for
    // `seconds` above 0.
    const auto end = start + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (options.seconds));

    if (onListening)
        onListening (receiver.getBoundPort());

    if (! options.json)
        out << heading() << "\n";

    out.flush();
    auto& shown = summary.shown;

    for (;;)
    {
        receiver.drain ([&] (const ArtNetReceiver::Arrival& a) {
            // Returning leaves only this call, so packets past the limit are taken off the queue
            // unprinted: with a count of 10 and 12 waiting, 2 are discarded. The time tested is
            // the packet's arrival, so one that came before the end is printed even if it is
            // drained after it.
            if ((options.count > 0 && shown >= options.count) || (options.seconds > 0.0 && a.time >= end))
                return;

            out << formatLine (a, std::chrono::duration<double> (a.time - start).count(), options.json) << "\n";
            ++shown;
        });

        out.flush();

        if (options.count > 0 && shown >= options.count)
            break;

        if (options.seconds > 0.0 && Clock::now() >= end)
            break;

        // Asked after the limits, so a run that reaches its count in the same round as a stop
        // request still reports `finished`.
        if (shouldStop && shouldStop())
        {
            summary.result = Result::stopped;
            break;
        }

        std::this_thread::sleep_for (drainInterval);
    }

    // Reception ends before the counters are read, so that the totals belong to a finished run.
    // packetsRead may exceed `shown`, as it is the receiver's own count.
    receiver.stop();
    summary.packetsRead = receiver.getNumRead();
    summary.drops = describeDrops (receiver);
    return summary;
}
