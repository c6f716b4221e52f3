#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/system/UserDataFolder.h"
#include "standalone/StandaloneFilterApp.h"

using ZelStandalone::findWhyNoWindowCanOpen;
using ZelStandalone::StandaloneFilterApp;

namespace
{
// The framework allows an application object only in a process that runs as an application.
class StandaloneFilterAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousCreateInstance = juce::JUCEApplicationBase::createInstance;
        previousWrapperType = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
        // It is enough that this pointer is not null, as JUCE takes that as the sign of an
        // application process. The function itself returns no object, since the tests construct
        // theirs directly.
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    }

    void TearDown() override
    {
        juce::JUCEApplicationBase::createInstance = previousCreateInstance;
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousWrapperType;
        // The application object switches the screen saver off, which is a process-wide setting,
        // so it is switched on again here.
        juce::Desktop::setScreenSaverEnabled (true);
    }

    juce::JUCEApplicationBase::CreateInstanceFunction previousCreateInstance = nullptr;
    juce::AudioProcessor::WrapperType previousWrapperType {};
};
} // namespace

TEST_F (StandaloneFilterAppTest, NamesItselfAndKeepsItsSettingsInTheApplicationDataFolder)
{
    // Starting from the undefined type proves that the constructor itself sets the standalone type
    // expected below.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    StandaloneFilterApp app;

    EXPECT_EQ (app.getApplicationName(), "Ticklane");
    EXPECT_EQ (app.getApplicationVersion(), "1.0.0");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());
    EXPECT_EQ (juce::PluginHostType::getPluginLoadedAs(), juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_FALSE (juce::Desktop::isScreenSaverEnabled());

    auto* settings = app.getApplicationProperties().getUserSettings();
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getFile(),
               juce::File (getUserApplicationDataSubFolder ({ "Ticklane" }) + "Ticklane.settings"));

    const auto options = StandaloneFilterApp::makeSettingsOptions();
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.commonToAllUsers);

    // Written as XML on request, and read back by the next start.
    settings->setValue ("windowX", 12);
    // Saves at once instead of waiting for the delay of 3000 ms, so that the file can be parsed on
    // the next line.
    ASSERT_TRUE (app.getApplicationProperties().saveIfNeeded());
    EXPECT_TRUE (juce::XmlDocument::parse (settings->getFile()) != nullptr);
    // A second PropertiesFile with the same options loads from disk, so the 12 cannot come from
    // the memory of the first.
    EXPECT_EQ (juce::PropertiesFile (options).getIntValue ("windowX"), 12);
}

TEST_F (StandaloneFilterAppTest, AQuitRequestFirstDismissesOpenDialogs)
{
    juce::Component first, second;
    std::vector<int> results;

    first.enterModalState (false, juce::ModalCallbackFunction::create ([&] (int r) { results.push_back (r); }));
    second.enterModalState (false, juce::ModalCallbackFunction::create ([&] (int r) { results.push_back (r); }));
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 2);

    {
        StandaloneFilterApp app;
        app.systemRequestedQuit();

        EXPECT_FALSE (first.isCurrentlyModal());
        EXPECT_FALSE (second.isCurrentlyModal());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }

    // The retry a moment later finds no application any more and must leave things alone.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (results, (std::vector<int> { 0, 0 }));
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
// Sets DISPLAY for one test and puts the test X server's name back afterwards.
class DisplayVariable
{
public:
    explicit DisplayVariable (const char* value)
    {
        if (const auto* current = std::getenv ("DISPLAY"))
            saved = current;

        if (value != nullptr)
            ::setenv ("DISPLAY", value, 1);
        else
            ::unsetenv ("DISPLAY");
    }

    ~DisplayVariable()
    {
        if (saved.has_value())
            ::setenv ("DISPLAY", saved->c_str(), 1);
        else
            ::unsetenv ("DISPLAY");
    }

private:
    std::optional<std::string> saved;
};
} // namespace

TEST (FindWhyNoWindowCanOpen, NamesTheMissingOrUnreachableDisplayAndHowToGetOne)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "the unit tests run on an X server of their own";

    // No X server serves a display of this number: no local socket, nothing on its TCP port.
    const std::string unreachable = ":7357";
    ASSERT_FALSE (juce::File ("/tmp/.X11-unix/X7357").exists());

    struct Case
    {
        const char* display;
        const char* expectedStart;
    };
    const Case cases[] = {
        { nullptr, "cannot open a display (DISPLAY is not set): " },
        { "", "cannot open a display (DISPLAY is not set): " },
        { unreachable.c_str(), "cannot open the display \":7357\": " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.display == nullptr ? "unset" : c.display);
        const DisplayVariable display (c.display);
        const auto reason = findWhyNoWindowCanOpen();

        ASSERT_TRUE (reason.has_value());
        EXPECT_TRUE (reason->startsWith (c.expectedStart)) << reason->toStdString();
        EXPECT_TRUE (reason->endsWith ("xvfb-run")) << reason->toStdString();
        EXPECT_FALSE (reason->containsAnyOf ("\r\n"));
    }

    // The tests' own server is reachable, so nothing stands in the way of a window.
    EXPECT_EQ (findWhyNoWindowCanOpen(), std::nullopt);
}
#elif JUCE_WINDOWS
TEST (FindWhyNoWindowCanOpen, FindsNothingOnAnInteractiveDesktop)
{
    // Under Wine, as in a user's session, the process's window station is the visible one.
    EXPECT_EQ (findWhyNoWindowCanOpen(), std::nullopt);
}
#endif
