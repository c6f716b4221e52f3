#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"

using namespace LtcTestSignals;

namespace
{
constexpr int numTrials = 40;
constexpr int blockSize = 512;
const Timecode ltcStart { 1, 0, 0, 0 };

/** Noise of a random level between -35 and -20 dBFS for `noiseSeconds`, then clean 25 fps LTC
    at -6 dBFS for `ltcSeconds`.
*/
struct NoiseThenLtc
{
    NoiseThenLtc (int seed, double noiseSeconds, double ltcSeconds, const Timecode& start = ltcStart)
    {
        juce::Random random (seed);
        const auto level = -35.0 + 15.0 * random.nextDouble();
        ltcBegins = (int) (noiseSeconds * sampleRate);
        samples = concatenate ({ whiteNoise (random, ltcBegins, level),
                                 encodeLtc (25.0, start, (int) (ltcSeconds * 25.0)) });
    }

    std::vector<float> samples;
    int ltcBegins;
};

/** Runs a bare libltc decoder over the signal the same way the reader feeds its own: the
    frames it yields, each with the block in which it was taken.
*/
std::vector<std::pair<int, Timecode>> decodeWithoutRelocking (const std::vector<float>& samples)
{
    auto* decoder = ltc_decoder_create ((int) (sampleRate / 25.0), blockSize);
    std::vector<std::pair<int, Timecode>> frames;
    std::vector<float> block (blockSize);

    for (int start = 0, index = 0; start < (int) samples.size(); start += blockSize, ++index)
    {
        const int n = juce::jmin (blockSize, (int) samples.size() - start);
        std::copy (samples.begin() + start, samples.begin() + start + n, block.begin());
        ltc_decoder_write_float (decoder, block.data(), (size_t) n, 0);

        LTCFrameExt frame;

        if (ltc_decoder_read (decoder, &frame) > 0)
            frames.push_back ({ index, timecodeFromLtcFrame (frame.ltc) });
    }

    ltc_decoder_free (decoder);
    return frames;
}

/** Start of the first block at or after `from` in which the processor took a frame. */
juce::int64 firstFrameAfter (const Rig& rig, juce::int64 from)
{
    for (const auto position : rig.takenInBlock)
        if (position >= from)
            return position;

    return -1;
}
} // namespace

TEST (LtcRelock, NoiseBeforeTheSignalLocksOutABareDecoder)
{
    // Shows that the fixture provokes the lockout the reader has to recover from.
    int lockedOut = 0;

    for (int seed = 1; seed <= numTrials; ++seed)
    {
        const NoiseThenLtc signal (seed, 0.5, 4.0);
        lockedOut += decodeWithoutRelocking (signal.samples).size() < 50 ? 1 : 0;
    }

    std::cout << "bare decoder locked out in " << lockedOut << " of " << numTrials << " trials" << std::endl;
    EXPECT_GT (lockedOut, 0);
}

TEST (LtcRelock, LocksOntoTimecodeThatFollowsNoise)
{
    juce::int64 slowest = 0;

    for (int seed = 1; seed <= numTrials; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        const NoiseThenLtc signal (seed, 0.5, 4.0);

        Rig rig (blockSize);
        rig.run (signal.samples, {});

        const auto first = firstFrameAfter (rig, signal.ltcBegins);
        ASSERT_GE (first, 0);
        EXPECT_LE (first - signal.ltcBegins, (juce::int64) (0.3 * sampleRate));
        EXPECT_GE (rig.taken.size(), 95u);
        EXPECT_EQ (rig.processor.currentTimecode.load(), (Timecode { 1, 0, 3, 23 }));
        slowest = std::max (slowest, first - signal.ltcBegins);
    }

    std::cout << "slowest lock after the noise: " << (double) slowest * 1000.0 / sampleRate << " ms" << std::endl;
}

TEST (LtcRelock, LocksAgainAfterANoiseBurstMidStream)
{
    for (int seed = 1; seed <= numTrials; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        const auto before = encodeLtc (25.0, ltcStart, 50);
        const NoiseThenLtc after (seed, 0.5, 2.0, { 1, 0, 3, 0 });

        Rig rig (blockSize);
        rig.run (concatenate ({ before, after.samples }), {});

        const auto burst = (juce::int64) before.size();
        const auto first = firstFrameAfter (rig, burst + after.ltcBegins);
        ASSERT_GE (first, 0);
        EXPECT_LE (first - burst - after.ltcBegins, (juce::int64) (0.3 * sampleRate));
        EXPECT_EQ (rig.processor.currentTimecode.load(), (Timecode { 1, 0, 4, 23 }));
    }
}

