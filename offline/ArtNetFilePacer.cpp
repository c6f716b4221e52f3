/*
 * Keeps a fast file reader in step with real time while its frames go out over Art-Net. add()
 * turns a frame's sample position into a due time, sleeps until shortly before it and pushes the
 * frame to the sender. finish() is called after the last add(): it waits for the latest due time,
 * then for the sender's counters to account for everything queued.
 */
#include "ArtNetFilePacer.h"

#include <cmath>
#include <thread>

namespace
{
// Bounds how long an interrupt waits to be noticed.
constexpr auto stopCheckInterval = std::chrono::milliseconds (20);
}

ArtNetFilePacer::ArtNetFilePacer (ArtNetSender& s, double rate, Clock::time_point o)
    : sender (s), sampleRate (rate), origin (o), lastDue (o)
{
}

ArtNetFilePacer::ArtNetFilePacer (ArtNetSender& s, double rate) : sender (s), sampleRate (rate) {}

std::optional<ArtNetFilePacer::Clock::time_point> ArtNetFilePacer::dueTimeOf (const DecodedFrame& f) const
{
    if (ArtNetTimecode::toType (f.rate) < 0 || sampleRate <= 0.0 || ! origin.has_value())
        return std::nullopt;

    // A negative endSample means no end is known, and the sample before `sample` stands in. At
    // 48000 Hz and 25 fps a period is 1920 samples, so an endSample of 3839 gives a first sample
    // of 1920, due 0.04 s after the origin. A frame begun before the file, with endSample 1000,
    // would give -919 and is held at 0.
    const auto lastSample = f.endSample >= 0 ? f.endSample : f.sample - 1;
    const auto firstSample = juce::jmax (0.0, (double) lastSample + 1.0 - sampleRate / f.rate.realFramesPerSecond());
    return *origin + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (firstSample / sampleRate));
}

bool ArtNetFilePacer::add (const DecodedFrame& f, const StopCheck& shouldStop)
{
    if (! origin.has_value())
        origin = lastDue = Clock::now();

    const auto due = dueTimeOf (f);

    if (! due.has_value())
    {
        // True lets the reader carry on; false is kept for a stop request.
        ++numWithoutType;
        return true;
    }

    if (! waitUntil (*due - lookAhead, shouldStop))
        return false;

    if (sender.push (*due, f.timecode, ArtNetTimecode::toType (f.rate)))
    {
        ++numQueued;
        // Only moves forward, so finish() waits for the latest frame even if a later one fell due
        // earlier.
        lastDue = juce::jmax (lastDue, *due);
    }

    return true;
}

bool ArtNetFilePacer::finish (const StopCheck& shouldStop)
{
    if (! waitUntil (lastDue, shouldStop))
        return false;

    for (;;)
    {
        // A queued frame ends in one of these four counts: with 50 queued, 48 sent and 2 dropped
        // late make 50 and the wait is over. Leaving one out would keep the loop waiting after
        // such a frame.
        const auto handled = sender.getNumSent() + sender.getNumDroppedLate() + sender.getNumUnrouted() + sender.getNumSendErrors();

        if (handled >= sender.getNumQueued())
            return true;

        if (shouldStop && shouldStop())
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

juce::String ArtNetFilePacer::describe() const
{
    return juce::String (sender.getNumSent()) + " sent to " + sender.getDestination().toString() + ", "
        + juce::String (sender.getNumDroppedLate()) + " dropped late, " + juce::String (numWithoutType)
        + " before the rate was known";
}

bool ArtNetFilePacer::waitUntil (Clock::time_point when, const StopCheck& shouldStop) const
{
    for (;;)
    {
        if (shouldStop && shouldStop())
            return false;

        const auto now = Clock::now();

        if (now >= when)
            return true;

        // Sleeps in short steps: 50 ms left becomes 20, 20 and 10, with the stop check in between.
        std::this_thread::sleep_for (juce::jmin<Clock::duration> (when - now, stopCheckInterval));
    }
}
