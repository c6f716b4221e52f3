/*
 * Drives the plug-in's processor as an LTC generator and checks the samples it writes.
 * startGenerating stores a rate index and starts the run; blocks then go through processBlock, by
 * way of a Rig that collects them in out0 and out1, or directly where the channel count or the
 * device set-up matters. The collected samples are cut into frames by parseFrames, or read by
 * libltc's decoder, and compared with positions and timecodes worked out from the samples per
 * frame. The processor needs a sample rate before a start, or it refuses to generate.
 */
#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"

using namespace LtcTestSignals;

namespace
{
// libltc rounds half bits to whole samples; the frame's correction for the DC that leaves stays
// within about 1.2 % of the peak.
constexpr double frameDcLimit = 0.012;

// Takes the magnitude, so both halves of the square wave pass, while silence and in-between values
// fail. At -18 dBFS the peak is 0.1259 and magnitudes from about 0.1244 to 0.1274 pass. Used over
// a whole run, it therefore also shows that there is no gap and no fade.
bool isLtcLevel (float v, double levelDbfs = LtcLevel::defaultDbfs())
{
    const auto peak = juce::Decibels::decibelsToGain (levelDbfs);
    return std::abs (std::abs ((double) v) - peak) <= frameDcLimit * peak;
}

struct GeneratorCase
{
    int rateIndex;
    Timecode start;
    double samplesPerFrame;
    // The label expected on the frame after `start`; in most cases it is not simply one frame
    // number higher.
    Timecode second;
    bool dropFrame;
};

// Frame lengths are for 48 kHz, such as 48000 / 24 = 2000. The starts sit where counting carries
// over: frame 23 into the next second, the last frame of the day into midnight, and 00:00:59:29 in
// drop-frame, which is followed by 00:01:00:02 because labels 00 and 01 are skipped in that
// minute.
const GeneratorCase generatorCases[] = {
    { 0, { 0, 0, 0, 23 }, 2000.0, { 0, 0, 1, 0 }, false },
    { 1, { 0, 0, 0, 0 }, 1920.0, { 0, 0, 0, 1 }, false },
    { 2, { 23, 59, 59, 29 }, 1600.0, { 0, 0, 0, 0 }, false },
    { 3, { 0, 0, 59, 29 }, 48000.0 / 29.97, { 0, 1, 0, 2 }, true },
};

// The index goes in before the start, so the run begins at the rate meant for it. Called during a
// run, it restarts the generator without a stop in between.
void startGenerating (PluginProjectAudioProcessor& p, int rateIndex, const Timecode& t)
{
    p.generatorRateIndex = rateIndex;
    p.setGenerating (true, t.hours, t.minutes, t.seconds, t.frames);
}
} // namespace

TEST (LtcGenerator, WritesExactFramesAtEveryRate)
{
    for (const auto& c : generatorCases)
    {
        SCOPED_TRACE ("rate index " + std::to_string (c.rateIndex));
        Rig rig;
        startGenerating (rig.processor, c.rateIndex, c.start);
        // A refused start leaves the flag false, and the checks below would then fail for a less
        // obvious reason.
        ASSERT_TRUE (rig.processor.generating.load());

        // Twelve frames' worth of samples, while only ten parsed frames are demanded, which leaves
        // room for one cut off at the end.
        rig.runSilence ((int) (c.samplesPerFrame * 12));

        // With both channels equal, parsing out0 alone is enough for the rest of the test.
        EXPECT_EQ (rig.out0, rig.out1);
        EXPECT_TRUE (std::all_of (rig.out0.begin(), rig.out0.end(),
                                  [] (float v) { return isLtcLevel (v); }));

        const auto frames = parseFrames (rig.out0, c.samplesPerFrame);
        ASSERT_GE (frames.size(), 10u);
        EXPECT_EQ (frames[0].timecode, c.start) << frames[0].timecode.toString();
        EXPECT_EQ (frames[1].timecode, c.second) << frames[1].timecode.toString();

        for (size_t k = 0; k < frames.size(); ++k)
        {
            // libltc spreads the fraction of 1601.6 samples over the frames of a drop-frame run.
            const auto expectedStart = c.samplesPerFrame * (double) k;
            // Positions are measured from the start of the run, so rounding cannot add up
            // unnoticed. Drop-frame's frame 1 belongs at 1601.6 and may start at 1601 or 1602; at
            // the other rates the position has to be exact.
            EXPECT_LE (std::abs (frames[k].startSample - expectedStart), c.dropFrame ? 1.0 : 0.0) << "frame " << k;
            EXPECT_EQ (frames[k].dropFrame, c.dropFrame);

            if (k > 0)
            {
                // Frames must join without a gap or an overlap, even where their lengths differ by
                // a sample.
                EXPECT_EQ (frames[k].startSample, frames[k - 1].endSample);
            }
        }
    }
}

