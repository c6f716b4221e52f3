#include <gtest/gtest.h>

#include "support/LtcTestSignals.h"

#include <set>

using namespace LtcTestSignals;

namespace
{
Timecode plusFrames (Timecode t, int frames, int fps)
{
    t.frames += frames;
    t.seconds += t.frames / fps;
    t.frames %= fps;
    t.minutes += t.seconds / 60;
    t.seconds %= 60;
    return t;
}

std::vector<float> negated (std::vector<float> samples)
{
    for (auto& s : samples)
        s = -s;

    return samples;
}
} // namespace

TEST (LtcReader, DecodesEveryFrameFromChannelZeroAlone)
{
    const Timecode start { 1, 2, 3, 0 };
    Rig rig;
    rig.run (encodeLtc (25.0, start, 50), {});

    const auto decoded = rig.decodedTimecodes();

    // The decoder reports a frame once its sync word has passed, so the last one is still pending.
    ASSERT_EQ (decoded.size(), 49u);

    for (size_t i = 0; i < decoded.size(); ++i)
        EXPECT_EQ (decoded[i], plusFrames (start, (int) i, 25)) << decoded[i].toString();

    EXPECT_EQ (rig.processor.currentTimecode.load(), plusFrames (start, 48, 25));
    EXPECT_NEAR (rig.processor.lastFrame.volume.load(), -6.0, 1.0);
    EXPECT_EQ (rig.processor.getNumDecoderReplacements(), 0);
}

TEST (LtcReader, OppositePolarityCancels)
{
    const auto ltc = encodeLtc (25.0, { 1, 0, 0, 0 }, 50);
    Rig rig;
    rig.run (ltc, negated (ltc));

    EXPECT_TRUE (rig.midi.empty());
    EXPECT_EQ (rig.processor.currentTimecode.load(), Timecode());
    EXPECT_LE (rig.processor.lastFrame.volume.load(), -72.0);
}

TEST (LtcReader, HotSignalOnBothChannelsStillDecodes)
{
    // Peak of each channel; summed they go over full scale. Just over it, libltc's unclamped
    // conversion to 8 bits folds both levels onto the same edge of the range.
    for (const float peak : { 0.506f, 0.55f, 0.99f })
    {
        SCOPED_TRACE (peak);
        auto ltc = encodeLtc (30.0, { 2, 0, 0, 0 }, 60, 0.0);

        for (auto& s : ltc)
            s *= peak;

        Rig rig;
        rig.run (ltc, ltc);

        const auto decoded = rig.decodedTimecodes();
        ASSERT_EQ (decoded.size(), 59u);
        EXPECT_EQ (decoded.back(), (Timecode { 2, 0, 1, 28 }));
        EXPECT_EQ (rig.processor.detectedFps.load(), 30);
    }
}

TEST (LtcReader, DetectsTheRateFromTheLockOnAndKeepsItAtTheWrap)
{
    struct Case
    {
        double fps;
        Timecode start;
        int frames;
        int detectedFps;
        int rateCode;
        bool dropFrame;
    };
    const Case cases[] = {
        { 24.0, { 0, 0, 0, 10 }, 40, 24, 0, false },
        { 25.0, { 0, 0, 0, 3 }, 40, 25, 1, false },
        { 30.0, { 0, 0, 0, 15 }, 40, 30, 3, false },
        { 29.97, { 0, 0, 59, 20 }, 60, 30, 2, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.fps));
        Rig rig;
        int fpsBeforeWrap = -1;

        rig.run (encodeLtc (c.fps, c.start, c.frames), {}, [&] (juce::int64) {
            const auto& p = rig.processor;

            if (p.currentTimecode.load().frames != 0 && p.currentTimecode.load().seconds == c.start.seconds)
                fpsBeforeWrap = p.detectedFps.load();
        });

        // The period tells the rate as the clock locks, long before the frame count wraps.
        ASSERT_EQ (fpsBeforeWrap, c.detectedFps);
        EXPECT_EQ (rig.processor.detectedFps.load(), c.detectedFps);
        EXPECT_EQ (rig.processor.mtcRateCode.load(), c.rateCode);

        // Every full-frame message carries the right rate code, from the first one on.
        ASSERT_FALSE (rig.fullFrames().empty());

        for (const auto& e : rig.fullFrames())
            EXPECT_EQ (e.bytes[5] >> 5, c.rateCode) << timecodeOfFullFrame (e).toString();
    }
}

