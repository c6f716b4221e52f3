/*
 * Reads how well the system clock is synchronised and puts it into words. On Linux query() asks
 * the kernel and passes the raw numbers to fromKernel(), which turns them into a state and two
 * errors without a system call of its own. describe() builds its line from those, with
 * formatMicroseconds() for each error. Elsewhere query() returns the defaults, which describe()
 * shows as "Unknown".
 */
#include "ClockSync.h"

#include <cmath>

#if JUCE_LINUX
    #include <sys/timex.h>
#endif

namespace
{
constexpr int kernelTimeError = 5;         // TIME_ERROR
constexpr int kernelUnsynchronised = 0x40; // STA_UNSYNC
} // namespace

ClockSyncStatus ClockSyncStatus::fromKernel (int returnValue, int statusBits, long estimated, long maximum) noexcept
{
    ClockSyncStatus s;
    // A failed call (-1) tells nothing; the kernel reports TIME_ERROR and STA_UNSYNC apart,
    // and either means no daemon vouches for the clock.
    if (returnValue < 0)
        return s;

    s.state = (returnValue == kernelTimeError || (statusBits & kernelUnsynchronised) != 0) ? State::unsynchronised
                                                                                           : State::synchronised;
    // A negative input becomes -1, which makes describe() leave that error out.
    s.estimatedErrorUs = estimated >= 0 ? (juce::int64) estimated : -1;
    s.maximumErrorUs = maximum >= 0 ? (juce::int64) maximum : -1;
    return s;
}

ClockSyncStatus ClockSyncStatus::query()
{
#if JUCE_LINUX
    timex tx {};
    tx.modes = 0; // read only: never sets anything
    const auto result = ntp_adjtime (&tx);
    return fromKernel (result, tx.status, tx.esterror, tx.maxerror);
#else
    // Windows says how it adjusts the clock, not whether a time source vouches for it.
    return {};
#endif
}

juce::String ClockSyncStatus::formatMicroseconds (juce::int64 us)
{
    if (us < 1000)
        return juce::String (us) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb5s"));

    // Below ten units one decimal is kept, from ten on none: 5400 gives "5.4 ms" and 12345 gives
    // "12 ms". The unit is chosen before rounding, so 999600 gives "1000 ms", not "1.0 s".
    if (us < 1000000)
    {
        const auto ms = (double) us / 1000.0;
        return (ms < 10.0 ? juce::String (ms, 1) : juce::String (juce::roundToInt (ms))) + " ms";
    }

    const auto s = (double) us / 1.0e6;
    return (s < 10.0 ? juce::String (s, 1) : juce::String ((juce::int64) std::llround (s))) + " s";
}

juce::String ClockSyncStatus::describe() const
{
    juce::String errors;

    if (estimatedErrorUs >= 0)
        errors << juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) << formatMicroseconds (estimatedErrorUs);

    // Either error may be missing, so the comma goes in when an estimate stands before it.
    if (maximumErrorUs >= 0)
        errors << (errors.isEmpty() ? "" : ", ") << "at most " << formatMicroseconds (maximumErrorUs);

    switch (state)
    {
        case State::synchronised:
            return errors.isEmpty() ? juce::String ("Synchronised") : "Synchronised (" + errors + ")";
        case State::unsynchronised:
            return errors.isEmpty() ? juce::String ("Not synchronised") : "Not synchronised (" + errors + ")";
        case State::unknown:
            break;
    }

    // An unknown state drops the errors gathered above, even when they are set.
    return "Unknown";
}
