#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

/** The command line of ticklane-layout: reads its arguments, renders the layout's pages with
    LayoutPreview and tells the user what happened. The program's main only hands over.
*/
namespace LayoutPreviewCommand
{
enum ExitCode
{
    success = 0,
    failure = 1, // the layout can't be shown or the pictures can't be written
    usageError = 2
};

/** Runs the command with the arguments that follow the program name; regular output goes
        to out, errors (one line each) to err. Needs an initialised message manager.
    */
int run (const juce::StringArray& arguments, std::ostream& out, std::ostream& err);

/** The text of --help. */
juce::String helpText();
}