TEST (LtcRelock, CleanSignalDecodesAsBeforeWithoutAReplacement)
{
    for (const double fps : { 24.0, 25.0, 30.0, 29.97 })
    {
        SCOPED_TRACE (fps);
        const auto ltc = encodeLtc (fps, { 3, 59, 58, 0 }, 150);

        Rig rig (blockSize);
        rig.run (ltc, {});

        const auto expected = decodeWithoutRelocking (ltc);
        ASSERT_EQ (rig.taken.size(), expected.size());

        for (size_t i = 0; i < rig.taken.size(); ++i)
        {
            EXPECT_EQ (rig.taken[i], expected[i].second);
            EXPECT_EQ (rig.takenInBlock[i], (juce::int64) expected[i].first * blockSize);
        }

        EXPECT_EQ (rig.processor.getNumDecoderReplacements(), 0);
    }
}

TEST (LtcRelock, ReplacementsAreBoundedWithoutAMessageLoop)
{
    Rig rig (blockSize);
    juce::Random random (2);
    rig.run (whiteNoise (random, (int) (sampleRate * 4), -20.0), {});
    EXPECT_EQ (rig.processor.getNumDecoderReplacements(), LtcReader::numSpareDecoders);

    // A device restart stocks the spares again.
    rig.processor.prepareToPlay (sampleRate, blockSize);
    const NoiseThenLtc signal (5, 0.5, 1.0);
    rig.run (signal.samples, {});
    EXPECT_GT (rig.processor.getNumDecoderReplacements(), LtcReader::numSpareDecoders);
    EXPECT_EQ (rig.processor.currentTimecode.load(), (Timecode { 1, 0, 0, 23 }));
}

TEST (LtcRelock, TheMessageLoopKeepsTheSparesStocked)
{
    Rig rig (blockSize);

    // Seconds of noise use up far more decoders than prepareToPlay made. The message loop runs
    // as long as the audio lasts, as it would in real time: the housekeeping looks rarely
    // while it finds nothing to do.
    juce::Random random (4);

    for (int second = 0; second < 5; ++second)
    {
        rig.run (whiteNoise (random, (int) sampleRate, -20.0), {});
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    }

    EXPECT_GE (rig.processor.getNumDecoderReplacements(), 2 * LtcReader::numSpareDecoders);

    const NoiseThenLtc signal (9, 0.5, 1.0);
    const auto start = rig.position;
    rig.run (signal.samples, {});

    const auto first = firstFrameAfter (rig, start + signal.ltcBegins);
    ASSERT_GE (first, 0);
    EXPECT_LE (first - start - signal.ltcBegins, (juce::int64) (0.3 * sampleRate));
}

TEST (LtcRelock, NoSignalReplacesNothing)
{
    // Digital silence, and hiss too faint to swing the decoder's 8-bit samples across their
    // centre. A signal that follows is still read at once.
    for (const double hissDb : { -200.0, -50.0 })
    {
        SCOPED_TRACE (hissDb);
        Rig rig (blockSize);
        juce::Random random (6);

        for (int second = 0; second < 5; ++second)
        {
            rig.run (whiteNoise (random, (int) sampleRate, hissDb), {});
            juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        }

        EXPECT_EQ (rig.processor.getNumDecoderReplacements(), 0);

        const auto start = rig.position;
        rig.run (encodeLtc (25.0, ltcStart, 25), {});
        const auto first = firstFrameAfter (rig, start);
        ASSERT_GE (first, 0);
        EXPECT_LE (first - start, (juce::int64) (0.1 * sampleRate));
    }
}

