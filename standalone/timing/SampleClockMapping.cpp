#include "SampleClockMapping.h"

#include <cmath>

namespace ZelStandalone
{

void SampleClockMapping::callbackStarted (juce::int64 sample, juce::int64 nowNs, double sampleRate) noexcept
{
    if (! (sampleRate > 0.0))
        return;

    const auto elapsedSamples = sample - anchorSample;
    const auto predicted = anchorNs + (double) elapsedSamples * nsPerSample;
    const auto error = (double) nowNs - predicted;

    if (! valid || sampleRate != rate || elapsedSamples <= 0 || std::abs (error) > restartErrorNs)
    {
        valid = true;
        rate = sampleRate;
        nominalNsPerSample = nsPerSample = 1.0e9 / sampleRate;
        anchorSample = sample;
        anchorNs = (double) nowNs;
        return;
    }

    // A second-order loop, its gains set for the time this callback stepped: the anchor moves
    // by part of the error and the rate by a smaller part, so that the schedule follows the
    // device's clock drift but not the lateness of single callbacks.
    const auto limited = juce::jlimit (-largestErrorNs, largestErrorNs, error);
    const auto omega = juce::MathConstants<double>::twoPi * bandwidthHz * (double) elapsedSamples * nsPerSample * 1.0e-9;
    const auto b = juce::jmin (1.0, juce::MathConstants<double>::sqrt2 * omega);
    const auto c = omega * omega;

    anchorSample = sample;
    anchorNs = predicted + b * limited;

    // Device and system clocks differ by parts per million; anything more is an error of ours.
    nsPerSample = juce::jlimit (nominalNsPerSample * 0.999, nominalNsPerSample * 1.001,
                                nsPerSample + c * limited / (double) elapsedSamples);
}

juce::int64 SampleClockMapping::timeOf (juce::int64 sample) const noexcept
{
    return (juce::int64) std::llround (anchorNs + (double) (sample - anchorSample) * nsPerSample);
}

} // namespace ZelStandalone
