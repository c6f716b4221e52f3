/*
 * Converts each output's offset and rate between settings text, typed values and one packed
 * integer. Two tables carry the text: rateRows is searched by name or by rate, and outputKeys is
 * indexed directly by OutputId. Reading and writing both walk all the outputs through these
 * tables, so a new rate or output needs its row here as well as its enum value.
 */
#include "OutputSettings.h"

namespace
{
struct RateRow
{
    OutputRate rate;
    const char* name;
    FrameRate frameRate;
};

// The first row doubles as the fallback of rateName(), so it has to stay "source"; its empty frame
// rate stands for a rate not known.
const RateRow rateRows[] = {
    { OutputRate::source, "source", {} },
    { OutputRate::fps24, "24", { 24, false, false } },
    { OutputRate::fps25, "25", { 25, false, false } },
    { OutputRate::fps2997df, "29.97df", { 30, true, false } },
    { OutputRate::fps30, "30", { 30, false, false } },
};

struct OutputKeys
{
    const char* offset;
    const char* rate;
};

// Rows must keep the order of OutputId, because the enum value is the index.
const OutputKeys outputKeys[numOutputIds] = {
    { "mtcOffset", "mtcRate" },
    { "ltcOutOffset", "ltcOutRate" },
    { "artNetOffset", "artNetRate" },
    { "oscOffset", "oscRate" },
};
} // namespace

//==============================================================================
juce::int64 OutputRoute::pack() const noexcept
{
    // An offset packs to well under 2^31 either way, so it sits biased in the low 32 bits.
    return ((juce::int64) rate << 32) | (offset.pack() + (juce::int64 (1) << 31));
}

// Undoes pack(): rate fps25 (2) with an offset packed as -5 is stored as 2 in the high half and
// 2147483643 in the low half, and subtracting 2^31 gives -5 again. A rate number outside the enum
// becomes source; the check takes fps30 as the last value, so a rate added after it needs the
// bound moved.
OutputRoute OutputRoute::unpack (juce::int64 packed) noexcept
{
    const auto rateIndex = (int) (packed >> 32);
    return { SyncOffset::unpack ((packed & 0xffffffff) - (juce::int64 (1) << 31)),
             rateIndex >= 0 && rateIndex <= (int) OutputRate::fps30 ? (OutputRate) rateIndex : OutputRate::source };
}

//==============================================================================
std::optional<OutputRate> OutputSettings::parseRate (const juce::String& text)
{
    // The match is exact, with no trimming: "29.97" without "df" finds no row.
    for (const auto& row : rateRows)
        if (text == row.name)
            return row.rate;

    return std::nullopt;
}

const char* OutputSettings::rateName (OutputRate rate) noexcept
{
    for (const auto& row : rateRows)
        if (row.rate == rate)
            return row.name;

    return rateRows[0].name;
}

FrameRate OutputSettings::toFrameRate (OutputRate rate) noexcept
{
    for (const auto& row : rateRows)
        if (row.rate == rate)
            return row.frameRate;

    return {};
}

const char* OutputSettings::offsetKey (OutputId id) noexcept { return outputKeys[(size_t) id].offset; }
const char* OutputSettings::rateKey (OutputId id) noexcept { return outputKeys[(size_t) id].rate; }

OutputSettings OutputSettings::fromProperties (const juce::PropertySet& p)
{
    OutputSettings s;

    for (int i = 0; i < numOutputIds; ++i)
    {
        const auto id = (OutputId) i;

        // Offset and rate are read independently, so a garbled offset still lets a good rate
        // through.
        if (const auto offset = SyncOffset::parse (p.getValue (offsetKey (id))))
            s[id].offset = *offset;

        if (const auto rate = parseRate (p.getValue (rateKey (id))))
            s[id].rate = *rate;
    }

    return s;
}

void OutputSettings::toProperties (juce::PropertySet& p) const
{
    for (int i = 0; i < numOutputIds; ++i)
    {
        const auto id = (OutputId) i;
        p.setValue (offsetKey (id), (*this)[id].offset.toString());
        p.setValue (rateKey (id), rateName ((*this)[id].rate));
    }
}
