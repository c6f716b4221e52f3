#pragma once

#include <juce_core/juce_core.h>

#include <ctime>

//==============================================================================
/** One unit of NTP's shared-memory reference clock: the segment chrony reads as
    `refclock SHM N` and ntpd as its type 28 driver.

    Each sample pairs the reference's time (clock) with the system clock's time at the same
    instant (receive). It is written in mode 1: the count goes up before and after the
    fields are written and the valid flag is set last, so that a reader who finds the count
    unchanged across its copy knows it copied one whole sample. Linux only; elsewhere
    nothing opens and nothing is written.
*/
class NtpShmRefclock
{
public:
    /** "NTP0": unit N is this plus N. */
    static constexpr int baseKey = 0x4E545030;
    static constexpr int numUnits = 4;

    /** The classic layout every NTP daemon reads, field for field. */
    struct Segment
    {
        int mode;
        volatile int count;
        std::time_t clockTimeStampSec;
        int clockTimeStampUSec;
        std::time_t receiveTimeStampSec;
        int receiveTimeStampUSec;
        int leap;
        int precision;
        int nsamples;
        volatile int valid;
        unsigned clockTimeStampNSec;
        unsigned receiveTimeStampNSec;
        int dummy[8];
    };

    /** Nanoseconds since 1970 on the reference (clock) and on the system clock (receive). */
    struct Sample
    {
        juce::int64 clockNs = 0;
        juce::int64 receiveNs = 0;
        int leap = 0;        // 0: no leap second announced
        int precision = -13; // log2 seconds: about 120 µs
    };

    NtpShmRefclock() = default;
    ~NtpShmRefclock();

    /** Whether this system has the segments at all. */
    static bool isSupported() noexcept;

    /** The permissions ntpd gives a unit's segment: only root for 0 and 1, anyone for 2 and 3. */
    static int permissionsOfUnit (int unit) noexcept { return unit < 2 ? 0600 : 0666; }

    /** Attaches unit 0 to 3, creating its segment if no daemon has yet; false with the reason. */
    bool openUnit (int unit, juce::String& error);

    /** Attaches the segment of any key, created with `permissions` if there is none yet. */
    bool open (int key, int permissions, juce::String& error);

    /** Detaches; the segment stays for the daemon that reads it. */
    void close() noexcept;

    bool isOpen() const noexcept { return segment != nullptr; }
    int getKey() const noexcept { return key; }

    /** Publishes one sample; does nothing while closed. One writer at a time. */
    void write (const Sample&) noexcept;

    juce::int64 getNumWritten() const noexcept { return numWritten; }

private:
    Segment* segment = nullptr;
    int key = 0;
    juce::int64 numWritten = 0;

    JUCE_DECLARE_NON_COPYABLE (NtpShmRefclock)
};
