/*
 * Checks how the kernel's answer about clock synchronisation becomes a state and a line of text.
 * Made-up answers go through fromKernel and describe on each platform; on Linux the result of
 * query is also held against a direct call of ntp_adjtime.
 */
#include "engine/system/ClockSync.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
    #include <sys/timex.h>
#endif

namespace
{
using State = ClockSyncStatus::State;

struct KernelCase
{
    const char* what;
    int returnValue, status;
    long estimated, maximum;
    State state;
    const char* text;
};

// Either sign of trouble is enough: a return value of 5 or the bit 0x40 in the status. A failed
// call, -1, is unknown instead, and errors of -1 are left out of the text. The literals are split
// after \xb1 because a hex escape would swallow the digits that follow.
const KernelCase kernelCases[] = {
    { "chrony locked", 0, 0x2001, 120, 5400, State::synchronised, "Synchronised (\xc2\xb1"
                                                                  "120 \xc2\xb5s, at most 5.4 ms)" },
    { "a leap second announced", 1, 0x0011, 20, 1500, State::synchronised, "Synchronised (\xc2\xb1"
                                                                           "20 \xc2\xb5s, at most 1.5 ms)" },
    { "no daemon ever ran", 5, 0x0040, 16000000, 16000000, State::unsynchronised, "Not synchronised (\xc2\xb1"
                                                                                  "16 s, at most 16 s)" },
    { "the flag without TIME_ERROR", 0, 0x0041, 400, 72000, State::unsynchronised, "Not synchronised (\xc2\xb1"
                                                                                   "400 \xc2\xb5s, at most 72 ms)" },
    { "TIME_ERROR without the flag", 5, 0x0001, 400, 72000, State::unsynchronised, "Not synchronised (\xc2\xb1"
                                                                                   "400 \xc2\xb5s, at most 72 ms)" },
    { "the call failed", -1, 0, 0, 0, State::unknown, "Unknown" },
    { "errors not told", 0, 0, -1, -1, State::synchronised, "Synchronised" },
};
} // namespace

TEST (ClockSync, ReadsTheKernelsStateAndErrors)
{
    for (const auto& c : kernelCases)
    {
        const auto s = ClockSyncStatus::fromKernel (c.returnValue, c.status, c.estimated, c.maximum);
        EXPECT_EQ (s.state, c.state) << c.what;
        // The texts hold UTF-8 bytes, which a juce::String made from a plain char pointer would
        // not decode.
        EXPECT_EQ (s.describe(), juce::String (juce::CharPointer_UTF8 (c.text))) << c.what;
    }
}

TEST (ClockSync, ShowsErrorsInTheUnitThatReadsBest)
{
    struct Case
    {
        juce::int64 us;
        const char* text;
    };

    // Below ten, milliseconds keep one decimal, so 9949 gives "9.9 ms"; from ten on they are
    // whole, so 12400 gives "12 ms".
    const Case cases[] = {
        { 0, "0 \xc2\xb5s" },
        { 999, "999 \xc2\xb5s" },
        { 1000, "1.0 ms" },
        { 9949, "9.9 ms" },
        { 12400, "12 ms" },
        { 999499, "999 ms" },
        { 1500000, "1.5 s" },
        { 16000000, "16 s" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ClockSyncStatus::formatMicroseconds (c.us), juce::String (juce::CharPointer_UTF8 (c.text))) << c.us;
}

#if JUCE_LINUX
TEST (ClockSync, AsksTheKernelWithoutChangingTheClock)
{
    const auto s = ClockSyncStatus::query();
    ASSERT_NE (s.state, State::unknown) << "Linux always answers ntp_adjtime";

    // Zeroed, so no modes are set and the call only reads the clock's state.
    timex tx {};
    const auto result = ntp_adjtime (&tx);
    const bool unsynchronised = result == TIME_ERROR || (tx.status & STA_UNSYNC) != 0;
    EXPECT_EQ (s.state == State::unsynchronised, unsynchronised);
    EXPECT_GE (s.estimatedErrorUs, 0);
    EXPECT_GE (s.maximumErrorUs, 0);
    // The table above spells these two as numbers, since the header that names them is included on
    // Linux only.
    EXPECT_EQ (TIME_ERROR, 5);
    EXPECT_EQ (STA_UNSYNC, 0x40);
}
#endif
