/*
 * Writes an LTC file that follows the timecode in a MIDI file. GenerateCommand asks isAskedFor
 * whether the arguments want this form and, if so, hands them all to run, which parses them afresh
 * with a shorter option list. An MtcFileLtc then does the work in two steps, placing the frames
 * from the input and writing them out. The sample count and frame list are read only after
 * placement has succeeded.
 */
#include "CliGenerateFromMtc.h"
#include "AudioFileInput.h"
#include "CliOptions.h"
#include "LtcFileGenerator.h"
#include "MtcFileLtc.h"

#include <map>

namespace CliGenerateFromMtc
{
bool isAskedFor (const juce::StringArray& args)
{
    // Accepts "--from-mtc song.mid" and "--from-mtc=song.mid". The prefix test includes the equals
    // sign, so a longer option name that merely begins the same way is not taken for this one.
    for (const auto& a : args)
        if (a == "--from-mtc" || a.startsWith ("--from-mtc="))
            return true;

    return false;
}

juce::String getUsage()
{
    return "ticklane-cli generate --from-mtc IN.mid OUT.wav [--sample-rate HZ] [--bits 16|24|32f] [--level DBFS]\n";
}

juce::String getHelp()
{
    return "generate --from-mtc IN.mid OUT.wav [--sample-rate HZ] [--bits B] [--level DBFS]\n"
           "    Writes LTC that follows the MIDI Time Code in a Standard MIDI File (format 0 or 1, any\n"
           "    division and tempo map, or an SMPTE division): the tool's own mtc exports and a\n"
           "    sequencer's. Each LTC frame starts where the MIDI Time Code places the frame: a\n"
           "    quarter-frame cycle's piece 0 and piece 4, once a whole cycle has come in, and a\n"
           "    full-frame message where it stands; timecode and rate are the file's. A frame lasts\n"
           "    until the next starts, so the LTC keeps the MIDI Time Code's speed, and runs backwards\n"
           "    where the pieces run 7 to 0. Where the MIDI Time Code stops the LTC stops (silence\n"
           "    until it starts again); the file starts at the MIDI file's time zero and ends with\n"
           "    the last frame. Frame edges sit within half a tick of the file's timing (exact for\n"
           "    the mtc command's files, one tick a sample). A file whose timeline runs past 48 hours,\n"
           "    or with a variable-length number longer than four bytes, is refused. --sample-rate,\n"
           "    --bits and --level as for generate.\n"
           "    Example: ticklane-cli generate --from-mtc song.mid song-ltc.wav --bits 24\n"
           "    Example: ticklane-cli mtc take3.wav take3.mid && ticklane-cli generate --from-mtc take3.mid take3-ltc.wav\n";
}

int run (const juce::StringArray& args, CliReporter& report)
{
    CliOptions a;

    // Options of the ordinary form such as --rate or --start are errors here because the MIDI file
    // supplies both; the added words explain why an option that generate otherwise knows is
    // refused.
    if (auto error = a.parse (args, { "--from-mtc", "--sample-rate", "--bits", "--level" }, {}); error.isNotEmpty())
        return report.usageError (error + " (with --from-mtc, generate takes only --sample-rate, --bits and --level)");

    if (! a.hasValue ("--from-mtc") || a.value ("--from-mtc").isEmpty())
        return report.usageError ("--from-mtc needs a MIDI file");

    if (a.positional.size() != 1)
        return report.usageError ("generate --from-mtc needs one output file");

    MtcFileLtc writer;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    writer.input = cwd.getChildFile (a.value ("--from-mtc"));
    writer.output = cwd.getChildFile (a.positional[0]);

    int sampleRate = 48000;

    if (a.hasValue ("--sample-rate")
        && ! CliOptions::parseWholeNumber (a.value ("--sample-rate"), (int) AudioFileInput::minimumSampleRate,
                                           (int) AudioFileInput::maximumSampleRate, sampleRate))
        return report.usageError ("--sample-rate takes a rate from 8000 to 384000 Hz, not '" + a.value ("--sample-rate") + "'");

    writer.sampleRate = sampleRate;

    const std::map<juce::String, int> depths { { "16", 16 }, { "24", 24 }, { "32f", 32 } };
    const auto bitsText = a.value ("--bits", "16");

    if (depths.count (bitsText) == 0)
        return report.usageError ("--bits takes 16, 24 or 32f, not '" + bitsText + "'");

    writer.bitsPerSample = depths.at (bitsText);

    if (a.hasValue ("--level"))
    {
        // As getDoubleValue gives 0 for text without a number, and 0 dBFS is allowed, the text
        // itself has to be checked too.
        const auto text = a.value ("--level").trim();
        const auto level = text.getDoubleValue();

        if (text.isEmpty() || ! text.containsOnly ("-+.0123456789") || ! (level >= -60.0 && level <= 0.0))
            return report.usageError ("--level takes a peak level from -60 to 0 dBFS such as -18, not '" + a.value ("--level") + "'");

        writer.levelDbfs = level;
    }

    // Reported as a failure and not as bad usage: the arguments were in order by now, and the
    // trouble lies with the input.
    if (auto error = writer.placeFrames(); error.isNotEmpty())
        return report.failure (error);

    const auto numSamples = writer.getNumSamples();
    const auto error = writer.write (report.progressFor ("generating " + a.positional[0], (double) numSamples / sampleRate),
                                     report.stopCheck());
    report.clearProgress();

    // Takes precedence over the error text, so stopping the write is not reported as a failed
    // file.
    if (report.context.shouldStop && report.context.shouldStop())
        return report.interrupted();

    if (error.isNotEmpty())
        return report.failure (error);

    // front() and back() in the summary need at least one frame, so placeFrames must not report
    // success with an empty list.
    const auto& frames = writer.getFrames();
    int stops = 0;

    // A stop is a frame that ends before the next one starts. With a frame at 0 lasting 1920
    // samples, a successor at 1920 adds nothing and one at 4800 adds one. Writing i + 1 < size()
    // avoids size() - 1, which would wrap round for an empty list.
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        stops += frames[i].start + frames[i].length < frames[i + 1].start ? 1 : 0;

    // The rate shown is that of the first frame, and the two timecodes are the first and last in
    // file order, so a backwards run shows the higher one first.
    report.context.out << a.positional[0] << ": " << MtcDecoder::frameRateOf (frames.front().rateCode).toString()
                       << " fps LTC from " << a.value ("--from-mtc") << ", " << frames.front().timecode.toString() << " to "
                       << frames.back().timecode.toString() << " (" << (juce::int64) frames.size() << " frames, " << stops
                       << (stops == 1 ? " stop, " : " stops, ") << numSamples << " samples at " << sampleRate << " Hz, "
                       << (bitsText == "32f" ? juce::String ("32-bit float") : bitsText + "-bit") << ")\n";
    report.context.out.flush();
    return CliExitCode::success;
}
} // namespace CliGenerateFromMtc
