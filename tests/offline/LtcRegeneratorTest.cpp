/*
 * Builds timecode stripes with known labels and frame positions, damages them in chosen ways, has
 * LtcRegenerator rebuild them, and checks the plan it fills in and the WAV file it writes. Signals
 * travel as sample vectors: generated, damaged, written to a temporary folder, regenerated, read
 * back and decoded by libltc. The order matters: the reference reading is taken before a dropout,
 * damaged frame or hiss goes in, so later checks have the true position and label of each frame.
 * Two tests run at 25 frames per second with computed frame edges; the last varies the frame rate
 * and measures the edges from its clean stripe.
 */
#include "OfflineFixtures.h"
#include "engine/timecode/FrameContinuity.h"
#include "offline/BroadcastWave.h"
#include "offline/LtcFileGenerator.h"
#include "offline/LtcRegenerator.h"
#include "support/LtcTestSignals.h"

#include <gtest/gtest.h>

#include <map>

using namespace OfflineFixtures;

namespace
{
// 48000 / 25 is exactly 1920, so frame n starts at sample n * 1920 without rounding and the 25 fps
// tests can demand exact edges.
constexpr double rate = 48000.0;
constexpr int samplesPerFrame = 1920; // 25 frames per second
const FrameRate fps25 { 25, false };

// Goes by way of a file: the generator writes piece.wav and its samples are read back. Each call
// in a folder uses that same name, so callers keep the returned vector and not the file.
std::vector<float> generate (const juce::File& folder, const Timecode& start, int numFrames)
{
    LtcFileGenerator g;
    g.output = folder.getChildFile ("piece.wav");
    g.rate = fps25;
    g.start = start;
    // The generator takes its length as a timecode, so the count is converted: 200 frames become
    // 00:00:08:00.
    g.duration = TimecodeArithmetic::fromFrameCount (numFrames, fps25);
    g.sampleRate = rate;
    g.bitsPerSample = 32;
    // A recognisable pattern that must survive regeneration: the first test looks for it in every
    // frame decoded from the output.
    g.userBits = 0x12345678u;
    EXPECT_EQ (g.write(), juce::String());

    // release() gives up the stream because the reader takes ownership of it; the final true has
    // the format delete it if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (g.output.createInputStream().release(), true));
    std::vector<float> samples ((size_t) reader->lengthInSamples);
    float* channels[] = { samples.data() };
    reader->read (channels, 1, 0, (int) samples.size());
    return samples;
}

// Reads the whole file but returns one channel, which must exist in it. If no reader can be made
// the result is empty and numChannels and length keep their old values, so callers set them first.
std::vector<float> readChannel (const juce::File& file, int channel, int& numChannels, juce::int64& length)
{
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    numChannels = (int) reader->numChannels;
    length = reader->lengthInSamples;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) length);
    reader->read (&buffer, 0, (int) length, 0, true, true);
    return { buffer.getReadPointer (channel), buffer.getReadPointer (channel) + length };
}

// Positions are samples from the start of the decoded vector. The end is inclusive: frame 0 at 25
// fps ends at 1919 and frame 1 starts at 1920.
struct Decoded
{
    Timecode timecode;
    juce::int64 start, end;
    juce::uint32 userBits;
};

