/*
 * Renders LTC audio directly from the host's timeline position. transportOf() condenses the host's
 * report into the snapshot that process() takes; for each sample process() finds the frame and bit
 * at that position and writes the bit's level, calling prepareFrame() when a different frame is
 * needed. The waveform depends on position and not on a running phase, so a jump or loop needs no
 * resynchronising. What carries over between blocks is the cached frame, which can be rebuilt, and
 * the output level.
 */
#include "HostTimelineGenerator.h"
#include "TimecodeArithmetic.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int bitsPerFrame = 80;

// libltc's encoder walks the frame's ten bytes from the first, each from its lowest bit.
bool bitOf (const LTCFrame& frame, int index) noexcept
{
    unsigned char bytes[sizeof (LTCFrame)];
    std::memcpy (bytes, &frame, sizeof (LTCFrame));
    return ((bytes[index / 8] >> (index % 8)) & 1) != 0;
}

// The % operator gives a negative remainder for a negative value: -1 % 10 is -1, lifted here to 9.
// Positions before the timeline's zero thus count back from the end of the day.
juce::int64 positiveModulo (juce::int64 value, juce::int64 divisor) noexcept
{
    const auto r = value % divisor;
    return r < 0 ? r + divisor : r;
}
} // namespace

//==============================================================================
FrameRate HostTimelineGenerator::toFrameRate (const juce::AudioPlayHead::FrameRate& hostRate) noexcept
{
    // Drop-frame at base 30 sets the last field even if the host reports no pull-down. Other base
    // rates, such as 60, give a default FrameRate, and process() turns to its fallback when
    // isKnown() is false.
    switch (hostRate.getBaseRate())
    {
        case 24:
            return { 24, false, hostRate.isPullDown() };
        case 25:
            return { 25, false, false };
        case 30:
            return { 30, hostRate.isDrop(), hostRate.isPullDown() || hostRate.isDrop() };
        default:
            return {};
    }
}

HostTimelineGenerator::Transport HostTimelineGenerator::transportOf (const juce::AudioPlayHead::PositionInfo& position,
                                                                     double sampleRate) noexcept
{
    Transport transport;
    transport.playing = position.getIsPlaying();
    transport.timeInSamples = position.getTimeInSamples().orFallback (0);

    if (const auto rate = position.getFrameRate())
        transport.hostRate = toFrameRate (*rate);

    const auto loop = position.getLoopPoints();
    const auto ppq = position.getPpqPosition();
    const auto bpm = position.getBpm();

    // The loop is given in beats; around the block's start the tempo the host reports turns
    // beats into samples.
    if (position.getIsLooping() && loop && ppq && bpm && *bpm > 0.0 && loop->ppqEnd > loop->ppqStart)
    {
        // At 120 bpm and 48000 Hz a beat is 24000 samples. With the block at beat 6, a loop over
        // beats 4 to 8 starts 48000 samples before the block and ends 48000 after it.
        const auto samplesPerBeat = 60.0 / *bpm * sampleRate;
        transport.looping = true;
        transport.loopStart = transport.timeInSamples + std::llround ((loop->ppqStart - *ppq) * samplesPerBeat);
        transport.loopEnd = transport.timeInSamples + std::llround ((loop->ppqEnd - *ppq) * samplesPerBeat);
    }

    return transport;
}

Timecode HostTimelineGenerator::timecodeAt (juce::int64 timelineSample, const Timecode& offset, const FrameRate& rate,
                                            double sampleRate) noexcept
{
    const auto samplesPerFrame = sampleRate / rate.realFramesPerSecond();
    // floor rounds towards minus infinity, so with 1920 samples per frame sample -1 lies in frame
    // -1. A plain cast would put it in frame 0.
    const auto index = (juce::int64) std::floor ((double) timelineSample / samplesPerFrame);
    const auto count = TimecodeArithmetic::toFrameCount (offset, rate) + index;
    return TimecodeArithmetic::fromFrameCount (positiveModulo (count, TimecodeArithmetic::framesPerDay (rate)), rate);
}