//==============================================================================
namespace
{
/** 25 fps LTC as a machine plays it at `speed` times its speed, at the test's sample rate. */
std::vector<float> shuttledLtc (double speed, int numFrames)
{
    return encodeLtc (25.0, { 2, 0, 0, 0 }, numFrames, -6.0, sampleRate / speed);
}

int frameNumber (const Timecode& t)
{
    return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 25 + t.frames;
}

/** Every frame a bare libltc decoder finds, fed through libltc's float entry point. */
std::vector<int> framesOfABareDecoder (const std::vector<float>& samples)
{
    auto* decoder = ltc_decoder_create ((int) (sampleRate / 25.0), 64);
    std::vector<float> block (blockSize);
    std::vector<int> frames;
    LTCFrameExt frame;

    for (size_t start = 0; start < samples.size(); start += blockSize)
    {
        const auto n = std::min ((size_t) blockSize, samples.size() - start);
        std::copy (samples.begin() + (long) start, samples.begin() + (long) (start + n), block.begin());
        ltc_decoder_write_float (decoder, block.data(), n, (ltc_off_t) start);

        while (ltc_decoder_read (decoder, &frame) > 0)
            frames.push_back (frameNumber (timecodeFromLtcFrame (frame.ltc)));
    }

    ltc_decoder_free (decoder);
    return frames;
}

/** Every frame the reader hands on, in blocks of `size`. */
std::vector<int> framesOfTheReader (const std::vector<float>& samples, int size)
{
    LtcReader reader;
    reader.prepare (sampleRate, size);
    juce::AudioBuffer<float> buffer (2, size);
    std::vector<int> frames;

    for (size_t start = 0; start < samples.size(); start += (size_t) size)
    {
        const auto n = (int) std::min ((size_t) size, samples.size() - start);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, samples.data() + start, n);
        buffer.clear (1, 0, n);

        reader.process (buffer, (juce::int64) start, false, [&] (const LTCFrameExt& frame) {
            frames.push_back (frameNumber (timecodeFromLtcFrame (frame.ltc)));
        });
    }

    return frames;
}
} // namespace

TEST (LtcRelock, NoFrameFromBeforeASilenceComesOutAfterIt)
{
    // The tape stops between two takes: a second of nothing, then timecode that starts again
    // further on. The cut-off frame of the first take must not surface when the second begins.
    for (const double cutSeconds : { 2.0, 2.013, 2.027 })
    {
        SCOPED_TRACE (cutSeconds);
        Rig rig (blockSize);
        rig.processor.sendFullFrame = true;

        auto firstTake = encodeLtc (25.0, ltcStart, 60);
        firstTake.resize ((size_t) (cutSeconds * sampleRate));
        rig.run (firstTake, {});
        rig.runSilence ((int) sampleRate);

        const auto resume = rig.position;
        const Timecode secondStart { 1, 0, 5, 0 };
        rig.run (encodeLtc (25.0, secondStart, 50), {});

        int framesAfter = 0;

        for (size_t i = 0; i < rig.taken.size(); ++i)
        {
            if (rig.takenInBlock[i] < resume)
                continue;

            ++framesAfter;
            const auto t = rig.taken[i];
            EXPECT_GE (t.seconds, secondStart.seconds) << t.toString() << " at sample " << rig.takenInBlock[i];
        }

        // Of 50 frames the last is still pending; the new take is a jump, taken once frames in
        // a row agree on it.
        EXPECT_GE (framesAfter, 50 - 1 - (FrameContinuity::framesToConfirm - 1));
        EXPECT_LE (framesAfter, 50 - 1 - (FrameContinuity::framesToConfirm - 1) + 1);
    }
}

TEST (LtcRelock, ReadsEveryFrameABareDecoderReadsAtShuttleSpeeds)
{
    const double speeds[] = { 0.2, 0.25, 0.35, 0.5, 1.0, 2.0, 4.0, 10.0 };
    const int blockSizes[] = { 32, 512, 2048, 8192 };

    for (const auto speed : speeds)
    {
        // Forty frames, or about a second of signal when that is longer.
        const auto numFrames = juce::jmax (40, (int) (25.0 * speed));
        const auto ltc = shuttledLtc (speed, numFrames);
        const auto bare = framesOfABareDecoder (ltc);

        // At ordinary speeds the comparison only means something if the bare decoder reads.
        if (speed <= 4.0)
        {
            EXPECT_GE (bare.size(), (size_t) numFrames - 3) << speed << "x";
        }

        for (const auto size : blockSizes)
        {
            SCOPED_TRACE (juce::String (speed) + "x in blocks of " + juce::String (size));
            const auto read = framesOfTheReader (ltc, size);

            // Each frame once, in the order played.
            for (size_t i = 1; i < read.size(); ++i)
                EXPECT_LT (read[i - 1], read[i]);

            for (const auto f : bare)
                EXPECT_TRUE (std::binary_search (read.begin(), read.end(), f)) << "frame " << f % 25 << " missed";

            // And the processor takes every one of them: none looks damaged to it.
            Rig rig (size);
            std::vector<int> taken;
            rig.processor.onFrameDecoded = [&] { taken.push_back (frameNumber (rig.processor.currentTimecode.load())); };
            rig.run (ltc, {});
            EXPECT_EQ (taken, read);
        }
    }
}
