#pragma once

#include "engine/settings/SyncSettings.h"

#include <array>
#include <optional>

//==============================================================================
/** The rate an output sends at: the rate read, or one of its own. */
enum class OutputRate
{
    source,
    fps24,
    fps25,
    fps2997df,
    fps30
};

/** The outputs that have an offset and a rate of their own, in the order the Sync page lists them. */
enum class OutputId
{
    mtc,
    ltcOut,
    artNet,
    osc
};

constexpr int numOutputIds = 4;

/** One output's own offset, added after the offset that moves everything and counted in the
    output's own frames, and its rate.
*/
struct OutputRoute
{
    SyncOffset offset;
    OutputRate rate = OutputRate::source;

    /** One number that holds the whole route, for handing it across threads in one atomic. */
    juce::int64 pack() const noexcept;
    static OutputRoute unpack (juce::int64) noexcept;

    bool operator== (const OutputRoute& o) const noexcept { return pack() == o.pack(); }
    bool operator!= (const OutputRoute& o) const noexcept { return pack() != o.pack(); }
};

//==============================================================================
/** The outputs' offsets and rates in the global settings file: `mtcOffset`, `mtcRate`,
    `ltcOutOffset`, `ltcOutRate`, `artNetOffset`, `artNetRate`, `oscOffset`, `oscRate`. A value
    that is missing or garbled falls back to no offset at the rate read.
*/
struct OutputSettings
{
    /** "source", "24", "25", "29.97df" or "30"; nothing for any other text. */
    static std::optional<OutputRate> parseRate (const juce::String&);
    static const char* rateName (OutputRate) noexcept;

    /** The rate as a frame rate; not known for `source`. */
    static FrameRate toFrameRate (OutputRate) noexcept;

    static const char* offsetKey (OutputId) noexcept;
    static const char* rateKey (OutputId) noexcept;

    std::array<OutputRoute, numOutputIds> routes {};

    OutputRoute& operator[] (OutputId id) noexcept { return routes[(size_t) id]; }
    const OutputRoute& operator[] (OutputId id) const noexcept { return routes[(size_t) id]; }

    static OutputSettings fromProperties (const juce::PropertySet&);
    void toProperties (juce::PropertySet&) const;
};