/** Every frame libltc's own decoder finds, as a reference independent of the app's reader. */
std::vector<Decoded> decode (const std::vector<float>& samples)
{
    // The frame length is just libltc's starting estimate, as it tracks the speed from there. That
    // is why the same 1920 also serves stripes at 24 fps (2000 samples a frame) and 29.97 fps
    // (1601.6).
    auto* decoder = ltc_decoder_create (samplesPerFrame, 32);
    std::vector<Decoded> frames;
    LTCFrameExt frame;
    std::vector<float> piece;

    // A piece of 1024 samples is shorter than a frame, so draining the queue after each one keeps
    // it far from its 32 entries. Writing 200 frames in one go would overrun it.
    for (size_t offset = 0; offset < samples.size(); offset += 1024)
    {
        const auto n = std::min ((size_t) 1024, samples.size() - offset);
        // Copied because libltc takes a non-const buffer, while the samples here are const.
        piece.assign (samples.begin() + (std::ptrdiff_t) offset, samples.begin() + (std::ptrdiff_t) (offset + n));
        // The offset tells the decoder where the piece lies, so that frame positions count from
        // the start of the whole vector and not of the piece.
        ltc_decoder_write_float (decoder, piece.data(), n, (ltc_off_t) offset);

        while (ltc_decoder_read (decoder, &frame) > 0)
            frames.push_back ({ timecodeFromLtcFrame (frame.ltc), (juce::int64) frame.off_start, (juce::int64) frame.off_end,
                                (juce::uint32) ltc_frame_get_user_bits (&frame.ltc) });
    }

    ltc_decoder_free (decoder);
    return frames;
}

// One recipe of damage. Frame numbers count from the start of the stripe, not from its labels, and
// the kinds of damage can be combined.
struct RegenCase
{
    const char* name;
    int dropoutFrame, dropoutFrames; // 0 frames: none
    int damagedFrame;                // -1: none
    int spliceFrame;                 // -1: none; from here on the stripe is another one's
    double hissDb;                   // 0: none
    double freewheelSeconds;
};

// With 1 s of freewheel at 25 fps the checks below expect up to 24 filled frames, so dropouts of
// 10 are filled whole and the one of 40 is not. With 0.4 s they expect 9, which the dropout of 20
// exceeds too.
const RegenCase regenCases[] = {
    { "dropout", 50, 10, -1, -1, 0.0, 1.0 },
    { "dropout, damaged frame and hiss", 50, 10, 150, -1, -24.0, 1.0 },
    { "splice", 0, 0, -1, 100, 0.0, 1.0 },
    { "all of them under hiss", 40, 10, 150, 100, -24.0, 1.0 },
    { "dropout beyond the freewheel time", 50, 40, -1, -1, 0.0, 1.0 },
    { "dropout under a shorter freewheel time", 50, 20, -1, -1, 0.0, 0.4 },
};
} // namespace