TEST (LtcGenerator, BlockSizeDoesNotChangeTheStream)
{
    std::vector<std::vector<float>> streams;

    // 4000 is longer than the block size announced to prepareToPlay.
    for (int blockSize : { 512, 1, 4000, 1601 })
    {
        Rig rig;
        rig.blockSize = blockSize;
        // The run crosses into minute 10:01, so the skipped drop-frame labels are part of the
        // comparison too.
        startGenerating (rig.processor, 3, { 10, 0, 59, 0 });
        rig.runSilence (96000);
        streams.push_back (rig.out0);
    }

    for (size_t i = 1; i < streams.size(); ++i)
        EXPECT_TRUE (streams[i] == streams[0]) << "stream " << i;

    // 96000 / 1601.6 is about 59.94, hence 59 whole frames and one cut off.
    EXPECT_EQ (parseFrames (streams[0], 48000.0 / 29.97).size(), 59u);
}

TEST (LtcGenerator, RestartsFromTheNewTimecodeAndRate)
{
    Rig rig;
    startGenerating (rig.processor, 1, { 1, 0, 0, 0 });
    // 24000 samples are 12.5 frames of 1920, so the stop below comes in the middle of a frame.
    rig.runSilence (24000);

    rig.processor.setGenerating (false, 0, 0, 0, 0);
    EXPECT_FALSE (rig.processor.generating.load());
    // Emptied so that index 0 is the first sample after the stop; the rest of the interrupted
    // frame must not follow.
    rig.out0.clear();
    rig.runSilence (4800);
    EXPECT_TRUE (std::all_of (rig.out0.begin(), rig.out0.end(), [] (float v) { return v == 0.0f; }));

    startGenerating (rig.processor, 2, { 2, 0, 0, 0 });
    rig.out0.clear();
    rig.runSilence (16000);

    const auto frames = parseFrames (rig.out0, 1600.0);
    ASSERT_GE (frames.size(), 8u);
    // The new run begins on its very first sample and owes nothing to the frame the stop cut
    // short.
    EXPECT_EQ (frames[0].startSample, 0);
    EXPECT_EQ (frames[0].timecode, (Timecode { 2, 0, 0, 0 }));
    EXPECT_EQ (frames[7].timecode, (Timecode { 2, 0, 0, 7 }));
    EXPECT_EQ (frames[7].startSample, 7 * 1600);
}

TEST (LtcGenerator, OutputCarriesOnlyTheGeneratedSignal)
{
    juce::Random random (7);
    const auto noise = whiteNoise (random, 512, -6.0);

    // Noise goes in on four channels both times. Without the generator nothing of it may come out;
    // with it, the first two channels carry LTC and the other two are silent.
    for (bool generate : { false, true })
    {
        PluginProjectAudioProcessor p;
        p.setRateAndBufferSizeDetails (sampleRate, 512);
        p.prepareToPlay (sampleRate, 512);

        if (generate)
            startGenerating (p, 1, {});

        juce::AudioBuffer<float> buffer (4, 512);
        juce::MidiBuffer midi;

        for (int ch = 0; ch < 4; ++ch)
            buffer.copyFrom (ch, 0, noise.data(), 512);

        p.processBlock (buffer, midi);

        for (int ch = 0; ch < 4; ++ch)
            for (int j = 0; j < 512; ++j)
            {
                const auto v = buffer.getSample (ch, j);
                const bool ltc = isLtcLevel (v);
                // The condition of the ?: is `generate && ch < 2` as a whole, so a channel that
                // should carry LTC is tested for its level and the others for exact zero.
                ASSERT_TRUE (generate && ch < 2 ? ltc : v == 0.0f) << "channel " << ch << " sample " << j;
            }
    }
}

