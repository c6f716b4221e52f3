/*
 * Makes LTC test signals with libltc, reads LTC back from samples by its own means, and feeds
 * signals to the processor block by block. The encoders collect each frame through appendFrame;
 * parseFrames goes the other way, from threshold crossings to bits to frames. A Rig keeps one
 * sample position running over successive calls of run() and gathers MIDI, frame edges, taken
 * timecodes and both outputs for the tests to query.
 */
#include "LtcTestSignals.h"

#include <algorithm>
#include <cmath>

namespace LtcTestSignals
{
namespace
{
// The caller owns the encoder and must free it. A filter of 0 leaves the edges square.
LTCEncoder* makeEncoder (double rateHz, double framesPerSecond, bool twentyFive, double volumeDb)
{
    auto* encoder = ltc_encoder_create (rateHz, framesPerSecond, twentyFive ? LTC_TV_625_50 : LTC_TV_525_60, 0);
    ltc_encoder_set_filter (encoder, 0.0);
    ltc_encoder_set_volume (encoder, volumeDb);
    return encoder;
}

void setTimecode (LTCEncoder* encoder, const Timecode& label)
{
    SMPTETimecode t {};
    t.hours = (unsigned char) label.hours;
    t.mins = (unsigned char) label.minutes;
    t.secs = (unsigned char) label.seconds;
    t.frame = (unsigned char) label.frames;
    ltc_encoder_set_timecode (encoder, &t);
}

/** Encodes the encoder's current frame onto the end of `samples`, as floats around zero. */
void appendFrame (LTCEncoder* encoder, std::vector<float>& samples)
{
    ltc_encoder_encode_frame (encoder);
    ltcsnd_sample_t* buffer = nullptr;
    // The 1 flushes the encoder's buffer, so the next frame does not land behind this one. Samples
    // are unsigned bytes around 128: 255 becomes 1.0 and 1 becomes -1.0.
    const int count = ltc_encoder_get_bufferptr (encoder, &buffer, 1);

    for (int i = 0; i < count; ++i)
        samples.push_back (((float) buffer[i] - 128.0f) / 127.0f);
}
} // namespace

std::vector<float> encodeLtc (double framesPerSecond, const Timecode& start, int numFrames, double volumeDb, double rate)
{
    auto* encoder = makeEncoder (rate, framesPerSecond, framesPerSecond == 25.0, volumeDb);
    setTimecode (encoder, start);
    std::vector<float> samples;

    for (int f = 0; f < numFrames; ++f)
    {
        appendFrame (encoder, samples);
        // The library counts the labels on here; encodeLabels takes each from its list, so those
        // may jump, repeat or run backwards.
        ltc_encoder_inc_timecode (encoder);
    }

    ltc_encoder_free (encoder);
    return samples;
}

std::vector<float> encodeLabels (const FrameRate& rate, const std::vector<Timecode>& labels, double volumeDb, double rateHz,
                                 const std::function<void (LTCFrame&, size_t)>& adjustFrame)
{
    auto* encoder = makeEncoder (rateHz, rate.realFramesPerSecond(), rate.framesPerSecond == 25, volumeDb);
    std::vector<float> samples;

    for (size_t i = 0; i < labels.size(); ++i)
    {
        setTimecode (encoder, labels[i]);

        LTCFrame frame {};
        ltc_encoder_get_frame (encoder, &frame);
        frame.dfbit = rate.usesDropFrame() ? 1 : 0;

        // Comes last, so it can override the drop-frame flag too. It changes a copy, which reaches
        // the signal only through ltc_encoder_set_frame.
        if (adjustFrame != nullptr)
            adjustFrame (frame, i);

        ltc_encoder_set_frame (encoder, &frame);
        appendFrame (encoder, samples);
    }

    ltc_encoder_free (encoder);
    return samples;
}

// A negative count walks backwards, start still first: -3 from 01:00:00:00 at 25 fps gives
// 01:00:00:00, 00:59:59:24 and 00:59:59:23.
std::vector<Timecode> labelsFrom (const Timecode& start, int count, const FrameRate& rate)
{
    std::vector<Timecode> labels;
    auto t = start;

    for (int i = 0; i < std::abs (count); ++i)
    {
        labels.push_back (t);
        t = count > 0 ? TimecodeArithmetic::next (t, rate) : TimecodeArithmetic::previous (t, rate);
    }

    return labels;
}

// Uniform noise, with levelDb as its peak and not its RMS: -20 dB keeps samples within 0.1 of
// zero.
std::vector<float> whiteNoise (juce::Random& random, int numSamples, double levelDb)
{
    const auto peak = juce::Decibels::decibelsToGain ((float) levelDb);
    std::vector<float> samples ((size_t) numSamples);

    for (auto& s : samples)
        s = peak * (random.nextFloat() * 2.0f - 1.0f);

    return samples;
}

std::vector<float> concatenate (std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> result;

    for (auto& p : parts)
        result.insert (result.end(), p.begin(), p.end());

    return result;
}

//==============================================================================
std::vector<ParsedFrame> parseFrames (const std::vector<float>& samples, double samplesPerFrame)
{
    if (samples.empty())
        return {};

    const auto lo = *std::min_element (samples.begin(), samples.end());
    const auto hi = *std::max_element (samples.begin(), samples.end());
    // Midway between the extremes, so a dc offset does not matter. A constant signal has no
    // crossing and yields no frames.
    const auto middle = (lo + hi) * 0.5f;
    const auto halfBit = samplesPerFrame / 160.0;

    // Biphase mark: every bit starts with a transition; a one has a second one half-way.
    struct Bit
    {
        int value;
        int start;
    };
    std::vector<Bit> bits;
    // The signal is taken to open with a bit, as the generator's output does.
    std::vector<int> edges { 0 };

    for (size_t i = 1; i < samples.size(); ++i)
        if ((samples[i] > middle) != (samples[i - 1] > middle))
            edges.push_back ((int) i);

    for (size_t e = 0; e + 1 < edges.size();)
    {
        const auto run = edges[e + 1] - edges[e];

        // At 1920 samples a frame half a bit is 12 and the limit 18: a gap of 24 is a zero, one of
        // 12 the first half of a one, whose second edge is skipped. A sync word ends in a one,
        // recognised by its mid-bit edge, so the final frame counts though no edge closes it.
        if (run > 1.5 * halfBit)
        {
            bits.push_back ({ 0, edges[e] });
            e += 1;
        }
        else
        {
            bits.push_back ({ 1, edges[e] });
            e += 2;
        }
    }

    std::vector<ParsedFrame> frames;
    const int syncWord[16] = { 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1 };

    // Fields are binary-coded decimal, lowest bit first: hours 23 has 3 in bits 48 to 51 and 2 in
    // bits 56 and 57.
    auto field = [&] (size_t first, int bitIndex, int width) {
        int value = 0;

        for (int b = 0; b < width; ++b)
            value |= bits[first + (size_t) bitIndex + (size_t) b].value << b;

        return value;
    };

    // Slides on by single bits until a sync word sits at bits 64 to 79, so reading may start in
    // mid-frame; the bound keeps the fields inside the list.
    for (size_t first = 0; first + 80 <= bits.size(); ++first)
    {
        bool sync = true;

        for (int b = 0; b < 16 && sync; ++b)
            sync = bits[first + 64 + (size_t) b].value == syncWord[b];

        if (! sync)
            continue;

        ParsedFrame frame;
        frame.timecode.frames = field (first, 0, 4) + 10 * field (first, 8, 2);
        frame.dropFrame = field (first, 10, 1) != 0;
        frame.timecode.seconds = field (first, 16, 4) + 10 * field (first, 24, 3);
        frame.timecode.minutes = field (first, 32, 4) + 10 * field (first, 40, 3);
        frame.timecode.hours = field (first, 48, 4) + 10 * field (first, 56, 2);
        frame.startSample = bits[first].start;
        frame.endSample = first + 80 < bits.size() ? bits[first + 80].start : (int) samples.size();
        frames.push_back (frame);
        // With the loop's own step this makes 80, the first bit of the next frame.
        first += 79;
    }

    return frames;
}

//==============================================================================
Rig::Rig (int size, double rate)
    : blockSize (size)
{
    processor.setRateAndBufferSizeDetails (rate, size);
    processor.prepareToPlay (rate, size);
    processor.sendFullFrame = true;
    // run() advances position only after a block, so a frame taken within one is noted at the
    // block's first sample. The callback holds this, so a Rig must stay where it was made.
    processor.onFrameDecoded = [this] {
        taken.push_back (processor.getLastTakenTimecode());
        takenInBlock.push_back (position);
    };
}

Rig::~Rig()
{
    if (savedSettings)
        juce::File (processor.getGlobalsFolder()).getChildFile ("Ticklane.globals").deleteFile();
}

void Rig::sendArtNet()
{
    auto settings = processor.getArtNetSettings();
    settings.send = true;
    processor.setArtNetSettings (settings);
    savedSettings = true;
}

// The shorter channel is padded with zeros, and successive calls continue one stream. With blocks
// of 512, 1000 samples run as 512 and 488.
void Rig::run (const std::vector<float>& left, const std::vector<float>& right,
               std::function<void (juce::int64)> beforeBlock)
{
    const auto total = (int) juce::jmax (left.size(), right.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midiBuffer;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        buffer.setSize (2, n, false, false, true);

        for (int j = 0; j < n; ++j)
        {
            const auto i = (size_t) (start + j);
            buffer.setSample (0, j, i < left.size() ? left[i] : 0.0f);
            buffer.setSample (1, j, i < right.size() ? right[i] : 0.0f);
        }

        if (beforeBlock)
            beforeBlock (position);

        processor.processBlock (buffer, midiBuffer);

        for (const auto metadata : midiBuffer)
        {
            // Copied, because data points into midiBuffer, which the next block reuses.
            const auto* data = metadata.data;
            midi.push_back ({ position + metadata.samplePosition,
                              std::vector<juce::uint8> (data, data + metadata.numBytes) });
        }

        for (const auto& edge : processor.getFrameEdges())
            frameEdges.push_back ({ position + edge.position, edge });

        out0.insert (out0.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        out1.insert (out1.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        position += n;
    }
}

void Rig::runSilence (int numSamples)
{
    run (std::vector<float> ((size_t) numSamples, 0.0f), {});
}

std::vector<MidiEvent> Rig::fullFrames() const
{
    std::vector<MidiEvent> result;

    // An MTC full frame is a ten-byte system exclusive message; length alone selects here.
    for (auto& e : midi)
        if (e.bytes.size() == 10)
            result.push_back (e);

    return result;
}

std::vector<MidiEvent> Rig::quarterFrames() const
{
    std::vector<MidiEvent> result;

    for (auto& e : midi)
        if (e.bytes.size() == 2 && e.bytes[0] == 0xf1)
            result.push_back (e);

    return result;
}

std::vector<Timecode> Rig::decodedTimecodes() const
{
    return taken;
}

Timecode timecodeOfFullFrame (const MidiEvent& e)
{
    // The hours byte carries the frame rate above its low five bits: 0x21 is hour 1. The event
    // needs at least nine bytes, which those from fullFrames() have.
    return { e.bytes[5] & 0x1f, e.bytes[6], e.bytes[7], e.bytes[8] };
}

std::vector<float> reversed (std::vector<float> samples)
{
    std::reverse (samples.begin(), samples.end());
    return samples;
}
}
