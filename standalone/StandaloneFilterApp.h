#pragma once

#include "StandaloneFilterWindow.h"

namespace ZelStandalone
{

class QuitSignals;

//==============================================================================
/** The process's application object: it owns the shell's settings store and the one main
    window, and closes that window in order when the application quits.
*/
class StandaloneFilterApp : public juce::JUCEApplication
{
public:
    StandaloneFilterApp();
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
    juce::ApplicationProperties& getApplicationProperties() noexcept { return appProperties; }

    /** Where the shell keeps its settings: the "Ticklane" folder in the user's application-data
        folder, file "Ticklane.settings".
    */
    static juce::PropertiesFile::Options makeSettingsOptions();

private:
    //==============================================================================
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StandaloneFilterWindow> mainWindow;
    std::unique_ptr<QuitSignals> quitSignals;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneFilterApp)
};

} // namespace ZelStandalone
