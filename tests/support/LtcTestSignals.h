#pragma once

#include "engine/PluginProcessor.h"

#include <functional>
#include <vector>

/** Test signals and a rig that runs the processor over them. */
namespace LtcTestSignals
{
    constexpr double sampleRate = 48000.0;

    /** LTC made by libltc's encoder, centred on zero at `volumeDb` dBFS peak. */
    std::vector<float> encodeLtc (double framesPerSecond, const Timecode& start, int numFrames,
                                  double volumeDb = -6.0, double rate = sampleRate);

    /** Uniform white noise with its peak at `levelDb` dBFS. */
    std::vector<float> whiteNoise (juce::Random& random, int numSamples, double levelDb);

    std::vector<float> concatenate (std::initializer_list<std::vector<float>> parts);

    //==============================================================================
    /** A frame found by reading biphase-mark bits straight off the samples. */
    struct ParsedFrame
    {
        Timecode timecode;
        bool dropFrame = false;
        int startSample = 0;     // the transition that opens bit 0
        int endSample = 0;       // one past the frame's last sample
    };

    /** Reads LTC frames from a two-level signal without libltc, so the generator's exact
        sample layout can be checked independently of the library that made it.
    */
    std::vector<ParsedFrame> parseFrames (const std::vector<float>& samples, double samplesPerFrame);

    //==============================================================================
    struct MidiEvent
    {
        juce::int64 position;    // absolute sample position in the run
        std::vector<juce::uint8> bytes;
    };

    /** A prepared processor and everything it put out, block by block. */
    struct Rig
    {
        explicit Rig (int blockSize = 512, double rate = sampleRate);

        /** Runs the two input channels through in blocks of `blockSize` (the last may be short).
            `beforeBlock` is called with the block's start sample.
        */
        void run (const std::vector<float>& left, const std::vector<float>& right,
                  std::function<void (juce::int64)> beforeBlock = {});

        void runSilence (int numSamples);

        std::vector<MidiEvent> fullFrames() const;
        std::vector<MidiEvent> quarterFrames() const;

        /** Timecodes in the full-frame messages: one per decoded frame. */
        std::vector<Timecode> decodedTimecodes() const;

        PluginProjectAudioProcessor processor;
        int blockSize;
        juce::int64 position = 0;
        std::vector<MidiEvent> midi;
        std::vector<float> out0, out1;
    };

    /** The timecode in a full-frame message. */
    Timecode timecodeOfFullFrame (const MidiEvent&);

    /** `samples` played backwards, as by a tape rewinding past the heads. */
    std::vector<float> reversed (std::vector<float> samples);
}