TEST (LtcReader, ThirtyFramesAfterDropFrameReturnsToNonDrop)
{
    Rig rig;
    rig.run (concatenate ({ encodeLtc (29.97, { 0, 0, 10, 20 }, 20), encodeLtc (30.0, { 0, 0, 20, 20 }, 20) }), {});

    EXPECT_EQ (rig.processor.detectedFps.load(), 30);
    EXPECT_EQ (rig.processor.mtcRateCode.load(), 3);

    const auto frames = rig.fullFrames();
    const auto firstNonDrop = std::find_if (frames.begin(), frames.end(),
                                            [] (const MidiEvent& e) { return e.bytes[7] == 20; });
    ASSERT_NE (firstNonDrop, frames.end());
    EXPECT_EQ (firstNonDrop->bytes[5] >> 5, 3);
    EXPECT_EQ (frames.front().bytes[5] >> 5, 2);
}

TEST (LtcReader, ReadOutsStayWhenTheSignalStopsWithoutAFreewheel)
{
    Rig rig;
    rig.processor.setFreewheelSeconds (0.0);
    rig.run (encodeLtc (25.0, { 4, 5, 6, 0 }, 30), {});
    const auto last = rig.processor.currentTimecode.load();
    const auto volume = rig.processor.lastFrame.volume.load();
    const auto framesSoFar = rig.fullFrames().size();

    rig.runSilence (96000);

    EXPECT_EQ (rig.processor.currentTimecode.load(), last);
    EXPECT_EQ (rig.processor.lastFrame.volume.load(), volume);
    EXPECT_EQ (rig.processor.detectedFps.load(), 25);

    // The edge of the frame that never came went out before it was missed; nothing after it.
    EXPECT_LE (rig.fullFrames().size(), framesSoFar + 1);
}

TEST (LtcReader, BlocksLongerThanAnnouncedAreReadWhole)
{
    const auto ltc = encodeLtc (25.0, { 0, 0, 0, 0 }, 50);
    Rig rig (256);
    rig.blockSize = 4096;
    rig.run (ltc, {});

    // Two frames complete in most blocks, read in pieces of the announced size or not: every
    // frame is taken, in order; the last one never, as no edge follows it.
    const auto decoded = rig.decodedTimecodes();
    ASSERT_EQ (decoded.size(), 49u);

    for (size_t i = 1; i < decoded.size(); ++i)
        EXPECT_GT (decoded[i].frames + 25 * decoded[i].seconds, decoded[i - 1].frames + 25 * decoded[i - 1].seconds);

    EXPECT_EQ (rig.processor.currentTimecode.load(), plusFrames ({}, 48, 25));
}

TEST (LtcReader, KeepsUpWithTheSignalAtAnyBlockSize)
{
    struct Case
    {
        double fps;
        int blockSize;
        bool fullFrame;
    };
    const Case cases[] = {
        { 25.0, 32, true },
        { 25.0, 512, true },
        { 25.0, 2048, true },
        { 25.0, 4096, true },
        { 25.0, 8192, true },
        { 30.0, 1600, true },
        { 30.0, 8192, true },
        { 24.0, 4096, true },
        { 25.0, 4096, false },
        { 30.0, 8192, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fps) + " fps, blocks of " + juce::String (c.blockSize)
                      + (c.fullFrame ? ", full frames" : ", quarter frames"));
        const int fps = (int) c.fps;
        const int samplesPerFrame = (int) sampleRate / fps;
        const auto ltc = encodeLtc (c.fps, {}, fps * 6);

        // How far the end of the frame a timecode names lies before `position`.
        auto lagAt = [&] (juce::int64 position, const Timecode& t) {
            return position - (juce::int64) (t.seconds * fps + t.frames + 1) * samplesPerFrame;
        };

        Rig rig (c.blockSize);
        rig.processor.sendFullFrame = c.fullFrame;
        size_t messagesSeen = 0;
        juce::int64 previousBlock = 0;

        rig.run (ltc, {}, [&] (juce::int64 blockStart) {
            if (blockStart == 0)
                return;

            const auto shown = rig.processor.currentTimecode.load();
            EXPECT_LE (lagAt (blockStart, shown), c.blockSize + samplesPerFrame) << shown.toString();

            // The rate is known from the block that shows the first frame after the wrap, even
            // when that block also decoded the frames around it.
            if (shown.seconds >= 1)
            {
                EXPECT_EQ (rig.processor.detectedFps.load(), fps) << shown.toString();
            }

            // Each full-frame message of the block goes out on the edge of the frame it names.
            for (; messagesSeen < rig.midi.size(); ++messagesSeen)
            {
                const auto& e = rig.midi[messagesSeen];

                if (e.bytes.size() == 10)
                {
                    EXPECT_GE (e.position, previousBlock);
                    EXPECT_LE (std::abs (lagAt (e.position, timecodeOfFullFrame (e)) + samplesPerFrame), 48)
                        << timecodeOfFullFrame (e).toString() << " at " << e.position;
                }
            }

            previousBlock = blockStart;
        });

        EXPECT_EQ (rig.processor.detectedFps.load(), fps);

        if (c.fullFrame)
        {
            EXPECT_GE (rig.fullFrames().size(), ltc.size() / (size_t) samplesPerFrame - 4);
            continue;
        }

        // Each quarter-frame cycle carries a recent frame: pieces 0 to 3 hold frames and seconds.
        const auto pieces = rig.quarterFrames();
        ASSERT_GE (pieces.size(), 8 * ltc.size() / (size_t) (c.blockSize + 2 * samplesPerFrame));

        for (size_t i = 0; i + 3 < pieces.size(); i += 8)
        {
            ASSERT_EQ (pieces[i].bytes[1] >> 4, 0);
            const Timecode t { 0, 0, (pieces[i + 2].bytes[1] & 0x0f) | ((pieces[i + 3].bytes[1] & 0x0f) << 4),
                               (pieces[i].bytes[1] & 0x0f) | ((pieces[i + 1].bytes[1] & 0x0f) << 4) };
            EXPECT_LE (lagAt (pieces[i].position, t), c.blockSize + samplesPerFrame) << t.toString();
        }
    }
}

