/*
 * Validates the options for an LTC file, fills an LtcFileGenerator from them and has it write the
 * file, then prints a one-line summary. The start comes either from a typed timecode or from a
 * moment of the day, each with its own helper that returns an error line, or an empty string on
 * success. Order matters: the rate is set before the start and the duration, because both are read
 * against it, and the sample count is asked for only once the duration and sample rate are in
 * place. A request for the MIDI file form leaves at the top for CliGenerateFromMtc.
 */
#include "CliCommand.h"
#include "AudioFileInput.h"
#include "CliGenerateFromMtc.h"
#include "LtcFileGenerator.h"
#include "engine/timecode/StartOffsetParser.h"

#include <map>

namespace
{
// Writes a file of LTC as the app's outputs carry it while it generates.
class GenerateCommand : public CliCommand
{
public:
    const char* getName() const override { return "generate"; }

    juce::String getUsage() const override
    {
        // The first two forms belong to this class; the third is appended from CliGenerateFromMtc,
        // so its text stays next to the code that parses it.
        return "ticklane-cli generate OUT.wav --rate 24|25|30|30df --start TC --duration TC [--sample-rate HZ] [--bits 16|24|32f]\n"
               "             [--userbits HEX | --date YYYY-MM-DD [--timezone +HHMM]] [--level DBFS] [--reverse]\n"
               "ticklane-cli generate OUT.wav --time-of-day [--at YYYY-MM-DDTHH:MM:SS[.ffffff]] --rate R --duration TC\n"
               "             [--timezone local|utc|+HHMM] [--sample-rate HZ] [--bits B] [--level DBFS]\n"
            + CliGenerateFromMtc::getUsage();
    }

