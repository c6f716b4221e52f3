#pragma once

#include <ltc.h>

//==============================================================================
/** The reader's first step: channels 0 and 1 summed into libltc's 8-bit decoder samples, the
    way libltc converts a float sample but limited to full scale, in one pass that can leave
    the channels silent behind it.

    The wide paths do the same float operations as the scalar one, in the same order, so
    every path gives the same samples to the bit; which one runs is a matter of speed only.
    Audio thread; no allocation.
*/
struct LtcInputMix
{
    enum class Path
    {
        scalar,
        sse2,
        avx2
    };

    /** The widest path this processor runs. */
    static Path fastestPath() noexcept;

    /** The lowest and highest sample written, across calls. */
    struct Range
    {
        ltcsnd_sample_t lowest = 255, highest = 0;

        /** The decoder only sees an edge where the signal crosses its centre. */
        bool crossesCentre() const noexcept { return lowest < 128 && highest > 128; }
    };

    /** Writes `count` decoder samples of left + right to `out` (a null channel counts as
        silence) and widens `range` to them. A non-null `silenceLeft` / `silenceRight` is
        zeroed as it is read; it may be the channel itself. `path` is fastestPath() or a
        narrower one: a wider one would run instructions the processor may not have. A path
        this build has no code for falls back to a narrower one.
    */
    static void mix (const float* left, const float* right, float* silenceLeft, float* silenceRight,
                     ltcsnd_sample_t* out, int count, Range& range, Path path) noexcept;

    /** One sample as every path converts it. NaN becomes full scale. */
    static ltcsnd_sample_t toDecoderSample (float sum) noexcept;
};
