// The live analysis behind a real processor: LTC with known figures goes through processBlock()
// in blocks of uneven sizes, and the published snapshot comes to those figures.

#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"

#include <cmath>
#include <thread>

using namespace LtcTestSignals;

namespace
{
const FrameRate fps25 { 25, false, false }, fps30 { 30, false, false }, fps2997df { 30, true, true };

// Uneven on purpose: a block of one sample, blocks that cut frames and cells anywhere.
constexpr int blockSizes[] = { 1, 37, 480, 1023, 4096, 7, 2999 };
constexpr int largestBlock = 4096;

bool waitFor (const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000 && ! condition(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    return condition();
}

/** A prepared processor whose analysis is being watched; the signal goes in on input 1 only,
    input 2 silent.
*/
struct WatchedProcessor
{
    WatchedProcessor()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, largestBlock);
        processor.prepareToPlay (sampleRate, largestBlock);
        tap().startWatching();
    }

    ~WatchedProcessor() { tap().stopWatching(); }

    AnalysisTap& tap() { return processor.getAnalysisTap(); }

    void feed (const std::vector<float>& signal)
    {
        juce::AudioBuffer<float> buffer (2, largestBlock);
        juce::MidiBuffer midi;
        size_t start = 0;

        for (int b = 0; start < signal.size(); ++b)
        {
            const auto n = (int) std::min ((size_t) blockSizes[(size_t) b % std::size (blockSizes)], signal.size() - start);
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, signal.data() + start, n);
            buffer.clear (1, 0, n);
            processor.processBlock (buffer, midi);
            processor.releaseRetiredResources();
            start += (size_t) n;

            // Faster than real time, the feeding waits for the measuring as a device would.
            if (tap().getBacklog() > (juce::int64) sampleRate)
                waitFor ([this] { return tap().getBacklog() < (juce::int64) (sampleRate / 4); });
        }
    }

    /** A snapshot published after everything fed has been measured. */
    LiveAnalysis settled()
    {
        EXPECT_TRUE (waitFor ([this] { return tap().getBacklog() == 0; }));
        const auto before = tap().getSnapshot().sequence;
        EXPECT_TRUE (waitFor ([this, before] { return tap().getSnapshot().sequence >= before + 2; }));
        return tap().getSnapshot();
    }

    PluginProjectAudioProcessor processor;
};

std::vector<float> ltc (const FrameRate& rate, const Timecode& start, int frames, double levelDb,
                        double speed = 1.0)
{
    return encodeLabels (rate, labelsFrom (start, frames, rate), levelDb, sampleRate / speed);
}

std::vector<float> plus (std::vector<float> signal, float offset)
{
    for (auto& s : signal)
        s += offset;

    return signal;
}

std::vector<float> negated (std::vector<float> signal)
{
    for (auto& s : signal)
        s = -s;

    return signal;
}
} // namespace

//==============================================================================
TEST (AnalysisTap, MeasuresWhatComesInOnlyWhileWatched)
{
    PluginProjectAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, largestBlock);
    processor.prepareToPlay (sampleRate, largestBlock);
    auto& tap = processor.getAnalysisTap();
    EXPECT_FALSE (tap.isMeasuring());

    // Nobody watches: nothing is handed over, however much comes in.
    const auto signal = ltc (fps25, { 1, 0, 0, 0 }, 25, -6.0);
    juce::AudioBuffer<float> buffer (2, (int) signal.size());
    buffer.copyFrom (0, 0, signal.data(), (int) signal.size());
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (tap.getBacklog(), 0);
    EXPECT_EQ (tap.getSnapshot().sequence, 0);

    // Two watchers (two editors of one plug-in): it runs until the last one goes.
    tap.startWatching();
    tap.startWatching();
    EXPECT_TRUE (tap.isMeasuring());
    tap.stopWatching();
    EXPECT_TRUE (tap.isMeasuring());
    EXPECT_TRUE (waitFor ([&tap] { return tap.getSnapshot().sequence > 0; }));
    tap.stopWatching();
    EXPECT_FALSE (tap.isMeasuring());

    // One stop too many does not stop the next watcher's thread.
    tap.stopWatching();
    tap.startWatching();
    EXPECT_TRUE (tap.isMeasuring());

    // A device restart while someone watches keeps the measuring going.
    processor.prepareToPlay (sampleRate, largestBlock);
    EXPECT_TRUE (tap.isMeasuring());
    tap.stopWatching();
    EXPECT_FALSE (tap.isMeasuring());
}

