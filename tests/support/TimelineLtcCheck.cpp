/*
 * Checks generated LTC against the timeline it was laid on. The output is first cut into stretches
 * in which the timeline advances by exactly one per sample, and each stretch is then read twice on
 * its own. The first pass works out which frames must be there and looks for them among the parsed
 * bits; the second starts from what libltc decodes and asks which label belongs at that place.
 * Both add their failures and counts to one result.
 */
#include "TimelineLtcCheck.h"
#include "LtcTestSignals.h"

#include "engine/ltc/HostTimelineGenerator.h"

#include <cmath>

namespace TimelineLtcCheck
{
namespace
{
struct Stretch
{
    size_t first = 0, length = 0; // in output samples
    juce::int64 timelineStart = 0;
};

// Samples marked negative belong to no stretch, and any jump, forwards or backwards, starts a new
// one. The timeline -1, 10, 11, 12, 50, 51 gives two: first 1, length 3, start 10, and first 4,
// length 2, start 50.
std::vector<Stretch> stretchesOf (const TimelineOfSamples& timeline)
{
    std::vector<Stretch> stretches;

    for (size_t i = 0; i < timeline.size();)
    {
        if (timeline[i] < 0)
        {
            ++i;
            continue;
        }

        size_t end = i + 1;

        while (end < timeline.size() && timeline[end] == timeline[end - 1] + 1)
            ++end;

        stretches.push_back ({ i, end - i, timeline[i] });
        i = end;
    }

    return stretches;
}
} // namespace

// A timeline without stretches returns no failures and zero counts, so an empty failure list alone
// does not show that a frame was checked.
Result check (const std::vector<float>& output, const TimelineOfSamples& timeline, const Timecode& offset,
              const FrameRate& rate, double sampleRate)
{
    Result result;
    const auto samplesPerFrame = sampleRate / rate.realFramesPerSecond();
    auto fail = [&] (const juce::String& s) { result.failures.push_back (s.toStdString()); };

    for (const auto& stretch : stretchesOf (timeline))
    {
        const std::vector<float> samples (output.begin() + (std::ptrdiff_t) stretch.first,
                                          output.begin() + (std::ptrdiff_t) (stretch.first + stretch.length));
        const auto parsed = LtcTestSignals::parseFrames (samples, samplesPerFrame);
        const auto stretchEnd = stretch.timelineStart + (juce::int64) stretch.length;

        // Every frame that lies whole inside the stretch.
        for (auto n = (juce::int64) std::ceil ((double) stretch.timelineStart / samplesPerFrame);
             (double) (n + 1) * samplesPerFrame <= (double) stretchEnd; ++n)
        {
            const auto frameStart = (double) n * samplesPerFrame;
            // A frame may start between samples: with 1601.6 samples per frame, frame 1 starts at
            // 1601.6, and rounding down to 1601 would land in frame 0.
            const auto label = HostTimelineGenerator::timecodeAt ((juce::int64) std::ceil (frameStart), offset, rate, sampleRate);
            // Counted before the search, so a missing frame counts too.
            ++result.framesChecked;

            const auto found = std::find_if (parsed.begin(), parsed.end(), [&] (const LtcTestSignals::ParsedFrame& f) {
                return f.timecode == label && std::abs ((double) (stretch.timelineStart + f.startSample) - frameStart) <= 1.0;
            });

            if (found == parsed.end())
                fail ("frame " + label.toString() + " missing or not within a sample of timeline sample "
                      + juce::String (frameStart, 1));
        }

        // libltc's own reading of the same stretch: every frame it finds whole inside it has
        // the label of the place it covers.
        auto* decoder = ltc_decoder_create ((int) samplesPerFrame, 64);
        // Position 0 makes the decoder's offsets relative to the stretch, as the bounds test below
        // and the sum for the middle need.
        ltc_decoder_write_float (decoder, const_cast<float*> (samples.data()), samples.size(), 0);
        LTCFrameExt frame;

        while (ltc_decoder_read (decoder, &frame) > 0)
        {
            if (frame.off_start < 0 || frame.off_end >= (ltc_off_t) samples.size())
                continue;

            SMPTETimecode time {};
            ltc_frame_to_time (&time, &frame.ltc, 0);
            const Timecode decoded { time.hours, time.mins, time.secs, time.frame };
            // The middle lies furthest from both neighbouring labels, so a small error in the
            // decoded edges does not change the expected one.
            const auto middle = stretch.timelineStart + (juce::int64) ((frame.off_start + frame.off_end) / 2);
            const auto expected = HostTimelineGenerator::timecodeAt (middle, offset, rate, sampleRate);
            ++result.framesDecoded;

            if (decoded != expected)
                fail ("libltc read " + decoded.toString() + " where the timeline holds " + expected.toString());
        }

        ltc_decoder_free (decoder);
    }

    return result;
}
} // namespace TimelineLtcCheck