TEST (LtcGenerator, WritesTheChannelsThatExist)
{
    PluginProjectAudioProcessor p;
    p.setRateAndBufferSizeDetails (sampleRate, 512);
    p.prepareToPlay (sampleRate, 512);
    // With full-frame messages, one event stands for one frame read back, so events can be counted
    // as frames.
    p.sendFullFrame = true;
    startGenerating (p, 1, { 5, 0, 0, 0 });

    juce::AudioBuffer<float> mono (1, 512);
    juce::MidiBuffer midi;
    int decodedFrames = 0;
    std::vector<float> output;

    // 100 blocks of 512 samples hold 51200 / 1920, or about 26.7 frames. Asking for more than 20
    // leaves room for the reader to lock on.
    for (int block = 0; block < 100; ++block)
    {
        mono.clear();
        p.processBlock (mono, midi);
        decodedFrames += midi.getNumEvents();
        output.insert (output.end(), mono.getReadPointer (0), mono.getReadPointer (0) + 512);
    }

    EXPECT_EQ (parseFrames (output, 1920.0).front().timecode, (Timecode { 5, 0, 0, 0 }));
    EXPECT_GT (decodedFrames, 20);

    // A buffer without channels has nothing to write to; the check is that the call returns while
    // the generator is running.
    juce::AudioBuffer<float> none (0, 512);
    p.processBlock (none, midi);
}

TEST (LtcGenerator, DoesNotStartWithoutASampleRate)
{
    // No rate has been set on this processor, so a frame's length in samples cannot be worked out
    // and the start must be refused.
    PluginProjectAudioProcessor p;
    p.setGenerating (true, 1, 0, 0, 0);
    EXPECT_FALSE (p.generating.load());

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

TEST (LtcGenerator, RunsBeforeTheReaderIsPrepared)
{
    PluginProjectAudioProcessor p;
    p.setRateAndBufferSizeDetails (sampleRate, 512);
    // prepareToPlay is left out on purpose: the rate alone is enough to generate, while the reader
    // must stay idle, with no MIDI and the timecode at its default.
    startGenerating (p, 1, { 3, 0, 0, 0 });

    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 20; ++block)
    {
        p.processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty());
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }

    EXPECT_EQ (parseFrames (output, 1920.0).front().timecode, (Timecode { 3, 0, 0, 0 }));
    EXPECT_EQ (p.currentTimecode.load(), Timecode());
}

