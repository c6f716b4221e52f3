#include <gtest/gtest.h>

#include "standalone/timing/TimeOfDayLink.h"

#include "engine/processor/PluginProcessor.h"

#include <cmath>
#include <deque>

using ZelStandalone::BlockTiming;
using ZelStandalone::TimeOfDayLink;

namespace
{
constexpr double nominalRate = 48000.0;
constexpr int blockSize = 512, inputLatency = 64, outputLatency = 96;

/** The simulated system clocks the mapping reads: the real-time clock, and the monotonic one
    a constant behind it until the real-time clock is stepped.
*/
struct SimulatedClocks
{
    static inline juce::int64 realNs = 0, realMinusMonotonic = 0;

    static void read (juce::int64& monotonicNs, juce::int64& realtimeNs)
    {
        realtimeNs = realNs;
        monotonicNs = realNs - realMinusMonotonic;
    }
};

/** LTC frames read off the output sample by sample, each with its first edge placed between
    samples: biphase-mark bits from the spacing of the transitions, a frame at each sync word.
*/
class FrameEdgeReader
{
public:
    struct Frame
    {
        Timecode timecode;
        juce::uint32 userBits = 0;
        double start = 0.0; // the output stream's sample of the transition that opens bit 0
    };

    explicit FrameEdgeReader (double samplesPerFrame) : halfBit (samplesPerFrame / 160.0) {}

    void push (const float* samples, int numSamples, juce::int64 firstIndex, std::vector<Frame>& out)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const bool high = samples[i] > 0.0f;

            if (high != lastHigh)
            {
                // Between the two samples, where the straight line between them crosses zero.
                const auto x = samples[i], w = lastSample;
                const auto at = (double) (firstIndex + i - 1) + (std::abs (x - w) > 0.0f ? (double) (w / (w - x)) : 0.5);
                transition (at, out);
            }

            lastHigh = high;
            lastSample = samples[i];
        }
    }

private:
    void transition (double at, std::vector<Frame>& out)
    {
        const auto gap = at - lastEdge;
        const auto from = lastEdge;
        lastEdge = at;

        if (gap > 3.0 * halfBit) // silence, or a first edge
        {
            bits.clear();
            halfPending = false;
            return;
        }

        if (gap > 1.5 * halfBit)
        {
            halfPending = false;
            addBit (0, from, out);
        }
        else if (halfPending)
        {
            halfPending = false;
            addBit (1, halfStart, out);
        }
        else
        {
            halfPending = true;
            halfStart = from;
        }
    }

    void addBit (int value, double start, std::vector<Frame>& out)
    {
        bits.push_back ({ value, start });

        if (bits.size() > 80)
            bits.pop_front();

        static const int sync[16] = { 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1 };

        if (bits.size() < 80)
            return;

        for (int k = 0; k < 16; ++k)
            if (bits[(size_t) (64 + k)].value != sync[k])
                return;

        auto field = [this] (int first, int count) {
            int v = 0;
            for (int k = 0; k < count; ++k)
                v |= bits[(size_t) (first + k)].value << k;
            return v;
        };

        Frame f;
        f.timecode = { field (48, 4) + 10 * field (56, 2), field (32, 4) + 10 * field (40, 3), field (16, 4) + 10 * field (24, 3),
                       field (0, 4) + 10 * field (8, 2) };

        for (int g = 0; g < 8; ++g)
            f.userBits |= (juce::uint32) field (4 + 8 * g, 4) << (4 * g);

        f.start = bits.front().start;
        out.push_back (f);
        bits.clear();
    }

    struct Bit
    {
        int value;
        double start;
    };

    double halfBit;
    std::deque<Bit> bits;
    bool lastHigh = false, halfPending = false;
    float lastSample = 0.0f;
    double lastEdge = -1.0e9, halfStart = 0.0;
};

struct Scenario
{
    double ppm;           // the device's sample clock against the system clock
    bool jackCycles;      // the stream's times from JACK's cycle times, or a loop on the callbacks
    double seconds;       // simulated
    double stepAtSeconds; // the real-time clock is set forward then; 0 for never
    juce::int64 stepNs;
};

struct Result
{
    juce::int64 framesChecked = 0;
    double worstErrorUs = 0.0;
    int jumps = 0;
    juce::String firstFault;
};

