#include "support/LtcImpairedSignal.h"

#include "engine/analysis/LtcSignalAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::vector<LtcEdge> edgesOf (const std::vector<float>& samples, double sampleRate, int blockSize)
{
    LtcEdgeDetector detector (sampleRate);
    std::vector<LtcEdge> edges;

    for (size_t i = 0; i < samples.size(); i += (size_t) blockSize)
        detector.process (samples.data() + i, (int) std::min<size_t> ((size_t) blockSize, samples.size() - i),
                          [&] (const LtcEdge& e) { edges.push_back (e); });

    return edges;
}
} // namespace

TEST (LtcEdgeDetector, FindsTheSameEdgesWhateverTheBlockSize)
{
    ImpairedLtc signal;
    signal.jitterUs = 10.0;
    signal.numFrames = 30;
    const auto samples = signal.render().samples;
    const auto whole = edgesOf (samples, signal.sampleRate, (int) samples.size());
    ASSERT_GT (whole.size(), 30u * 80u);

    for (int blockSize : { 1, 2, 3, 7, 64, 1000 })
    {
        const auto blocks = edgesOf (samples, signal.sampleRate, blockSize);
        ASSERT_EQ (blocks.size(), whole.size()) << blockSize;

        for (size_t i = 0; i < whole.size(); ++i)
        {
            EXPECT_EQ (blocks[i].position, whole[i].position) << blockSize << " edge " << i;
            EXPECT_EQ (blocks[i].rising, whole[i].rising) << blockSize << " edge " << i;
        }
    }
}

TEST (LtcEdgeDetector, PlacesFrameEdgesBelowAMicrosecondBetweenSamples)
{
    // Frame edges at every fraction of a sample, at the rates a file comes in, at a rise time
    // SMPTE 12M allows; a rising edge starts each frame.
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        ImpairedLtc signal;
        signal.sampleRate = sampleRate;
        signal.speedPpm = 37.0; // moves each edge a little further off the sample grid
        signal.numFrames = 60;
        const auto truth = signal.render();
        const auto edges = edgesOf (truth.samples, sampleRate, 512);

        for (size_t f = 1; f < truth.frameStarts.size(); ++f)
        {
            const auto nearest = std::min_element (edges.begin(), edges.end(), [&] (const LtcEdge& a, const LtcEdge& b) { return std::abs (a.position - truth.frameStarts[f]) < std::abs (b.position - truth.frameStarts[f]); });
            EXPECT_NEAR (nearest->position, truth.frameStarts[f], 1.0e-6 * sampleRate) << sampleRate << " frame " << f;
            EXPECT_TRUE (nearest->rising) << sampleRate << " frame " << f;
        }
    }
}

TEST (LtcEdgeDetector, FindsNothingInNoiseBelowTheQuietestSignal)
{
    juce::Random random (3);
    std::vector<float> noise (48000);

    for (auto& s : noise)
        s = (random.nextFloat() - 0.5f) * 0.5f * LtcEdgeDetector::quietestPeak;

    EXPECT_TRUE (edgesOf (noise, 48000.0, 256).empty());
}

TEST (LtcSignalAnalyser, ForgetsWhatCameBeforeTheWindow)
{
    // A dropout and broken frames in the first seconds, clean after: a window over the clean
    // part shows none of them, and its figures are of the clean part alone.
    ImpairedLtc signal;
    signal.numFrames = 500;
    signal.dropoutFrame = 40;
    signal.dropoutFrames = 5.0;
    signal.brokenFrames = { 100 };
    const auto truth = signal.render();
    LtcSignalAnalyser analyser (signal.sampleRate);
    analyser.addSamples (truth.samples.data(), (int) truth.samples.size());
    ASSERT_EQ (analyser.analyse().errors.size(), 2u);

    const auto from = (juce::int64) truth.frameStarts[250];
    analyser.forgetBefore (from);
    const auto window = analyser.analyse();
    EXPECT_TRUE (window.errors.empty());
    EXPECT_GE (window.firstSample, from);
    EXPECT_EQ (window.firstTimecode, truth.labels[250]);
    EXPECT_EQ (window.framesRead, 249); // the last frame is never closed
    EXPECT_EQ (window.frames.size(), (size_t) window.framesRead);
    EXPECT_LT (window.edgeJitterUs.rms, 2.0);

    analyser.reset();
    EXPECT_EQ (analyser.analyse().framesRead, 0);
}
