#include <gtest/gtest.h>

#include "standalone/timing/SampleClockMapping.h"

#include <cmath>
#include <vector>

using ZelStandalone::SampleClockMapping;

namespace
{
constexpr double sampleRate = 48000.0;

/** A device's callbacks as a machine delivers them: the device keeps its own steady schedule
    (off the system clock by `driftPpm`), each callback is woken up to `jitterMs` late, and
    every `stallEverySeconds` the audio thread is held up by `stallMs`, after which the
    callbacks it missed run back to back.
*/
struct Schedule
{
    int blockSize;
    double jitterMs, stallMs, stallEverySeconds, driftPpm;
};

/** The times the holder would give the quarter frames of a 25 fps stream: each block's time
    from the mapping, and each message at its sample position from there.
*/
std::vector<double> dueTimes (const Schedule& s, double seconds, juce::Random& random)
{
    SampleClockMapping mapping;
    std::vector<double> due;
    const auto nsPerSample = 1.0e9 / sampleRate * (1.0 + s.driftPpm * 1.0e-6);
    const auto blocks = (int) (seconds * sampleRate / s.blockSize);
    const auto blocksPerStall = s.stallEverySeconds > 0.0 ? (int) (s.stallEverySeconds * sampleRate / s.blockSize) : 0;
    double heldUntil = 0.0;
    constexpr int quarter = 480;

    for (int b = 0; b < blocks; ++b)
    {
        const juce::int64 start = (juce::int64) b * s.blockSize;
        const auto scheduled = 5.0e9 + (double) start * nsPerSample;
        auto woken = scheduled + random.nextDouble() * s.jitterMs * 1.0e6;

        if (blocksPerStall > 0 && b % blocksPerStall == blocksPerStall - 1)
            heldUntil = woken + s.stallMs * 1.0e6;

        // Held up, a callback runs once the thread is free, a moment after the one before.
        woken = std::max (woken, heldUntil);
        heldUntil = std::max (heldUntil, woken + 50.0e3);

        mapping.callbackStarted (start, (juce::int64) woken, sampleRate);
        const auto blockTime = (double) mapping.timeOf (start);

        for (auto q = (start + quarter - 1) / quarter * quarter; q < start + s.blockSize; q += quarter)
            due.push_back (blockTime + (double) (q - start) * 1.0e9 / sampleRate);
    }

    return due;
}
} // namespace

TEST (SampleClockMapping, QuarterFramesKeepTheirSpacingThroughJitterAndStalls)
{
    const Schedule schedules[] = {
        { 512, 0.0, 0.0, 0.0, 0.0 },    // a perfect device
        { 512, 3.0, 0.0, 0.0, 40.0 },   // callbacks up to 3 ms late, a clock 40 ppm fast
        { 256, 1.0, 40.0, 1.5, -25.0 }, // 40 ms stalls, then callbacks back to back
        { 2048, 5.0, 60.0, 2.0, 10.0 }, // large blocks, long stalls
        { 1024, 2.0, 25.0, 0.7, 0.0 },
    };

    for (const auto& s : schedules)
    {
        SCOPED_TRACE ("block " + std::to_string (s.blockSize) + ", jitter " + std::to_string (s.jitterMs) + " ms, stall "
                      + std::to_string (s.stallMs) + " ms");
        juce::Random random (42);
        const auto due = dueTimes (s, 20.0, random);
        ASSERT_GT (due.size(), 1000u);

        const auto quarterNs = 480.0 * 1.0e9 / sampleRate;
        const auto settled = due.size() / 5; // after four seconds
        double worst = 0.0;

        for (auto i = settled; i + 1 < due.size(); ++i)
            worst = std::max (worst, std::abs (due[i + 1] - due[i] - quarterNs));

        EXPECT_LT (worst, 1.0e6) << "a spacing off the quarter frame by " << worst * 1.0e-6 << " ms";

        // The schedule follows the device, not the system clock: over the run, the messages
        // span what the device's samples took, within a millisecond.
        const auto span = due.back() - due[settled];
        const auto deviceSpan = (double) (due.size() - 1 - settled) * quarterNs * (1.0 + s.driftPpm * 1.0e-6);
        EXPECT_NEAR (span, deviceSpan, 1.0e6);
    }
}

TEST (SampleClockMapping, StartsAnewAfterARestartOrALongSilence)
{
    SampleClockMapping mapping;
    EXPECT_FALSE (mapping.isValid());

    mapping.callbackStarted (0, 1000000000, sampleRate);
    mapping.callbackStarted (512, 1000000000 + 10666667, sampleRate);
    EXPECT_NEAR ((double) mapping.timeOf (1024), 1000000000.0 + 21333333.0, 1.0e5);

    // The machine slept for a second: the stream's samples now arrive on a new schedule.
    mapping.callbackStarted (1024, 2000000000, sampleRate);
    EXPECT_EQ (mapping.timeOf (1024), 2000000000);

    // A restarted device counts from 0 again.
    mapping.callbackStarted (0, 3000000000, sampleRate);
    EXPECT_EQ (mapping.timeOf (0), 3000000000);
    EXPECT_NEAR ((double) mapping.timeOf (48000), 4000000000.0, 1.0e3);
}