TEST (LtcReader, DetectsTheRateOfTimecodePlayedBackwards)
{
    struct Case
    {
        double fps;
        Timecode firstForward;
        int frames;
        int detectedFps;
        int rateCode;
    };
    const Case cases[] = {
        { 24.0, { 0, 0, 1, 10 }, 40, 24, 0 },
        { 25.0, { 0, 0, 1, 10 }, 40, 25, 1 },
        { 30.0, { 0, 0, 1, 10 }, 40, 30, 3 },
        { 29.97, { 0, 0, 1, 10 }, 40, 30, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fps);
        const auto ltc = reversed (encodeLtc (c.fps, c.firstForward, c.frames));

        Rig rig;
        rig.run (ltc, {});

        const auto decoded = rig.decodedTimecodes();
        ASSERT_GE (decoded.size(), (size_t) c.frames - 2);

        for (size_t i = 1; i < decoded.size(); ++i)
            EXPECT_LT (decoded[i].seconds * 100 + decoded[i].frames, decoded[i - 1].seconds * 100 + decoded[i - 1].frames);

        EXPECT_EQ (rig.processor.detectedFps.load(), c.detectedFps);
        EXPECT_EQ (rig.processor.mtcRateCode.load(), c.rateCode);

        // And MIDI Time Code goes out once the rate is known.
        Rig quarterFrames;
        quarterFrames.processor.sendFullFrame = false;
        quarterFrames.run (ltc, {});
        EXPECT_GE (quarterFrames.quarterFrames().size(), 16u);
    }
}

TEST (LtcReader, ReadsBackTheGeneratedSignal)
{
    struct Case
    {
        int rateIndex;
        Timecode start;
        int detectedFps;
        int rateCode;
        int fps;
    };
    const Case cases[] = {
        { 0, { 10, 0, 0, 0 }, 24, 0, 24 },
        { 1, { 10, 0, 0, 0 }, 25, 1, 25 },
        { 2, { 10, 0, 0, 0 }, 30, 3, 30 },
        { 3, { 10, 0, 0, 0 }, 30, 2, 30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rateIndex);
        Rig rig;
        rig.processor.generatorRateIndex = c.rateIndex;
        rig.processor.setGenerating (true, c.start.hours, c.start.minutes, c.start.seconds, c.start.frames);

        // The input is ignored while generating.
        juce::Random random (3);
        rig.run (whiteNoise (random, 96000, -3.0), {});

        const auto decoded = rig.decodedTimecodes();
        ASSERT_GE (decoded.size(), (size_t) (2 * c.fps - 2));
        EXPECT_EQ (decoded.front(), c.start);

        for (size_t i = 1; i < decoded.size(); ++i)
            EXPECT_EQ (decoded[i], plusFrames (c.start, (int) i, c.fps)) << decoded[i].toString();

        EXPECT_EQ (rig.processor.currentTimecode.load(), decoded.back());
        EXPECT_EQ (rig.processor.detectedFps.load(), c.detectedFps);
        EXPECT_EQ (rig.processor.mtcRateCode.load(), c.rateCode);
    }
}

