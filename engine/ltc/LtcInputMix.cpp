#include "LtcInputMix.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

#if JUCE_USE_SSE_INTRINSICS
    #include <emmintrin.h>

    // The 256-bit path is built for this one function, so the program still starts on a
    // processor without AVX2 and takes the 128-bit path there. MinGW's GCC does not align
    // the stack to 32 bytes: the loop keeps its vectors in registers, and the Windows tests
    // run it under Wine.
    #if JUCE_GCC || JUCE_CLANG
        #include <immintrin.h>
        #define TICKLANE_MIX_AVX2 1
    #endif
#endif

#ifndef TICKLANE_MIX_AVX2
    #define TICKLANE_MIX_AVX2 0
#endif

ltcsnd_sample_t LtcInputMix::toDecoderSample (float sum) noexcept
{
    // libltc converts without clamping: a sum above full scale would wrap around and decode as
    // garbage. The order of std::min and std::max turns NaN into full scale instead of an
    // undefined conversion.
    const auto limited = std::max (-1.0f, std::min (1.0f, sum));
    return (ltcsnd_sample_t) (128.0f + limited * 127.0f);
}

namespace
{
#if JUCE_USE_SSE_INTRINSICS
// The lowest and highest of sixteen bytes, folded in halves.
void widen (LtcInputMix::Range& range, __m128i low, __m128i high) noexcept
{
    low = _mm_min_epu8 (low, _mm_srli_si128 (low, 8));
    low = _mm_min_epu8 (low, _mm_srli_si128 (low, 4));
    low = _mm_min_epu8 (low, _mm_srli_si128 (low, 2));
    low = _mm_min_epu8 (low, _mm_srli_si128 (low, 1));
    high = _mm_max_epu8 (high, _mm_srli_si128 (high, 8));
    high = _mm_max_epu8 (high, _mm_srli_si128 (high, 4));
    high = _mm_max_epu8 (high, _mm_srli_si128 (high, 2));
    high = _mm_max_epu8 (high, _mm_srli_si128 (high, 1));
    range.lowest = std::min (range.lowest, (ltcsnd_sample_t) _mm_cvtsi128_si32 (low));
    range.highest = std::max (range.highest, (ltcsnd_sample_t) _mm_cvtsi128_si32 (high));
}

// Sixteen samples at a time. _mm_min_ps returns its second operand for NaN, which limits NaN
// to full scale as std::min does in the scalar form. Returns how many samples it wrote.
int mixSse2 (const float* l, const float* r, float* sl, float* sr, ltcsnd_sample_t* out, int count,
             LtcInputMix::Range& range) noexcept
{
    const auto minusOne = _mm_set1_ps (-1.0f), one = _mm_set1_ps (1.0f);
    const auto scale = _mm_set1_ps (127.0f), offset = _mm_set1_ps (128.0f);
    const auto zero = _mm_setzero_ps();
    auto low = _mm_set1_epi8 ((char) 255), high = _mm_setzero_si128();

    auto convert = [&] (int i) {
        const auto sum = _mm_add_ps (_mm_loadu_ps (l + i), _mm_loadu_ps (r + i));

        if (sl != nullptr)
            _mm_storeu_ps (sl + i, zero);

        if (sr != nullptr)
            _mm_storeu_ps (sr + i, zero);

        const auto limited = _mm_max_ps (_mm_min_ps (sum, one), minusOne);
        return _mm_cvttps_epi32 (_mm_add_ps (offset, _mm_mul_ps (limited, scale)));
    };

    int j = 0;

    for (; j + 16 <= count; j += 16)
    {
        const auto bytes = _mm_packus_epi16 (_mm_packs_epi32 (convert (j), convert (j + 4)),
                                             _mm_packs_epi32 (convert (j + 8), convert (j + 12)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + j), bytes);
        low = _mm_min_epu8 (low, bytes);
        high = _mm_max_epu8 (high, bytes);
    }

    widen (range, low, high);
    return j;
}
#endif

#if TICKLANE_MIX_AVX2
// Thirty-two samples at a time, as the 128-bit path does them. The packs work within each
// 128-bit half, so the bytes come out in pairs of four interleaved and one permute puts them
// back in order.
__attribute__ ((target ("avx2"))) inline __m256i convertAvx2 (const float* l, const float* r, float* sl, float* sr) noexcept
{
    const auto sum = _mm256_add_ps (_mm256_loadu_ps (l), _mm256_loadu_ps (r));

    if (sl != nullptr)
        _mm256_storeu_ps (sl, _mm256_setzero_ps());

    if (sr != nullptr)
        _mm256_storeu_ps (sr, _mm256_setzero_ps());

    const auto limited = _mm256_max_ps (_mm256_min_ps (sum, _mm256_set1_ps (1.0f)), _mm256_set1_ps (-1.0f));
    return _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_set1_ps (128.0f), _mm256_mul_ps (limited, _mm256_set1_ps (127.0f))));
}

