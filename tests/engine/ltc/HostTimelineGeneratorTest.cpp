/*
 * Plays a made-up host transport through HostTimelineGenerator and checks that the LTC it writes
 * carries the timecode due at each point of the timeline. The end-to-end tests keep two parallel
 * records, the audio samples and the timeline position of each, with -1 where the transport
 * stands. TimelineLtcCheck then compares the two, given the start offset and frame rate. Positions
 * and loop points are in samples, and a block's transport must be settled before process is called
 * for it.
 */
#include <gtest/gtest.h>

#include "support/TimelineLtcCheck.h"

#include "engine/ltc/HostTimelineGenerator.h"
#include "engine/timecode/TimecodeArithmetic.h"

#include <numeric>

namespace
{
// A host's transport moving over the timeline block by block: playing on, located, looping
// (with the loop's end inside a block), and standing still. The blocks vary from 32 to 2048
// samples, as hosts' do.
struct TransportRun
{
    double sampleRate;
    FrameRate rate;
    // The timecode at timeline sample 0, so position and offset add up: 8 s into the first run is
    // 0:59:58:00.
    Timecode offset;
    juce::int64 start;
    // Mostly off a frame boundary: at 25 fps and 48 kHz a frame is 1920 samples, so + 777 lands
    // inside one.
    juce::int64 locateTo;
    // The end is exclusive: the sample that would fall on loopEnd is played from loopStart.
    juce::int64 loopStart, loopEnd;
};

// The offsets put the awkward labels within reach: the first run crosses the hour two seconds in,
// the fourth passes midnight after one, and the drop-frame run loops across a minute, where labels
// are skipped.
const TransportRun runs[] = {
    { 48000.0, { 25, false, false }, { 0, 59, 50, 0 }, 8 * 48000, 30 * 48000 + 777, 40 * 48000, 42 * 48000 },
    { 44100.0, { 24, false, false }, { 1, 0, 0, 0 }, 0, 3 * 44100 + 5, 10 * 44100 + 17, 12 * 44100 + 17 },
    { 48000.0, { 30, true, true }, { 0, 59, 59, 0 }, 48000, 61 * 48000, 119 * 48000, 121 * 48000 + 333 },
    { 48000.0, { 30, false, false }, { 23, 59, 59, 0 }, 0, 5 * 48000 + 1, 7 * 48000, 9 * 48000 },
    { 48000.0, { 24, false, true }, { 10, 0, 0, 0 }, 1000, 2 * 48000, 6 * 48000 + 1, 8 * 48000 },
};

// All three vectors grow by one entry per sample and must stay the same length, since an index is
// what ties a sample to its position.
struct Recording
{
    std::vector<float> left, right;
    TimelineLtcCheck::TimelineOfSamples timeline;
};

// Plays, locates, loops twice round and stops; records where on the timeline each sample was.
Recording play (HostTimelineGenerator& generator, const TransportRun& run, const FrameRate& fallback)
{
    Recording recording;
    // A fixed seed gives the same block sizes each time, so a failure can be repeated.
    juce::Random random (7);
    HostTimelineGenerator::Transport transport;
    transport.playing = true;
    transport.timeInSamples = run.start;
    transport.hostRate = run.rate;

    const auto loopLength = run.loopEnd - run.loopStart;
    // blocksAfterLocate serves as a flag: -1 until the locate has happened, 0 from then on.
    int blocksAfterLocate = -1, blocksStopped = 0;
    juce::AudioBuffer<float> buffer (2, 2048);

    // Changes of transport happen only between blocks, in a fixed order: play, locate, loop, stop.
    // Four stopped blocks then end the recording.
    while (blocksStopped < 4)
    {
        const int n = 32 + random.nextInt (2048 - 32 + 1);
        buffer.setSize (2, n, false, false, true);

        // What the input carried: the generator must leave it only while the transport stands.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, n);

        const bool wrote = generator.process (buffer, transport, fallback, run.sampleRate, -10.0);
        EXPECT_EQ (wrote, transport.playing);

        for (int i = 0; i < n; ++i)
        {
            auto t = transport.timeInSamples + i;

            // Only a block that begins before the loop's end wraps inside itself. In the first
            // run, a block at 2015900 reaches 2016050 at i = 150, which is 50 past the end and so
            // becomes 1920050.
            if (transport.looping && t >= transport.loopEnd && transport.timeInSamples < transport.loopEnd)
                t = transport.loopStart + (t - transport.loopEnd) % loopLength;

            recording.left.push_back (buffer.getSample (0, i));
            recording.right.push_back (buffer.getSample (1, i));
            recording.timeline.push_back (transport.playing ? t : -1);

            if (! transport.playing)
            {
                EXPECT_EQ (buffer.getSample (0, i), 0.25f) << "sample " << i << " of a stopped block";
            }
        }

        // Taken from the last recorded sample, so a wrap inside the block is already counted. In a
        // stopped block the value is meaningless, and the continue below keeps it from being used.
        auto next = recording.timeline.back() + 1;

        if (! transport.playing)
        {
            ++blocksStopped;
            continue;
        }

        if (blocksAfterLocate < 0 && next >= run.start + 2 * (juce::int64) run.sampleRate)
        {
            next = run.locateTo;
            blocksAfterLocate = 0;
        }
        else if (blocksAfterLocate >= 0 && ! transport.looping && next >= run.locateTo + (juce::int64) run.sampleRate)
        {
            next = run.loopStart;
            transport.looping = true;
            transport.loopStart = run.loopStart;
            transport.loopEnd = run.loopEnd;
        }
        else if (transport.looping && recording.timeline.size() > (size_t) (run.sampleRate * 3 + (double) loopLength * 2.5))
        {
            // For the first run this comes after 3 * 48000 + 2.5 * 96000 = 384000 samples, or
            // eight seconds.
            transport.playing = false;
        }

        transport.timeInSamples = next;
    }

    return recording;
}
} // namespace

