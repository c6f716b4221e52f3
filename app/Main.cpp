#include <iostream>

#include "standalone/CommandLineOptions.h"
#include "standalone/StandaloneFilterApp.h"

namespace
{
juce::JUCEApplicationBase* createTicklaneApp()
{
    return new ZelStandalone::StandaloneFilterApp();
}
}

// The framework's usual entry point creates the application object first, and its constructor
// already talks to the X server; --help and --version are answered before any of that.
int main (int argc, char* argv[])
{
    if (const auto exitCode = ZelStandalone::answerInformationalOptions (argc, argv, std::cout))
        return *exitCode;

    juce::JUCEApplicationBase::createInstance = &createTicklaneApp;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