    juce::String getHelp() const override;
    int run (const juce::StringArray& args, CliReporter&) const override;

private:
    /** --time-of-day: the start and date from the moment asked for; an error line or nothing. */
    static juce::String startAtTimeOfDay (const CliOptions&, LtcFileGenerator&, juce::String& startText);
    /** --start, --userbits, --date and --timezone as they stand; an error line or nothing. */
    static juce::String startAtOffset (const CliOptions&, LtcFileGenerator&, const juce::String& rateText, juce::String& startText);
};

juce::String GenerateCommand::getHelp() const
{
    return "generate OUT.wav --rate R --start TC --duration TC [--sample-rate HZ] [--bits B] [options]\n"
           "    Writes what the app's two outputs carry while it generates, as a stereo Broadcast WAV\n"
           "    file whose bext TimeReference is the start timecode's place in the day.\n"
           "    --rate        24, 25, 30 or 30df (30 drop-frame, 29.97 frames per second)\n"
           "    --start       the start timecode, read as the app's start-offset field reads it:\n"
           "                  HH:MM:SS:FF or trailing fields only, dots or colons (2.15.12 is\n"
           "                  00:02:15:12), each field limited to its range; a frame the rate does\n"
           "                  not have (00:00:10:27 at 25, 00:01:00:00 at 30df) is refused\n"
           "    --duration    how much to write, as a timecode at the chosen rate (HH:MM:SS:FF or\n"
           "                  trailing fields); at 30df 00:10:00:00 is 17982 frames\n"
           "    --sample-rate 8000 to 384000 Hz (default 48000)\n"
           "    --bits        16 or 24-bit integer, or 32f for 32-bit float (default 16)\n"
           "    --userbits    the 32 user bits of every frame, as up to eight hexadecimal digits, the\n"
           "                  last binary group first (read prints them the same way)\n"
           "    --date        a SMPTE 309M date in the user bits, YYYY-MM-DD (1970 to 2069); it moves\n"
           "                  on to the next day where the timecode passes midnight\n"
           "    --timezone    the time zone that goes with --date, +HHMM or -HHMM (default +0000)\n"
           "    --level       the peak level in dBFS, -60 to 0 (default -9.05, the app's own)\n"
           "    --reverse     LTC played backwards: the file starts at --start and counts down\n"
           "    --time-of-day instead of --start: time-of-day LTC as the app's time-of-day source gives it,\n"
           "                  from the first frame whose moment follows --at (now unless given), with\n"
           "                  the date and zone in the user bits (SMPTE 309M); --rate also takes 29.97df\n"
           "    --at          the moment, YYYY-MM-DDTHH:MM:SS with up to nine decimals, in --timezone\n"
           "    --timezone    with --time-of-day: local (the default, with its daylight saving), utc,\n"
           "                  +HHMM or -HHMM\n"
           "    Example: ticklane-cli generate stripe.wav --rate 25 --start 01:00:00:00 --duration 00:05:00:00\n"
           "    Example: ticklane-cli generate day.wav --rate 30df --start 23:59:50:00 --duration 20:00 --date 2026-12-31 --timezone +0100\n"
           "    Example: ticklane-cli generate reel.wav --rate 24 --start 10:00:00:00 --duration 1:00:00 --userbits 0000A7C3 --level -18\n"
           "    Example: ticklane-cli generate back.wav --rate 25 --start 01:00:10:00 --duration 10:00 --reverse\n"
           "    Example: ticklane-cli generate tod.wav --time-of-day --at 2026-06-15T11:59:50 --timezone utc --rate 25 --duration 20:00\n"
        + CliGenerateFromMtc::getHelp();
}

//==============================================================================
// The same reading of a start offset as the app's own field (shorthand allowed, each field
// limited to its range), but a frame the rate does not have is refused: limiting it to the
// rate's last frame would start the stripe somewhere the user did not ask for.
juce::String GenerateCommand::startAtOffset (const CliOptions& a, LtcFileGenerator& generator, const juce::String& rateText,
                                             juce::String& startText)
{
    startText = a.value ("--start");
    int h = 0, m = 0, s = 0, f = 0;
    parseStartOffset (startText, h, m, s, f);
    generator.start = { h, m, s, f };

    // Needs generator.rate, which run sets before calling this.
    if (! TimecodeArithmetic::isValid (generator.start, generator.rate))
    {
        // The fields have already been limited to their ranges, so a frame number below the rate
        // can only fail as a dropped label. 00:00:10:27 at 25 gives "00 to 24"; 00:01:00:00 at
        // 30df has frame 0, below 30, and gets the drop-frame wording.
        const auto why = f >= generator.rate.framesPerSecond
            ? " (frames run from 00 to " + juce::String (generator.rate.framesPerSecond - 1).paddedLeft ('0', 2) + ")"
            : juce::String (" (drop-frame numbering leaves out frames 00 and 01 of this minute)");
        return "--start " + startText + " is no frame at " + rateText + " fps" + why;
    }

    if (a.hasValue ("--userbits") && a.hasValue ("--date"))
        return "--userbits and --date both fill the user bits; give one of them";

    if (a.hasValue ("--userbits"))
    {
        // The optional is stored straight into the generator and tested there. On an error the
        // generator is left half filled, which does no harm because run returns without writing.
        generator.userBits = LtcUserBits::parseHex (a.value ("--userbits"));

        if (! generator.userBits.has_value())
            return "--userbits takes up to eight hexadecimal digits such as 1A2B3C4D, not '" + a.value ("--userbits") + "'";
    }

    // Refused rather than ignored, since a zone is stored only as part of the date and would
    // otherwise be lost without a word.
    if (a.hasValue ("--timezone") && ! a.hasValue ("--date"))
        return "--timezone goes with --date";

    if (a.hasValue ("--date"))
    {
        generator.date = LtcUserBits::parseDate (a.value ("--date"));

        if (! generator.date.has_value())
            return "--date takes a date from 1970-01-01 to 2069-12-31 as YYYY-MM-DD, not '" + a.value ("--date") + "'";

        // Two separate refusals follow: text that is not an offset at all, and a proper offset
        // that the SMPTE 309M list does not include.
        const auto zone = LtcUserBits::parseTimezone (a.value ("--timezone", "+0000"));

        if (! zone.has_value())
            return "--timezone takes +HHMM or -HHMM such as +0100, not '" + a.value ("--timezone") + "'";

        if (! LtcUserBits::isSmpteTimezone (*zone))
            return "--timezone " + *zone + " is not among the time zones SMPTE 309M can carry";

        // The zone is a member of the date, so this has to come after the date is known to hold a
        // value.
        generator.date->timezone = *zone;
    }

    return {};
}

juce::String GenerateCommand::startAtTimeOfDay (const CliOptions& a, LtcFileGenerator& generator, juce::String& startText)
{
    // The default here is local, while --date alone defaults to +0000. The zone is read first
    // because --at is interpreted in it.
    const auto zoneText = a.value ("--timezone", "local");
    const auto zone = TimeOfDay::Zone::parse (zoneText);

    if (! zone.has_value())
        return "--timezone takes local, utc, +HHMM or -HHMM such as +0100, not '" + zoneText + "'";

    // The current time stands unless --at replaces it below.
    auto moment = TimeOfDay::now();

    if (a.hasValue ("--at"))
    {
        const auto at = TimeOfDay::parseMoment (a.value ("--at"), *zone);

        if (! at.has_value())
            return "--at takes a moment in the zone such as 2026-06-15T11:59:50.5, not '" + a.value ("--at") + "'";

        moment = *at;
    }

    // The generator works out its own start and date from the moment and the zone; an empty result
    // means the zone's offset at that moment cannot be carried in the user bits. With local time
    // the offset can differ between summer and winter, hence "then" in the message.
    const auto first = generator.startAtTimeOfDay (moment, *zone);

    if (! first.has_value())
        return "the zone's offset then is not among the time zones SMPTE 309M can carry";

    // Built from what the generator settled on rather than from the moment asked for, since the
    // first frame may come slightly later. The date is dereferenced here, so this must stay below
    // the check.
    startText = generator.start.toString() + " on " + generator.date->dateString() + " " + generator.date->timezone;
    return {};
}

//==============================================================================
int GenerateCommand::run (const juce::StringArray& args, CliReporter& report) const
{
    // Must precede the parse below, whose option list does not include --from-mtc.
    if (CliGenerateFromMtc::isAskedFor (args))
        return CliGenerateFromMtc::run (args, report);

    CliOptions a;

    // The first list holds options that take a value, the second plain switches.
    if (auto error = a.parse (args, { "--rate", "--start", "--duration", "--sample-rate", "--bits", "--userbits", "--date", "--timezone", "--level", "--at" },
                              { "--reverse", "--time-of-day" });
        error.isNotEmpty())
        return report.usageError (error);

    if (a.positional.size() != 1)
        return report.usageError ("generate needs one output file");

    const bool timeOfDay = a.has ("--time-of-day");

    if (timeOfDay)
    {
        // These three would compete with what the clock supplies. --timezone is not among them
        // because both ways of starting use it.
        for (auto* other : { "--start", "--userbits", "--date" })
            if (a.hasValue (other))
                return report.usageError (juce::String ("--time-of-day gives the start and the user bits; leave out ") + other);

        if (a.has ("--reverse"))
            return report.usageError ("--time-of-day runs forwards; leave out --reverse");
    }
    else if (a.hasValue ("--at"))
    {
        return report.usageError ("--at goes with --time-of-day");
    }

    // --start is waived for time of day, where the loop above has already refused it. The other
    // two are needed either way.
    for (auto* required : { "--rate", "--start", "--duration" })
        if (! a.hasValue (required) && ! (timeOfDay && juce::String (required) == "--start"))
            return report.usageError (juce::String ("generate needs ") + required);

    LtcFileGenerator generator;
    // A relative name is resolved against the working directory; an absolute path is taken as it
    // is.
    generator.output = juce::File::getCurrentWorkingDirectory().getChildFile (a.positional[0]);

    auto rateText = a.value ("--rate");

    // Only time of day accepts this spelling; without it the text stays unchanged and the lookup
    // below refuses it. From here on, messages quote the rate as 30df.
    if (timeOfDay && rateText == "29.97df")
        rateText = "30df";
    // Each rate is a frame count per second and a drop-frame flag, so 30df counts to 30 like plain
    // 30 and differs only in the flag.
    const std::map<juce::String, FrameRate> rates { { "24", { 24, false } }, { "25", { 25, false } }, { "30", { 30, false } }, { "30df", { 30, true } } };

    if (rates.count (rateText) == 0)
        return report.usageError ("--rate takes 24, 25, 30 or 30df, not '" + rateText + "'");

    generator.rate = rates.at (rateText);

    juce::String startText;

    // Either helper fills startText for the closing summary as well as the generator's start.
    if (timeOfDay)
    {
        if (const auto error = startAtTimeOfDay (a, generator, startText); error.isNotEmpty())
            return report.usageError (error);
    }
    else if (const auto error = startAtOffset (a, generator, rateText, startText); error.isNotEmpty())
    {
        return report.usageError (error);
    }

    if (a.hasValue ("--level"))
    {
        // Text that is no number reads as 0, which is inside the allowed range, so the empty and
        // character checks are what refuse "loud" or a blank value. "-18" passes both and gives
        // -18.0, while "3" passes them and fails the range.
        const auto text = a.value ("--level").trim();
        const auto level = text.getDoubleValue();

        if (text.isEmpty() || ! text.containsOnly ("-+.0123456789") || ! (level >= -60.0 && level <= 0.0))
            return report.usageError ("--level takes a peak level from -60 to 0 dBFS such as -18, not '" + a.value ("--level") + "'");

        generator.levelDbfs = level;
    }

    generator.reverse = a.has ("--reverse");

    // Read as a timecode at the chosen rate, so dropped labels count: 00:10:00:00 at 30df is 18000
    // frames less two in each of nine minutes, 17982.
    const auto duration = TimecodeArithmetic::parseStrict (a.value ("--duration"), generator.rate);

    if (! duration.has_value())
        return report.usageError ("--duration takes a timecode at " + rateText + " fps such as 00:10:00:00, not '"
                                  + a.value ("--duration") + "'");

    generator.duration = *duration;

    // Kept as an int of its own because the parser writes to one, and the progress length and the
    // summary use it again.
    int sampleRate = 48000;

    if (a.hasValue ("--sample-rate")
        && ! CliOptions::parseWholeNumber (a.value ("--sample-rate"), (int) AudioFileInput::minimumSampleRate,
                                           (int) AudioFileInput::maximumSampleRate, sampleRate))
        return report.usageError ("--sample-rate takes a rate from 8000 to 384000 Hz, not '" + a.value ("--sample-rate") + "'");

    generator.sampleRate = sampleRate;

    // The suffix is required: plain "32" is not a key, so nobody gets float samples while
    // expecting integers.
    const std::map<juce::String, int> depths { { "16", 16 }, { "24", 24 }, { "32f", 32 } };
    const auto bitsText = a.value ("--bits", "16");

    // Tested before at(), which throws for a missing key.
    if (depths.count (bitsText) == 0)
        return report.usageError ("--bits takes 16, 24 or 32f, not '" + bitsText + "'");

    generator.bitsPerSample = depths.at (bitsText);

    // A duration of 00:00:00:00 is a proper timecode and passes the parser, so emptiness is caught
    // here by the sample count.
    if (generator.getNumSamples() <= 0)
        return report.usageError ("--duration must be longer than zero");

    // The progress line wants the length in seconds. Five minutes at 25 fps and 48000 Hz are
    // 14400000 samples, which gives 300; the cast keeps the division from dropping fractions.
    const auto error = generator.write (report.progressFor ("generating " + a.positional[0], (double) generator.getNumSamples() / sampleRate),
                                        report.stopCheck());
    report.clearProgress();

    // Asked before the error is looked at, so a stopped run reports an interruption whatever text
    // write returned. shouldStop may be empty, and calling an empty std::function throws, hence
    // the first test.
    if (report.context.shouldStop && report.context.shouldStop())
        return report.interrupted();

    if (error.isNotEmpty())
        return report.failure (error);

    // startText is used instead of generator.start because for time of day it also carries the
    // date and zone. For --start it is the user's own text, so shorthand such as 2.15.12 appears
    // as typed.
    report.context.out << a.positional[0] << ": " << generator.rate.toString() << " fps LTC from " << startText
                       << " for " << generator.duration.toString() << " (" << generator.getNumFrames() << " frames, "
                       << generator.getNumSamples() << " samples at " << sampleRate << " Hz, "
                       << (bitsText == "32f" ? juce::String ("32-bit float") : bitsText + "-bit") << ")"
                       << (generator.reverse ? ", backwards" : "") << "\n";
    report.context.out.flush();
    return CliExitCode::success;
}
} // namespace

const CliCommand& getGenerateCommand()
{
    static const GenerateCommand command;
    return command;
}