TEST (LtcReader, HissOrClicksNeverShowAnotherTimecode)
{
    // LTC carries no checksum. Hiss on a worn tape, or a click, flips bits inside frames whose
    // sync word still gets through, and the decoder hands out digits such as minute 60 or
    // second 62, or a possible but wrong timecode. Neither may reach the display, the rate or
    // the MIDI Time Code, while the frames that come through whole still do.
    constexpr int numFrames = 750;
    const Timecode start { 1, 0, 0, 0 };
    const auto clean = encodeLtc (25.0, start, numFrames, -20.0);
    juce::Random random (7);

    // Gaussian hiss 12 dB below the LTC's peak.
    auto hissy = clean;
    const auto hissRms = std::pow (10.0, -32.0 / 20.0);

    for (auto& s : hissy)
    {
        const auto u = 1.0 - random.nextDouble();
        s += (float) (hissRms * std::sqrt (-2.0 * std::log (u)) * std::cos (juce::MathConstants<double>::twoPi * random.nextDouble()));
    }

    // A two-sample click near full scale three times a second.
    auto clicky = clean;

    for (size_t i = 0; i + 1 < clicky.size(); i += 16000 + (size_t) random.nextInt (1000))
    {
        clicky[i] = 0.9f;
        clicky[i + 1] = -0.9f;
    }

    auto indexOnTape = [&] (const Timecode& t) {
        const auto index = ((t.hours - start.hours) * 3600 + t.minutes * 60 + t.seconds) * 25 + t.frames;
        return t.frames < 25 && index >= 0 && index < numFrames ? index : -1;
    };

    for (const auto* signal : { &hissy, &clicky })
    {
        SCOPED_TRACE (signal == &hissy ? "hiss" : "clicks");

        // A bare decoder over the same signal: how many frames come through whole, and whether
        // the damage is real.
        auto* bare = ltc_decoder_create (1920, 64);
        int bareWhole = 0, bareWrong = 0;

        for (size_t offset = 0; offset < signal->size(); offset += 512)
        {
            ltc_decoder_write_float (bare, const_cast<float*> (signal->data()) + offset,
                                     juce::jmin ((size_t) 512, signal->size() - offset), 0);
            LTCFrameExt frame;

            while (ltc_decoder_read (bare, &frame) > 0)
                ++(indexOnTape (timecodeFromLtcFrame (frame.ltc)) >= 0 ? bareWhole : bareWrong);
        }

        ltc_decoder_free (bare);
        ASSERT_GT (bareWrong, 0);

        Rig rig;
        std::vector<std::pair<juce::int64, Timecode>> shown; // with the start of the block
        std::set<int> rates;
        rig.processor.onFrameDecoded = [&] {
            shown.push_back ({ rig.position, rig.processor.currentTimecode.load() });
            rates.insert (rig.processor.detectedFps.load());
        };
        rig.run (*signal, {});

        // Each frame shown is the one whose end the block holds, or lies at most as far from it
        // as a frame may and still follow on: a flipped lowest bit cannot be told from a lost frame.
        for (const auto& [blockStart, t] : shown)
        {
            const auto index = indexOnTape (t);
            const auto ending = (int) (blockStart / 1920) - 1;
            EXPECT_GE (index, ending - FrameContinuity::longestStep) << t.toString() << " at " << blockStart;
            EXPECT_LE (index, ending + 1 + FrameContinuity::longestStep) << t.toString() << " at " << blockStart;
        }

        for (const auto& e : rig.fullFrames())
            EXPECT_GE (indexOnTape (timecodeOfFullFrame (e)), 0) << timecodeOfFullFrame (e).toString();

        EXPECT_EQ (rates, (std::set<int> { 0, 25 }));
        EXPECT_GE ((int) shown.size(), bareWhole * 95 / 100) << "bare decoder: " << bareWhole << " whole, " << bareWrong << " wrong";
    }
}

TEST (LtcReader, TheFirstFrameAfterADropoutShowsAtOnce)
{
    // Five frames of the tape are damaged beyond reading. The frame after the gap lands six
    // frames on, further than a glitch may, yet the time gone by says it follows on, so it is
    // not held back.
    for (const int blockSize : { 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        juce::Random random (3);
        auto signal = encodeLtc (25.0, { 1, 0, 0, 0 }, 100, -6.0);
        const auto damage = whiteNoise (random, 5 * 1920, -6.0);
        std::copy (damage.begin(), damage.end(), signal.begin() + 40 * 1920);

        Rig rig (blockSize);
        std::vector<int> shown;
        rig.processor.onFrameDecoded = [&] { shown.push_back (rig.processor.currentTimecode.load().seconds * 25
                                                              + rig.processor.currentTimecode.load().frames); };
        rig.run (signal, {});

        const auto gap = std::find_if (shown.begin(), shown.end(), [] (int index) { return index >= 40; });
        ASSERT_NE (gap, shown.end());
        ASSERT_NE (gap, shown.begin());
        EXPECT_EQ (*(gap - 1), 39);
        EXPECT_LE (*gap, 46);
        EXPECT_EQ ((int) (shown.end() - gap), 98 - *gap + 1);
    }
}
