#include "LtcReader.h"

#include <algorithm>
#include <cmath>

#if JUCE_USE_SSE_INTRINSICS
    #include <emmintrin.h>
#endif

namespace
{
/** libltc's own conversion of a float sample to its 8-bit scale, done while mixing so that the
    block is read once. The order of std::min and std::max turns NaN into full scale instead of
    an undefined conversion.
*/
inline ltcsnd_sample_t toDecoderSample (float sum) noexcept
{
    // libltc converts without clamping: a sum above full scale would wrap around and decode as
    // garbage.
    const auto limited = std::max (-1.0f, std::min (1.0f, sum));
    return (ltcsnd_sample_t) (128.0f + limited * 127.0f);
}
} // namespace

LtcReader::LtcReader() = default;

LtcReader::~LtcReader()
{
    const juce::ScopedLock sl (housekeepingLock);
    freeRetiredDecoders();
    freeSpareDecoders();

    if (candidate != nullptr)
        ltc_decoder_free (candidate);

    if (decoder != nullptr)
        ltc_decoder_free (decoder);
}

//==============================================================================
void LtcReader::prepare (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (housekeepingLock);

    if (candidate != nullptr)
        ltc_decoder_free (candidate);

    if (decoder != nullptr)
        ltc_decoder_free (decoder);

    candidate = nullptr;
    samplesPerFrame = (int) (sampleRate / 25.0);
    // A queue as long as the block in samples would cost megabytes per decoder at large
    // blocks. libltc keeps one slot free to tell full from empty, so the margin covers that.
    const auto framesPerBlock = std::ceil (juce::jmax (0, maximumExpectedSamplesPerBlock) * 30.0 * fastestSpeedRead
                                           / juce::jmax (1.0, sampleRate));
    queueLength = juce::jmax (2, (int) framesPerBlock + queueMargin);
    decoder = ltc_decoder_create (samplesPerFrame, queueLength);
    canMakeDecoders = decoder != nullptr;

    // Longer blocks than announced are fed to the decoder in pieces of this size.
    mixCapacity = juce::jmax (1, maximumExpectedSamplesPerBlock);
    mix.realloc ((size_t) mixCapacity);

    relockSamples = juce::jmax ((juce::int64) 1, (juce::int64) (sampleRate * relockSeconds));
    longestFollowedSpacing = (juce::int64) (sampleRate * longestFollowedSpacingSeconds);
    relockAfter = relockSamples;
    samplesWithoutFrame = 0;
    silentSamples = 0;
    candidateAge = 0;
    spacingKnown = false;

    // Spares made for the old settings would decode at the wrong rate.
    freeRetiredDecoders();
    freeSpareDecoders();
    stockSpareDecoders();
}

bool LtcReader::releaseAndReplenish()
{
    const juce::ScopedLock sl (housekeepingLock);
    const auto freed = freeRetiredDecoders();
    return freed + stockSpareDecoders() > 0;
}

int LtcReader::freeRetiredDecoders()
{
    const auto count = retiredFifo.getNumReady();
    retiredFifo.read (count).forEach ([this] (int index) {
        ltc_decoder_free (retired[(size_t) index]);
        retired[(size_t) index] = nullptr;
    });
    return count;
}

void LtcReader::freeSpareDecoders()
{
    spareFifo.read (spareFifo.getNumReady()).forEach ([this] (int index) {
        ltc_decoder_free (spares[(size_t) index]);
        spares[(size_t) index] = nullptr;
    });
}

int LtcReader::stockSpareDecoders()
{
    if (! canMakeDecoders)
        return 0;

    // Spares first: a decoder that the audio thread swaps in between the two reads is then
    // counted twice rather than not at all, so the FIFOs can never be overfilled.
    const auto numSpares = spareFifo.getNumReady();
    const auto numRetired = retiredFifo.getNumReady();
    const auto wanted = juce::jmin (numSpareDecoders - numSpares - numRetired, spareFifo.getFreeSpace());

    for (int i = 0; i < wanted; ++i)
    {
        auto* fresh = ltc_decoder_create (samplesPerFrame, queueLength);

        if (fresh == nullptr)
            return i;

        spareFifo.write (1).forEach ([this, fresh] (int index) { spares[(size_t) index] = fresh; });
    }

    return juce::jmax (0, wanted);
}

