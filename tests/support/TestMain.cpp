#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TemporaryFolders.h"

#include <cstdlib>
#include <iostream>

namespace
{
// JUCE on Linux only prints a failed assertion and carries on; in a test run that must be a
// failure of the test that tripped it.
class AssertionFailingLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;

        if (message.contains ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};

// Every test runs with HOME pointing at a fresh folder, so no test reads or writes the real
// user's settings, nor another test's. Windows asks the shell, not the environment, for the
// application-data folder: there the tests run in a Wine prefix of their own
// (scripts/test windows), and a test that writes settings removes them again.
juce::File makeTemporaryHome()
{
#if JUCE_WINDOWS
    return {};
#else
    auto home = TemporaryFolders::unique ("ticklane-test-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    return home;
#endif
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto home = makeTemporaryHome();
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        AssertionFailingLogger logger;
        juce::Logger::setCurrentLogger (&logger);

        result = RUN_ALL_TESTS();

        juce::Logger::setCurrentLogger (nullptr);
    }

    if (home != juce::File())
        home.deleteRecursively();

    return result;
}