TEST (LtcRegenerator, RegeneratesADamagedStripeCleanWithItsEdgesAndListsTheRepairs)
{
    for (const auto& c : regenCases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        constexpr int numFrames = 200;

        // The clean stripe the damage was done to, with libltc's reading of it.
        auto clean = generate (temp.folder, { 1, 0, 0, 0 }, numFrames);

        if (c.spliceFrame >= 0)
        {
            const auto other = generate (temp.folder, { 2, 0, 0, 0 }, numFrames);
            // The other stripe is laid in from its own beginning and cut at the end to keep the
            // length. With a splice at 100 the labels go from 01:00:03:24 straight to 02:00:00:00,
            // while the frame edges stay on the same 1920-sample grid.
            std::copy (other.begin(), other.end() - c.spliceFrame * samplesPerFrame, clean.begin() + c.spliceFrame * samplesPerFrame);
        }

        // libltc reads the clean stripe's frames where they were written.
        const auto reference = decode (clean);
        ASSERT_GE (reference.size(), (size_t) numFrames - 2);

        for (const auto& f : reference)
        {
            if (f.timecode.hours == 1 && c.spliceFrame < 0)
            {
                // 90000 is the frame count of 01:00:00:00, so subtracting it leaves the index in
                // the stripe. 01:00:00:10 is index 10 and must end at 11 * 1920 - 1 = 21119.
                ASSERT_EQ (f.end, (TimecodeArithmetic::toFrameCount (f.timecode, fps25) - 90000 + 1) * samplesPerFrame - 1);
            }
        }

        auto damaged = clean;
        // A case without a dropout has a count of 0 here, and fill_n then writes nothing.
        std::fill_n (damaged.begin() + c.dropoutFrame * samplesPerFrame, c.dropoutFrames * samplesPerFrame, 0.0f);

        // An LTC frame has 80 bits, 24 samples each here. Silencing samples 600 to 999 takes out
        // bits 25 to 41 but leaves the frame's outer edges and its sync word, bits 64 to 79, in
        // place.
        if (c.damagedFrame >= 0)
            std::fill_n (damaged.begin() + c.damagedFrame * samplesPerFrame + 600, 400, 0.0f);

        // Hiss goes in last so that it also covers the silenced parts: the reader then meets noise
        // there and not digital zero.
        if (c.hissDb < 0.0)
        {
            // The fixed seed gives the same noise on each run, so a failure can be repeated.
            juce::Random random (3);
            // -24 dB is a gain of about 0.063, and the random value is stretched to -1 to 1 before
            // it is applied, so the hiss stays within about 0.063 either way.
            const auto gain = (float) juce::Decibels::decibelsToGain (c.hissDb);

            for (auto& v : damaged)
                v += gain * (2.0f * random.nextFloat() - 1.0f);
        }

        juce::WavAudioFormat wav;
        const auto in = writeFile (temp.folder.getChildFile ("in.wav"), wav, 32, rate, { damaged, damaged });
        // 172800000 is 3600 * 48000, one hour in samples, matching the first label 01:00:00:00.
        // The stamp goes into a second file, which becomes the input, and the output has to carry
        // it on.
        ASSERT_EQ (BroadcastWave::writeTimeReference (in, temp.folder.getChildFile ("stamped.wav"), 172800000), juce::String());

        LtcRegenerator regen;
        regen.input = temp.folder.getChildFile ("stamped.wav");
        regen.output = temp.folder.getChildFile ("out.wav");
        regen.freewheelSeconds = c.freewheelSeconds;
        LtcRegenerator::Plan plan;
        ASSERT_EQ (regen.run (plan), juce::String());

        juce::StringArray listed;

        for (const auto& r : plan.repairs)
            listed.add (r.describe (rate));

        // Has any failure from here on print the repairs the plan listed.
        SCOPED_TRACE (listed.joinIntoString ("\n").toStdString());

        int numChannels = 0;
        juce::int64 length = 0;
        const auto out = readChannel (regen.output, 0, numChannels, length);
        EXPECT_EQ (numChannels, 2);
        EXPECT_EQ (length, (juce::int64) damaged.size());
        EXPECT_EQ (readChannel (regen.output, 1, numChannels, length), out);
        EXPECT_EQ (BroadcastWave::readTimeReference (regen.output), std::optional<juce::uint64> (172800000));

        // The regenerated stripe reads as one run of frames, broken only where the splice was
        // confirmed, or where it falls silent beyond the freewheel time.
        const auto frames = decode (out);
        // edgesCompared guards against an empty success: the edge check skips frames it cannot
        // place, so the number it did compare is tested afterwards.
        int jumps = 0, edgesCompared = 0;

        for (size_t k = 0; k < frames.size(); ++k)
        {
            const auto& f = frames[k];
            EXPECT_EQ (f.userBits, 0x12345678u) << f.timecode.toString();

            // libltc places a frame whose last edge a silence hides where the signal returns.
            const auto isPlaced = [] (const Decoded& d) { return d.end - d.start < samplesPerFrame + samplesPerFrame / 2; };
            const bool placed = isPlaced (f);
            // Neighbours end 1920 samples apart and a single missing frame makes that 3840, so the
            // limit of 2880 tells them apart. Labels on either side of a silence are therefore not
            // counted as a jump.
            const bool adjacent = k > 0 && isPlaced (frames[k - 1]) && f.end - frames[k - 1].end < samplesPerFrame + samplesPerFrame / 2;

            if (adjacent && placed && f.timecode != TimecodeArithmetic::next (frames[k - 1].timecode, fps25))
            {
                ++jumps;
                EXPECT_EQ (f.timecode.hours, 2) << f.timecode.toString();
                EXPECT_EQ (frames[k - 1].timecode.hours, 1) << frames[k - 1].timecode.toString();
            }

            // Frame edges where the input's were, the frames counted on through a cut included.
            // Clean, they are exact; under hiss the reader's edges move by a few samples, and
            // the medians over a dozen frames either side leave a sample or two of that.
            const auto count = TimecodeArithmetic::toFrameCount (f.timecode, fps25);
            // Turns a label back into its index in the stripe: with a splice at 100, 02:00:00:05
            // is 100 + 5 = 105. Hour-one labels counted on past the splice, before it is
            // confirmed, work as well, since 01:00:04:01 gives 101 on the same grid.
            const auto index = f.timecode.hours == 2 ? c.spliceFrame + count - 180000 : count - 90000;

            if (placed && index >= 0 && index < numFrames)
            {
                EXPECT_LE (std::abs (f.end - ((index + 1) * samplesPerFrame - 1)), c.hissDb < 0.0 ? 2 : 0) << f.timecode.toString();
                ++edgesCompared;
            }
        }

        EXPECT_EQ (jumps, c.spliceFrame >= 0 ? 1 : 0);
        // The clock freewheels from the last frame read, the one before the silence, which the
        // reader cannot take: its last edge is never seen.
        const auto freewheelFrames = (int) (c.freewheelSeconds * 25) - 1;
        // A dropout of 40 frames with 24 filled leaves 16 silent; jmax gives 0 where the freewheel
        // outlasts the dropout.
        const auto silentFrames = juce::jmax (0, c.dropoutFrames - freewheelFrames);
        EXPECT_GE ((int) frames.size(), numFrames - silentFrames - 2);
        // The allowance is wider than for the frame count because frames that are read but not
        // placed, such as those beside a silence, are left out of the comparison.
        EXPECT_GE (edgesCompared, numFrames - silentFrames - 10);

        // Each repair listed, where it is, named by the labels the clean stripe had there.
        const auto label = [&c] (int frame) {
            // Frame 150 is 01:00:06:00 in an unbroken stripe, but with a splice at 100 it is the
            // other stripe's frame 50, 02:00:02:00.
            return c.spliceFrame >= 0 && frame >= c.spliceFrame ? TimecodeArithmetic::fromFrameCount (180000 + frame - c.spliceFrame, fps25)
                                                                : TimecodeArithmetic::fromFrameCount (90000 + frame, fps25);
        };
        // Looking up a kind that was never listed creates an empty vector, so the size and empty
        // checks below need no search first.
        std::map<LtcRegenerator::Repair::Kind, std::vector<LtcRegenerator::Repair>> repairs;

        for (const auto& r : plan.repairs)
            repairs[r.kind].push_back (r);

        using Kind = LtcRegenerator::Repair::Kind;

        if (c.dropoutFrames > 0)
        {
            ASSERT_EQ (repairs[Kind::dropout].size(), 1u);
            const auto& r = repairs[Kind::dropout].front();
            EXPECT_EQ (r.first, label (c.dropoutFrame));
            // The dropout counts just the frames that were filled; the silent remainder is listed
            // as a repair of its own.
            EXPECT_EQ (r.frames, c.dropoutFrames - silentFrames);
            // The last label is inclusive: 10 frames from 01:00:02:00 end with 01:00:02:09.
            EXPECT_EQ (r.last, label (c.dropoutFrame + r.frames - 1));
            EXPECT_NEAR ((double) r.sample, c.dropoutFrame * samplesPerFrame, 2.0);
            EXPECT_TRUE (r.describe (rate).contains ("dropout " + label (c.dropoutFrame).toString()));
            EXPECT_TRUE (r.describe (rate).endsWith ("filled (" + juce::String (r.frames) + " frames)")) << r.describe (rate);
        }
        else
        {
            EXPECT_TRUE (repairs[Kind::dropout].empty());
        }

        EXPECT_EQ (repairs[Kind::silence].size(), silentFrames > 0 ? 1u : 0u);
        EXPECT_EQ (repairs[Kind::damaged].size(), c.damagedFrame >= 0 ? 1u : 0u);

        // The count above is an EXPECT and lets the test go on, so the vector is checked again
        // before front() is used.
        if (c.damagedFrame >= 0 && ! repairs[Kind::damaged].empty())
        {
            const auto& r = repairs[Kind::damaged].front();
            EXPECT_EQ (r.first, label (c.damagedFrame)) << r.describe (rate);
            EXPECT_TRUE (r.describe (rate).endsWith ("damaged frame " + r.first.toString() + " replaced")) << r.describe (rate);
        }

        ASSERT_EQ (repairs[Kind::jump].size(), c.spliceFrame >= 0 ? 1u : 0u);

        if (c.spliceFrame >= 0)
        {
            const auto& r = repairs[Kind::jump].front();
            EXPECT_EQ (r.to.hours, 2);
            // The label the old count would have reached at the jump. Integer division finds the
            // frame the sample lies in: sample 192000 gives 100, hence 01:00:04:00.
            EXPECT_EQ (r.expected, TimecodeArithmetic::fromFrameCount (90000 + r.sample / samplesPerFrame, fps25));
            // Matches just the start of the label, since its last digits depend on where the jump
            // was confirmed.
            EXPECT_TRUE (r.describe (rate).contains (juce::CharPointer_UTF8 ("jump 01:00:0"))) << r.describe (rate);
            EXPECT_TRUE (r.describe (rate).endsWith ("kept (confirmed)"));
        }
    }
}