//==============================================================================
void HostTimelineGenerator::prepareFrame (juce::int64 index, const FrameRate& rate, const Timecode& offset) noexcept
{
    // process() compares these four fields to decide whether the cached bits still apply. One left
    // stale would have the frame encoded again for each sample.
    frame.valid = true;
    frame.index = index;
    frame.rate = rate;
    frame.offset = offset;

    const auto count = TimecodeArithmetic::toFrameCount (offset, rate) + index;
    const auto label = TimecodeArithmetic::fromFrameCount (positiveModulo (count, TimecodeArithmetic::framesPerDay (rate)), rate);

    SMPTETimecode time {};
    time.hours = (unsigned char) label.hours;
    time.mins = (unsigned char) label.minutes;
    time.secs = (unsigned char) label.seconds;
    time.frame = (unsigned char) label.frames;

    const auto standard = rate.framesPerSecond == 25 ? LTC_TV_625_50 : LTC_TV_525_60;
    LTCFrame ltc;
    ltc_frame_reset (&ltc); // the sync word
    ltc.dfbit = rate.usesDropFrame() ? 1 : 0;
    ltc_time_to_frame (&ltc, &time, standard, LTC_NO_PARITY);
    // Parity depends on the other bits, so it is set last. It makes the number of zeros even,
    // which lets the next frame open high again.
    ltc_frame_set_parity (&ltc, standard);

    // Each frame opens with an edge up; a bit's second half turns over when the bit is one.
    bool high = true;
    float sum = 0.0f;

    for (int b = 0; b < bitsPerFrame; ++b)
    {
        frame.bits[b] = bitOf (ltc, b);
        frame.highBefore[b] = high;

        // A one spends half its time on each side and adds nothing. Zeros are alternately high and
        // low, so an even number sums to 0 and an odd number to 1, a dc of 1/80.
        if (! frame.bits[b])
            sum += high ? 1.0f : -1.0f;

        // A zero that opens high ends high, so the next bit opens low; a one that opens high ends
        // low, so the next opens high.
        const bool highAtEnd = high != frame.bits[b];
        high = ! highAtEnd;
    }

    frame.dc = sum / (float) bitsPerFrame;
}

bool HostTimelineGenerator::process (juce::AudioBuffer<float>& buffer, const Transport& transport,
                                     const FrameRate& fallbackRate, double sampleRate, double levelDbfs) noexcept
{
    const auto rate = transport.hostRate.isKnown() ? transport.hostRate : fallbackRate;

    // The negated comparison also rejects a NaN sample rate. A false return leaves the buffer
    // untouched.
    if (! transport.playing || ! rate.isKnown() || ! (sampleRate >= 1.0))
        return false;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    for (int ch = 2; ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);

    if (numChannels == 0)
        return true;

    if (levelDbfs != level.getDbfs())
        level.setDbfs (levelDbfs);

    // The encoder's two levels, as the start-offset generator plays them.
    const auto peak = level.convert (218);
    // Read once, so a change made during the block never splits it between two offsets.
    const auto offset = startOffset.load();
    const auto samplesPerFrame = sampleRate / rate.realFramesPerSecond();
    const auto samplesPerBit = samplesPerFrame / bitsPerFrame;
    const bool loops = transport.looping && transport.loopEnd > transport.loopStart;
    auto* out = buffer.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
    {
        auto t = transport.timeInSamples + i;

        // With a loop from 1000 to 5000 and a block starting at 4900, sample 150 falls on 5050 and
        // plays 1050. The remainder covers loops shorter than the block. A block that starts at or
        // past the loop's end is not wrapped.
        if (loops && t >= transport.loopEnd && transport.timeInSamples < transport.loopEnd)
            t = transport.loopStart + (t - transport.loopEnd) % (transport.loopEnd - transport.loopStart);

        // A sample holds the level from its own instant on, so each edge lands on the first
        // sample at or after its place on the timeline.
        auto index = (juce::int64) std::floor ((double) t / samplesPerFrame);

        // Rounding can lift the quotient to the next whole number just before a frame starts;
        // stepping back keeps intoFrame from going negative.
        if ((double) t < (double) index * samplesPerFrame)
            --index;

        if (! frame.valid || frame.index != index || frame.rate != rate || frame.offset != offset)
            prepareFrame (index, rate, offset);

        const auto intoFrame = (double) t - (double) index * samplesPerFrame;
        // At 48000 Hz and 25 fps a bit lasts 24 samples. Sample 1960 is 40 into frame 1, so
        // bitPosition is 1.67: the second half of bit 1.
        const auto bitPosition = intoFrame / samplesPerBit;
        // Rounding at a frame's very end could give bit 80, one past the tables.
        const auto bit = juce::jlimit (0, bitsPerFrame - 1, (int) bitPosition);
        const bool secondHalf = bitPosition - bit >= 0.5;
        const bool high = frame.highBefore[bit] != (secondHalf && frame.bits[bit]);

        out[i] = ((high ? 1.0f : -1.0f) - frame.dc) * peak;
    }

    if (numChannels > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    return true;
}