TEST (LtcGenerator, PlaysAtTheSampleRateOfTheRunningDevice)
{
    // samplesBefore is a whole number of the test's 500-sample blocks.
    struct Case
    {
        double rateAtStart;
        // When false, a rate is set but prepareToPlay has not been called by the time generating
        // starts.
        bool deviceRunsAtStart;
        double deviceRate;
        int rateIndex;
        int samplesBefore;
    };
    const Case cases[] = {
        { 44100.0, false, 48000.0, 1, 0 },    // GENERATE before a device runs: the shell's stand-in rate
        { 44100.0, true, 48000.0, 1, 44000 }, // the device restarts at another rate while generating
        { 48000.0, true, 44100.0, 2, 24000 }, // ... on a frame's edge
        { 48000.0, true, 96000.0, 0, 31000 }, // ... part-way through a frame
        { 48000.0, true, 44100.0, 3, 20500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rateAtStart) + " Hz to " + juce::String (c.deviceRate) + " Hz");
        const auto fps = getGeneratorRate (c.rateIndex).framesPerSecond;
        // Labels per second rather than true speed: 29.97 gives 30, and whole rates stay as they
        // are.
        const auto nominalFps = (int) std::ceil (fps);

        PluginProjectAudioProcessor p;
        p.setRateAndBufferSizeDetails (c.rateAtStart, 512);

        if (c.deviceRunsAtStart)
            p.prepareToPlay (c.rateAtStart, 512);

        startGenerating (p, c.rateIndex, { 1, 0, 0, 0 });
        ASSERT_TRUE (p.generating.load());

        juce::AudioBuffer<float> buffer (2, 500);
        juce::MidiBuffer midi;
        std::vector<float> before, after;

        for (int done = 0; done < c.samplesBefore; done += 500)
        {
            p.processBlock (buffer, midi);
            before.insert (before.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 500);
        }

        // Neither a stop nor a new start surrounds the change; the run has to carry on by itself.
        p.setRateAndBufferSizeDetails (c.deviceRate, 512);
        p.prepareToPlay (c.deviceRate, 512);

        for (int done = 0; done < (int) c.deviceRate; done += 500)
        {
            p.processBlock (buffer, midi);
            after.insert (after.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 500);
        }

        // The frame that was playing is finished from the same point of the frame; the first
        // whole frame at the new rate is the one after it.
        const auto samplesPerFrameBefore = c.rateAtStart / fps;
        const auto samplesPerFrame = c.deviceRate / fps;
        // For 44000 samples at 44.1 kHz and 25 fps: 44000 / 1764 is about 24.94 frames, so the
        // first whole frame is number 25, labelled 01:00:01:00. The 0.057 of a frame still to play
        // takes about 109 samples at 1920 per frame.
        const auto playedFrames = (double) c.samplesBefore / samplesPerFrameBefore;
        // The hundredth keeps a run that ends on a frame's edge from being rounded up a frame by
        // floating-point error: 24000 / 1600 must give 15, not 16.
        const auto firstWhole = (int) std::ceil (playedFrames - 0.01);
        const auto rest = (std::ceil (playedFrames - 0.01) - playedFrames) * samplesPerFrame;

        const auto frames = parseFrames (after, samplesPerFrame);
        ASSERT_GE (frames.size(), (size_t) fps - 2);
        // Plain division by the nominal rate also holds for drop-frame here, as the run ends long
        // before the next minute, where labels are skipped.
        EXPECT_EQ (frames.front().timecode, (Timecode { 1, 0, firstWhole / nominalFps, firstWhole % nominalFps }));
        EXPECT_NEAR (frames.front().startSample, rest, 2.0);

        for (size_t k = 1; k < frames.size(); ++k)
            EXPECT_NEAR (frames[k].startSample, rest + (double) k * samplesPerFrame, 2.0) << "frame " << k;

        // On the stripe, the frame cut by the restart reads whole, in sequence with the others.
        if (c.samplesBefore > 0)
        {
            auto stripe = concatenate ({ before, after });

            // The frame length given here is only the decoder's first estimate. It tracks the
            // speed from then on, which lets it read on through the change of rate.
            auto* decoder = ltc_decoder_create ((int) samplesPerFrameBefore, 32);
            std::vector<Timecode> read;
            LTCFrameExt frame;
            SMPTETimecode t;

            for (size_t offset = 0; offset < stripe.size(); offset += 256)
            {
                // Small pieces, with the queue emptied after each, keep the 32 places from filling
                // up; the last piece may be shorter.
                const auto n = std::min ((size_t) 256, stripe.size() - offset);
                ltc_decoder_write_float (decoder, stripe.data() + offset, n, (ltc_off_t) offset);

                while (ltc_decoder_read (decoder, &frame) > 0)
                {
                    ltc_frame_to_time (&t, &frame.ltc, 0);
                    read.push_back ({ t.hours, t.mins, t.secs, t.frame });
                }
            }

            ltc_decoder_free (decoder);

            ASSERT_GE (read.size(), (size_t) firstWhole + (size_t) fps - 2);
            EXPECT_EQ (read.front(), (Timecode { 1, 0, 0, 0 })) << read.front().toString();

            for (size_t k = 1; k < read.size(); ++k)
            {
                const auto expected = (int) k;
                // The index counts from the first frame of the run, so a frame lost or repeated at
                // the restart would put the later ones out of step.
                EXPECT_EQ (read[k], (Timecode { 1, 0, expected / nominalFps, expected % nominalFps }))
                    << "frame " << k << " reads " << read[k].toString();
            }
        }
    }
}

//==============================================================================
TEST (LtcGenerator, EveryWholeFrameAveragesZeroAndPeaksAtTheLevel)
{
    for (const double level : { -30.0, -18.0, -9.0, 0.0 })
        for (const double rate : { 48000.0, 44100.0 })
            for (int rateIndex = 0; rateIndex < numGeneratorRates; ++rateIndex)
            {
                const auto& g = getGeneratorRate (rateIndex);
                SCOPED_TRACE (juce::String (level) + " dBFS, " + g.itemText + " at " + juce::String (rate) + " Hz");
                const auto samplesPerFrame = rate / g.framesPerSecond;

                Rig rig (512, rate);
                rig.processor.setLtcLevelDbfs (level);
                EXPECT_EQ (rig.processor.getLtcLevelDbfs(), level);
                startGenerating (rig.processor, rateIndex, { 0, 0, 58, 0 });
                rig.runSilence ((int) (samplesPerFrame * 60));

                const auto frames = parseFrames (rig.out0, samplesPerFrame);
                ASSERT_GE (frames.size(), 55u);
                ASSERT_EQ (frames.front().startSample, 0);

                for (const auto& frame : frames)
                {
                    // Summed in double, so that rounding over thousands of samples does not hide
                    // in the average.
                    double sum = 0.0;

                    for (int j = frame.startSample; j < frame.endSample; ++j)
                        sum += rig.out0[(size_t) j];

                    // The limit is absolute: about 3 % of the peak at -30 dBFS, but 0.1 % at 0
                    // dBFS.
                    ASSERT_LE (std::abs (sum / (frame.endSample - frame.startSample)), 0.001) << frame.timecode.toString();
                }

                float peak = 0.0f;

                for (auto v : rig.out0)
                    peak = std::max (peak, std::abs (v));

                // 0.12 dB is about 1.4 %, just wide enough for the 1.2 % that a frame's DC
                // correction may add.
                EXPECT_NEAR (juce::Decibels::gainToDecibels ((double) peak), level, 0.12);
                EXPECT_TRUE (std::all_of (rig.out0.begin(), rig.out0.end(), [level] (float v) { return isLtcLevel (v, level); }));
            }
}