TEST (HostTimelineGenerator, EveryFrameSitsAtItsTimelinePositionThroughLocatesAndLoops)
{
    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.rate.toLabel() + " at " + juce::String (run.sampleRate) + " from " + run.offset.toString());
        HostTimelineGenerator generator;
        generator.setStartOffset (run.offset);

        // The fallback is 25 for all runs, so the runs at 24 and 30 would fail if it were taken in
        // place of the host's rate.
        const auto recording = play (generator, run, { 25, false, false });
        EXPECT_EQ (recording.left, recording.right);

        const auto result = TimelineLtcCheck::check (recording.left, recording.timeline, run.offset, run.rate, run.sampleRate);

        for (const auto& failure : result.failures)
            ADD_FAILURE() << failure;

        // Two seconds, one second after the locate, and two and a half turns of the loop.
        const auto seconds = 3.0 + 2.5 * (double) (run.loopEnd - run.loopStart) / run.sampleRate;
        // A check that found no frames would report no failures either, hence a minimum. The first
        // run needs 8 s * 25 - 12 = 188; the 12 leaves room for frames cut at the jumps.
        EXPECT_GE (result.framesChecked, (int) (seconds * run.rate.realFramesPerSecond()) - 12);
        EXPECT_GE (result.framesDecoded, result.framesChecked / 2);
    }
}

