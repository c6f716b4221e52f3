#pragma once

#include "engine/artnet/ArtNetReceiver.h"

#include <functional>
#include <ostream>

//==============================================================================
/** Listens for ArtTimeCode and prints every packet taken, one line each: when it arrived
    (seconds since listening began), who sent it, the stream, the timecode and the rate; or
    one JSON object a line. Every stream and every sender is shown, so that a user can see
    what the network carries.
*/
class ArtNetDump
{
public:
    struct Options
    {
        juce::String bindAddress = "0.0.0.0";
        int port = ArtNetTimecode::defaultPort;
        int count = 0;        // stop after this many packets; 0 for no limit
        double seconds = 0.0; // stop after this long; 0 for no limit
        bool json = false;
    };

    enum class Result
    {
        finished,   // the count or the time was reached
        stopped,    // shouldStop said so
        cannotBind, // the address or port could not be bound
    };

    struct Summary
    {
        Result result = Result::finished;
        juce::int64 packetsRead = 0;
        int shown = 0;
        juce::String drops; // describeDrops()
    };

    /** Prints to `out` until the count or the time is reached or `shouldStop` returns true
        (looked at every few milliseconds); once listening, `onListening` gets the port bound
        (useful when `port` is 0).
    */
    static Summary run (const Options&, std::ostream& out, const std::function<bool()>& shouldStop,
                        const std::function<void (int port)>& onListening = {});

    //==============================================================================
    /** The column heading of the plain lines. */
    static juce::String heading();

    /** One packet as a plain line or a JSON object, without the line end. */
    static juce::String formatLine (const ArtNetReceiver::Arrival&, double secondsSinceStart, bool json);

    /** What the receiver counted besides the packets shown, such as "3 not Art-Net, 1 too
        short"; "nothing dropped" when there was nothing.
    */
    static juce::String describeDrops (const ArtNetReceiver&);

    /** "24", "25", "29.97df" or "30". */
    static juce::String rateName (int type);
};
