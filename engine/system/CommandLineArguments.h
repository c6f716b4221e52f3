#pragma once

#include <juce_core/juce_core.h>

/** The arguments a program was started with, without its own name, as text.

    On Linux main()'s arguments are UTF-8. Windows hands main() its arguments in the ANSI code
    page, which cannot hold every file name; there they come from the wide command line.
*/
juce::StringArray getCommandLineArguments (int argc, char* argv[]);