//==============================================================================
bool LtcReader::feed (juce::AudioBuffer<float>& buffer, juce::int64 position, bool silenceAfterReading) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const float* left = numChannels > 0 ? buffer.getReadPointer (0) : nullptr;
    const float* right = numChannels > 1 ? buffer.getReadPointer (1) : nullptr;

    // Clearing as the samples are read saves a second pass over the block.
    float* silenceLeft = silenceAfterReading && numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* silenceRight = silenceAfterReading && numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int ch = 2; silenceAfterReading && ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);

    auto* const out = mix.get();
    ltcsnd_sample_t lowest = 255, highest = 0;

    for (int start = 0; start < numSamples; start += mixCapacity)
    {
        const int count = juce::jmin (mixCapacity, numSamples - start);
        const float* l = left != nullptr ? left + start : nullptr;
        const float* r = right != nullptr ? right + start : nullptr;
        float* sl = silenceLeft != nullptr ? silenceLeft + start : nullptr;
        float* sr = silenceRight != nullptr ? silenceRight + start : nullptr;
        int j = 0;

#if JUCE_USE_SSE_INTRINSICS
        // Sixteen samples at a time: the same float operations as the scalar form below, in the
        // same order, so the 8-bit samples are identical. _mm_min_ps returns its second operand
        // for NaN, which limits NaN to full scale as std::min does below.
        if (l != nullptr && r != nullptr)
        {
            const auto minusOne = _mm_set1_ps (-1.0f), one = _mm_set1_ps (1.0f);
            const auto scale = _mm_set1_ps (127.0f), offset = _mm_set1_ps (128.0f);
            auto low = _mm_set1_epi8 ((char) 255), high = _mm_setzero_si128();

            const auto zero = _mm_setzero_ps();

            auto convert = [&] (int i) {
                const auto sum = _mm_add_ps (_mm_loadu_ps (l + i), _mm_loadu_ps (r + i));

                if (sl != nullptr)
                {
                    _mm_storeu_ps (sl + i, zero);
                    _mm_storeu_ps (sr + i, zero);
                }

                const auto limited = _mm_max_ps (_mm_min_ps (sum, one), minusOne);
                return _mm_cvttps_epi32 (_mm_add_ps (offset, _mm_mul_ps (limited, scale)));
            };

            for (; j + 16 <= count; j += 16)
            {
                const auto bytes = _mm_packus_epi16 (_mm_packs_epi32 (convert (j), convert (j + 4)),
                                                     _mm_packs_epi32 (convert (j + 8), convert (j + 12)));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + j), bytes);
                low = _mm_min_epu8 (low, bytes);
                high = _mm_max_epu8 (high, bytes);
            }

            alignas (16) ltcsnd_sample_t lows[16], highs[16];
            _mm_store_si128 (reinterpret_cast<__m128i*> (lows), low);
            _mm_store_si128 (reinterpret_cast<__m128i*> (highs), high);

            for (int k = 0; k < 16; ++k)
            {
                lowest = std::min (lowest, lows[k]);
                highest = std::max (highest, highs[k]);
            }
        }
#endif

        for (; j < count; ++j)
        {
            const auto sum = (l != nullptr ? l[j] : 0.0f) + (r != nullptr ? r[j] : 0.0f);
            out[j] = toDecoderSample (sum);

            if (sl != nullptr)
                sl[j] = 0.0f;

            if (sr != nullptr)
                sr[j] = 0.0f;

            lowest = std::min (lowest, out[j]);
            highest = std::max (highest, out[j]);
        }

        // A decoder that waited through a long silence still holds the bits of the frame the
        // silence cut off, and would hand that stale frame out as soon as the signal returns.
        if (silentSamples >= relockSamples && lowest < 128 && highest > 128)
            restartAfterSilence();

        ltc_decoder_write (decoder, out, (size_t) count, position + start);

        if (candidate != nullptr)
            ltc_decoder_write (candidate, out, (size_t) count, position + start);
    }

    // The decoder only sees an edge where the signal crosses its centre.
    return lowest < 128 && highest > 128;
}

void LtcReader::finishBlock (int framesTaken, int numSamples, bool hasSignal) noexcept
{
    silentSamples = hasSignal ? 0 : silentSamples + numSamples;

    if (framesTaken > 0)
    {
        // Slow timecode has long frames; a relock waits for twice the spacing it last saw, so
        // a fresh decoder is not started for nothing before every frame.
        const auto spacing = (samplesWithoutFrame + numSamples) / framesTaken;
        relockAfter = spacingKnown && spacing <= longestFollowedSpacing ? juce::jmax (relockSamples, 2 * spacing)
                                                                        : relockSamples;
        spacingKnown = true;
        samplesWithoutFrame = 0;
        return;
    }

    samplesWithoutFrame += numSamples;

    if (candidate != nullptr)
        candidateAge += numSamples;

    // Without a signal there is nothing a fresh decoder could find, so nothing is replaced.
    if (! hasSignal)
        return;

    if (candidate == nullptr)
    {
        if (samplesWithoutFrame >= relockAfter)
            startCandidate();
    }
    else if (candidateAge >= relockAfter)
    {
        // Noise can lock out the fresh decoder just as it did the old one.
        refreshCandidate();
    }
}

LTCDecoder* LtcReader::takeSpare() noexcept
{
    LTCDecoder* fresh = nullptr;
    spareFifo.read (1).forEach ([this, &fresh] (int index) { fresh = spares[(size_t) index]; });
    return fresh;
}

bool LtcReader::retire (LTCDecoder* d) noexcept
{
    if (retiredFifo.getFreeSpace() == 0)
        return false;

    retiredFifo.write (1).forEach ([this, d] (int index) { retired[(size_t) index] = d; });
    return true;
}

void LtcReader::startCandidate() noexcept
{
    if (auto* fresh = takeSpare())
    {
        candidate = fresh;
        candidateAge = 0;
        numReplacements.fetch_add (1, std::memory_order_relaxed);
    }
}

void LtcReader::refreshCandidate() noexcept
{
    if (spareFifo.getNumReady() == 0 || ! retire (candidate))
        return;

    candidate = nullptr;
    startCandidate();
}

void LtcReader::promoteCandidate() noexcept
{
    // Should the retired FIFO be full, the old decoder waits as the candidate until it has room.
    if (retire (decoder))
    {
        decoder = candidate;
        candidate = nullptr;
    }
    else
    {
        std::swap (decoder, candidate);
        ltc_decoder_queue_flush (candidate);
    }

    candidateAge = 0;
    spacingKnown = false;
}

void LtcReader::restartAfterSilence() noexcept
{
    silentSamples = 0;

    if (spareFifo.getNumReady() == 0 || ! retire (decoder))
        return;

    decoder = takeSpare();
    numReplacements.fetch_add (1, std::memory_order_relaxed);

    if (candidate != nullptr)
        dropCandidate();

    candidateAge = 0;
    spacingKnown = false;
}

void LtcReader::dropCandidate() noexcept
{
    if (retire (candidate))
        candidate = nullptr;
    else
        ltc_decoder_queue_flush (candidate);
}
