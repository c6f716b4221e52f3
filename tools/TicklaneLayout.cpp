#include "preview/LayoutPreviewCommand.h"

#include "engine/system/CommandLineArguments.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

int main (int argc, char* argv[])
{
#if ! JUCE_WINDOWS
    // The framework connects to the X server as soon as the first component exists, and falls
    // back to :0 when DISPLAY is empty. A preview draws into images only, so it points DISPLAY
    // at no server at all: a name without a display number is refused before any connection.
    setenv ("DISPLAY", "ticklane-layout-draws-without-a-display", 1);
#endif

    const auto arguments = getCommandLineArguments (argc, argv);

    juce::ScopedJuceInitialiser_GUI framework;
    return LayoutPreviewCommand::run (arguments, std::cout, std::cerr);
}
