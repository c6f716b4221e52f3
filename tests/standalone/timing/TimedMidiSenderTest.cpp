#include <gtest/gtest.h>

#include "../MidiTimingDoubles.h"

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
TEST (TimedMidiSender, SendsEachMessageInOrderNeverBeforeItsDueTimePlusOneBlock)
{
    // How late a message leaves depends on the machine as much as on the sender: the bench
    // measures it. Here a stall must not make anything stale, so that order, earliness and
    // loss are all that is judged.
    for (const int blockSize : { 512, 2048 })
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        RecordingSink sink;
        TimedMidiSender sender;
        sender.setSink (&sink);
        sender.setStaleLimit (std::chrono::seconds (10));
        sender.start();

        const auto sent = feedBlocks (sender, blockSize, (int) (1.5 * sampleRate) / blockSize, blockSize);
        waitUntilSent (sender, (int) sent.size());
        sender.stop();

        ASSERT_GT (sent.size(), 150u);
        EXPECT_EQ (sender.getNumOverflowed(), 0);
        EXPECT_EQ (sender.getNumUnrouted(), 0);
        EXPECT_EQ (sender.getNumStale(), 0);

        const auto received = sink.take();
        ASSERT_EQ (received.size(), sent.size());

        for (size_t i = 0; i < sent.size(); ++i)
        {
            ASSERT_EQ (received[i].bytes, sent[i].bytes) << "out of order at message " << i;
            const auto target = sent[i].due + latencyOf (blockSize);
            EXPECT_GE (received[i].at, target) << "message " << i << " left " << toMs (target - received[i].at) << " ms early";
        }
    }
}

TEST (TimedMidiSender, LosesAndRepeatsNothingWhileTheOutputChanges)
{
    RecordingSink first, second;
    TimedMidiSender sender;
    sender.setSink (&first);
    sender.setStaleLimit (std::chrono::seconds (10));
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

    // A long latency and stale limit, so that a machine busy with other work cannot make a
    // message stale: what this test counts is what the switching loses or repeats.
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
    midi.addEvent (juce::MidiMessage::fullFrame (1, 2, 3, 4, juce::MidiMessage::fps25), 4800);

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
    EXPECT_EQ (received[0].bytes, (std::vector<juce::uint8> { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xf7 }));
    EXPECT_GE (received[0].at, blockTime + std::chrono::milliseconds (110));
    EXPECT_EQ (sender.getNumStale(), 1);
    EXPECT_EQ (sender.getNumOverflowed(), 1);
}

TEST (TimedMidiSender, RefusesWhatDoesNotFitWithoutDisturbingTheRest)
{
    RecordingSink sink;
    TimedMidiSender sender (4);
    sender.setSink (&sink);
    sender.setStaleLimit (std::chrono::seconds (10)); // what is counted here is room, not time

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

TEST (TimedMidiSender, APieceThatWouldLeaveLateTakesTheRestOfItsCycleWithIt)
{
    // Forwards a cycle runs 0 to 7, backwards 7 to 0; a late piece in the middle of one leaves
    // the stream silent until the next cycle's first piece, so no receiver assembles a time
    // from two cycles. Other messages are not held back.
    struct Case
    {
        std::vector<int> before, after; // pieces due ahead, around the late one
        int late;
        std::vector<int> expected;
    };

    const Case cases[] = {
        { { 0, 1, 2 }, { 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7 }, 3, { 0, 1, 2, 0, 1, 2, 3, 4, 5, 6, 7 } },
        { { 7, 6, 5 }, { 3, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0 }, 4, { 7, 6, 5, 7, 6, 5, 4, 3, 2, 1, 0 } },
        { { 5, 6, 7 }, { 1, 2, 3, 4, 5, 6, 7 }, 0, { 5, 6, 7 } },
        { { 0, 1, 2, 3, 4, 5, 6 }, { 0, 1, 2 }, 7, { 0, 1, 2, 3, 4, 5, 6, 0, 1, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("late piece " + std::to_string (c.late));
        RecordingSink sink;
        TimedMidiSender sender;
        sender.setSink (&sink);

        const auto blockOf = [] (const std::vector<int>& pieces, bool withFullFrame) {
            juce::MidiBuffer midi;
            int position = 0;

            for (const auto piece : pieces)
                midi.addEvent (juce::MidiMessage::quarterFrame (piece, piece), position += 10);

            if (withFullFrame)
                midi.addEvent (juce::MidiMessage::fullFrame (1, 0, 0, 0, juce::MidiMessage::fps25), position += 10);

            return midi;
        };

        const auto soon = Clock::now() + std::chrono::milliseconds (50);
        sender.pushBlock (blockOf (c.before, false), soon, sampleRate, 0);
        sender.pushBlock (blockOf ({ c.late }, false), Clock::now() - std::chrono::milliseconds (100), sampleRate, 0);
        sender.pushBlock (blockOf (c.after, true), soon + std::chrono::milliseconds (10), sampleRate, 0);
        sender.start();
        waitUntilSent (sender, (int) (c.before.size() + c.after.size() + 2));
        sender.stop();

        std::vector<int> pieces;
        int fullFrames = 0;

        for (const auto& r : sink.take())
        {
            if (r.bytes.size() == 2)
                pieces.push_back (r.bytes[1] >> 4);
            else
                ++fullFrames;
        }

        EXPECT_EQ (pieces, c.expected);
        EXPECT_EQ (fullFrames, 1);
        EXPECT_EQ (sender.getNumStale(), (int) (c.before.size() + c.after.size() + 1 - c.expected.size()));
    }
}
