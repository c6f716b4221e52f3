#pragma once

#include "CliReporter.h"

//==============================================================================
/** The form of `generate` that writes LTC following a MIDI file's MIDI Time Code:
    `ticklane-cli generate --from-mtc IN.mid OUT.wav`. The generate command hands its
    arguments over when they name --from-mtc.
*/
namespace CliGenerateFromMtc
{
bool isAskedFor (const juce::StringArray& args);
juce::String getUsage();
juce::String getHelp();
int run (const juce::StringArray& args, CliReporter&);
}
