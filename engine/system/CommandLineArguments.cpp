/*
 * Collects the arguments from argv, or on Windows by splitting the process's wide command line
 * afresh, and in both cases skips index 0, the program's name.
 */
#include "CommandLineArguments.h"

#if JUCE_WINDOWS
    #include <windows.h>
    #include <shellapi.h>
#endif

juce::StringArray getCommandLineArguments (int argc, char* argv[])
{
    juce::StringArray arguments;

#if JUCE_WINDOWS
    juce::ignoreUnused (argc, argv);
    int count = 0;

    if (auto* wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (wide[i]));

        // CommandLineToArgvW allocates the array and its strings as one block, which the caller
        // must free.
        LocalFree (wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
#endif

    return arguments;
}
