/*
 * Checks that the timecode reader finds the signal again after noise, which can leave a bare
 * libltc decoder without a lock. The same seeded signals go through a bare decoder, to show that
 * the trouble is real, and through the full processor, which must lock within 0.3 s. Further tests
 * cover how decoder replacements are limited: a clean signal needs none, and without a message
 * loop the stock of spares runs out.
 */
#include <gtest/gtest.h>

#include "LtcTestSignals.h"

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
    // Level and noise come from the same generator in a fixed order, so a seed stands for one
    // exact signal. The length of the noise is set first because it is also the sample at which
    // the timecode begins.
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
    // libltc takes the samples per video frame and a queue length. The decoder is a plain C object
    // and has to be freed by hand, so any early return added below must free it too.
    auto* decoder = ltc_decoder_create ((int) (sampleRate / 25.0), blockSize);
    std::vector<std::pair<int, Timecode>> frames;
    std::vector<float> block (blockSize);

    for (int start = 0, index = 0; start < (int) samples.size(); start += blockSize, ++index)
    {
        const int n = juce::jmin (blockSize, (int) samples.size() - start);
        // The last block may be short. Only its n samples are copied and passed on, so what the
        // buffer still holds from the block before is never decoded.
        std::copy (samples.begin() + start, samples.begin() + start + n, block.begin());
        ltc_decoder_write_float (decoder, block.data(), (size_t) n, 0);

        LTCFrameExt frame;

        // One read per block is enough, because a block of 512 samples is shorter than a frame,
        // which takes 1600 samples even at 30 fps.
        if (ltc_decoder_read (decoder, &frame) > 0)
            frames.push_back ({ index, timecodeFromLtcFrame (frame.ltc) });
    }

    ltc_decoder_free (decoder);
    return frames;
}

/** Sample at which the first full-frame message at or after `from` went out. */
juce::int64 firstFrameAfter (const Rig& rig, juce::int64 from)
{
    for (const auto& e : rig.fullFrames())
        if (e.position >= from)
            return e.position;

    // -1 can't be a real position, so callers assert that the result isn't negative before they
    // measure a delay with it.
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
        // Four seconds carry 100 frames; fewer than 50 decoded counts as locked out.
        lockedOut += decodeWithoutRelocking (signal.samples).size() < 50 ? 1 : 0;
    }

    std::cout << "bare decoder locked out in " << lockedOut << " of " << numTrials << " trials" << std::endl;
    // One lockout is enough, as the noise decides which seeds provoke it.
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

        // Counting from the start of the timecode leaves out anything decoded from the noise by
        // chance.
        const auto first = firstFrameAfter (rig, signal.ltcBegins);
        ASSERT_GE (first, 0);
        // 0.3 s is 7.5 frames at 25 fps.
        EXPECT_LE (first - signal.ltcBegins, (juce::int64) (0.3 * sampleRate));
        EXPECT_GE (rig.fullFrames().size(), 95u);
        // The last of the 100 frames is 01:00:03:24, and the one before it is the last expected to
        // be decoded.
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
        // The first part ends at 01:00:01:24 and this one starts at 01:00:03:00, so the reader has
        // to take up new labels and can't pass by counting on from the old ones.
        const NoiseThenLtc after (seed, 0.5, 2.0, { 1, 0, 3, 0 });

        Rig rig (blockSize);
        rig.run (concatenate ({ before, after.samples }), {});

        const auto burst = (juce::int64) before.size();
        // ltcBegins counts from the start of the second part, so the length of the first is added
        // to get a position in the whole run.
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
        const auto frames = rig.fullFrames();
        ASSERT_EQ (frames.size(), expected.size());

        for (size_t i = 0; i < frames.size(); ++i)
        {
            EXPECT_EQ (timecodeOfFullFrame (frames[i]), expected[i].second);
            // A message is stamped at the start of the block in which its frame was taken, hence
            // block index times block size.
            EXPECT_EQ (frames[i].position, (juce::int64) expected[i].first * blockSize);
        }

        EXPECT_EQ (rig.processor.getNumDecoderReplacements(), 0);
    }
}

TEST (LtcRelock, ReplacementsAreBoundedWithoutAMessageLoop)
{
    Rig rig (blockSize);
    // Nothing dispatches messages during this run, so the spares aren't topped up and the
    // replacements stop at the number in stock.
    rig.runSilence ((int) (sampleRate * 4));
    EXPECT_EQ (rig.processor.getNumDecoderReplacements(), LtcReader::numSpareDecoders);

    // A device restart stocks the spares again.
    rig.processor.prepareToPlay (sampleRate, blockSize);
    const NoiseThenLtc signal (5, 0.5, 1.0);
    rig.run (signal.samples, {});
    // The count has to pass the size of the first stock, which shows that spares added by the
    // restart were put to use.
    EXPECT_GT (rig.processor.getNumDecoderReplacements(), LtcReader::numSpareDecoders);
    EXPECT_EQ (rig.processor.currentTimecode.load(), (Timecode { 1, 0, 0, 23 }));
}

TEST (LtcRelock, TheMessageLoopKeepsTheSparesStocked)
{
    Rig rig (blockSize);

    // Ten seconds of silence use up far more decoders than prepareToPlay made.
    for (int second = 0; second < 10; ++second)
    {
        rig.runSilence ((int) sampleRate);
        // Gives the message thread time to refill the stock between the seconds of audio; without
        // it the count would stay at the limit of the test above.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    }

    EXPECT_GE (rig.processor.getNumDecoderReplacements(), 40);

    const NoiseThenLtc signal (9, 0.5, 1.0);
    // The rig has already run ten seconds, so positions in the new signal are measured from here.
    const auto start = rig.position;
    rig.run (signal.samples, {});

    const auto first = firstFrameAfter (rig, start + signal.ltcBegins);
    ASSERT_GE (first, 0);
    EXPECT_LE (first - start - signal.ltcBegins, (juce::int64) (0.3 * sampleRate));
}
