/*
 * Checks the LTC analyser's figures against synthetic signals whose defects are known beforehand.
 * Each table row sets up one signal and states the rate, speed, polarity and errors to expect. The
 * test renders it, feeds the samples to a new analyser in small blocks, then compares a single
 * analysis with both the row and the truth that came with the rendering. Errors are matched by
 * position, so a row must list them in the order they are reported.
 */
#include "support/LtcImpairedSignal.h"

#include "engine/analysis/LtcSignalAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The frame is a zero-based index into the rendered labels and frame starts, so it must stay below
// the signal's frame count.
struct ExpectedError
{
    LtcSignalError::Kind kind;
    int frame; // whose label the error should carry
};

struct SignalCase
{
    const char* name;
    ImpairedLtc signal;
    const char* rate;
    // Relative to the labelled rate, positive when fast: the 23.976 row expects 0, not the offset
    // from 24.
    double speedPpm;
    // Unknown means that the polarity is not compared at all, not that the analyser must report
    // unknown.
    LtcAnalysis::Polarity polarity;
    std::vector<ExpectedError> errors;
};

// Starts from the default signal and applies the change to it, so a row names only what differs
// from the defaults.
ImpairedLtc with (std::function<void (ImpairedLtc&)> change)
{
    ImpairedLtc s;
    change (s);
    return s;
}

using Kind = LtcSignalError::Kind;
const auto normal = LtcAnalysis::Polarity::normal;

// Some rows depend on label arithmetic. The drop-frame row starts at frame 20 of second 59, so the
// minute turns after 10 of its 300 frames. The repeat row jumps to 1:00:03:04, which at 25 frames
// per second is 3 * 25 + 4 = 79 frames past 1:00:00:00.
const std::vector<SignalCase>& signalCases()
{
    static const std::vector<SignalCase> cases = {
        { "clean 25", {}, "25", 0.0, normal, {} },
        { "clean 24 at 96 kHz", with ([] (auto& s) { s.framesPerSecond = 24; s.sampleRate = 96000.0; }), "24", 0.0, normal, {} },
        { "clean 30", with ([] (auto& s) { s.framesPerSecond = 30; }), "30", 0.0, normal, {} },
        { "23.976", with ([] (auto& s) { s.framesPerSecond = 24; s.pulledDown = true; }), "23.976", 0.0, normal, {} },
        { "29.97 drop-frame across a minute", with ([] (auto& s) { s.framesPerSecond = 30; s.dropFrame = true; s.start = { 0, 0, 59, 20 }; s.numFrames = 300; }), "29.97df", 0.0, normal, {} },
        { "jitter 5 us", with ([] (auto& s) { s.jitterUs = 5.0; }), "25", 0.0, normal, {} },
        { "jitter 20 us", with ([] (auto& s) { s.jitterUs = 20.0; s.seed = 7; }), "25", 0.0, normal, {} },
        { "100 ppm fast", with ([] (auto& s) { s.speedPpm = 100.0; s.numFrames = 500; }), "25", 100.0, normal, {} },
        { "100 ppm slow", with ([] (auto& s) { s.speedPpm = -100.0; s.numFrames = 500; s.framesPerSecond = 30; }), "30", -100.0, normal, {} },
        { "rise 10 us at 192 kHz", with ([] (auto& s) { s.riseUs = 10.0; s.sampleRate = 192000.0; }), "25", 0.0, normal, {} },
        { "rise 50 us", with ([] (auto& s) { s.riseUs = 50.0; }), "25", 0.0, normal, {} },
        { "rise 100 us", with ([] (auto& s) { s.riseUs = 100.0; }), "25", 0.0, normal, {} },
        { "level -40 dBFS", with ([] (auto& s) { s.levelDbfs = -40.0; }), "25", 0.0, normal, {} },
        { "level 0 dBFS", with ([] (auto& s) { s.levelDbfs = 0.0; }), "25", 0.0, normal, {} },
        { "DC offset 0.1", with ([] (auto& s) { s.dc = 0.1; }), "25", 0.0, normal, {} },
        { "DC offset -0.05 with jitter", with ([] (auto& s) { s.dc = -0.05; s.jitterUs = 8.0; }), "25", 0.0, normal, {} },
        { "inverted", with ([] (auto& s) { s.inverted = true; }), "25", 0.0, LtcAnalysis::Polarity::inverted, {} },
        { "broken cells", with ([] (auto& s) { s.brokenFrames = { 50, 120 }; }), "25", 0.0, normal, { { Kind::biphase, 50 }, { Kind::biphase, 120 } } },
        { "dropout", with ([] (auto& s) { s.dropoutFrame = 100; s.dropoutFrames = 10.0; }), "25", 0.0, normal, { { Kind::dropout, 100 } } },
        { "jump", with ([] (auto& s) { s.jumpAtFrame = 80; s.jumpTo = { 2, 0, 0, 0 }; }), "25", 0.0, normal, { { Kind::jump, 80 } } },
        { "repeat", with ([] (auto& s) { s.jumpAtFrame = 80; s.jumpTo = { 1, 0, 3, 4 }; }), "25", 0.0, normal, { { Kind::repeat, 80 } } },
        { "played backwards", with ([] (auto& s) { s.playedBackwards = true; s.framesPerSecond = 24; }), "24", 0.0, normal, {} },
        { "no parity bit, 30", with ([] (auto& s) { s.skipParity = true; s.framesPerSecond = 30; }), "30", 0.0, LtcAnalysis::Polarity::unknown, {} },
    };
    return cases;
}

