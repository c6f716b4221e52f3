#pragma once

#include "engine/processor/PluginProcessor.h"

#include <functional>
#include <vector>

/** Test signals and a rig that runs the processor over them. */
namespace LtcTestSignals
{
constexpr double sampleRate = 48000.0;

/** LTC made by libltc's encoder, centred on zero at `volumeDb` dBFS peak. */
std::vector<float> encodeLtc (double framesPerSecond, const Timecode& start, int numFrames,
                              double volumeDb = -6.0, double rate = sampleRate);

/** LTC with one frame per label, in order, as one continuous signal from libltc's encoder:
        labels that do not follow on make a splice, or a frame damaged in its digits. The
        drop-frame flag is set as `rate` says; `rate.runsSlow()` plays it 1000/1001 slower.
    */
std::vector<float> encodeLabels (const FrameRate& rate, const std::vector<Timecode>& labels,
                                 double volumeDb = -6.0, double sampleRateToUse = sampleRate,
                                 const std::function<void (LTCFrame&, size_t index)>& adjustFrame = {});

/** `count` labels from `start` on, each the next at `rate` (backwards when `count` < 0). */
std::vector<Timecode> labelsFrom (const Timecode& start, int count, const FrameRate& rate);

/** Uniform white noise with its peak at `levelDb` dBFS. */
std::vector<float> whiteNoise (juce::Random& random, int numSamples, double levelDb);

std::vector<float> concatenate (std::initializer_list<std::vector<float>> parts);

//==============================================================================
/** A frame found by reading biphase-mark bits straight off the samples. */
struct ParsedFrame
{
    Timecode timecode;
    bool dropFrame = false;
    int startSample = 0; // the transition that opens bit 0
    int endSample = 0;   // one past the frame's last sample
};

/** Reads LTC frames from a two-level signal without libltc, so the generator's exact
        sample layout can be checked independently of the library that made it.
    */
std::vector<ParsedFrame> parseFrames (const std::vector<float>& samples, double samplesPerFrame);

//==============================================================================
struct MidiEvent
{
    juce::int64 position; // absolute sample position in the run
    std::vector<juce::uint8> bytes;
};

/** A prepared processor and everything it put out, block by block. */
struct Rig
{
    explicit Rig (int blockSize = 512, double rate = sampleRate);
    ~Rig();

    /** Switches Art-Net out on, as the user would, so that the processor makes the frame
        edges it sends; the settings file this saves goes again with the rig.
    */
    void sendArtNet();

    /** Runs the two input channels through in blocks of `blockSize` (the last may be short).
            `beforeBlock` is called with the block's start sample.
        */
    void run (const std::vector<float>& left, const std::vector<float>& right,
              std::function<void (juce::int64)> beforeBlock = {});

    void runSilence (int numSamples);

    std::vector<MidiEvent> fullFrames() const;
    std::vector<MidiEvent> quarterFrames() const;

    /** The timecodes of the frames the processor took, in order. */
    std::vector<Timecode> decodedTimecodes() const;

    PluginProjectAudioProcessor processor;
    int blockSize;
    juce::int64 position = 0;
    std::vector<MidiEvent> midi;
    std::vector<float> out0, out1;

    /** The timecode of every frame the processor took, as onFrameDecoded saw it, and the
            start of the block in which it was taken.
        */
    std::vector<Timecode> taken;
    std::vector<juce::int64> takenInBlock;

    /** Every frame edge the processor handed out for Art-Net (see sendArtNet()), at its
        absolute sample position.
    */
    struct FrameEdgeAt
    {
        juce::int64 position;
        FrameEdgeList::Edge edge;
    };
    std::vector<FrameEdgeAt> frameEdges;

private:
    bool savedSettings = false;
};

/** The timecode in a full-frame message. */
Timecode timecodeOfFullFrame (const MidiEvent&);

/** `samples` played backwards, as by a tape rewinding past the heads. */
std::vector<float> reversed (std::vector<float> samples);
}
