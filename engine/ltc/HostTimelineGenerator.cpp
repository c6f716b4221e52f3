#include "HostTimelineGenerator.h"
#include "engine/timecode/TimecodeArithmetic.h"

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

juce::int64 positiveModulo (juce::int64 value, juce::int64 divisor) noexcept
{
    const auto r = value % divisor;
    return r < 0 ? r + divisor : r;
}

juce::int64 floorDivide (juce::int64 value, juce::int64 divisor) noexcept
{
    return (value - positiveModulo (value, divisor)) / divisor;
}

// Where a timeline sample falls: in which frame, and in which half of which bit. Frames start
// on real instants (1601.6 samples apart at 29.97 and 48 kHz); in whole numbers the sample
// that holds a frame's start is always counted to that frame, where a division in floating
// point can land a hair short of it. A sample rate with a fraction is counted in floating point.
struct Place
{
    juce::int64 frame = 0;
    int halfBit = 0; // 0 to 159
};

Place placeOf (juce::int64 t, const FrameRate& rate, double sampleRate) noexcept
{
    const juce::int64 framesNumerator = rate.runsSlow() ? rate.framesPerSecond * 1000 : rate.framesPerSecond;
    const juce::int64 framesDenominator = rate.runsSlow() ? 1001 : 1;
    const auto wholeRate = (juce::int64) sampleRate;

    if ((double) wholeRate == sampleRate)
    {
        // Frame n starts at n * wholeRate * framesDenominator / framesNumerator samples.
        const auto frameLength = wholeRate * framesDenominator;
        const auto scaled = t * framesNumerator;
        const auto frame = floorDivide (scaled, frameLength);
        const auto into = scaled - frame * frameLength;
        return { frame, (int) juce::jlimit ((juce::int64) 0, (juce::int64) 159, into * 160 / frameLength) };
    }

    const auto samplesPerFrame = sampleRate / rate.realFramesPerSecond();
    const auto frame = (juce::int64) std::floor ((double) t / samplesPerFrame);
    const auto into = ((double) t - (double) frame * samplesPerFrame) / samplesPerFrame;
    return { frame, juce::jlimit (0, 159, (int) (into * 160.0)) };
}
} // namespace

//==============================================================================
FrameRate HostTimelineGenerator::toFrameRate (const juce::AudioPlayHead::FrameRate& hostRate) noexcept
{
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
        const auto samplesPerBeat = 60.0 / *bpm * sampleRate;
        transport.looping = true;
        transport.loopStart = transport.timeInSamples + std::llround ((loop->ppqStart - *ppq) * samplesPerBeat);
        transport.loopEnd = transport.timeInSamples + std::llround ((loop->ppqEnd - *ppq) * samplesPerBeat);
    }

    return transport;
}

HostTimelineGenerator::Transport HostTimelineGenerator::follow (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                                                double sampleRate, int numSamples) noexcept
{
    const auto transport = position.hasValue() ? transportOf (*position, sampleRate) : carried;

    carried = transport;

    if (transport.playing)
        carried.timeInSamples = timelineAfter (transport, numSamples);

    return transport;
}

juce::int64 HostTimelineGenerator::timelineAfter (const Transport& transport, juce::int64 numSamples) noexcept
{
    const auto end = transport.timeInSamples + numSamples;

    if (transport.looping && transport.loopEnd > transport.loopStart && transport.timeInSamples < transport.loopEnd
        && end >= transport.loopEnd)
        return transport.loopStart + (end - transport.loopEnd) % (transport.loopEnd - transport.loopStart);

    return end;
}

Timecode HostTimelineGenerator::timecodeAt (juce::int64 timelineSample, const Timecode& offset, const FrameRate& rate,
                                            double sampleRate) noexcept
{
    const auto count = TimecodeArithmetic::toFrameCount (offset, rate) + placeOf (timelineSample, rate, sampleRate).frame;
    return TimecodeArithmetic::fromFrameCount (positiveModulo (count, TimecodeArithmetic::framesPerDay (rate)), rate);
}

//==============================================================================
void HostTimelineGenerator::prepareFrame (juce::int64 index, const FrameRate& rate, const Timecode& offset) noexcept
{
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
    ltc_frame_set_parity (&ltc, standard);

    // Each frame opens with an edge up; a bit's second half turns over when the bit is one.
    bool high = true;
    float sum = 0.0f;

    for (int b = 0; b < bitsPerFrame; ++b)
    {
        frame.bits[b] = bitOf (ltc, b);
        frame.highBefore[b] = high;

        if (! frame.bits[b])
            sum += high ? 1.0f : -1.0f;

        const bool highAtEnd = high != frame.bits[b];
        high = ! highAtEnd;
    }

    frame.dc = sum / (float) bitsPerFrame;
}

bool HostTimelineGenerator::process (juce::AudioBuffer<float>& buffer, const Transport& transport,
                                     const FrameRate& fallbackRate, double sampleRate, double levelDbfs) noexcept
{
    const auto rate = transport.hostRate.isKnown() ? transport.hostRate : fallbackRate;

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
    const auto offset = startOffset.load();
    const bool loops = transport.looping && transport.loopEnd > transport.loopStart;
    auto* out = buffer.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
    {
        // A sample holds the level from its own instant on, so each edge lands on the first
        // sample at or after its place on the timeline.
        const auto t = loops ? timelineAfter (transport, i) : transport.timeInSamples + i;
        const auto place = placeOf (t, rate, sampleRate);

        if (! frame.valid || frame.index != place.frame || frame.rate != rate || frame.offset != offset)
            prepareFrame (place.frame, rate, offset);

        const auto bit = place.halfBit / 2;
        const bool secondHalf = (place.halfBit & 1) != 0;
        const bool high = frame.highBefore[bit] != (secondHalf && frame.bits[bit]);

        out[i] = ((high ? 1.0f : -1.0f) - frame.dc) * peak;
    }

    if (numChannels > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    return true;
}