//==============================================================================
struct KnownSignal
{
    const char* name;
    std::function<std::vector<float>()> make;
    const char* rateLabel;
    double speedPpm, jitterRmsUs, dcOffset;
    bool checkPeak;
    LtcAnalysis::Polarity polarity;
};

// The encoder's filter shapes the edges, so the truth is the highest sample it wrote.
double peakDbfsOf (const std::vector<float>& signal)
{
    float peak = 0.0f;

    for (auto s : signal)
        peak = std::max (peak, std::abs (s));

    return 20.0 * std::log10 (peak);
}

// The newest frame counts once the next one's first edge has closed its last bit cell; with
// nothing after it, the frame before is the newest one measured.
bool isLastOrTheOneBefore (const Timecode& shown, const Timecode& last, const FrameRate& rate)
{
    return shown == last || shown == labelsFrom (last, -2, rate).back();
}

TEST (AnalysisTap, TheSnapshotComesToTheSignalsFigures)
{
    using P = LtcAnalysis::Polarity;

    // Where a frame is not a whole number of samples long (1600.16 samples, 1601.6), the
    // encoder puts each transition on a whole sample, which spreads them evenly over one
    // sample: 20.8 us / sqrt (12) rms.
    const auto wholeSamples = 1.0e6 / sampleRate / std::sqrt (12.0);

    const KnownSignal signals[] = {
        { "clean 25", [] { return ltc (fps25, { 1, 0, 0, 0 }, 100, -6.0); }, "25", 0.0, 0.0, 0.0, true, P::normal },
        { "30, 100 ppm slow, -20 dBFS", [] { return ltc (fps30, { 10, 0, 0, 0 }, 120, -20.0, 1.0 - 100.0e-6); },
          "30", -100.0, wholeSamples, 0.0, true, P::normal },
        { "29.97 drop-frame across a minute", [] { return ltc (fps2997df, { 0, 0, 58, 0 }, 120, -12.0); },
          "29.97df", 0.0, wholeSamples, 0.0, true, P::normal },
        { "25 with DC", [] { return plus (ltc (fps25, { 1, 0, 0, 0 }, 100, -12.0), 0.05f); },
          "25", 0.0, 0.0, 0.05, false, P::normal },
        { "25 inverted", [] { return negated (ltc (fps25, { 1, 0, 0, 0 }, 100, -6.0)); },
          "25", 0.0, 0.0, 0.0, true, P::inverted },
    };

    for (const auto& s : signals)
    {
        const auto signal = s.make();
        WatchedProcessor watched;
        watched.feed (signal);
        const auto live = watched.settled();
        const auto& a = live.figures;

        EXPECT_EQ (a.rateLabel, juce::String (s.rateLabel)) << s.name;
        EXPECT_NEAR (a.speedPpm, s.speedPpm, 1.0) << s.name;
        EXPECT_NEAR (a.edgeJitterUs.rms, s.jitterRmsUs, 2.0) << s.name;
        EXPECT_NEAR (a.bitJitterUs.rms, s.jitterRmsUs, 2.0) << s.name;
        EXPECT_NEAR (a.dcOffset, s.dcOffset, 0.005) << s.name;
        EXPECT_EQ (a.polarity, s.polarity) << s.name;
        EXPECT_TRUE (a.errors.empty()) << s.name << ": " << LtcSignalError::kindName (a.errors.front().kind);
        EXPECT_GE (a.framesRead, 90) << s.name;
        EXPECT_EQ (live.droppedSamples, 0) << s.name;
        EXPECT_EQ ((int) a.frames.size(), a.framesRead) << s.name;

        if (s.checkPeak)
        {
            EXPECT_NEAR (a.peakDbfs, peakDbfsOf (signal), 0.2) << s.name;
        }
    }
}

