#include "StandaloneFilterApp.h"

#include "QuitSignals.h"
#include "engine/UserDataFolder.h"

namespace ZelStandalone
{

namespace
{
const juce::String applicationName ("Ticklane");
}

//==============================================================================
StandaloneFilterApp::StandaloneFilterApp()
{
    // The holder lookup answers only while this is set, and the processor created below the
    // main window asks it to decide whether it runs standalone.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

    appProperties.setStorageParameters (makeSettingsOptions());

    // A studio machine that locks tape to picture must not blank its screen in the middle of a take.
    juce::Desktop::setScreenSaverEnabled (false);
}

StandaloneFilterApp::~StandaloneFilterApp() = default;

juce::PropertiesFile::Options StandaloneFilterApp::makeSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = getUserApplicationDataSubFolder ({ applicationName });
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

//==============================================================================
const juce::String StandaloneFilterApp::getApplicationName()
{
    return applicationName;
}

const juce::String StandaloneFilterApp::getApplicationVersion()
{
    // The same string --version prints, so the two cannot drift apart.
    return JUCE_APPLICATION_VERSION_STRING;
}

StandaloneFilterWindow* StandaloneFilterApp::createWindow()
{
    return new StandaloneFilterWindow (getApplicationName(),
                                       juce::LookAndFeel::getDefaultLookAndFeel()
                                           .findColour (juce::ResizableWindow::backgroundColourId),
                                       appProperties.getUserSettings(),
                                       {},
                                       { StandalonePluginHolder::ChannelCounts { 2, 2 } });
}

void StandaloneFilterApp::initialise (const juce::String&)
{
    mainWindow.reset (createWindow());
    mainWindow->setVisible (true);

    quitSignals = std::make_unique<QuitSignals> ([] {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });
}

void StandaloneFilterApp::shutdown()
{
    quitSignals = nullptr;
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void StandaloneFilterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getHolder()->saveProcessorState();

    auto& modalManager = *juce::ModalComponentManager::getInstance();

    if (const auto numModal = modalManager.getNumModalComponents(); numModal > 0)
    {
        // Index 0 is the most recently shown. Collect first: dismissing one changes the indices.
        juce::Array<juce::Component::SafePointer<juce::Component>> modalComponents;

        for (int i = 0; i < numModal; ++i)
            modalComponents.add (modalManager.getModalComponent (i));

        for (auto& component : modalComponents)
            if (component != nullptr)
                component->exitModalState (0);

        // The dismissed components go away asynchronously; ask again once they have.
        juce::Timer::callAfterDelay (100, [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });

        return;
    }

    juce::JUCEApplicationBase::quit();
}

} // namespace ZelStandalone
