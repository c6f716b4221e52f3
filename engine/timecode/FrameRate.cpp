/*
 * Converts a frame rate to real speed, display text and a MIDI Time Code number, and holds the
 * generator's table of rates. Whether a rate runs slow is worked out from its flags, so drop-frame
 * 30 needs no pull-down flag.
 */
#include "FrameRate.h"

#include <cmath>

double FrameRate::realFramesPerSecond() const noexcept
{
    return runsSlow() ? framesPerSecond * 1000.0 / 1001.0 : (double) framesPerSecond;
}

juce::String FrameRate::toString() const
{
    return juce::String (framesPerSecond) + (usesDropFrame() ? "df" : "");
}

juce::String FrameRate::toLabel() const
{
    if (! isKnown())
        return "-";

    if (runsSlow())
        return framesPerSecond == 24 ? "23.976" : framesPerSecond == 30 ? "29.97"
                                                                        : juce::String (realFramesPerSecond(), 3);

    return juce::String (framesPerSecond);
}

int FrameRate::getMtcRateCode (int fallback) const noexcept
{
    // Tested first, since drop-frame also counts 30 frames and would otherwise match the plain 30
    // case.
    if (usesDropFrame())
        return MtcRateCode::fps30Drop;

    switch (framesPerSecond)
    {
        case 24: return MtcRateCode::fps24;
        case 25: return MtcRateCode::fps25;
        case 30: return MtcRateCode::fps30;
        default: return fallback;
    }
}

//==============================================================================
namespace
{
// 24 fps uses the 525/60 standard too: only 25 fps sets the 625/50 binary-group-flag layout.
const GeneratorRate generatorRates[numGeneratorRates] = {
    { 24.0, LTC_TV_525_60, false, "24" },
    { 25.0, LTC_TV_625_50, false, "25" },
    { 30.0, LTC_TV_525_60, false, "30" },
    { 29.97, LTC_TV_525_60, true, "30 Drop Frame" },
};
}

FrameRate GeneratorRate::toFrameRate() const noexcept
{
    // 29.97 rounds to a count of 30; its drop-frame flag alone then makes the rate run slow.
    return { (int) std::round (framesPerSecond), dropFrame, false };
}

const GeneratorRate& getGeneratorRate (int generatorRateIndex) noexcept
{
    return generatorRates[juce::jlimit (0, numGeneratorRates - 1, generatorRateIndex)];
}
