/*
 * Checks the application object of the standalone program: its identity, its settings file and how
 * it reacts to a quit request. The fixture makes the test process pass for an application while a
 * test runs and afterwards puts back the global state that it or the application object changed.
 * The tests therefore create the application in their own bodies, after SetUp, and it is gone
 * again before TearDown.
 */
#include <gtest/gtest.h>

#include "engine/UserDataFolder.h"
#include "standalone/StandaloneFilterApp.h"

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

    // JUCE delivers these callbacks through the message loop, so the results are compared only
    // after the loop has run; a dismissed dialog reports 0.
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
