#include <gtest/gtest.h>

#include "MidiTimingDoubles.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

using ZelStandalone::TimedMidiSender;
using Clock = TimedMidiSender::Clock;
using RecordingSink = ShellTestDoubles::RecordingMidiSink;

namespace
{
constexpr double sampleRate = 48000.0;

// A quarter-frame piece every 400 samples: the continuous stream of 30 frames per second.
constexpr int quarterFrameSpacing = 400;

// What the sending thread may take beyond the due time: a millisecond, plus whatever delay
// the machine itself imposed on a thread of the same priority during the run. The sending
// thread sleeps until a message is due, and an unloaded machine wakes it within tens of
// microseconds, so there the bound is about a millisecond: well under the 8.3 ms between
// quarter frames at 30 fps, and a tenth of the burst the sending used to make. A machine
// busy with other work delays any thread; the probe sees that and the sender is not blamed.
constexpr auto allowedLateness = std::chrono::milliseconds (1);

struct Sent
{
    Clock::time_point due;        // block time plus sample position
    Clock::time_point handedOver; // when pushBlock() returned with it
    std::vector<juce::uint8> bytes;
};

/** Plays the part of the audio thread: wakes once a block period, notes the block's time,
    fills a MIDI buffer that has its room already and hands it over, as the holder does. Like
    an audio thread it asks for a real-time priority above the sending thread's.
*/
std::vector<Sent> feedBlocks (TimedMidiSender& sender, int blockSize, int numBlocks, int latencySamples)
{
    std::vector<Sent> sent;
    sent.reserve ((size_t) (numBlocks * blockSize / quarterFrameSpacing + 8));

    std::thread audio ([&] {
        ShellTestDoubles::askForRealtimePriority (10);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        const auto blockPeriod = std::chrono::nanoseconds ((juce::int64) (blockSize * 1.0e9 / sampleRate));
        const auto first = Clock::now();
        juce::int64 sample = 0;
        int piece = 0;

        for (int b = 0; b < numBlocks; ++b)
        {
            std::this_thread::sleep_until (first + b * blockPeriod);
            const auto blockTime = Clock::now();
            midi.clear();

            for (auto next = (sample + quarterFrameSpacing - 1) / quarterFrameSpacing * quarterFrameSpacing;
                 next < sample + blockSize; next += quarterFrameSpacing)
            {
                const auto position = (int) (next - sample);
                const auto message = juce::MidiMessage::quarterFrame (piece % 8, (piece / 8) % 16);
                midi.addEvent (message, position);
                sent.push_back ({ blockTime + std::chrono::nanoseconds ((juce::int64) std::llround (position * 1.0e9 / sampleRate)), {}, std::vector<juce::uint8> (message.getRawData(), message.getRawData() + message.getRawDataSize()) });
                ++piece;
            }

            sender.pushBlock (midi, blockTime, sampleRate, latencySamples);
            const auto handedOver = Clock::now();

            for (auto i = sent.size() - (size_t) midi.getNumEvents(); i < sent.size(); ++i)
                sent[i].handedOver = handedOver;

            sample += blockSize;
        }
    });

    audio.join();
    return sent;
}

std::chrono::nanoseconds latencyOf (int samples)
{
    return std::chrono::nanoseconds ((juce::int64) std::llround (samples * 1.0e9 / sampleRate));
}

void waitUntilSent (const TimedMidiSender& sender, int count)
{
    const auto deadline = Clock::now() + std::chrono::seconds (2);

    while (sender.getNumSent() + sender.getNumStale() + sender.getNumUnrouted() < count && Clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
}

double toMs (Clock::duration d)
{
    return std::chrono::duration<double, std::milli> (d).count();
}
} // namespace

//==============================================================================
TEST (TimedMidiSender, SendsEachMessageAtItsDueTimePlusOneBlockInOrder)
{
    // Being early, out of order or lost is never excused. Lateness beyond the allowance is
    // measured again, up to three runs in all, because a machine shared with other work can
    // stall any thread at a moment the probe does not happen to see.
    constexpr int attempts = 3;

    for (const int blockSize : { 512, 2048 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));

        for (int attempt = 1; attempt <= attempts; ++attempt)
        {
            RecordingSink sink;
            TimedMidiSender sender;
            sender.setSink (&sink);
            sender.start();

            ShellTestDoubles::SchedulingDelayProbe probe;
            const auto sent = feedBlocks (sender, blockSize, (int) (1.5 * sampleRate) / blockSize, blockSize);
            waitUntilSent (sender, (int) sent.size());
            sender.stop();
            const auto machineDelay = probe.worst();

            ASSERT_GT (sent.size(), 150u);
            ASSERT_EQ (sender.getNumOverflowed(), 0);
            ASSERT_EQ (sender.getNumUnrouted(), 0);

            // A message the machine held up for longer than a block is dropped as stale, which
            // only a stall can cause: it counts as lateness.
            const auto received = sink.take();
            ASSERT_EQ (received.size() + (size_t) sender.getNumStale(), sent.size());

            Clock::duration worst {};
            size_t r = 0;

            for (size_t i = 0; i < sent.size() && r < received.size(); ++i)
            {
                const auto target = sent[i].due + latencyOf (blockSize);

                if (received[r].bytes != sent[i].bytes && sender.getNumStale() > 0)
                    continue;

                ASSERT_EQ (received[r].bytes, sent[i].bytes) << "out of order at message " << i;
                EXPECT_GE (received[r].at, target) << "message " << i << " left "
                                                   << toMs (target - received[r].at) << " ms early";

                // A message the feeding thread handed over only after it fell due (that thread
                // was kept from running) cannot leave before it arrived.
                worst = std::max (worst, received[r].at - std::max (target, sent[i].handedOver));
                ++r;
            }

#if JUCE_WINDOWS
            // The Windows tests run under Wine, whose threads wake through the Wine server,
            // milliseconds late however idle the machine: there only order, earliness and loss
            // are judged, and the lateness is printed.
            const auto onTime = true;
#else
            const auto onTime = sender.getNumStale() == 0 && worst <= allowedLateness + machineDelay;
#endif
            std::cout << "block size " << blockSize << ", run " << attempt << ": latest message "
                      << toMs (worst) << " ms after its time, " << sender.getNumStale() << " stale; "
                      << "the machine delayed a thread by up to " << toMs (machineDelay) << " ms" << std::endl;

            if (onTime)
                break;

            EXPECT_LT (attempt, attempts) << "the latest message left " << toMs (worst) << " ms after its time and "
                                          << sender.getNumStale() << " were dropped as stale; the machine delayed a "
                                          << "thread by up to " << toMs (machineDelay) << " ms meanwhile";
        }
    }
}