// Expects a linear amplitude above zero: 1.0 gives 0 dB, 0.01 gives -40 dB.
double dbfs (double x) { return 20.0 * std::log10 (x); }
} // namespace

TEST (LtcSignalAnalyser, MeasuresEveryImpairmentOfTheTable)
{
    for (const auto& c : signalCases())
    {
        SCOPED_TRACE (c.name);
        const auto truth = c.signal.render();
        LtcSignalAnalyser analyser (c.signal.sampleRate);

        // Blocks of an odd size, so edges and frames straddle them.
        for (size_t i = 0; i < truth.samples.size(); i += 333)
            analyser.addSamples (truth.samples.data() + i, (int) std::min<size_t> (333, truth.samples.size() - i));

        const auto a = analyser.analyse();
        // Each broken frame costs one frame, and a dropout costs its length rounded up plus one:
        // 10.0 frames of dropout take away 11.
        const int usable = c.signal.numFrames - (int) c.signal.brokenFrames.size()
            - (c.signal.dropoutFrame >= 0 ? (int) std::ceil (c.signal.dropoutFrames) + 1 : 0);

        EXPECT_EQ (a.rateLabel, juce::String (c.rate));
        EXPECT_NEAR (a.speedPpm, c.speedPpm, 1.0);
        EXPECT_GE (a.framesRead, usable - 2); // the first and last frames are cut short
        EXPECT_LE (a.framesRead, c.signal.numFrames);

        if (c.signal.jitterUs > 0.0)
        {
            EXPECT_NEAR (a.edgeJitterUs.rms, truth.edgeJitterRmsUs, 2.0);
            EXPECT_NEAR (a.edgeJitterUs.peak, truth.edgeJitterPeakUs, 2.0);
            EXPECT_NEAR (a.bitJitterUs.rms, truth.jitterRmsUs, 2.0);
            // The tolerance grows with the peak: a true peak of 60 us allows 2 + 3 = 5 us.
            EXPECT_NEAR (a.bitJitterUs.peak, truth.jitterPeakUs, 2.0 + 0.05 * truth.jitterPeakUs);
        }
        else
        {
            EXPECT_LT (a.edgeJitterUs.rms, 2.0);
            EXPECT_LT (a.edgeJitterUs.peak, 2.0);
            EXPECT_LT (a.bitJitterUs.rms, 2.0);
            EXPECT_LT (a.bitJitterUs.peak, 2.0);
            EXPECT_TRUE (a.steps.empty());
        }

        EXPECT_NEAR (a.riseTimeUs, c.signal.riseUs, 5.0);
        EXPECT_NEAR (a.fallTimeUs, c.signal.riseUs, 5.0);
        // The offset shifts the whole wave, so it adds to the peak but leaves the peak-to-peak
        // value alone. At -40 dBFS the amplitude is 0.01, making 0.02 peak to peak, about -34
        // dBFS.
        EXPECT_NEAR (a.peakDbfs, dbfs (std::abs (c.signal.dc) + std::pow (10.0, c.signal.levelDbfs / 20.0)), 0.2);
        EXPECT_NEAR (a.peakToPeakDbfs, dbfs (2.0 * std::pow (10.0, c.signal.levelDbfs / 20.0)), 0.2);
        EXPECT_NEAR (a.dcOffset, c.signal.dc, 0.005);
        EXPECT_NEAR (a.asymmetryPercent, 0.0, 0.5);

        if (c.polarity != LtcAnalysis::Polarity::unknown)
        {
            EXPECT_EQ (a.polarity, c.polarity);
        }

        EXPECT_EQ (a.dropFrame, c.signal.dropFrame);
        // Works both ways: with parity skipped, at least one frame must be counted as wrong.
        EXPECT_EQ (a.framesWithWrongParity == 0, ! c.signal.skipParity);

        // Must stop here on a mismatch, since the loop indexes both lists; the remaining rows are
        // then not run.
        ASSERT_EQ (a.errors.size(), c.errors.size());

        for (size_t i = 0; i < c.errors.size(); ++i)
        {
            const auto& e = a.errors[i];
            EXPECT_STREQ (LtcSignalError::kindName (e.kind), LtcSignalError::kindName (c.errors[i].kind));
            EXPECT_EQ (e.timecode.toString(), truth.labels[(size_t) c.errors[i].frame].toString());
            // Allows one frame at 25 per second whatever the signal's own rate, which is 1920
            // samples at 48 kHz.
            EXPECT_NEAR ((double) e.sample, truth.frameStarts[(size_t) c.errors[i].frame], 1.0 * c.signal.sampleRate / 25.0);
        }
    }
}
