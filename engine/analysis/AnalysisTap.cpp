/*
 * Carries audio samples through a ring addressed by ever-growing stream positions, and turns them
 * into snapshots of signal figures. write() advances `written` and readFromRing() advances
 * `consumed`; their difference is the backlog, and a position modulo `capacity` is the slot. run()
 * drains the ring, trims the analyser to a sliding window and publishes. prepare() must have sized
 * the ring before measuring can start, whichever of it and startWatching() comes first.
 */
#include "AnalysisTap.h"

#include <algorithm>

//==============================================================================
AnalysisTap::AnalysisTap()
    : juce::Thread ("LTC analysis")
{
}

AnalysisTap::~AnalysisTap()
{
    // run() never takes `control`, so waiting for the thread to end while holding it cannot
    // deadlock.
    const std::lock_guard<std::mutex> sl (control);
    stopMeasuring();
}

//==============================================================================
void AnalysisTap::prepare (double sampleRate)
{
    const std::lock_guard<std::mutex> sl (control);
    stopMeasuring();

    // The floor of 1 Hz keeps `capacity` above zero for the modulo and `rate` safe to divide by.
    // At 48000 Hz the ring holds 192000 samples.
    rate = juce::jmax (1.0, sampleRate);
    capacity = (juce::int64) std::ceil (rate * ringSeconds);
    ring.realloc ((size_t) capacity);
    ring.clear ((size_t) capacity);

    startMeasuringIfWatched();
}

void AnalysisTap::write (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (! accepting.load (std::memory_order_acquire))
        return;

    const int numSamples = buffer.getNumSamples();
    const auto w = written.load (std::memory_order_relaxed);
    // The acquire pairs with the release in readFromRing(), so a slot is overwritten only after
    // its sample was copied out. With a capacity of 192000, `written` at 200000 and `consumed` at
    // 10000, 2000 slots are free: a block of 4096 stores 2000, drops 2096 and marks a gap at
    // 202000.
    const auto space = capacity - (w - consumed.load (std::memory_order_acquire));
    const auto count = (int) juce::jmin ((juce::int64) numSamples, space);

    const float* left = buffer.getNumChannels() > 0 ? buffer.getReadPointer (0) : nullptr;
    const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr;
    auto index = w % capacity;

    for (int i = 0; i < count; ++i)
    {
        const auto sum = (left != nullptr ? left[i] : 0.0f) + (right != nullptr ? right[i] : 0.0f);
        ring[(size_t) index] = juce::jlimit (-1.0f, 1.0f, sum);

        if (++index == capacity)
            index = 0;
    }

    // Published only after the samples are in place, so a reader that sees the new position also
    // sees the data. Dropped samples do not advance it.
    written.store (w + count, std::memory_order_release);

    if (count < numSamples)
    {
        gapAt.store (w + count, std::memory_order_release);
        dropped.fetch_add (numSamples - count, std::memory_order_relaxed);
    }
}

int AnalysisTap::readFromRing (float* destination, int maximum, bool& gapBefore) noexcept
{
    const auto c = consumed.load (std::memory_order_relaxed);
    auto available = written.load (std::memory_order_acquire) - c;

    // The samples after a gap do not follow on from those before it: the reading stops at the
    // gap, and the caller measures what comes after it afresh.
    const auto gap = gapAt.load (std::memory_order_acquire);
    gapBefore = false;

    // `gapHandled` keeps a gap from being reported again while `consumed` still stands at it, as
    // it does when nothing has been written since.
    if (gap >= c && gap != gapHandled)
    {
        if (gap == c)
        {
            gapBefore = true;
            gapHandled = gap;
        }
        else
        {
            // With `consumed` at 201500 and a gap at 202000, at most 500 samples are handed out;
            // the next call starts exactly at the gap and reports it.
            available = juce::jmin (available, gap - c);
        }
    }

    const auto count = (int) juce::jmin ((juce::int64) maximum, available);
    auto index = c % capacity;

    for (int i = 0; i < count; ++i)
    {
        destination[i] = ring[(size_t) index];

        if (++index == capacity)
            index = 0;
    }

    consumed.store (c + count, std::memory_order_release);
    return count;
}

//==============================================================================
void AnalysisTap::startWatching()
{
    const std::lock_guard<std::mutex> sl (control);

    if (++watchers == 1)
        startMeasuringIfWatched();
}

