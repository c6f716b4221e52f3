#pragma once

#include "StandaloneFilterWindow.h"

#include <optional>

namespace ZelStandalone
{

class HeadlessRunner;
class QuitSignals;

/** Why this process cannot open a window, or nothing when it can: on Linux no X display is
    named or the one named cannot be reached (as over ssh or in a service), on Windows the
    process runs on a window station without an interactive desktop. The framework would
    crash on the first call that needs a display, so the program asks this before it starts.
    The text is one sentence that says how to get a display, to follow "ticklane: ".
*/
std::optional<juce::String> findWhyNoWindowCanOpen();

//==============================================================================
/** The process's application object: it owns the shell's settings store and the one main
    window, and closes that window in order when the application quits. Run headless it owns
    the engine without any window instead, and touches nothing that needs a display.
*/
class StandaloneFilterApp : public juce::JUCEApplication
{
public:
    explicit StandaloneFilterApp (bool runHeadless = false);
    ~StandaloneFilterApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

    virtual StandaloneFilterWindow* createWindow();

    StandaloneFilterWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    HeadlessRunner* getHeadlessRunner() const noexcept { return headless.get(); }
    juce::ApplicationProperties& getApplicationProperties() noexcept { return appProperties; }

    /** Where the shell keeps its settings: the "Ticklane" folder in the user's application-data
        folder, file "Ticklane.settings".
    */
    static juce::PropertiesFile::Options makeSettingsOptions();

private:
    //==============================================================================
    const bool runsHeadless;
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandaloneFilterWindow> mainWindow;
    std::unique_ptr<HeadlessRunner> headless;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<juce::Timer> strandedXEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneFilterApp)
};

} // namespace ZelStandalone
