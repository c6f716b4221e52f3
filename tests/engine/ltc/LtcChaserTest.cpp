#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace LtcTestSignals;

namespace
{
/** A frame libltc's decoder finds, placed where it begins in the signal whichever way it
    plays.
*/
struct Decoded
{
    Timecode timecode;
    juce::int64 first = 0, last = 0;
    bool reverse = false;
    LTCFrame ltc {};
};

std::vector<Decoded> decodeAll (std::vector<float> samples, double samplesPerFrame)
{
    auto* decoder = ltc_decoder_create ((int) samplesPerFrame, 32);
    std::vector<Decoded> frames;
    LTCFrameExt frame;

    for (size_t offset = 0; offset < samples.size(); offset += 256)
    {
        const auto n = std::min ((size_t) 256, samples.size() - offset);
        ltc_decoder_write_float (decoder, samples.data() + offset, n, (ltc_off_t) offset);

        while (ltc_decoder_read (decoder, &frame) > 0)
        {
            SMPTETimecode t;
            ltc_frame_to_time (&t, &frame.ltc, 0);
            frames.push_back ({ { t.hours, t.mins, t.secs, t.frame }, std::min (frame.off_start, frame.off_end), std::max (frame.off_start, frame.off_end), frame.reverse != 0, frame.ltc });
        }
    }

    ltc_decoder_free (decoder);
    return frames;
}

/** The frames of a signal in the order they play, each placed where it begins in time. A
    frame played backwards is only known for one once the frame after it has come, so a
    signal that runs backwards is read turned round, forwards, and its frames put back in
    place.
*/
std::vector<Decoded> framesInTime (const std::vector<float>& samples, double samplesPerFrame, bool backwards)
{
    if (! backwards)
        return decodeAll (samples, samplesPerFrame);

    auto frames = decodeAll (reversed (samples), samplesPerFrame);
    const auto mirror = (juce::int64) samples.size() - 1;

    for (auto& f : frames)
        f = { f.timecode, mirror - f.last, mirror - f.first, true, f.ltc };

    std::reverse (frames.begin(), frames.end());
    return frames;
}

/** Whether frame k of a decoded signal directly follows the one before it, with no silence
    or lost frame between: only such a frame is placed well by the decoder.
*/
bool followsOn (const std::vector<Decoded>& frames, size_t k, double period)
{
    return k > 0 && (double) (frames[k].first - frames[k - 1].first) < 1.5 * period;
}

constexpr double freewheelSeconds = 1.0;
constexpr int trailingSilence = (int) (2.5 * sampleRate);
constexpr juce::int64 oneMs = (juce::int64) (sampleRate / 1000.0);

std::vector<float> withTrailingSilence (std::vector<float> input)
{
    input.resize (input.size() + (size_t) trailingSilence, 0.0f);
    return input;
}

std::vector<float> chase (const std::vector<float>& input, int lead)
{
    Rig rig;
    rig.processor.setFreewheelSeconds (freewheelSeconds);
    rig.processor.setOffset ({});
    rig.processor.setTimecodeSource (TimecodeSource::ltcInput);
    rig.processor.setGenerateMode (GenerateMode::chaseSource);
    rig.processor.setChaseLead (lead);
    rig.processor.setGenerating (true, 0, 0, 0, 0);
    EXPECT_TRUE (rig.processor.generating.load());
    EXPECT_FALSE (rig.processor.readsOwnOutput());
    rig.run (input, input);
    EXPECT_EQ (rig.out0, rig.out1);
    return rig.out0;
}

void setUserBits (LTCFrame& frame, juce::uint32 bits)
{
    frame.user1 = bits & 0xf;
    frame.user2 = (bits >> 4) & 0xf;
    frame.user3 = (bits >> 8) & 0xf;
    frame.user4 = (bits >> 12) & 0xf;
    frame.user5 = (bits >> 16) & 0xf;
    frame.user6 = (bits >> 20) & 0xf;
    frame.user7 = (bits >> 24) & 0xf;
    frame.user8 = (bits >> 28) & 0xf;
}

juce::uint32 userBitsOf (const LTCFrame& f)
{
    return (juce::uint32) f.user1 | ((juce::uint32) f.user2 << 4) | ((juce::uint32) f.user3 << 8) | ((juce::uint32) f.user4 << 12)
        | ((juce::uint32) f.user5 << 16) | ((juce::uint32) f.user6 << 20) | ((juce::uint32) f.user7 << 24)
        | ((juce::uint32) f.user8 << 28);
}

constexpr juce::uint32 sourceUserBits = 0x89abcdef;

struct ChaseCase
{
    const char* name;
    FrameRate rate;
    std::function<std::vector<float>()> makeInput;
    int lead;
    int jumps; // label discontinuities the output must show, no more
    bool backwards;
    juce::int64 settleFrom;                      // input samples where the output may still run as before (a jump
    juce::int64 settleUntil;                     // not yet confirmed, a new speed not yet measured)
    bool userBits;                               // the source carries sourceUserBits and flags
    double longestGap = 2.2;                     // periods from one frame's start to the next after a jump
    juce::int64 silentFrom = 0, silentUntil = 0; // input samples where the output must have stopped
};

const FrameRate fps25 { 25, false, false };
const FrameRate fps30Drop { 30, true, false };
constexpr int period25 = 1920;

std::vector<ChaseCase> chaseCases()
{
    return {
        { "dropout shorter than the freewheel time, user bits", fps25,
          [] {
              auto ltc = encodeLabels (fps25, labelsFrom ({ 1, 0, 0, 0 }, 150, fps25), -6.0, sampleRate, [] (LTCFrame& f, size_t) {
                  setUserBits (f, sourceUserBits);
                  f.biphase_mark_phase_correction = 1; // a binary group flag at 25
                  f.binary_group_flag_bit1 = 1;
                  ltc_frame_set_parity (&f, LTC_TV_625_50);
              });
              std::fill (ltc.begin() + 60 * period25, ltc.begin() + 70 * period25, 0.0f);
              return ltc;
          },
          256, 0, false, 0, 0, true },
        { "dropout longer than the freewheel time", fps25,
          [] {
              auto ltc = encodeLabels (fps25, labelsFrom ({ 1, 0, 0, 0 }, 160, fps25));
              std::fill (ltc.begin() + 60 * period25, ltc.begin() + 100 * period25, 0.0f);
              return ltc;
          },
          256, 1, false, 0, 0, false, 25.0, 60 * period25 + (juce::int64) (freewheelSeconds * sampleRate) + 2 * period25,
          100 * period25 },
        { "damaged frames", fps25,
          [] {
              auto ltc = encodeLabels (fps25, labelsFrom ({ 1, 0, 0, 0 }, 150, fps25), -6.0, sampleRate, [] (LTCFrame& f, size_t i) {
                  if (i == 60)
                      f.secs_tens = 7;
              });
              std::fill (ltc.begin() + 90 * period25 + 600, ltc.begin() + 90 * period25 + 900, 0.0f);
              return ltc;
          },
          0, 0, false, 0, 0, false },
        { "splice", fps25,
          [] {
              auto labels = labelsFrom ({ 1, 0, 0, 0 }, 60, fps25);
              const auto after = labelsFrom ({ 10, 0, 0, 0 }, 90, fps25);
              labels.insert (labels.end(), after.begin(), after.end());
              return encodeLabels (fps25, labels);
          },
          256, 1, false, 60 * period25, 65 * period25, false },
        { "varispeed 1.0 to 1.1", fps25,
          [] {
              return concatenate ({ encodeLabels (fps25, labelsFrom ({ 1, 0, 0, 0 }, 60, fps25)),
                                    encodeLabels (fps25, labelsFrom ({ 1, 0, 2, 10 }, 90, fps25), -6.0, sampleRate / 1.1) });
          },
          256, 0, false, 60 * period25, 76 * period25, false },
        { "backwards", fps25, [] { return reversed (encodeLabels (fps25, labelsFrom ({ 1, 0, 4, 0 }, 150, fps25))); }, 256, 0, true,
          0, 0, false },
        { "30 drop-frame across a minute", fps30Drop,
          [] { return encodeLabels (fps30Drop, labelsFrom ({ 0, 0, 58, 0 }, 150, fps30Drop)); }, 300, 0, false, 0, 0, false },
    };
}
} // namespace

