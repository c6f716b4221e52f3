/*
 * Sorts a command line into positional arguments, values and flags, and turns the shared options
 * into typed settings. parse has to run first, since the readers look only at what it stored: it
 * checks the names, and each reader checks the text of its own values. An absent option leaves a
 * default in place, and the first error ends the call with the line to print.
 */
#include "CliOptions.h"
#include "FileBatch.h"

namespace
{
/** "1" or "1,2": 1-based channel numbers, turned 0-based; a single channel leaves input 1 silent. */
bool parseChannels (const juce::String& text, int (&channels)[2])
{
    juce::StringArray parts;
    parts.addTokens (text, ",", {});

    if (parts.isEmpty() || parts.size() > 2)
        return false;

    channels[1] = -1;

    // "3" gives { 2, -1 } and "1, 2" gives { 0, 1 }, the space being trimmed. An empty part, as in
    // "1,", is refused by parseWholeNumber.
    for (int i = 0; i < parts.size(); ++i)
    {
        int c = 0;

        if (! CliOptions::parseWholeNumber (parts[i].trim(), 1, 1024, c))
            return false;

        channels[i] = c - 1;
    }

    return true;
}
} // namespace

//==============================================================================
juce::String CliOptions::parse (const juce::StringArray& args, const juce::StringArray& valueOptions,
                                const juce::StringArray& flagOptions)
{
    for (int i = 1; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (! arg.startsWith ("--"))
        {
            positional.add (arg);
            continue;
        }

        const auto name = arg.upToFirstOccurrenceOf ("=", false, false);
        const bool hasInlineValue = arg.containsChar ('=');

        // A flag given a value, such as --json=1, is not taken here and ends as an unknown option.
        if (flagOptions.contains (name) && ! hasInlineValue)
        {
            flags.addIfNotAlreadyThere (name);
        }
        else if (valueOptions.contains (name))
        {
            // The next argument is taken as the value whatever it looks like, which is how
            // --offset -00:00:10:00 gets its negative timecode. An option given twice keeps its
            // last value.
            if (hasInlineValue)
                values[name] = arg.fromFirstOccurrenceOf ("=", false, false);
            else if (i + 1 < args.size())
                values[name] = args[++i];
            else
                return name + " needs a value";
        }
        else
        {
            return "unknown option " + arg + " for " + args[0];
        }
    }

    return {};
}

bool CliOptions::parseWholeNumber (const juce::String& text, int minimum, int maximum, int& result)
{
    // Nine digits make at most 999999999, which fits an int, so the conversion cannot overflow.
    // Signs and spaces are refused too. result is written even when the number then proves out of
    // range, so it counts only when this returns true.
    if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
        return false;

    result = text.getIntValue();
    return result >= minimum && result <= maximum;
}

//==============================================================================
juce::String CliOptions::readSync (SyncSettings& sync) const
{
    if (hasValue ("--freewheel"))
    {
        const auto seconds = SyncSettings::parseFreewheelSeconds (value ("--freewheel"));

        if (! seconds.has_value())
            return "--freewheel takes a number of seconds from 0 to 10, not '" + value ("--freewheel") + "'";

        sync.freewheelSeconds = *seconds;
    }

    if (hasValue ("--offset"))
    {
        const auto offset = SyncOffset::parse (value ("--offset"));

        if (! offset.has_value())
            return "--offset takes a timecode such as 01:00:00:00 or -00:00:10:00, not '" + value ("--offset") + "'";

        sync.offset = *offset;
    }

    return {};
}

juce::String CliOptions::offsetRateError (const SyncOffset& offset, const FrameRate& rate)
{
    if (offset.fitsRate (rate))
        return {};

    return "--offset " + offset.toString() + " has more frames than " + rate.toLabel() + " fps has";
}

juce::String CliOptions::readInput (int (&channels)[2], int& blockSize) const
{
    // Set before the options are looked at, so channels 1 and 2 and blocks of 512 samples hold
    // when neither is given.
    channels[0] = 0;
    channels[1] = 1;
    blockSize = 512;

    if (hasValue ("--block") && ! parseWholeNumber (value ("--block"), 1, 65536, blockSize))
        return "--block takes a number of samples from 1 to 65536, not '" + value ("--block") + "'";

    if (hasValue ("--channels") && ! parseChannels (value ("--channels"), channels))
        return "--channels takes one or two channel numbers such as 1 or 1,2, not '" + value ("--channels") + "'";

    return {};
}

juce::String CliOptions::readBatch (int (&channels)[2], int& blockSize, int& jobs) const
{
    if (auto error = readInput (channels, blockSize); error.isNotEmpty())
        return error;

    jobs = FileBatch::defaultThreads();

    if (hasValue ("--jobs") && ! parseWholeNumber (value ("--jobs"), 1, 1024, jobs))
        return "--jobs takes a number of files to read at once from 1 to 1024, not '" + value ("--jobs") + "'";

    return {};
}