//==============================================================================
TEST (AnalysisTap, KeepsTheLastTenSeconds)
{
    WatchedProcessor watched;

    // Two seconds, a second of silence on the cable, and the tape running on behind it.
    watched.feed (concatenate ({ ltc (fps25, { 1, 0, 0, 0 }, 50, -6.0),
                                 std::vector<float> ((size_t) sampleRate, 0.0f),
                                 ltc (fps25, { 1, 0, 3, 0 }, 50, -6.0) }));
    auto live = watched.settled();
    ASSERT_FALSE (live.figures.errors.empty());
    const auto& dropout = live.figures.errors.front();
    EXPECT_EQ (dropout.kind, LtcSignalError::Kind::dropout);
    EXPECT_NEAR ((double) dropout.sample, 2.0 * sampleRate, 0.05 * sampleRate);
    EXPECT_NEAR (live.secondsCovered, 5.0, 0.01);

    // Ten seconds later the dropout is gone from what is shown, and so is the silence.
    watched.feed (ltc (fps25, { 1, 0, 5, 0 }, 260, -6.0));
    live = watched.settled();
    EXPECT_TRUE (live.figures.errors.empty()) << LtcSignalError::kindName (live.figures.errors.front().kind);
    EXPECT_NEAR (live.secondsCovered, AnalysisTap::windowSeconds, 0.01);
    EXPECT_GE (live.figures.framesRead, 245);
    EXPECT_LE (live.figures.framesRead, 251);
    EXPECT_TRUE (isLastOrTheOneBefore (live.figures.lastTimecode, { 1, 0, 15, 9 }, fps25)) << live.figures.lastTimecode.toString();
}

//==============================================================================
TEST (AnalysisTap, ARingThatOverflowsDropsTheRestAndMeasuresOnAfterTheGap)
{
    AnalysisTap tap;
    tap.prepare (sampleRate);
    tap.startWatching();
    ASSERT_TRUE (waitFor ([&tap] { return tap.getSnapshot().sequence > 0; }));

    // More than the ring holds in one go: what does not fit is dropped, not waited for.
    const auto tooLong = (int) (sampleRate * (AnalysisTap::ringSeconds + 1.0));
    const auto signal = ltc (fps25, { 2, 0, 0, 0 }, (int) (tooLong / 1920) + 1, -6.0);
    juce::AudioBuffer<float> buffer (1, tooLong);
    buffer.copyFrom (0, 0, signal.data(), tooLong);
    tap.write (buffer);
    EXPECT_EQ (tap.getBacklog(), (juce::int64) std::ceil (sampleRate * AnalysisTap::ringSeconds));

    // The LTC after the gap is a recording of its own: no jump is reported across the gap.
    const auto after = ltc (fps25, { 3, 0, 0, 0 }, 50, -6.0);
    ASSERT_TRUE (waitFor ([&tap] { return tap.getBacklog() == 0; }));
    juce::AudioBuffer<float> rest (1, (int) after.size());
    rest.copyFrom (0, 0, after.data(), (int) after.size());
    tap.write (rest);

    ASSERT_TRUE (waitFor ([&tap] { return tap.getBacklog() == 0; }));
    const auto before = tap.getSnapshot().sequence;
    ASSERT_TRUE (waitFor ([&tap, before] { return tap.getSnapshot().sequence >= before + 2; }));
    const auto live = tap.getSnapshot();
    EXPECT_EQ (live.droppedSamples, tooLong - (juce::int64) std::ceil (sampleRate * AnalysisTap::ringSeconds));
    EXPECT_NEAR (live.secondsCovered, 2.0, 0.01);
    EXPECT_TRUE (live.figures.errors.empty()) << LtcSignalError::kindName (live.figures.errors.front().kind);
    EXPECT_TRUE (isLastOrTheOneBefore (live.figures.lastTimecode, { 3, 0, 1, 24 }, fps25)) << live.figures.lastTimecode.toString();
    tap.stopWatching();
}