TEST (LtcRegenerator, LeavesBackwardsPlaySilentAndSaysSo)
{
    TempFolder temp;

    // Forwards to 01:00:03:24, back down from 01:00:05:24 for 2 s, forwards again from 01:00:04:00.
    const auto before = generate (temp.folder, { 1, 0, 0, 0 }, 100);
    const auto after = generate (temp.folder, { 1, 0, 4, 0 }, 100);

    LtcFileGenerator back;
    back.output = temp.folder.getChildFile ("back.wav");
    back.rate = fps25;
    // In reverse the start is the highest label: 50 frames down from here end at 01:00:04:00, the
    // label at which the last piece sets off forwards again.
    back.start = { 1, 0, 5, 24 };
    back.duration = { 0, 0, 2, 0 };
    back.sampleRate = rate;
    back.bitsPerSample = 32;
    back.reverse = true;
    ASSERT_EQ (back.write(), juce::String());
    int numChannels = 0;
    juce::int64 length = 0;
    const auto backwards = readChannel (back.output, 0, numChannels, length);

    // Frames 0 to 99 run forwards, 100 to 149 backwards and 150 to 249 forwards again; the
    // position checks below rest on this layout.
    std::vector<float> recording (before);
    recording.insert (recording.end(), backwards.begin(), backwards.end());
    recording.insert (recording.end(), after.begin(), after.end());
    juce::WavAudioFormat wav;
    writeFile (temp.folder.getChildFile ("in.wav"), wav, 32, rate, { recording });

    LtcRegenerator regen;
    regen.input = temp.folder.getChildFile ("in.wav");
    regen.output = temp.folder.getChildFile ("out.wav");
    // The recording is mono, so the second channel is switched off.
    regen.channels[1] = -1;
    LtcRegenerator::Plan plan;
    ASSERT_EQ (regen.run (plan), juce::String());

    const auto reverse = std::find_if (plan.repairs.begin(), plan.repairs.end(),
                                       [] (const LtcRegenerator::Repair& r) { return r.kind == LtcRegenerator::Repair::Kind::reverse; });
    ASSERT_NE (reverse, plan.repairs.end());
    // 50 frames ran backwards; the margin of 10 leaves the reader time to recognise the change of
    // direction.
    EXPECT_GE (reverse->frames, 40);
    EXPECT_TRUE (reverse->describe (rate).contains ("reverse play 01:00:05:")) << reverse->describe (rate);
    EXPECT_TRUE (reverse->describe (rate).contains ("left as silence")) << reverse->describe (rate);

    // Mono in, mono out; nothing but silence where the tape ran backwards, and only forward
    // frames read from the result.
    const auto out = readChannel (regen.output, 0, numChannels, length);
    EXPECT_EQ (numChannels, 1);
    ASSERT_EQ (out.size(), recording.size());
    const auto firstSilent = (size_t) reverse->sample, lastSilent = (size_t) reverse->endSample;
    // The silence may begin up to three frames late, at sample 197760, and end up to three early,
    // at 282240, which still leaves at least 44 silent frames.
    EXPECT_LE (firstSilent, 100u * samplesPerFrame + 3 * samplesPerFrame);
    EXPECT_GE (lastSilent, 150u * samplesPerFrame - 3 * samplesPerFrame);
    EXPECT_TRUE (std::all_of (out.begin() + (std::ptrdiff_t) firstSilent, out.begin() + (std::ptrdiff_t) lastSilent,
                              [] (float v) { return v == 0.0f; }));

    const auto frames = decode (out);
    ASSERT_GE (frames.size(), 180u);

    // Counting on runs into the reverse passage until the reader has confirmed it; from the
    // silence on the stripe starts afresh.
    for (size_t k = 1; k < frames.size(); ++k)
    {
        // libltc places a frame whose last edge the silence hides where the signal returns.
        const auto& previous = frames[k - 1];

        // Two well placed neighbours must count on by one frame. A pair that is not is accepted
        // only if the later frame ends at or after the end of the silence, so no other break in
        // the stripe can pass.
        if (previous.end - previous.start < samplesPerFrame + samplesPerFrame / 2
            && frames[k].end - previous.end < samplesPerFrame + samplesPerFrame / 2)
        {
            EXPECT_EQ (frames[k].timecode, TimecodeArithmetic::next (frames[k - 1].timecode, fps25)) << frames[k].timecode.toString();
        }
        else
        {
            EXPECT_GE (frames[k].end, (juce::int64) lastSilent) << frames[k].timecode.toString();
        }
    }
}

