#pragma once

#include "engine/settings/SyncSettings.h"

#include <map>

//==============================================================================
/** The arguments of one ticklane-cli command: positional ones, options with a value
    ("--block 512" or "--block=512") and flags, and the readers of the options that several
    commands share. Each reader returns the line a usage error prints, or nothing.
*/
class CliOptions
{
public:
    /** Splits the arguments after the command (args[0]) against the options it takes.
        Returns an error line, or nothing.
    */
    juce::String parse (const juce::StringArray& args, const juce::StringArray& valueOptions,
                        const juce::StringArray& flagOptions);

    juce::StringArray positional;

    bool has (const juce::String& flag) const { return flags.contains (flag); }

    juce::String value (const juce::String& option, const juce::String& fallback = {}) const
    {
        const auto it = values.find (option);
        return it != values.end() ? it->second : fallback;
    }

    bool hasValue (const juce::String& option) const { return values.count (option) > 0; }

    //==============================================================================
    /** --freewheel and --offset; the processor keeps them for this run only. */
    juce::String readSync (SyncSettings&) const;

    /** The line that refuses --offset once the rate is known and has fewer frames than the
        offset names; nothing while the offset fits, or while the rate is not known yet.
    */
    static juce::String offsetRateError (const SyncOffset&, const FrameRate&);

    /** --block and --channels (0-based here, -1 for none). */
    juce::String readInput (int (&channels)[2], int& blockSize) const;

    /** The input options and --jobs, how many files a batch reads at once. */
    juce::String readBatch (int (&channels)[2], int& blockSize, int& jobs) const;

    /** Digits only, at most nine of them, within the range. */
    static bool parseWholeNumber (const juce::String& text, int minimum, int maximum, int& result);

private:
    std::map<juce::String, juce::String> values;
    juce::StringArray flags;
};