/** Runs the processor chasing the time of day over a simulated device for a while, and
    checks where every LTC frame it writes leaves the output connector against the moment
    its label (and the date in its user bits) names.
*/
Result run (const Scenario& s)
{
    const auto utc = *TimeOfDay::Zone::parse ("utc");
    const auto rate = FrameRate { 25, false, false };
    const auto trueRate = nominalRate * (1.0 + s.ppm * 1.0e-6);
    const auto t0 = *TimeOfDay::parseMoment ("2026-06-15T10:00:00.3", utc);

    SimulatedClocks::realMinusMonotonic = t0 - 5'000'000'000'000LL;
    SimulatedClocks::realNs = t0;

    PluginProjectAudioProcessor processor;
    TimeOfDaySettings settings;
    settings.rate = rate;
    settings.zone = utc;
    processor.setTimeOfDaySettings (settings);
    processor.setTimecodeSources (TimecodeSourceList::of (TimecodeSource::timeOfDay));
    processor.setGenerateMode (GenerateMode::chaseSource);
    processor.setRateAndBufferSizeDetails (nominalRate, blockSize);
    processor.prepareToPlay (nominalRate, blockSize);
    processor.setGenerating (true, 0, 0, 0, 0);

    TimeOfDayLink link;
    link.getMapping().setClockReader (&SimulatedClocks::read);

    BlockTiming timing;
    timing.sampleRate = nominalRate;
    timing.period = blockSize;
    timing.inputLatency = inputLatency;
    processor.setChaseLead (blockSize + inputLatency + outputLatency);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    FrameEdgeReader reader (nominalRate / 25.0);
    std::vector<FrameEdgeReader::Frame> frames;
    juce::Random jitter (39);
    Result result;
    Timecode previous;
    bool anyPrevious = false;
    juce::int64 step = 0;
    const auto numBlocks = (juce::int64) (s.seconds * nominalRate / blockSize);

    for (juce::int64 n = 0; n < numBlocks; ++n)
    {
        const auto streamSample = n * blockSize;
        const auto scheduleNs = t0 + (juce::int64) std::llround ((double) streamSample * 1.0e9 / trueRate);

        if (s.stepAtSeconds > 0.0 && step == 0 && (double) (scheduleNs - t0) * 1.0e-9 >= s.stepAtSeconds)
        {
            step = s.stepNs;
            SimulatedClocks::realMinusMonotonic += step;
        }

        // A callback wakes a little late, now and then a lot.
        const auto lateNs = (juce::int64) (jitter.nextDouble() * 40000.0) + (n % 997 == 0 ? 1500000 : 0);
        SimulatedClocks::realNs = scheduleNs + step + lateNs;

        if (s.jackCycles)
        {
            // JACK's microseconds are the monotonic clock's; its loop has the cycle's schedule.
            const auto monotonicStart = scheduleNs - (SimulatedClocks::realMinusMonotonic - step);
            const auto monotonicNext = monotonicStart + (juce::int64) std::llround (blockSize * 1.0e9 / trueRate);
            juce::int64 monotonicNow = 0, realNow = 0;
            SimulatedClocks::read (monotonicNow, realNow);
            link.getMapping().jackCycle (streamSample, (juce::uint64) (monotonicStart / 1000), (juce::uint64) (monotonicNext / 1000),
                                         (float) (blockSize * 1.0e6 / trueRate), (juce::uint32) blockSize, nominalRate,
                                         monotonicNow / 1000 * 1000, realNow);
        }
        else
        {
            link.callbackStarted (streamSample, SimulatedClocks::realNs - SimulatedClocks::realMinusMonotonic, nominalRate);
        }

        link.feed (&processor, timing, streamSample, blockSize);
        buffer.clear();
        processor.processBlock (buffer, midi);

        frames.clear();
        reader.push (buffer.getReadPointer (0), blockSize, streamSample, frames);

        for (const auto& f : frames)
        {
            if (anyPrevious && f.timecode != TimecodeArithmetic::next (previous, rate))
                ++result.jumps;

            previous = f.timecode;
            anyPrevious = true;

            const auto date = UserBitsDate::decode (f.userBits);

            if (! date.has_value())
            {
                if (result.firstFault.isEmpty())
                    result.firstFault = "no date in the user bits of " + f.timecode.toString();
                continue;
            }

            const auto moment = TimeOfDay::momentOf (*date, f.timecode, rate, utc);
            // Where the edge leaves the connector, on the system clock as it then reads.
            const auto leavesNs = (double) t0 + (f.start + outputLatency) * 1.0e9 / trueRate + (double) step;
            const auto errorUs = (leavesNs - (double) *moment) * 1.0e-3;

            // The first seconds lock the clock, and a step is followed once confirmed.
            const auto sinceStart = (f.start / trueRate);
            const bool settling = sinceStart < 5.0 || (s.stepAtSeconds > 0.0 && std::abs (sinceStart - s.stepAtSeconds) < 5.0);

            if (settling)
                continue;

            ++result.framesChecked;
            result.worstErrorUs = juce::jmax (result.worstErrorUs, std::abs (errorUs));

            if (std::abs (errorUs) > 100.0 && result.firstFault.isEmpty())
                result.firstFault = f.timecode.toString() + " left " + juce::String (errorUs, 1) + " us off its moment";
        }
    }

    processor.releaseResources();
    return result;
}
} // namespace

TEST (TimeOfDayLink, EdgesLeaveOnTheirMomentsFromADeviceOffByTwoHundredPpmForAnHour)
{
    for (const auto jack : { true, false })
        for (const auto ppm : { 200.0, -200.0 })
        {
            SCOPED_TRACE (juce::String (ppm) + " ppm, " + (jack ? "JACK's cycle times" : "a loop on the callbacks"));
            const auto r = run ({ ppm, jack, 3600.0, 0.0, 0 });
            EXPECT_TRUE (r.firstFault.isEmpty()) << r.firstFault;
            EXPECT_LE (r.worstErrorUs, 100.0);
            EXPECT_GT (r.framesChecked, (juce::int64) (25 * 3590));
            EXPECT_EQ (r.jumps, 0);
        }
}

TEST (TimeOfDayLink, AStepOfTheClockIsOneConfirmedJump)
{
    for (const auto stepNs : { (juce::int64) 10'000'000'000LL, (juce::int64) -3'000'000'000LL })
    {
        SCOPED_TRACE (stepNs);
        const auto r = run ({ 120.0, true, 60.0, 30.0, stepNs });
        EXPECT_TRUE (r.firstFault.isEmpty()) << r.firstFault;
        EXPECT_EQ (r.jumps, 1);
        EXPECT_GT (r.framesChecked, (juce::int64) (25 * 44));
    }
}
