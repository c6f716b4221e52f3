// ticklane-cli: the app's engine run over files. Everything it does lives in offline/.

#include "offline/CliCommands.h"

#include "engine/system/CommandLineArguments.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop (int)
{
    stopRequested = 1;
}
}

int main (int argc, char** argv)
{
    // An interrupted run ends between blocks, so a half-written output never replaces a file.
    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);

    // The processor's settings file and housekeeping expect a message manager.
    juce::ScopedJuceInitialiser_GUI juce;

    const auto args = getCommandLineArguments (argc, argv);

    CliContext context { std::cout, std::cerr, isatty (STDERR_FILENO) != 0, [] { return stopRequested != 0; } };
    return runTicklaneCli (args, context);
}
