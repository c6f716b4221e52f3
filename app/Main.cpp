#include <cstdio>
#include <iostream>

#include "standalone/CommandLineOptions.h"
#include "standalone/StandaloneFilterApp.h"

#if JUCE_WINDOWS
    #include <windows.h>
#endif

namespace
{
bool runsHeadless = false;

juce::JUCEApplicationBase* createTicklaneApp()
{
    return new ZelStandalone::StandaloneFilterApp (runsHeadless);
}
}

// The framework's usual entry point creates the application object first, and its constructor
// already talks to the X server; --help and --version are answered before any of that.
int main (int argc, char* argv[])
{
#if JUCE_WINDOWS
    // A window program has no console of its own; --help and --version answer in the one it
    // was started from, if any.
    if (argc > 1 && AttachConsole (ATTACH_PARENT_PROCESS))
        std::freopen ("CONOUT$", "w", stdout);
#endif

    if (const auto exitCode = ZelStandalone::answerInformationalOptions (argc, argv, std::cout))
        return *exitCode;

    runsHeadless = ZelStandalone::asksForHeadless (argc, argv);

#if JUCE_WINDOWS
    // Headless, what it says and the Ctrl+C that stops it belong to the console it was
    // started from, attached above.
    if (runsHeadless && _fileno (stderr) < 0)
        std::freopen ("CONOUT$", "w", stderr);
#endif

    // The framework's first call that needs a display crashes without one; say why instead.
    // Headless, nothing asks for a display at all.
    if (const auto reason = runsHeadless ? std::nullopt : ZelStandalone::findWhyNoWindowCanOpen())
    {
#if JUCE_WINDOWS
        // A parent that redirected stderr handed it down already; otherwise the message goes to
        // the console the program was started from, if there is one.
        if (_fileno (stderr) < 0)
        {
            AttachConsole (ATTACH_PARENT_PROCESS);
            std::freopen ("CONOUT$", "w", stderr);
        }
#endif
        std::cerr << "ticklane: " << reason->toStdString() << std::endl;
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &createTicklaneApp;
#if JUCE_WINDOWS
    // The framework reads a window program's arguments from the system itself.
    return juce::JUCEApplicationBase::main();
#else
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
#endif
}
