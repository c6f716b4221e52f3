#include "LtcGenerator.h"

#include <algorithm>
#include <cmath>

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

std::unique_ptr<LtcGenerator::Run> LtcGenerator::makeRun (double sampleRate, int generatorRateIndex,
                                                          const Timecode& startTime)
{
    if (! (sampleRate >= 1.0))
        return {};

    const auto& rate = getGeneratorRate (generatorRateIndex);
    auto run = std::make_unique<Run>();
    run->encoder = ltc_encoder_create (sampleRate, rate.framesPerSecond, rate.tvStandard, 0);

    if (run->encoder == nullptr)
        return {};

    run->sampleRate = sampleRate;
    run->rateIndex = generatorRateIndex;

    // A step between the two levels, and 38/218 around the 8-bit centre, as LtcLevel converts.
    ltc_encoder_set_filter (run->encoder, 0.0);
    ltc_encoder_set_volume (run->encoder, LtcLevel::encoderVolumeDb);

    SMPTETimecode start {};
    start.hours = (unsigned char) startTime.hours;
    start.mins = (unsigned char) startTime.minutes;
    start.secs = (unsigned char) startTime.seconds;
    start.frame = (unsigned char) startTime.frames;
    ltc_encoder_set_timecode (run->encoder, &start);

    // Nothing encoded yet, so the first block begins with the start frame itself.
    run->ltcSamplesLeft = 0;
    run->ltcReadIndex = 0;
    return run;
}

void LtcGenerator::publish (std::unique_ptr<Run> run)
{
    published.store (run.get());
    runs.push_back (std::move (run));
    releaseRetiredEncoders();
}

bool LtcGenerator::start (double sampleRate, int generatorRateIndex, const Timecode& startTime)
{
    auto run = makeRun (sampleRate, generatorRateIndex, startTime);

    if (run == nullptr)
        return false;

    publish (std::move (run));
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

    if (current->ltcSamplesLeft <= 0)
    {
        // Between frames the encoder already holds the next one (the start frame when none has
        // been played), so the new encoder picks up the timecode without repeating a frame.
        SMPTETimecode next {};
        ltc_encoder_get_timecode (current->encoder, &next);
        return start (sampleRate, current->rateIndex, { next.hours, next.mins, next.secs, next.frame });
    }

    const auto& playing = current->playing;
    auto run = makeRun (sampleRate, current->rateIndex, { playing.hours, playing.mins, playing.secs, playing.frame });

    if (run == nullptr)
        return false;

    encodeNextFrame (*run);

    if (run->ltcSamplesLeft <= 0)
        return false;

    // The same fraction of the frame at the new rate lands at the same point of the same bit;
    // both encodings begin the frame on the level of their own history, so the new one is
    // turned over where the two disagree and the waveform carries on without an extra edge.
    const auto oldLength = current->ltcReadIndex + current->ltcSamplesLeft;
    const auto newLength = run->ltcSamplesLeft;
    const auto skip = juce::jlimit (0, newLength - 1,
                                    (int) std::lround ((double) current->ltcReadIndex * newLength / oldLength));
    const bool oldHigh = (current->ltcBuffer[0] >= 128) != current->inverted;
    const bool newHigh = run->ltcBuffer[0] >= 128;
    run->inverted = oldHigh != newHigh;
    run->ltcReadIndex = skip;
    run->ltcSamplesLeft = newLength - skip;

    publish (std::move (run));
    return true;
}

bool LtcGenerator::releaseRetiredEncoders()
{
    // Sequentially consistent with acquireRun(): once `published` no longer names a run, the
    // audio thread either has announced it in `inUse` already, or will see the change and let
    // it go before touching it.
    const auto* current = published.load();
    const auto* busy = inUse.load();

    const auto kept = std::remove_if (runs.begin(), runs.end(),
                                      [&] (const std::unique_ptr<Run>& r) { return r.get() != current && r.get() != busy; });
    const bool released = kept != runs.end();
    runs.erase (kept, runs.end());
    return released;
}

//==============================================================================
LtcGenerator::Run* LtcGenerator::acquireRun() noexcept
{
    // Bounded, so that a message thread toggling without pause can cost a block of LTC but
    // never stall the audio thread.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        auto* candidate = published.load();

        // Idle, with nothing announced: there is nothing to hold, and no fence to pay for it
        // in every block. Only this thread writes `inUse`.
        if (candidate == nullptr && inUse.load (std::memory_order_relaxed) == nullptr)
            return nullptr;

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
    run.frameDc = LtcLevel::frameDc (run.ltcBuffer, run.ltcSamplesLeft);
    ltc_encoder_get_timecode (run.encoder, &run.playing);
    ltc_encoder_inc_timecode (run.encoder);
    run.ltcReadIndex = 0;
}

void LtcGenerator::setLevelDbfs (double newLevel) noexcept
{
    if (std::isnan (newLevel))
        newLevel = LtcLevel::defaultDbfs();

    levelDbfs.store (juce::jlimit (LtcLevel::lowestDbfs, LtcLevel::highestDbfs, newLevel), std::memory_order_relaxed);
}

bool LtcGenerator::process (juce::AudioBuffer<float>& buffer) noexcept
{
    auto* run = acquireRun();

    if (run == nullptr)
        return false;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    for (int ch = 2; ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);

    if (const auto wanted = getLevelDbfs(); wanted != level.getDbfs())
        level.setDbfs (wanted);

    auto* out = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    const auto* levels = level.getLevels (run->inverted);
    int j = 0;

    while (j < numSamples)
    {
        if (run->ltcSamplesLeft <= 0)
        {
            encodeNextFrame (*run);

            if (run->ltcSamplesLeft <= 0)
            {
                if (out != nullptr)
                    juce::FloatVectorOperations::clear (out + j, numSamples - j);

                break;
            }
        }

        const int n = std::min (numSamples - j, run->ltcSamplesLeft);
        const auto* source = run->ltcBuffer + run->ltcReadIndex;

        const auto offset = level.frameOffset (run->frameDc, run->inverted);

        if (out != nullptr)
            for (int k = 0; k < n; ++k)
                out[j + k] = levels[source[k]] + offset;

        run->ltcReadIndex += n;
        run->ltcSamplesLeft -= n;
        j += n;
    }

    if (numChannels > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    inUse.store (nullptr);
    return true;
}