TEST (TimedMidiSender, LosesAndRepeatsNothingWhileTheOutputChanges)
{
    RecordingSink first, second;
    TimedMidiSender sender;
    sender.setSink (&first);
    sender.start();

    std::atomic<bool> feeding { true };
    std::thread switcher ([&] {
        // Irregular switches, so that they fall at all sorts of places within the blocks.
        for (int i = 0; feeding; ++i)
        {
            std::this_thread::sleep_for (std::chrono::microseconds (3000 + 1700 * (i % 5)));
            sender.setSink (i % 2 == 0 ? &second : &first);
        }
    });

    // A long latency, so that a machine busy with other work cannot make a message stale:
    // what this test counts is what the switching loses or repeats.
    const int blockSize = 512, latency = 8 * blockSize;
    const auto sent = feedBlocks (sender, blockSize, (int) (1.0 * sampleRate) / blockSize, latency);
    feeding = false;
    switcher.join();
    waitUntilSent (sender, (int) sent.size());
    sender.stop();
    ASSERT_EQ (sender.getNumStale(), 0);

    auto a = first.take(), b = second.take();
    ASSERT_FALSE (a.empty());
    ASSERT_FALSE (b.empty());

    std::vector<RecordingSink::Received> all (a.begin(), a.end());
    all.insert (all.end(), b.begin(), b.end());
    std::stable_sort (all.begin(), all.end(), [] (const auto& x, const auto& y) { return x.at < y.at; });

    ASSERT_EQ (all.size(), sent.size());

    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ (all[i].bytes, sent[i].bytes) << "message " << i;
        EXPECT_GE (all[i].at, sent[i].due + latencyOf (latency)) << "message " << i;
    }

    EXPECT_EQ (sender.getNumUnrouted(), 0);
    EXPECT_EQ (sender.getNumStale(), 0);
}

