/*
 * Runs the analyze command in-process and compares what it prints with signals whose impairments
 * are known. Most tests render an ImpairedLtc, store it with writeSignal and hand the path to
 * runCli, which returns the exit status and both output streams. They cover the JSON figures, the
 * plain text summary and the refusals; the last test reads recordings from the test audio folder
 * instead.
 */
#include "offline/OfflineFixtures.h"
#include "support/LtcImpairedSignal.h"

#include "offline/CliCommands.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace OfflineFixtures;

namespace
{
struct CliRun
{
    // Stays -1 only until runCli stores the command's status.
    int code = -1;
    std::string out, err;
};

// The streams are local to the call, so no text carries over from one run to the next. They are
// read once the command has returned.
CliRun runCli (const juce::StringArray& args)
{
    std::ostringstream out, err;
    CliContext context { out, err };
    CliRun run;
    run.code = runTicklaneCli (args, context);
    run.out = out.str();
    run.err = err.str();
    return run;
}

/** A float WAV of the signal, so nothing but the impairments is measured. */
juce::File writeSignal (const juce::File& file, const ImpairedLtc::Result& signal, double sampleRate, int channels = 1)
{
    juce::WavAudioFormat wav;
    // With two channels this becomes silence, then signal, so the caller has to ask for channel 2;
    // with one channel the signal replaces the silence. At least one channel is needed for back()
    // to be valid.
    std::vector<std::vector<float>> data ((size_t) channels, std::vector<float> (signal.samples.size(), 0.0f));
    data.back() = signal.samples; // on the last channel, beside silence
    return writeFile (file, wav, 32, sampleRate, data);
}

const juce::File audioFiles { TICKLANE_TEST_AUDIO_FILES };
} // namespace

TEST (CliAnalyze, PrintsTheFiguresAndEachErrorAsJson)
{
    TempFolder temp;
    ImpairedLtc worn;
    worn.numFrames = 400;
    worn.jitterUs = 12.0;
    worn.speedPpm = -60.0;
    worn.brokenFrames = { 77 };
    // The silence runs from frame 200 to 212 of 400, well clear of broken frame 77, so the two
    // errors stay apart and in a known order.
    worn.dropoutFrame = 200;
    worn.dropoutFrames = 12.0;
    const auto wornSignal = worn.render();
    ImpairedLtc clean;
    clean.framesPerSecond = 30;
    clean.dropFrame = true;
    // Five frames before 10:10:00:00. The 300 frames cross a tenth minute, where drop-frame
    // counting skips no labels.
    clean.start = { 10, 9, 59, 25 };
    clean.numFrames = 300;
    clean.inverted = true;
    const auto cleanSignal = clean.render();
    const auto a = writeSignal (temp.folder.getChildFile ("worn.wav"), wornSignal, worn.sampleRate, 2);
    const auto b = writeSignal (temp.folder.getChildFile ("clean.wav"), cleanSignal, clean.sampleRate, 2);

    // One --channels value serves both files, which is why both are written with two channels. The
    // array holds the results in the order of the arguments.
    const auto run = runCli ({ "analyze", a.getFullPathName(), b.getFullPathName(), "--channels", "2", "--json" });
    ASSERT_EQ (run.code, 0) << run.err;
    const auto json = juce::JSON::parse (juce::String (run.out));
    ASSERT_TRUE (json.isArray());
    ASSERT_EQ (json.size(), 2);

    const auto& w = json[0];
    EXPECT_EQ (w["rate"].toString(), "25");
    EXPECT_NEAR ((double) w["speed_ppm"], -60.0, 1.0);
    // Compared with the jitter render() reports for this very signal, not with the 12 microseconds
    // asked for.
    EXPECT_NEAR ((double) w["edge_jitter_us"]["rms"], wornSignal.edgeJitterRmsUs, 2.0);
    EXPECT_NEAR ((double) w["bit_jitter_us"]["rms"], wornSignal.jitterRmsUs, 2.0);
    EXPECT_NEAR ((double) w["level_dbfs"]["peak"], worn.levelDbfs, 0.2);
    EXPECT_NEAR ((double) w["rise_time_us"], worn.riseUs, 5.0);
    EXPECT_EQ (w["polarity"].toString(), "normal");
    // The dropout counts as one error although it covers twelve frames. Fatal, because the entries
    // are indexed below.
    ASSERT_EQ (w["errors"].size(), 2);
    EXPECT_EQ (w["errors"][0]["kind"].toString(), "biphase");
    EXPECT_EQ (w["errors"][0]["timecode"].toString(), wornSignal.labels[77].toString());
    EXPECT_EQ (w["errors"][1]["kind"].toString(), "dropout");
    EXPECT_EQ (w["errors"][1]["timecode"].toString(), wornSignal.labels[200].toString());
    // Placed at the last transition before the silence: one cut in half by it may be lost.
    EXPECT_LE ((juce::int64) w["errors"][1]["sample"], wornSignal.dropoutSample);
    // At 25 fps and 48 kHz a frame has 1920 samples and each of its 80 bits 24, so the error may
    // lie at most two bits, 48 samples, before the silence.
    EXPECT_GE ((juce::int64) w["errors"][1]["sample"], wornSignal.dropoutSample - 2 * 1920 / 80);

    const auto& c = json[1];
    EXPECT_EQ (c["rate"].toString(), "29.97df");
    // Only hours, minutes and seconds are compared, so the first frame read may be any of the
    // labels 25 to 29.
    EXPECT_EQ (c["first_timecode"].toString().substring (0, 8), "10:09:59");
    EXPECT_EQ (c["polarity"].toString(), "inverted");
    EXPECT_TRUE ((bool) c["flags"]["drop_frame"]);
    // Inverting the signal leaves this bit right: biphase coding carries the bits in the
    // transitions, not in the level.
    EXPECT_EQ (c["flags"]["polarity_bit"].toString(), "right");
    EXPECT_LT ((double) c["edge_jitter_us"]["rms"], 2.0);
    EXPECT_EQ (c["errors"].size(), 0);

    for (const char* key : { "speed_ppm", "edge_jitter_us", "bit_jitter_us", "level_dbfs", "dc_offset", "asymmetry_percent",
                             "rise_time_us", "fall_time_us", "polarity", "flags", "user_bits", "errors", "edge_steps" })
        EXPECT_TRUE (c.hasProperty (key)) << key;
}