void AnalysisTap::stopWatching()
{
    const std::lock_guard<std::mutex> sl (control);

    // A stop without a matching start is ignored, so the count cannot go negative.
    if (watchers > 0 && --watchers == 0)
        stopMeasuring();
}

void AnalysisTap::startMeasuringIfWatched()
{
    if (watchers == 0 || capacity == 0 || isThreadRunning())
        return;

    {
        const std::lock_guard<std::mutex> sl (snapshotLock);
        // Clears the figures of the previous run, which also takes `sequence` back to 0.
        snapshot = {};
    }

    // Whatever the ring held from an earlier look is left behind: the measuring starts at the
    // newest sample, and counts only the drops and gaps from here on. The audio thread hands
    // samples over from now on, even before the thread has got going.
    gapHandled = gapAt.load (std::memory_order_acquire);
    droppedAtStart = dropped.load (std::memory_order_relaxed);
    consumed.store (written.load (std::memory_order_acquire), std::memory_order_release);
    accepting.store (true, std::memory_order_release);
    startThread();
}

void AnalysisTap::stopMeasuring()
{
    accepting.store (false, std::memory_order_release);
    stopThread (2000);
}

LiveAnalysis AnalysisTap::getSnapshot() const
{
    const std::lock_guard<std::mutex> sl (snapshotLock);
    return snapshot;
}

//==============================================================================
void AnalysisTap::run()
{
    const auto start = consumed.load (std::memory_order_acquire);
    LtcSignalAnalyser analyser (rate);
    analyser.reset (start);
    auto measuredFrom = start, measuredTo = start;

    const auto windowSamples = (juce::int64) std::llround (windowSeconds * rate);
    // One poll interval of samples, 960 at 48000 Hz, and at least one so that low rates still make
    // progress.
    std::vector<float> chunk ((size_t) juce::jmax (1, (int) (rate * pollIntervalMs / 1000.0)));
    auto nextPublish = juce::Time::getMillisecondCounter() + (juce::uint32) publishIntervalMs;

    while (! threadShouldExit())
    {
        for (;;)
        {
            bool gapBefore = false;
            const auto count = readFromRing (chunk.data(), (int) chunk.size(), gapBefore);

            if (gapBefore)
            {
                analyser.reset (measuredTo);
                measuredFrom = measuredTo;
            }

            // A gap can be reported with no samples behind it yet; only an empty read without a
            // gap means the ring is drained.
            if (count == 0 && ! gapBefore)
                break;

            analyser.addSamples (chunk.data(), count);
            measuredTo += count;

            if (measuredTo - measuredFrom > windowSamples)
            {
                // At 48000 Hz the window is 480000 samples: once `measuredTo` reaches 500000,
                // everything before 20000 is forgotten.
                measuredFrom = measuredTo - windowSamples;
                analyser.forgetBefore (measuredFrom);
            }

            if (threadShouldExit())
                break;
        }

        // The signed difference stays right when the 32-bit millisecond counter wraps: a due time
        // of 4294967290 and a `now` of 4 give 10, so publishing is due.
        if (const auto now = juce::Time::getMillisecondCounter(); (juce::int32) (now - nextPublish) >= 0)
        {
            publish (analyser, measuredFrom, measuredTo);
            nextPublish = now + (juce::uint32) publishIntervalMs;
        }

        wait (pollIntervalMs);
    }
}

void AnalysisTap::publish (const LtcSignalAnalyser& analyser, juce::int64 measuredFrom, juce::int64 measuredTo)
{
    LiveAnalysis next;
    next.sampleRate = rate;
    next.newestSample = measuredTo;
    next.secondsCovered = (double) (measuredTo - measuredFrom) / rate;
    next.droppedSamples = dropped.load (std::memory_order_relaxed) - droppedAtStart;
    next.figures = analyser.analyse();

    // What fell out of the window is no longer part of what the page speaks of.
    auto& errors = next.figures.errors;
    errors.erase (std::remove_if (errors.begin(), errors.end(),
                                  [measuredFrom] (const LtcSignalError& e) { return e.sample < measuredFrom; }),
                  errors.end());

    // Taken only after the analysis is done, so readers of the snapshot wait for no more than the
    // move.
    const std::lock_guard<std::mutex> sl (snapshotLock);
    next.sequence = snapshot.sequence + 1;
    snapshot = std::move (next);
}
