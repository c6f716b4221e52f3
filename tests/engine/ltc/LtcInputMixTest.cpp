/*
 * Checks the mix that adds two float channels, turns the sum into libltc's 8-bit samples and
 * reports the lowest and highest of them. pathsHere lists the scalar, SSE2 and AVX2 variants this
 * machine can run, and each is compared sample for sample with expectedSample, a plain
 * one-at-a-time calculation. The tests also cover block lengths around the vector widths, a
 * missing channel, and clearing the source channels in the same pass.
 */
#include <gtest/gtest.h>

#include "engine/ltc/LtcInputMix.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// libltc's own conversion of a float sample, with the sum limited to full scale first.
ltcsnd_sample_t expectedSample (float left, float right)
{
    // The sum is limited, not the single channels: 3.0 and -3.0 cancel to the centre. Infinities
    // of opposite sign add up to NaN, which counts as full scale.
    const auto sum = left + right;
    const auto limited = std::isnan (sum) ? 1.0f : std::max (-1.0f, std::min (1.0f, sum));
    // The cast cuts off the fraction: -1 gives 1, 0 gives 128, 0.5 gives 191 (from 191.5) and 1
    // gives 255.
    return (ltcsnd_sample_t) (128.0f + limited * 127.0f);
}

// Instructions the processor lacks would end the test run, so a wide path is listed only if
// fastestPath reports it or a wider one.
std::vector<LtcInputMix::Path> pathsHere()
{
    std::vector<LtcInputMix::Path> paths { LtcInputMix::Path::scalar };

    if (LtcInputMix::fastestPath() != LtcInputMix::Path::scalar)
        paths.push_back (LtcInputMix::Path::sse2);

    if (LtcInputMix::fastestPath() == LtcInputMix::Path::avx2)
        paths.push_back (LtcInputMix::Path::avx2);

    return paths;
}

const char* nameOf (LtcInputMix::Path p)
{
    return p == LtcInputMix::Path::avx2 ? "avx2" : p == LtcInputMix::Path::sse2 ? "sse2" : "scalar";
}
} // namespace

// Every path on every length up to past two of the widest steps, so each one's tail is taken
// by the next narrower; the values include what a wide path could get wrong: the limits, NaN,
// infinities, values just inside and outside full scale, and the centre.
TEST (LtcInputMix, EveryPathGivesLibltcsSamplesAndTheirRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<float> specials { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 0.999f, -0.999f, 1.001f, -1.001f, 3.0f,
                                        -3.0f, 1.0e30f, -1.0e30f, nan, inf, -inf, 1.0f / 127.0f, -1.0f / 254.0f, 1.0e-40f };
    std::mt19937 random (7);
    std::uniform_real_distribution<float> wide (-1.3f, 1.3f);

    for (const auto path : pathsHere())
    {
        for (int count = 0; count <= 80; ++count)
        {
            std::vector<float> left ((size_t) count), right ((size_t) count);

            for (int i = 0; i < count; ++i)
            {
                // Steps of 7 through 20 values reach them all, and adding `count` moves them to
                // other positions at each length. Where i is a multiple of 15, both channels take
                // a special value.
                left[(size_t) i] = i % 3 == 0 ? specials[(size_t) (i * 7 + count) % specials.size()] : wide (random);
                right[(size_t) i] = i % 5 == 0 ? specials[(size_t) (i + count) % specials.size()] : wide (random);
            }

            // One element more than asked for, set to 77, shows whether a path writes past the
            // end.
            std::vector<ltcsnd_sample_t> out ((size_t) count + 1, 77);
            LtcInputMix::Range range;
            // The two null pointers ask for no clearing, so the inputs are still there to compare
            // with.
            LtcInputMix::mix (left.data(), right.data(), nullptr, nullptr, out.data(), count, range, path);

            // Starting the wrong way round lets the first sample set both. For an empty block they
            // stay at 255 and 0, which the reported range must match.
            ltcsnd_sample_t lowest = 255, highest = 0;

            for (int i = 0; i < count; ++i)
            {
                const auto expected = expectedSample (left[(size_t) i], right[(size_t) i]);
                ASSERT_EQ ((int) out[(size_t) i], (int) expected)
                    << nameOf (path) << ", " << count << " samples, at " << i << ": " << left[(size_t) i] << " + " << right[(size_t) i];
                lowest = std::min (lowest, expected);
                highest = std::max (highest, expected);
            }

            EXPECT_EQ (out[(size_t) count], 77) << nameOf (path) << " wrote past " << count << " samples";
            EXPECT_EQ ((int) range.lowest, (int) lowest) << nameOf (path) << ", " << count;
            EXPECT_EQ ((int) range.highest, (int) highest) << nameOf (path) << ", " << count;
        }
    }
}

TEST (LtcInputMix, SilencesTheChannelsItReadsInPlaceAndTakesAMissingOneAsSilence)
{
    for (const auto path : pathsHere())
    {
        // The lengths lie on and beside multiples of 16 and 32, where a wide loop hands over to
        // its tail.
        for (const int count : { 1, 15, 16, 31, 32, 33, 100, 512 })
        {
            std::vector<float> left ((size_t) count + 1), right ((size_t) count + 1);

            for (int i = 0; i <= count; ++i)
            {
                // The peaks add up to 0.7 at most, so limiting plays no part here.
                left[(size_t) i] = 0.4f * std::sin ((float) i * 0.3f);
                right[(size_t) i] = 0.3f * std::cos ((float) i * 0.7f);
            }

            std::vector<ltcsnd_sample_t> expected ((size_t) count), leftOnly ((size_t) count), out ((size_t) count);

            // Worked out before the in-place call below, which wipes both inputs.
            for (int i = 0; i < count; ++i)
                expected[(size_t) i] = expectedSample (left[(size_t) i], right[(size_t) i]);

            for (int i = 0; i < count; ++i)
                leftOnly[(size_t) i] = expectedSample (left[(size_t) i], 0.0f);

            std::vector<ltcsnd_sample_t> mono ((size_t) count);
            LtcInputMix::Range monoRange;
            // A null second channel must give the same as one full of zeros. Nothing is cleared
            // yet, as `left` is needed again.
            LtcInputMix::mix (left.data(), nullptr, nullptr, nullptr, mono.data(), count, monoRange, path);
            EXPECT_EQ (mono, leftOnly) << nameOf (path) << ", " << count;

            const auto lastLeft = left[(size_t) count], lastRight = right[(size_t) count];
            LtcInputMix::Range range;
            // Source and destination are the same memory, so a path has to read its samples before
            // it zeroes them; clearing too early would show up as 128 in `out`.
            LtcInputMix::mix (left.data(), right.data(), left.data(), right.data(), out.data(), count, range, path);
            EXPECT_EQ (out, expected) << nameOf (path) << ", " << count;

            for (int i = 0; i < count; ++i)
                ASSERT_TRUE (left[(size_t) i] == 0.0f && right[(size_t) i] == 0.0f) << nameOf (path) << ", " << count << " at " << i;

            // The sample after the block is not the mix's to touch.
            EXPECT_EQ (left[(size_t) count], lastLeft);
            EXPECT_EQ (right[(size_t) count], lastRight);
        }
    }
}