TEST (HostTimelineGenerator, TakesTheFallbackRateWhenTheHostGivesNone)
{
    HostTimelineGenerator generator;
    generator.setStartOffset ({ 1, 0, 0, 0 });
    HostTimelineGenerator::Transport transport;
    transport.playing = true;
    transport.timeInSamples = 48000 * 60;

    const FrameRate fallback { 30, false, false };
    // At 30 fps and 48 kHz a frame is 1600 samples, and the start, 2880000, is a whole multiple of
    // that, so exactly four whole frames fit.
    juce::AudioBuffer<float> buffer (2, 1600 * 4);
    buffer.clear();
    ASSERT_TRUE (generator.process (buffer, transport, fallback, 48000.0, -10.0));

    std::vector<float> left (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    TimelineLtcCheck::TimelineOfSamples timeline (left.size());
    std::iota (timeline.begin(), timeline.end(), transport.timeInSamples);

    const auto result = TimelineLtcCheck::check (left, timeline, { 1, 0, 0, 0 }, fallback, 48000.0);
    EXPECT_TRUE (result.failures.empty()) << result.failures.front();
    EXPECT_EQ (result.framesChecked, 4);
    EXPECT_EQ (HostTimelineGenerator::timecodeAt (transport.timeInSamples, { 1, 0, 0, 0 }, fallback, 48000.0),
               (Timecode { 1, 1, 0, 0 }));
}

TEST (HostTimelineGenerator, ReadsTheHostsRateAndLoopFromItsPlayHead)
{
    struct RateCase
    {
        int base;
        bool drop, pullDown;
        FrameRate expected;
    };
    // Drop-frame at 30 comes out pulled down even when the host leaves that flag unset, and the
    // bases 50 and 60 give a default FrameRate.
    const RateCase rates[] = {
        { 24, false, false, { 24, false, false } },
        { 24, false, true, { 24, false, true } },
        { 25, false, false, { 25, false, false } },
        { 30, false, false, { 30, false, false } },
        { 30, true, false, { 30, true, true } },
        { 30, false, true, { 30, false, true } },
        { 50, false, false, {} },
        { 60, false, false, {} },
    };

    for (const auto& c : rates)
    {
        const auto hostRate = juce::AudioPlayHead::FrameRate().withBaseRate (c.base).withDrop (c.drop).withPullDown (c.pullDown);
        EXPECT_EQ (HostTimelineGenerator::toFrameRate (hostRate), c.expected) << c.base;
    }

    // 120 beats a minute at 48 kHz: 24000 samples a beat; the block starts on beat 10.
    juce::AudioPlayHead::PositionInfo position;
    position.setIsPlaying (true);
    position.setTimeInSamples (240000);
    position.setPpqPosition (10.0);
    position.setBpm (120.0);
    position.setIsLooping (true);
    position.setLoopPoints (juce::AudioPlayHead::LoopPoints { 8.0, 12.0 });
    position.setFrameRate (juce::AudioPlayHead::FrameRate().withBaseRate (25));

    const auto transport = HostTimelineGenerator::transportOf (position, 48000.0);
    EXPECT_TRUE (transport.playing);
    EXPECT_EQ (transport.timeInSamples, 240000);
    EXPECT_TRUE (transport.looping);
    // Beat 8 lies two beats before the block's start: 240000 - 2 * 24000 = 192000. Beat 12 lies
    // two after it, at 288000.
    EXPECT_EQ (transport.loopStart, 192000);
    EXPECT_EQ (transport.loopEnd, 288000);
    EXPECT_EQ (transport.hostRate, (FrameRate { 25, false, false }));

    // Loop points come in beats; without a tempo they cannot be turned into samples, so the loop
    // is dropped although the host still reports one.
    position.setBpm (juce::nullopt);
    EXPECT_FALSE (HostTimelineGenerator::transportOf (position, 48000.0).looping);
}

// An LV2 host sends the transport's position only when it changes; between, the generator
// carries it on block by block, round its loop, until the host says it stopped.
TEST (HostTimelineGenerator, CarriesTheTransportOnWhileTheHostSaysNothingNew)
{
    HostTimelineGenerator generator;
    const Timecode offset { 1, 0, 0, 0 };
    generator.setStartOffset (offset);

    juce::AudioPlayHead::PositionInfo rolling;
    rolling.setIsPlaying (true);
    rolling.setTimeInSamples (48000 * 20);
    rolling.setPpqPosition (40.0); // 120 beats a minute: 24000 samples a beat
    rolling.setBpm (120.0);
    rolling.setIsLooping (true);
    rolling.setLoopPoints (juce::AudioPlayHead::LoopPoints { 40.0, 42.0 }); // a second
    rolling.setFrameRate (juce::AudioPlayHead::FrameRate().withBaseRate (25));

    juce::AudioPlayHead::PositionInfo stopped;
    stopped.setIsPlaying (false);

    juce::Random random (3);
    juce::AudioBuffer<float> buffer (2, 2048);
    std::vector<float> left;
    TimelineLtcCheck::TimelineOfSamples timeline;
    juce::int64 expectedTime = 48000 * 20;

    for (int block = 0; block < 90; ++block)
    {
        const int n = 32 + random.nextInt (2048 - 32 + 1);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();

        // News only in the first block and in the one that stops it.
        const bool stopping = block == 80;
        const auto news = block == 0 ? juce::makeOptional (rolling) : stopping ? juce::makeOptional (stopped)
                                                                               : juce::nullopt;
        // Called once per block, before process, with that block's length: with no news, the
        // lengths of earlier blocks are all that moves the position on.
        const auto transport = generator.follow (news, 48000.0, n);

        EXPECT_EQ (transport.playing, block < 80) << "block " << block;

        if (transport.playing)
        {
            EXPECT_EQ (transport.timeInSamples, expectedTime) << "block " << block;
        }

        // The fallback is a default FrameRate, so the 25 checked below has to come from the first
        // block's news, carried along with the position.
        generator.process (buffer, transport, {}, 48000.0, -10.0);

        for (int i = 0; i < n; ++i)
        {
            left.push_back (buffer.getSample (0, i));
            timeline.push_back (transport.playing ? HostTimelineGenerator::timelineAfter (transport, i) : -1);

            if (! transport.playing)
            {
                EXPECT_EQ (buffer.getSample (0, i), 0.0f);
            }
        }

        if (transport.playing)
        {
            expectedTime += n;

            // One subtraction is enough, as a block is far shorter than the 48000-sample loop.
            // From 1007500, a block of 1000 reaches 1008500 and wraps to 960500.
            if (expectedTime >= 48000 * 21)
                expectedTime = 48000 * 20 + (expectedTime - 48000 * 21);
        }
    }

    const auto result = TimelineLtcCheck::check (left, timeline, offset, { 25, false, false }, 48000.0);

    for (const auto& failure : result.failures)
        ADD_FAILURE() << failure;

    // Eighty blocks averaging 1040 samples make about 83200, or 43 frames of 1920, which takes the
    // transport past the loop's end.
    EXPECT_GE (result.framesChecked, 35);
}
