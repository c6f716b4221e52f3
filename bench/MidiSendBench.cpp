// How close to its due time each quarter-frame message leaves the sending thread, with the
// processor reading LTC in real time on a thread paced like an audio device: regular, or woken
// late by up to 3 ms with a 30 ms stall every two seconds (after which the missed callbacks run
// back to back). Due times come from the device's schedule, as the shell maps it. Prints
// figures; asserts nothing about timing.

#include "engine/processor/PluginProcessor.h"
#include "support/LtcTestSignals.h"
#include "standalone/timing/SampleClockMapping.h"
#include "standalone/timing/TimedMidiSender.h"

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
    explicit TimingSink (size_t room)
    {
        sentAt.reserve (room);
        sentData.reserve (room);
    }

    void sendMidi (const juce::uint8* data, int) override
    {
        if ((data[0] == 0xf1) && sentAt.size() < sentAt.capacity())
        {
            sentAt.push_back (Clock::now());
            sentData.push_back (data[1]);
        }
    }

    std::vector<Clock::time_point> sentAt;
    std::vector<juce::uint8> sentData;
};

void measure (int blockSize, double seconds, bool jittered)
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
    std::vector<juce::uint8> dueData;
    due.reserve ((size_t) (seconds * 200));
    dueData.reserve ((size_t) (seconds * 200));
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
        const auto blocksPerStall = (int) (2.0 * sampleRate / blockSize);
        ZelStandalone::SampleClockMapping mapping;
        juce::Random random (7);
        Clock::time_point heldUntil {};

        for (int b = 0; b < numBlocks; ++b)
        {
            const auto scheduled = first + b * period;
            auto woken = scheduled;

            if (jittered)
            {
                woken += std::chrono::microseconds (random.nextInt (3000));

                if (b % blocksPerStall == blocksPerStall - 1)
                    heldUntil = woken + std::chrono::milliseconds (30);

                woken = std::max (woken, heldUntil);
            }

            std::this_thread::sleep_until (woken);
            const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now().time_since_epoch()).count();
            mapping.callbackStarted ((juce::int64) b * blockSize, now, sampleRate);
            const auto blockTime = Clock::time_point (std::chrono::duration_cast<Clock::duration> (
                std::chrono::nanoseconds (mapping.timeOf ((juce::int64) b * blockSize))));

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data() + (size_t) b * (size_t) blockSize, blockSize);

            midi.clear();
            processor.processBlock (buffer, midi);

            for (const auto m : midi)
            {
                if (m.data[0] != 0xf1)
                    continue;

                due.push_back (scheduled + latency
                               + std::chrono::nanoseconds ((juce::int64) std::llround (m.samplePosition * 1.0e9 / sampleRate)));
                dueData.push_back (m.data[1]);
            }

            sender.pushBlock (midi, blockTime, sampleRate, blockSize);
        }
    });

    audio.join();
    std::this_thread::sleep_for (3 * latency + std::chrono::milliseconds (20));
    sender.stop();

    // Messages dropped as stale leave gaps: each one sent is matched with the next one queued
    // that carries the same piece and value.
    std::vector<double> deviations;
    size_t next = 0;

    for (size_t i = 0; i < sink.sentAt.size(); ++i)
    {
        while (next < due.size() && dueData[next] != sink.sentData[i])
            ++next;

        if (next == due.size())
            break;

        deviations.push_back (std::chrono::duration<double, std::micro> (sink.sentAt[i] - due[next++]).count());
    }

    if (deviations.empty())
    {
        std::printf ("MIDI send timing, %4d-sample blocks, %s callbacks: %zu quarter frames queued, none sent\n", blockSize,
                     jittered ? "jittered" : "regular", due.size());
        return;
    }

    double load = -1.0;
#if ! JUCE_WINDOWS
    getloadavg (&load, 1);
#endif

    // Due means the block's place on the device's schedule plus the message's position plus the
    // one block of latency. The mapping's constant offset from the schedule (the callbacks'
    // mean lateness) shows in the median.
    std::sort (deviations.begin(), deviations.end());
    std::printf ("MIDI send timing, %4d-sample blocks, %s callbacks, latency %.2f ms: %zu quarter frames, "
                 "send time minus due time: median %.0f us, worst %.0f us, earliest %.0f us; %d dropped as stale "
                 "(load average %.1f)\n",
                 blockSize, jittered ? "jittered" : "regular", std::chrono::duration<double, std::milli> (latency).count(), deviations.size(),
                 deviations[deviations.size() / 2], deviations.back(), deviations.front(), sender.getNumStale(), load);
}
} // namespace

void runMidiSendBench()
{
    for (const auto jittered : { false, true })
        for (const auto blockSize : { 512, 2048 })
            measure (blockSize, 10.0, jittered);
}