__attribute__ ((target ("avx2"))) int mixAvx2 (const float* l, const float* r, float* sl, float* sr, ltcsnd_sample_t* out,
                                               int count, LtcInputMix::Range& range) noexcept
{
    const auto order = _mm256_setr_epi32 (0, 4, 1, 5, 2, 6, 3, 7);
    auto low = _mm256_set1_epi8 ((char) 255), high = _mm256_setzero_si256();
    auto at = [] (float* p, int i) { return p != nullptr ? p + i : nullptr; };
    int j = 0;

    for (; j + 32 <= count; j += 32)
    {
        const auto a = _mm256_packs_epi32 (convertAvx2 (l + j, r + j, at (sl, j), at (sr, j)),
                                           convertAvx2 (l + j + 8, r + j + 8, at (sl, j + 8), at (sr, j + 8)));
        const auto b = _mm256_packs_epi32 (convertAvx2 (l + j + 16, r + j + 16, at (sl, j + 16), at (sr, j + 16)),
                                           convertAvx2 (l + j + 24, r + j + 24, at (sl, j + 24), at (sr, j + 24)));
        const auto bytes = _mm256_permutevar8x32_epi32 (_mm256_packus_epi16 (a, b), order);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + j), bytes);
        low = _mm256_min_epu8 (low, bytes);
        high = _mm256_max_epu8 (high, bytes);
    }

    widen (range, _mm_min_epu8 (_mm256_castsi256_si128 (low), _mm256_extracti128_si256 (low, 1)),
           _mm_max_epu8 (_mm256_castsi256_si128 (high), _mm256_extracti128_si256 (high, 1)));
    return j;
}
#endif
} // namespace

LtcInputMix::Path LtcInputMix::fastestPath() noexcept
{
#if TICKLANE_MIX_AVX2
    // GCC's test also asks whether the system saves the wide registers.
    if (__builtin_cpu_supports ("avx2"))
        return Path::avx2;
#endif

#if JUCE_USE_SSE_INTRINSICS
    return Path::sse2;
#else
    return Path::scalar;
#endif
}

void LtcInputMix::mix (const float* l, const float* r, float* sl, float* sr, ltcsnd_sample_t* out, int count,
                       Range& range, Path path) noexcept
{
    int j = 0;

    // The wide paths read both channels; one channel alone is rare enough to go sample by sample.
    if (l != nullptr && r != nullptr)
    {
#if TICKLANE_MIX_AVX2
        if (path == Path::avx2)
            j = mixAvx2 (l, r, sl, sr, out, count, range);
#endif

#if JUCE_USE_SSE_INTRINSICS
        if (path != Path::scalar && j + 16 <= count)
            j += mixSse2 (l + j, r + j, sl != nullptr ? sl + j : nullptr, sr != nullptr ? sr + j : nullptr, out + j,
                          count - j, range);
#endif
    }

    for (; j < count; ++j)
    {
        const auto sum = (l != nullptr ? l[j] : 0.0f) + (r != nullptr ? r[j] : 0.0f);
        out[j] = toDecoderSample (sum);

        if (sl != nullptr)
            sl[j] = 0.0f;

        if (sr != nullptr)
            sr[j] = 0.0f;

        range.lowest = std::min (range.lowest, out[j]);
        range.highest = std::max (range.highest, out[j]);
    }

    juce::ignoreUnused (path);
}
