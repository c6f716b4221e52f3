/*
 * Mixes each block to one channel, decodes LTC from it and swaps the decoder after too long
 * without a frame. The audio thread takes a spare from one FIFO and hands the old decoder back
 * through the other, so it neither allocates nor frees one. The housekeeping side frees what came
 * back and tops up the spares under its lock. prepare() must come first, since it sets the sizes
 * and the decoder that the rest relies on.
 */
#include "LtcReader.h"

LtcReader::LtcReader() = default;

LtcReader::~LtcReader()
{
    const juce::ScopedLock sl (housekeepingLock);
    freeRetiredDecoders();
    freeSpareDecoders();

    if (decoder != nullptr)
        ltc_decoder_free (decoder);
}

//==============================================================================
void LtcReader::prepare (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (housekeepingLock);

    if (decoder != nullptr)
        ltc_decoder_free (decoder);

    samplesPerFrame = (int) (sampleRate / 25.0);
    queueLength = juce::jmax (1, maximumExpectedSamplesPerBlock);
    decoder = ltc_decoder_create (samplesPerFrame, queueLength);
    // If creation failed, process() returns false and no spares are attempted until another
    // prepare() succeeds.
    canMakeDecoders = decoder != nullptr;

    // Longer blocks than announced are fed to the decoder in pieces of this size.
    mixCapacity = juce::jmax (1, maximumExpectedSamplesPerBlock);
    mix.realloc ((size_t) mixCapacity);

    // 0.2 s at 48000 Hz is 9600 samples.
    relockSamples = juce::jmax ((juce::int64) 1, (juce::int64) (sampleRate * relockSeconds));
    samplesWithoutFrame = 0;

    // Spares made for the old settings would decode at the wrong rate.
    freeRetiredDecoders();
    freeSpareDecoders();
    // Stocking comes last because it uses the new samplesPerFrame and queueLength.
    stockSpareDecoders();
}

void LtcReader::releaseAndReplenish()
{
    const juce::ScopedLock sl (housekeepingLock);
    freeRetiredDecoders();
    stockSpareDecoders();
}

void LtcReader::freeRetiredDecoders()
{
    retiredFifo.read (retiredFifo.getNumReady()).forEach ([this] (int index)
    {
        ltc_decoder_free (retired[(size_t) index]);
        // The slot is cleared before the FIFO releases it for writing, which happens once the
        // whole read is done.
        retired[(size_t) index] = nullptr;
    });
}

void LtcReader::freeSpareDecoders()
{
    spareFifo.read (spareFifo.getNumReady()).forEach ([this] (int index)
    {
        ltc_decoder_free (spares[(size_t) index]);
        spares[(size_t) index] = nullptr;
    });
}

void LtcReader::stockSpareDecoders()
{
    if (! canMakeDecoders)
        return;

    // Spares first: a decoder that the audio thread swaps in between the two reads is then
    // counted twice rather than not at all, so the FIFOs can never be overfilled.
    const auto numSpares = spareFifo.getNumReady();
    const auto numRetired = retiredFifo.getNumReady();
    // With 5 spares and 2 retired decoders waiting, one new spare is made.
    const auto wanted = numSpareDecoders - numSpares - numRetired;

    for (int i = 0; i < wanted; ++i)
    {
        auto* fresh = ltc_decoder_create (samplesPerFrame, queueLength);

        if (fresh == nullptr)
            return;

        spareFifo.write (1).forEach ([this, fresh] (int index) { spares[(size_t) index] = fresh; });
    }
}

//==============================================================================
void LtcReader::replaceDecoder() noexcept
{
    // Both ends are checked before anything moves, as the old decoder needs a slot to go to. On an
    // early return the sample count stays as it is, so the next block without a frame tries again.
    if (spareFifo.getNumReady() == 0 || retiredFifo.getFreeSpace() == 0)
        return;

    auto* old = decoder;
    spareFifo.read (1).forEach ([this] (int index) { decoder = spares[(size_t) index]; });
    retiredFifo.write (1).forEach ([this, old] (int index) { retired[(size_t) index] = old; });

    samplesWithoutFrame = 0;
    numReplacements.fetch_add (1, std::memory_order_relaxed);
}

bool LtcReader::process (const juce::AudioBuffer<float>& buffer, float mixCentre,
                         juce::int64 position, LTCFrameExt& frame) noexcept
{
    // This also guards the loop below: before prepare() mixCapacity is 0 and `start` would never
    // advance.
    if (decoder == nullptr)
        return false;

    const int numSamples = buffer.getNumSamples();
    const float* left = buffer.getNumChannels() > 0 ? buffer.getReadPointer (0) : nullptr;
    const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr;

    for (int start = 0; start < numSamples; start += mixCapacity)
    {
        // With a capacity of 512, a block of 1200 samples goes in as 512, 512 and 176.
        const int count = juce::jmin (mixCapacity, numSamples - start);

        for (int j = 0; j < count; ++j)
        {
            const float sum = (left != nullptr ? left[start + j] : 0.0f)
                            + (right != nullptr ? right[start + j] : 0.0f)
                            - mixCentre;

            // libltc converts to 8 bits without clamping: a sum above full scale would wrap
            // around and decode as garbage.
            mix[j] = juce::jlimit (-1.0f, 1.0f, sum);
        }

        ltc_decoder_write_float (decoder, mix.get(), (size_t) count, position);
    }

    if (ltc_decoder_read (decoder, &frame) > 0)
    {
        samplesWithoutFrame = 0;
        return true;
    }

    // Silence counts as well. At 48000 Hz with blocks of 512, the 19th block without a frame
    // reaches 9728 samples and triggers the swap.
    samplesWithoutFrame += numSamples;

    if (samplesWithoutFrame >= relockSamples)
        replaceDecoder();

    return false;
}