TEST (CliAnalyze, PrintsASummaryAndTheErrorsAsText)
{
    TempFolder temp;
    ImpairedLtc worn;
    worn.brokenFrames = { 50 };
    // Eight different digits, so a swapped or reversed group would show in the printed text.
    worn.userBits = 0x12345678;
    const auto signal = worn.render();
    const auto file = writeSignal (temp.folder.getChildFile ("take.wav"), signal, worn.sampleRate);

    const auto run = runCli ({ "analyze", file.getFullPathName() });
    ASSERT_EQ (run.code, 0) << run.err;
    const auto text = juce::String (run.out);
    EXPECT_TRUE (text.startsWith (file.getFullPathName() + ": 25 fps, speed ")) << text;
    EXPECT_TRUE (text.contains ("  polarity      normal\n")) << text;
    EXPECT_TRUE (text.contains ("  user bits     12345678 from ")) << text;
    // The match runs across the line break, so the first error has to follow the count directly.
    EXPECT_TRUE (text.contains ("  errors        1\n    biphase  sample ")) << text;
    EXPECT_TRUE (text.contains (" " + signal.labels[50].toString() + "\n")) << text;
}

TEST (CliAnalyze, RefusesWithOneLineAndAnExitStatus)
{
    TempFolder temp;
    ImpairedLtc s;
    s.numFrames = 30;
    const auto file = writeSignal (temp.folder.getChildFile ("mono.wav"), s.render(), s.sampleRate);

    struct Refusal
    {
        juce::StringArray args;
        int code;
        const char* says;
    };

    // Status 2 goes with arguments that cannot be carried out, such as channel 3 of a mono file,
    // and 1 with a path that is not there.
    const Refusal refusals[] = {
        { { "analyze" }, 2, "ticklane-cli: analyze needs an input file\n" },
        { { "analyze", temp.folder.getChildFile ("none.wav").getFullPathName() }, 1, "no such file" },
        { { "analyze", file.getFullPathName(), "--channels", "3" }, 2, "--channels asks for channel 3" },
        { { "analyze", file.getFullPathName(), "--report", temp.folder.getChildFile ("no/r.html").getFullPathName() }, 1, "the folder does not exist" },
        { { "analyze", file.getFullPathName(), "--speed" }, 2, "--speed" },
    };

    for (const auto& r : refusals)
    {
        const auto run = runCli (r.args);
        EXPECT_EQ (run.code, r.code) << r.args.joinIntoString (" ");
        EXPECT_NE (run.err.find (r.says), std::string::npos) << run.err;
        // Nothing may reach standard output on a refusal, so a program reading it gets no partial
        // result.
        EXPECT_TRUE (run.out.empty()) << run.out;
    }
}

TEST (CliAnalyze, ReadsOtherMakersRecordings)
{
    // LTC written by other tools, kept beside the file reader's fuzz inputs.
    struct Recording
    {
        const char* name;
        const char* rate;
    };

    for (const Recording r : { Recording { "ltc_25fps_16bit.wav", "25" }, Recording { "ltc_30df_24bit.wav", "29.97df" },
                               Recording { "ltc_24fps_float_reverse.wav", "24" } })
    {
        const auto file = audioFiles.getChildFile (r.name);
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        const auto run = runCli ({ "analyze", file.getFullPathName(), "--json" });
        ASSERT_EQ (run.code, 0) << run.err;
        const auto json = juce::JSON::parse (juce::String (run.out));
        // A single input gives a bare object, where two inputs give an array.
        EXPECT_EQ (json["rate"].toString(), r.rate) << r.name;
        // Keeps the check for no errors from passing on a file in which hardly a frame was read.
        EXPECT_GT ((int) json["frames_read"], 3) << r.name;
        EXPECT_EQ (json["errors"].size(), 0) << r.name << run.out;
        EXPECT_EQ (json["flags"]["polarity_bit"].toString(), "right") << r.name;
    }
}