TEST (LtcChaser, RegeneratesTheSourceWholeAndContinuousAtItsEdges)
{
    for (const auto& c : chaseCases())
    {
        SCOPED_TRACE (c.name);
        const auto input = withTrailingSilence (c.makeInput());
        const auto period = sampleRate / c.rate.realFramesPerSecond();
        const auto source = framesInTime (input, period, c.backwards);
        const auto output = chase (input, c.lead);
        const auto generated = framesInTime (output, period, c.backwards);

        for (const auto& f : decodeAll (output, period))
            EXPECT_EQ (f.reverse, c.backwards) << f.timecode.toString();

        ASSERT_GE (source.size(), 110u);
        ASSERT_GE (generated.size(), 110u);

        // Every frame follows the one before by one, backwards when the source runs so, except
        // for the jumps; a jump waits at most a frame of silence.
        int jumps = 0;

        for (size_t k = 0; k < generated.size(); ++k)
        {
            const auto& g = generated[k];
            EXPECT_EQ (g.ltc.dfbit != 0, c.rate.usesDropFrame()) << "frame " << k;

            if (c.userBits)
            {
                EXPECT_EQ (userBitsOf (g.ltc), sourceUserBits) << "frame " << k;
                EXPECT_EQ (g.ltc.biphase_mark_phase_correction, 1u) << "frame " << k;
                EXPECT_EQ (g.ltc.binary_group_flag_bit1, 1u) << "frame " << k;
            }

            if (k == 0)
                continue;

            const auto& before = generated[k - 1];
            const auto expected = c.backwards ? TimecodeArithmetic::previous (before.timecode, c.rate)
                                              : TimecodeArithmetic::next (before.timecode, c.rate);
            const bool jump = g.timecode != expected;
            jumps += jump ? 1 : 0;
            EXPECT_TRUE (! jump || c.jumps > 0) << "frame " << k << " " << g.timecode.toString() << " after "
                                                << before.timecode.toString() << " at " << g.first;
            EXPECT_LE ((double) (g.first - before.first), (jump ? c.longestGap : 1.2) * period)
                << "frame " << k << " " << g.timecode.toString() << " after " << before.timecode.toString();
        }

        EXPECT_EQ (jumps, c.jumps);

        // Once locked, each frame is the source's frame whose start it leaves the output with,
        // within a millisecond, the lead made up.
        int compared = 0;

        for (size_t k = 0; k < generated.size(); ++k)
        {
            const auto at = generated[k].first + c.lead;

            if (! followsOn (generated, k, period) || (at >= c.settleFrom && at < c.settleUntil))
                continue;

            const auto nearest = std::min_element (source.begin(), source.end(), [at] (const Decoded& a, const Decoded& b) {
                return std::abs (a.first - at) < std::abs (b.first - at);
            });
            const auto index = (size_t) (nearest - source.begin());

            // A frame the source lost, or one it plays out of sequence, says nothing here.
            if (std::abs ((double) (nearest->first - at)) > 0.5 * period || ! followsOn (source, index, period)
                || nearest->timecode
                    != (c.backwards ? TimecodeArithmetic::previous (source[index - 1].timecode, c.rate)
                                    : TimecodeArithmetic::next (source[index - 1].timecode, c.rate)))
                continue;

            ++compared;
            EXPECT_EQ (generated[k].timecode, nearest->timecode) << "frame " << k << " at " << at;
            EXPECT_LE (std::abs (nearest->first - at), oneMs) << "frame " << k << " " << generated[k].timecode.toString();
        }

        EXPECT_GE (compared, 90);

        // Never a broken frame: each stretch of signal holds whole frames and nothing else,
        // its closing transition aside.
        size_t next = 0;

        for (size_t i = 0; i < output.size();)
        {
            if (output[i] == 0.0f)
            {
                ++i;
                continue;
            }

            auto end = i;

            while (end < output.size() && output[end] != 0.0f)
                ++end;

            while (next < generated.size() && generated[next].first < (juce::int64) i - 4)
                ++next;

            auto last = next;

            while (last < generated.size() && generated[last].first < (juce::int64) end)
                ++last;

            ASSERT_GT (last, next) << "no whole frame in the signal from " << i << " to " << end;
            const auto covered = (double) (generated[last - 1].last + 1 - generated[next].first);
            EXPECT_NEAR ((double) (end - i), covered, 0.1 * period) << "signal from " << i << " to " << end;
            next = last;
            i = end;
        }

        for (auto i = c.silentFrom; i < c.silentUntil; ++i)
            ASSERT_EQ (output[(size_t) (i - c.lead)], 0.0f) << "at " << i - c.lead;

        // Past the source's end the output counts on for the freewheel time, then falls
        // silent for good.
        const auto sourceEnd = (juce::int64) (input.size() - (size_t) trailingSilence);
        const auto expectedStop = (double) (sourceEnd - c.lead) + freewheelSeconds * sampleRate;
        EXPECT_NEAR ((double) generated.back().last, expectedStop, 2.0 * period);
        const auto silentFrom = (size_t) generated.back().last + 64;
        ASSERT_LT (silentFrom, output.size());
        EXPECT_TRUE (std::all_of (output.begin() + (std::ptrdiff_t) silentFrom, output.end(), [] (float s) { return s == 0.0f; }));
    }
}
