#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** Whether the system clock is synchronised (by NTP, PTP or whatever the system runs) and
    how well, as the system itself reports it. An unsynchronised clock is a state to show,
    not an error: time of day still runs from it.
*/
struct ClockSyncStatus
{
    enum class State
    {
        unknown,
        unsynchronised,
        synchronised
    };

    State state = State::unknown;
    /** The kernel's estimated and maximum error, in microseconds; negative when not told. */
    juce::int64 estimatedErrorUs = -1;
    juce::int64 maximumErrorUs = -1;

    /** One line for the Sync page: "Synchronised (±120 µs, at most 5.4 ms)": the estimated
        error, then the maximum.
    */
    juce::String describe() const;

    /** From what Linux's ntp_adjtime returns: its return value (TIME_ERROR, 5, when the
        clock is not synchronised), its status bits (STA_UNSYNC, 0x40) and its errors.
    */
    static ClockSyncStatus fromKernel (int returnValue, int statusBits, long estimatedErrorUs, long maximumErrorUs) noexcept;

    /** The status now; a system call, so not for the audio thread. */
    static ClockSyncStatus query();

    /** Microseconds as the page shows them: "850 µs", "12 ms", "1.5 s". */
    static juce::String formatMicroseconds (juce::int64);
};