TEST (TimedMidiSender, StopDiscardsWhatIsQueuedAndSendsNothingMore)
{
    RecordingSink sink;
    TimedMidiSender sender;
    sender.setSink (&sink);
    sender.start();

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::quarterFrame (0, 1), 0);
    midi.addEvent (juce::MidiMessage::quarterFrame (1, 2), 400);
    midi.addEvent (juce::MidiMessage::fullFrame (1, 2, 3, 4, juce::MidiMessage::fps25), 800);

    // Due a block of 4800 samples from now: 100 ms.
    sender.pushBlock (midi, Clock::now(), sampleRate, 4800);
    sender.stop();

    EXPECT_FALSE (sender.isRunning());
    EXPECT_EQ (sender.getNumDiscarded(), 3);

    std::this_thread::sleep_for (std::chrono::milliseconds (150));
    EXPECT_TRUE (sink.take().empty());
    EXPECT_EQ (sender.getNumSent(), 0);
}

TEST (TimedMidiSender, DropsWhatWouldLeaveLateAndSendsTheRest)
{
    RecordingSink sink;
    TimedMidiSender sender;
    sender.setSink (&sink);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::quarterFrame (0, 1), 0);
    midi.addEvent (juce::MidiMessage::quarterFrame (1, 2), 4800);

    // A block that began 60 ms ago with 480 samples (10 ms) of latency: the first message is
    // 50 ms overdue, far past the limit; the second falls due 50 ms from now.
    const auto blockTime = Clock::now() - std::chrono::milliseconds (60);
    sender.pushBlock (midi, blockTime, sampleRate, 480);

    // A message too long for the queue's slots is refused rather than cut.
    juce::MidiBuffer tooLong;
    const juce::uint8 sysex[] = { 0xf0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0xf7 };
    tooLong.addEvent (sysex, (int) sizeof (sysex), 0);
    sender.pushBlock (tooLong, Clock::now(), sampleRate, 480);

    sender.start();
    waitUntilSent (sender, 2);
    sender.stop();

    const auto received = sink.take();
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].bytes, (std::vector<juce::uint8> { 0xf1, 0x12 }));
    EXPECT_GE (received[0].at, blockTime + std::chrono::milliseconds (110));
    EXPECT_EQ (sender.getNumStale(), 1);
    EXPECT_EQ (sender.getNumOverflowed(), 1);
}

TEST (TimedMidiSender, RefusesWhatDoesNotFitWithoutDisturbingTheRest)
{
    RecordingSink sink;
    TimedMidiSender sender (4);
    sender.setSink (&sink);

    juce::MidiBuffer midi;

    for (int i = 0; i < 6; ++i)
        midi.addEvent (juce::MidiMessage::quarterFrame (i, i), i);

    // Due a little ahead, and with room to spare before anything counts as stale.
    sender.pushBlock (midi, Clock::now(), sampleRate, 4800);
    EXPECT_EQ (sender.getNumQueued(), 4);
    EXPECT_EQ (sender.getNumOverflowed(), 2);

    sender.start();
    waitUntilSent (sender, 4);
    sender.stop();

    const auto received = sink.take();
    ASSERT_EQ (received.size(), 4u);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (received[(size_t) i].bytes[1], (juce::uint8) (i << 4 | i));
}
