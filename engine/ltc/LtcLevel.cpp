#include "LtcLevel.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
constexpr int centre = 128;
constexpr int swing = 218 - centre;
} // namespace

double LtcLevel::defaultDbfs() noexcept
{
    return juce::Decibels::gainToDecibels ((double) swing / 255.0);
}

LtcLevel::LtcLevel (double levelDbfs) noexcept
{
    setDbfs (levelDbfs);
}

void LtcLevel::setDbfs (double levelDbfs) noexcept
{
    dbfs = std::isnan (levelDbfs) ? defaultDbfs() : juce::jmin (highestDbfs, levelDbfs);

    // The default keeps the conversion that stripes were always made with (8-bit level over
    // 255, centre taken off), so that they come out as they did to the bit.
    const bool isDefault = dbfs == defaultDbfs();
    const auto peak = (float) juce::Decibels::decibelsToGain (dbfs);
    step = isDefault ? (float) (1.0 / 255.0) : peak / (float) swing;

    for (int i = 0; i < 256; ++i)
    {
        levels[i] = isDefault ? (float) ((float) i / 255.0) + (-(float) centre / 255.0f)
                              : ((float) i - (float) centre) / (float) swing * peak;
        invertedLevels[i] = -levels[i];
    }
}

float LtcLevel::frameDc (const ltcsnd_sample_t* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0.0f;

    int sum = 0;

    for (int i = 0; i < numSamples; ++i)
        sum += (int) samples[i] - centre;

    return (float) sum / (float) numSamples;
}
