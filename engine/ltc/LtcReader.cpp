#include "LtcReader.h"

#include <algorithm>
#include <cmath>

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
    mixPath = LtcInputMix::fastestPath();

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
    LtcInputMix::Range range;

    for (int start = 0; start < numSamples; start += mixCapacity)
    {
        const int count = juce::jmin (mixCapacity, numSamples - start);
        LtcInputMix::mix (left != nullptr ? left + start : nullptr, right != nullptr ? right + start : nullptr,
                          silenceLeft != nullptr ? silenceLeft + start : nullptr,
                          silenceRight != nullptr ? silenceRight + start : nullptr, out, count, range, mixPath);

        // A decoder that waited through a long silence still holds the bits of the frame the
        // silence cut off, and would hand that stale frame out as soon as the signal returns.
        if (silentSamples >= relockSamples && range.crossesCentre())
            restartAfterSilence();

        ltc_decoder_write (decoder, out, (size_t) count, position + start);

        if (candidate != nullptr)
            ltc_decoder_write (candidate, out, (size_t) count, position + start);
    }

    return range.crossesCentre();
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