TEST (LtcGenerator, TheReaderLocksAtTheLowestLevel)
{
    const auto lowest = LtcLevel::lowestDbfs;

    // Its own stripe while generating, and the same stripe arriving on one input channel.
    for (const bool generating : { true, false })
    {
        SCOPED_TRACE (generating ? "generating" : "reading");
        Rig rig;

        if (generating)
        {
            rig.processor.setLtcLevelDbfs (lowest);
            startGenerating (rig.processor, 1, { 1, 0, 0, 0 });
            rig.runSilence (96000);
        }
        else
        {
            // 50 frames at 25 fps last as long as the 96000 samples generated above; the second
            // channel is left empty.
            rig.run (encodeLtc (25.0, { 1, 0, 0, 0 }, 50, lowest), {});
        }

        const auto taken = rig.decodedTimecodes();
        ASSERT_GE (taken.size(), 45u);
        // 01:00:00:00 is frame 3600 * 25 = 90000, so the reader may miss at most the first three
        // frames while locking on.
        EXPECT_LE (TimecodeArithmetic::toFrameCount (taken.front(), { 25, false }), 90000 + 3) << taken.front().toString();

        // Once locked, it may not skip or repeat a frame.
        for (size_t k = 1; k < taken.size(); ++k)
            ASSERT_EQ (taken[k], TimecodeArithmetic::next (taken[k - 1], { 25, false })) << "frame " << k;
    }
}

TEST (LtcGenerator, StartStopRestartAndRateChangesStepNoHigherThanATransition)
{
    for (const double level : { -18.0, LtcLevel::defaultDbfs(), 0.0 })
    {
        SCOPED_TRACE (juce::String (level) + " dBFS");
        const auto peak = juce::Decibels::decibelsToGain (level);

        // Blocks of 500 divide every run below, so the output has exactly the length asked for.
        Rig rig (500);
        rig.processor.setLtcLevelDbfs (level);
        rig.runSilence (1000);
        startGenerating (rig.processor, 1, { 1, 0, 0, 0 });
        rig.runSilence (30000);                             // part-way through a frame
        startGenerating (rig.processor, 2, { 2, 0, 0, 0 }); // a restart at another rate
        rig.runSilence (20500);
        rig.processor.setRateAndBufferSizeDetails (96000.0, 512);
        rig.processor.prepareToPlay (96000.0, 512); // the device comes back at another rate
        rig.runSilence (40000);
        rig.processor.setGenerating (false, 0, 0, 0, 0);
        rig.runSilence (1000);

        const auto& out = rig.out0;
        ASSERT_EQ (out.size(), 92500u);
        EXPECT_TRUE (std::all_of (out.begin(), out.begin() + 1000, [] (float v) { return v == 0.0f; }));
        EXPECT_TRUE (std::all_of (out.end() - 1000, out.end(), [] (float v) { return v == 0.0f; }));
        // The restart and the change of rate lie inside this range, so neither may leave a silent
        // or faded sample.
        EXPECT_TRUE (std::all_of (out.begin() + 1000, out.end() - 1000, [level] (float v) { return isLtcLevel (v, level); }));

        // The first sample after STOP goes back to zero from wherever the waveform is: half a
        // transition. Every other step is a transition at most, the frames' DC corrections included.
        double largest = 0.0;

        for (size_t j = 1; j < out.size(); ++j)
            largest = std::max (largest, (double) std::abs (out[j] - out[j - 1]));

        EXPECT_LE (largest, 2.0 * peak * (1.0 + frameDcLimit));
        // The lower bound makes sure full transitions were seen. At 0 dBFS the largest step has to
        // lie between 1.976 and 2.024.
        EXPECT_GE (largest, 2.0 * peak * (1.0 - frameDcLimit));
        // The sample before this one is zero, so its magnitude is the size of the step at the
        // start; the next line does the same for the last sample before the stop.
        EXPECT_LE (std::abs (out[1000]), peak * (1.0 + frameDcLimit));
        EXPECT_LE (std::abs (out[out.size() - 1001]), peak * (1.0 + frameDcLimit));
    }
}
