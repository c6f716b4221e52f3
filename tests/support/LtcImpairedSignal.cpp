/*
 * Synthesises LTC in two passes: the 80 bits of each frame become exact transition times in
 * fractions of a sample, then each output sample is computed from the transitions close to it.
 * Timing and data faults enter the first pass, level and edge shape the second; dropout and
 * reversal act on the finished samples. The result also collects the truth to measure against:
 * labels, frame starts and the jitter applied.
 */
#include "LtcImpairedSignal.h"

#include "engine/timecode/TimecodeArithmetic.h"

#include <ltc.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
LTC_TV_STANDARD standardFor (int fps, bool dropFrame)
{
    if (fps == 25)
        return LTC_TV_625_50;

    if (fps == 24)
        return LTC_TV_FILM_24;

    // Any rate but 24 and 25 lands here, and only here does drop frame count.
    return dropFrame ? LTC_TV_525_60 : LTC_TV_1125_60;
}
} // namespace

ImpairedLtc::Result ImpairedLtc::render() const
{
    Result result;
    const FrameRate rate { framesPerSecond, dropFrame, pulledDown };
    const double fps = rate.realFramesPerSecond() * (1.0 + speedPpm * 1.0e-6);
    // At 48 kHz and 25 fps a frame is 1920 samples, a bit cell 24 and half a cell 12.
    const double period = sampleRate / fps;
    const double lead = leadInSeconds * sampleRate;
    const auto standard = standardFor (framesPerSecond, dropFrame);

    std::mt19937 random (seed);
    std::normal_distribution<double> displacement (0.0, jitterUs * 1.0e-6 * sampleRate);
    std::vector<double> transitions;
    double sumSquares = 0.0;
    auto label = start;

    double edgeSquares = 0.0;

    for (int f = 0; f < numFrames; ++f)
    {
        if (f == jumpAtFrame)
            label = jumpTo;

        SMPTETimecode st {};
        st.hours = (unsigned char) label.hours;
        st.mins = (unsigned char) label.minutes;
        st.secs = (unsigned char) label.seconds;
        st.frame = (unsigned char) label.frames;
        LTCFrame frame {};
        ltc_frame_reset (&frame);
        ltc_time_to_frame (&frame, &st, standard, LTC_NO_PARITY);
        frame.dfbit = dropFrame ? 1 : 0;
        // Lowest nibble first: userBits 0x12345678 puts 8 in user1 and 1 in user8.
        frame.user1 = userBits & 15;
        frame.user2 = (userBits >> 4) & 15;
        frame.user3 = (userBits >> 8) & 15;
        frame.user4 = (userBits >> 12) & 15;
        frame.user5 = (userBits >> 16) & 15;
        frame.user6 = (userBits >> 20) & 15;
        frame.user7 = (userBits >> 24) & 15;
        frame.user8 = (userBits >> 28) & 15;

        // Parity depends on the other bits of the frame, so it comes after them.
        if (! skipParity)
            ltc_frame_set_parity (&frame, standard);

        const auto* bytes = reinterpret_cast<const unsigned char*> (&frame);
        const double frameStart = lead + f * period;
        const bool broken = std::find (brokenFrames.begin(), brokenFrames.end(), f) != brokenFrames.end();
        result.labels.push_back (label);
        result.frameStarts.push_back (frameStart);

        for (int bit = 0; bit < 80; ++bit)
        {
            const bool one = (bytes[bit / 8] >> (bit % 8)) & 1;
            const double cell = frameStart + bit * period / 80.0;

            for (int half = 0; half < (one ? 2 : 1); ++half)
            {
                // Drawn before the skip below, so that breaking a frame leaves the displacements
                // of the other transitions as they were.
                const double d = jitterUs > 0.0 ? displacement (random) : 0.0;

                // Leaving out two transitions, not one, keeps the polarity of everything after
                // them.
                if (broken && half == 0 && (bit == 20 || bit == 21))
                    continue;

                sumSquares += d * d;

                if (bit == 0 && half == 0)
                {
                    edgeSquares += d * d;
                    result.edgeJitterPeakUs = std::max (result.edgeJitterPeakUs, std::abs (d) * 1.0e6 / sampleRate);
                }

                result.jitterPeakUs = std::max (result.jitterPeakUs, std::abs (d) * 1.0e6 / sampleRate);
                transitions.push_back (cell + half * period / 160.0 + d);
            }
        }

        label = TimecodeArithmetic::next (label, rate);
    }

    result.jitterRmsUs = transitions.empty() ? 0.0 : std::sqrt (sumSquares / (double) transitions.size()) * 1.0e6 / sampleRate;

    result.edgeJitterRmsUs = numFrames > 0 ? std::sqrt (edgeSquares / numFrames) * 1.0e6 / sampleRate : 0.0;

    const auto numSamples = (size_t) std::ceil (lead + numFrames * period);
    result.samples.resize (numSamples);

    // 10 % to 90 % of an error-function step is 2.5631 standard deviations.
    const double sigma = std::max (riseUs, 0.01) * 1.0e-6 * sampleRate / 2.5631;
    // A rise of 25 us at 48 kHz gives a sigma of 0.47 samples and a reach of 2.8.
    const double reach = 6.0 * sigma;
    const double amplitude = std::pow (10.0, levelDbfs / 20.0) * (inverted ? -1.0 : 1.0);
    size_t settled = 0;
    double settledLevel = -1.0;

    for (size_t n = 0; n < numSamples; ++n)
    {
        const double t = (double) n;

        // Transitions wholly behind the sample just flip the level, which keeps the sum below
        // short. The walk relies on ascending times, so jitter has to stay small against half a
        // cell.
        while (settled < transitions.size() && transitions[settled] < t - reach)
        {
            settledLevel = -settledLevel;
            ++settled;
        }

        double level = settledLevel;
        double sign = -settledLevel;

        for (size_t i = settled; i < transitions.size() && transitions[i] < t + reach; ++i)
        {
            // erfc goes from 0 well before the transition through 1 on it to 2 well after, which
            // carries the level from -1 through 0 to 1, or back.
            level += sign * std::erfc (-(t - transitions[i]) / (std::sqrt (2.0) * sigma));
            sign = -sign;
        }

        result.samples[n] = (float) (dc + amplitude * (n < (size_t) lead ? 0.0 : level));
    }

    // Takes the dc out of the lead-in as well.
    for (size_t n = 0; n < (size_t) lead; ++n)
        result.samples[n] = 0.0f;

    if (dropoutFrame >= 0)
    {
        const auto from = (size_t) (lead + (dropoutFrame + 0.5) * period);
        const auto to = std::min (numSamples, (size_t) (from + dropoutFrames * period));
        result.dropoutSample = (juce::int64) from;

        for (size_t n = from; n < to; ++n)
            result.samples[n] = 0.0f;
    }

    // Only the samples turn round: labels, frameStarts and dropoutSample still count forwards.
    if (playedBackwards)
        std::reverse (result.samples.begin(), result.samples.end());

    return result;
}
