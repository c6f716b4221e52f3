// How close to its due time each quarter-frame message leaves the sending thread, with the
// processor reading LTC in real time on a thread paced like an audio device. Prints figures;
// asserts nothing about timing.

#include "engine/PluginProcessor.h"
#include "support/LtcTestSignals.h"
#include "standalone/TimedMidiSender.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#if ! JUCE_WINDOWS
    #include <pthread.h>
    #include <sched.h>
#endif

namespace
{
using Clock = ZelStandalone::TimedMidiSender::Clock;

/** Notes when each message reaches the output, on the sending thread. */
struct TimingSink : public ZelStandalone::TimedMidiSender::Sink
{
    explicit TimingSink (size_t room) { sentAt.reserve (room); }

    void sendMidi (const juce::uint8* data, int) override
    {
        if ((data[0] == 0xf1) && sentAt.size() < sentAt.capacity())
            sentAt.push_back (Clock::now());
    }

    std::vector<Clock::time_point> sentAt;
};

void measure (int blockSize, double seconds)
{
    constexpr double sampleRate = 48000.0;
    const auto input = LtcTestSignals::encodeLtc (25.0, { 1, 0, 0, 0 }, (int) (seconds * 25) + 50, -12.0, sampleRate);
    const int numBlocks = (int) (seconds * sampleRate) / blockSize;

    PluginProjectAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    TimingSink sink ((size_t) (seconds * 200));
    ZelStandalone::TimedMidiSender sender;
    sender.setSink (&sink);
    sender.start();

    std::vector<Clock::time_point> due;
    due.reserve ((size_t) (seconds * 200));
    const auto latency = std::chrono::nanoseconds ((juce::int64) std::llround (blockSize * 1.0e9 / sampleRate));

    std::thread audio ([&] {
#if ! JUCE_WINDOWS
        // An audio thread runs at a real-time priority above the sending thread's, where the
        // system grants one.
        sched_param param {};
        param.sched_priority = sched_get_priority_min (SCHED_FIFO) + 10;
        pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);
#endif

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (2048);
        const auto period = std::chrono::nanoseconds ((juce::int64) (blockSize * 1.0e9 / sampleRate));
        const auto first = Clock::now();

        for (int b = 0; b < numBlocks; ++b)
        {
            std::this_thread::sleep_until (first + b * period);
            const auto blockTime = Clock::now();

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data() + (size_t) b * (size_t) blockSize, blockSize);

            midi.clear();
            processor.processBlock (buffer, midi);

            for (const auto m : midi)
                if (m.data[0] == 0xf1)
                    due.push_back (blockTime + latency
                                   + std::chrono::nanoseconds ((juce::int64) std::llround (m.samplePosition * 1.0e9 / sampleRate)));

            sender.pushBlock (midi, blockTime, sampleRate, blockSize);
        }
    });

    audio.join();
    std::this_thread::sleep_for (3 * latency + std::chrono::milliseconds (20));
    sender.stop();

    const auto count = std::min (due.size(), sink.sentAt.size());
    std::vector<double> deviations;

    for (size_t i = 0; i < count; ++i)
        deviations.push_back (std::chrono::duration<double, std::micro> (sink.sentAt[i] - due[i]).count());

    if (deviations.empty() || due.size() != sink.sentAt.size())
    {
        std::printf ("MIDI send timing, %4d-sample blocks: %zu quarter frames queued, %zu sent (%d stale, %d overflowed)\n",
                     blockSize, due.size(), sink.sentAt.size(), sender.getNumStale(), sender.getNumOverflowed());
        return;
    }

    double load = -1.0;
#if ! JUCE_WINDOWS
    getloadavg (&load, 1);
#endif

    // Due means the block's start plus the message's position plus the one block of latency.
    std::sort (deviations.begin(), deviations.end());
    std::printf ("MIDI send timing, %4d-sample blocks, latency %.2f ms: %zu quarter frames, "
                 "send time minus due time: median %.0f us, worst %.0f us, earliest %.0f us (load average %.1f)\n",
                 blockSize, std::chrono::duration<double, std::milli> (latency).count(), deviations.size(),
                 deviations[deviations.size() / 2], deviations.back(), deviations.front(), load);
}
} // namespace

void runMidiSendBench()
{
    for (const auto blockSize : { 512, 2048 })
        measure (blockSize, 10.0);
}