//==============================================================================
namespace
{
/** Every frame libltc reads from `samples`, keyed by where it ends. */
std::map<juce::int64, Decoded> decodeByEnd (const std::vector<float>& samples)
{
    // The map keeps the frames in stripe order and lets a position be looked up with some
    // tolerance; of two frames with the same end the later one read stays.
    std::map<juce::int64, Decoded> byEnd;

    for (const auto& f : decode (samples))
        byEnd[f.end] = f;

    return byEnd;
}

struct ShortDropoutCase
{
    FrameRate rate;
    Timecode start;
    int dropoutFrames;
};
} // namespace

TEST (LtcRegenerator, FillsADropoutWithTheFramesThatBelongThereUpToTheFreewheelTime)
{
    using Kind = LtcRegenerator::Repair::Kind;
    const FrameRate fps24 { 24, false }, fps2997df { 30, true };
    // The longest gap is 29 + 8 = 37 frames at 29.97 fps, so it ends by frame 96 and leaves 64
    // frames of intact stripe after it.
    constexpr int numFrames = 160, dropoutAt = 59;

    // From 00:00:58:00, frame 60 at 29.97 drop-frame is 00:01:00:02: the gap spans the dropped labels.
    std::vector<ShortDropoutCase> cases;

    // Within this loop rate is a frame rate and hides the sample rate that the name stands for in
    // the rest of the test.
    for (const auto& rate : { fps25, fps2997df, fps24 })
    {
        // The gap lengths bracket one second of freewheel, for example 23, 24, 25 and 33 frames at
        // 25 fps. The checks use the regenerator's own default, so a different default would need
        // other lengths here.
        const auto freewheelFrames = (int) std::floor (rate.realFramesPerSecond());

        for (int n : { 1, 2, 3, 4, 6, 10, freewheelFrames - 2, freewheelFrames - 1, freewheelFrames, freewheelFrames + 8 })
            cases.push_back ({ rate, { 0, 0, 58, 0 }, n });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate.toString() + " fps, dropout of " + juce::String (c.dropoutFrames) + " frames");
        TempFolder temp;

        const auto clean = LtcTestSignals::encodeLabels (c.rate, LtcTestSignals::labelsFrom (c.start, numFrames, c.rate), -6.0, rate);
        const auto reference = decodeByEnd (clean);
        ASSERT_GE (reference.size(), (size_t) numFrames - 1);
        // Entry i is where label i starts, taken as the sample after the previous frame's end. It
        // is measured, not computed, because a frame of 1601.6 samples has no whole-sample grid.
        // It relies on libltc having read the stripe from its first frame.
        std::vector<juce::int64> frameStart { 0 }; // of each label, in the clean stripe

        for (const auto& [end, f] : reference)
            frameStart.push_back (end + 1);

        auto damaged = clean;
        // The end is exclusive, so a gap of one frame clears frame 59 and stops at the first
        // sample of frame 60.
        std::fill (damaged.begin() + frameStart[dropoutAt], damaged.begin() + frameStart[(size_t) (dropoutAt + c.dropoutFrames)], 0.0f);
        juce::Random random (7);
        const auto hiss = LtcTestSignals::whiteNoise (random, (int) damaged.size(), -30.0);

        for (size_t i = 0; i < damaged.size(); ++i)
            damaged[i] += hiss[i];

        juce::WavAudioFormat wav;
        LtcRegenerator regen;
        regen.input = writeFile (temp.folder.getChildFile ("in.wav"), wav, 32, rate, std::vector<std::vector<float>> { damaged, damaged });
        regen.output = temp.folder.getChildFile ("out.wav");
        LtcRegenerator::Plan plan;
        ASSERT_EQ (regen.run (plan), juce::String());

        juce::StringArray listed;
        std::map<Kind, std::vector<LtcRegenerator::Repair>> repairs;

        for (const auto& r : plan.repairs)
        {
            listed.add (r.describe (rate));
            repairs[r.kind].push_back (r);
        }

        SCOPED_TRACE (listed.joinIntoString ("\n").toStdString());
        // Builds the labels up to the index and takes the last, so dropped labels are skipped:
        // index 60 in drop-frame is 00:01:00:02.
        const auto label = [&c] (int index) { return LtcTestSignals::labelsFrom (c.start, index + 1, c.rate).back(); };

        // The clock counts on for the freewheel time from the last frame the reader took: the
        // one before the dropout, or the one before that where the silence hid its last edge.
        const auto freewheelFrames = (int) std::floor (regen.freewheelSeconds * c.rate.realFramesPerSecond());
        // One lost frame is listed as damaged, two or more as a dropout.
        const auto kind = c.dropoutFrames == 1 ? Kind::damaged : Kind::dropout;
        ASSERT_EQ (repairs[kind].size(), 1u);
        const auto& r = repairs[kind].front();
        const auto filled = r.frames;
        // The bounds meet for short gaps, so 10 lost frames must give exactly 10; at 25 fps a gap
        // of 33 may give 24 or 25.
        EXPECT_GE (filled, juce::jmin (c.dropoutFrames, freewheelFrames - 1));
        EXPECT_LE (filled, juce::jmin (c.dropoutFrames, freewheelFrames));
        // Taken from the number actually filled, because a gap as long as the freewheel time can
        // fall on either side of the limit.
        const bool pastFreewheel = filled < c.dropoutFrames;

        EXPECT_TRUE (repairs[Kind::jump].empty());
        EXPECT_EQ (plan.repairs.size(), pastFreewheel ? 2u : 1u);
        EXPECT_EQ (r.first, label (dropoutAt));
        EXPECT_EQ (r.last, label (dropoutAt + filled - 1));
        EXPECT_NEAR ((double) r.sample, (double) frameStart[dropoutAt], 2.0);

        if (pastFreewheel)
        {
            // Silent from where the freewheel time runs out to where the signal returns.
            ASSERT_EQ (repairs[Kind::silence].size(), 1u);
            EXPECT_NEAR ((double) repairs[Kind::silence].front().sample, (double) frameStart[(size_t) (dropoutAt + filled)], 2.0);
            EXPECT_NEAR ((double) repairs[Kind::silence].front().endSample, (double) frameStart[(size_t) (dropoutAt + c.dropoutFrames)], 2.0);
        }

        // What was planned counts on without a repeat, in the gap as everywhere else, and
        // carries each frame that belongs in the gap at its place; nothing where the freewheel
        // time has run out.
        const auto silent = [&] (int index) { return index >= dropoutAt + filled && index < dropoutAt + c.dropoutFrames; };

        for (size_t k = 1; k < plan.frames.size(); ++k)
        {
            const auto& before = plan.frames[k - 1];

            // Frames that touch or overlap must carry consecutive labels; a planned frame after a
            // silence starts later than this and is exempt.
            if (plan.frames[k].start <= before.start + before.length)
            {
                EXPECT_EQ (timecodeFromLtcFrame (plan.frames[k].ltc), TimecodeArithmetic::next (timecodeFromLtcFrame (before.ltc), c.rate))
                    << "planned frame " << k << " at " << plan.frames[k].start;
            }
        }

        int numChannels = 0;
        juce::int64 length = 0;
        const auto written = readChannel (regen.output, 0, numChannels, length);
        int index = 0;

        for (const auto& [end, f] : reference)
        {
            // Matches by last sample, within 2 samples. The end is captured under an explicit name
            // because a C++17 lambda cannot capture a structured binding directly.
            const auto planned = std::find_if (plan.frames.begin(), plan.frames.end(), [end = end] (const LtcRegenerator::PlannedFrame& p) {
                return std::abs (p.start + p.length - 1 - end) <= 2;
            });

            if (silent (index))
            {
                EXPECT_EQ (planned, plan.frames.end()) << f.timecode.toString() << " is written past the freewheel time";
                // Leaves 2 samples free at each side, the same tolerance as for the edges, so a
                // neighbouring frame's edge does not count as sound in the silence.
                const auto from = written.begin() + frameStart[(size_t) index] + 2, to = written.begin() + end - 2;
                EXPECT_TRUE (std::all_of (from, to, [] (float v) { return v == 0.0f; })) << f.timecode.toString();
            }
            else if (index > 0)
            {
                EXPECT_NE (planned, plan.frames.end()) << f.timecode.toString() << " is missing";

                if (planned != plan.frames.end())
                {
                    EXPECT_EQ (timecodeFromLtcFrame (planned->ltc), f.timecode) << "at " << end;
                }
            }

            ++index;
        }

        // libltc, reading the result, finds no frame but the one that belongs at its place.
        int decoded = 0;

        for (const auto& [end, f] : decodeByEnd (written))
        {
            // Finds the first clean frame ending no earlier than 2 samples before this one; the
            // upper limit is tested in the condition below.
            const auto belongs = reference.lower_bound (end - 2);

            // A frame longer than one and a half frame lengths, 3000 samples at 24 fps, has been
            // stretched over a silence and its position says nothing, so it is passed over.
            if (f.end - f.start < 1.5 * rate / c.rate.realFramesPerSecond() && belongs != reference.end() && belongs->first <= end + 2)
            {
                EXPECT_EQ (f.timecode, belongs->second.timecode) << "at " << end;
                ++decoded;
            }
        }

        // Frames passed over above raise no failure, so this makes sure enough were compared: a
        // gap of 33 with 24 filled requires 160 - 9 - 3 = 148.
        EXPECT_GE (decoded, numFrames - (c.dropoutFrames - filled) - 3);
    }
}
