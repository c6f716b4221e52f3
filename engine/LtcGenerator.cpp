#include "LtcGenerator.h"

#include <algorithm>

LtcGenerator::Run::~Run()
{
    if (encoder != nullptr)
        ltc_encoder_free (encoder);
}

//==============================================================================
LtcGenerator::LtcGenerator() = default;

LtcGenerator::~LtcGenerator()
{
    published.store (nullptr);
}

bool LtcGenerator::start (double sampleRate, int generatorRateIndex, const Timecode& startTime)
{
    if (! (sampleRate >= 1.0))
        return false;

    const auto& rate = getGeneratorRate (generatorRateIndex);
    auto run = std::make_unique<Run>();
    run->encoder = ltc_encoder_create (sampleRate, rate.framesPerSecond, rate.tvStandard, 0);

    if (run->encoder == nullptr)
        return false;

    run->sampleRate = sampleRate;
    run->rateIndex = generatorRateIndex;

    // A step between the two levels, and 38/218 around the 8-bit centre.
    ltc_encoder_set_filter (run->encoder, 0.0);
    ltc_encoder_set_volume (run->encoder, -3.0);

    SMPTETimecode start {};
    start.hours = (unsigned char) startTime.hours;
    start.mins = (unsigned char) startTime.minutes;
    start.secs = (unsigned char) startTime.seconds;
    start.frame = (unsigned char) startTime.frames;
    ltc_encoder_set_timecode (run->encoder, &start);

    // Nothing encoded yet, so the first block begins with the start frame itself.
    run->ltcSamplesLeft = 0;
    run->ltcReadIndex = 0;

    published.store (run.get());
    runs.push_back (std::move (run));
    releaseRetiredEncoders();
    return true;
}

void LtcGenerator::stop()
{
    published.store (nullptr);
    releaseRetiredEncoders();
}

bool LtcGenerator::followSampleRate (double sampleRate)
{
    const auto* current = published.load();

    if (current == nullptr || current->sampleRate == sampleRate)
        return false;

    // The encoder holds the frame after the one being played out (the start frame when none has
    // been played yet), so the new one picks up the timecode without repeating a frame.
    SMPTETimecode next {};
    ltc_encoder_get_timecode (current->encoder, &next);

    return start (sampleRate, current->rateIndex, { next.hours, next.mins, next.secs, next.frame });
}

void LtcGenerator::releaseRetiredEncoders()
{
    // Sequentially consistent with acquireRun(): once `published` no longer names a run, the
    // audio thread either has announced it in `inUse` already, or will see the change and let
    // it go before touching it.
    const auto* current = published.load();
    const auto* busy = inUse.load();

    runs.erase (std::remove_if (runs.begin(), runs.end(),
                                [&] (const std::unique_ptr<Run>& r) { return r.get() != current && r.get() != busy; }),
                runs.end());
}

//==============================================================================
LtcGenerator::Run* LtcGenerator::acquireRun() noexcept
{
    // Bounded, so that a message thread toggling without pause can cost a block of LTC but
    // never stall the audio thread.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        auto* candidate = published.load();
        inUse.store (candidate);

        if (published.load() == candidate)
            return candidate;
    }

    inUse.store (nullptr);
    return nullptr;
}

void LtcGenerator::encodeNextFrame (Run& run) noexcept
{
    for (int b = 0; b < 10; ++b)
        ltc_encoder_encode_byte (run.encoder, b, 1.0);

    run.ltcSamplesLeft = ltc_encoder_get_bufferptr (run.encoder, &run.ltcBuffer, 1);
    ltc_encoder_inc_timecode (run.encoder);
    run.ltcReadIndex = 0;
}

bool LtcGenerator::process (juce::AudioBuffer<float>& buffer) noexcept
{
    auto* run = acquireRun();

    if (run == nullptr)
        return false;

    buffer.clear();

    const int numSamples = buffer.getNumSamples();
    auto* left = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int j = 0; j < numSamples; ++j)
    {
        if (run->ltcSamplesLeft <= 0)
        {
            encodeNextFrame (*run);

            if (run->ltcSamplesLeft <= 0)
                break;
        }

        // Kept as libltc's unsigned 8-bit levels over 255: the signal is not re-centred.
        const auto value = (float) ((float) run->ltcBuffer[run->ltcReadIndex++] / 255.0);
        --run->ltcSamplesLeft;

        if (left != nullptr)
            left[j] = value;

        if (right != nullptr)
            right[j] = value;
    }

    inUse.store (nullptr);
    return true;
}
