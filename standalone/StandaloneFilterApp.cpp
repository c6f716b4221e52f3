#include "StandaloneFilterApp.h"

#include "HeadlessRunner.h"
#include "QuitSignals.h"
#include "engine/settings/SettingsFileCheck.h"
#include "engine/system/UserDataFolder.h"

#include <cstdlib>
#include <iostream>

#if JUCE_LINUX || JUCE_BSD
    #include <juce_events/native/juce_linux_EventLoopInternal.h>
    #include <sys/socket.h>
#elif JUCE_WINDOWS
    #include <windows.h>
#endif

namespace ZelStandalone
{

namespace
{
const juce::String applicationName ("Ticklane");

// The window and the headless engine open the same devices with the same channels.
const juce::Array<StandalonePluginHolder::ChannelCounts> channelCounts { StandalonePluginHolder::ChannelCounts { 2, 2 } };

#if JUCE_LINUX || JUCE_BSD
// The framework loads libX11 at run time too, so the program links no X library of its own.
bool canOpenXDisplay (const char* name)
{
    juce::DynamicLibrary x11;

    if (! x11.open ("libX11.so.6"))
        return false;

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (x11.getFunction ("XCloseDisplay"));

    if (openDisplay == nullptr || closeDisplay == nullptr)
        return false;

    auto* display = openDisplay (name);

    if (display == nullptr)
        return false;

    closeDisplay (display);
    return true;
}

/** The framework reads X events only when the server's connection turns readable. Its repaint
    timer, though, collects its finished shared-memory paints with XCheckTypedWindowEvent, which
    pulls everything the server has sent into Xlib's own queue: a click that arrives just then
    stays in that queue with the socket empty, until some other X event wakes the loop. On a
    quiet server (no window manager, nothing moving, as on a busy machine right after the window
    shows) none comes, and the click is never seen. This gives the connection's own callback a
    turn now and then; with nothing queued that is one non-blocking read. Often while the
    window's first paints are collected, when a click is most likely to be stranded, then
    seldom, so that an idle program is not woken for it.
*/
class StrandedXEventPump : public juce::Timer
{
public:
    StrandedXEventPump()
    {
        if (connection = findXConnection(); connection >= 0)
            startTimer (startingIntervalMs);
    }

    ~StrandedXEventPump() override { stopTimer(); }

private:
    static constexpr int startingIntervalMs = 50, startingTurns = 200, idleIntervalMs = 500;

    void timerCallback() override
    {
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);

        if (++turns == startingTurns)
            startTimer (idleIntervalMs);
    }

    static int findXConnection()
    {
        // Of the descriptors the message loop watches, the framework's message queue is an
        // unnamed socket pair and the quit-signal pipe no socket at all; only the X connection
        // has a peer with an address (a local X socket, or TCP when forwarded).
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        {
            sockaddr_storage peer {};
            auto length = (socklen_t) sizeof (peer);

            if (::getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &length) == 0
                && length > (socklen_t) sizeof (sa_family_t))
                return fd;
        }

        return -1;
    }

    int connection = -1, turns = 0;

    JUCE_DECLARE_NON_COPYABLE (StrandedXEventPump)
};
#endif
}

std::optional<juce::String> findWhyNoWindowCanOpen()
{
#if JUCE_LINUX || JUCE_BSD
    const auto* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return juce::String ("cannot open a display (DISPLAY is not set): run it in a desktop session, or under xvfb-run");

    if (! canOpenXDisplay (name))
        return "cannot open the display " + juce::String (name).quoted()
            + ": check that its X server runs and lets you in (xauth), or run it under xvfb-run";
#elif JUCE_WINDOWS
    // A service runs on a window station nobody sees; windows made there cannot be shown.
    USEROBJECTFLAGS flags {};

    if (auto* station = GetProcessWindowStation())
        if (GetUserObjectInformationW (station, UOI_FLAGS, &flags, sizeof (flags), nullptr)
            && (flags.dwFlags & WSF_VISIBLE) == 0)
            return juce::String ("cannot open a window (no interactive desktop, as in a service): run it in a desktop session");
#endif

    return std::nullopt;
}

//==============================================================================
StandaloneFilterApp::StandaloneFilterApp (bool runHeadless)
    : runsHeadless (runHeadless)
{
    // The holder lookup answers only while this is set, and the processor created below the
    // main window asks it to decide whether it runs standalone.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

    const auto options = makeSettingsOptions();

    if (const auto damaged = SettingsFileCheck::setAsideIfUnreadable (options.getDefaultFile()); damaged.isNotEmpty())
        std::cerr << "ticklane: " << damaged << std::endl;

    appProperties.setStorageParameters (options);

    // A studio machine that locks tape to picture must not blank its screen in the middle of a
    // take. Headless there is no screen, and asking would connect to an X server.
    if (! runsHeadless)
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
                                       channelCounts);
}

void StandaloneFilterApp::initialise (const juce::String&)
{
    const auto onQuitSignal = [] {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    };

    if (runsHeadless)
    {
        // First: a service manager's stop that comes while the devices open is then a quit
        // that runs as soon as they are, not the end of a process with its settings unwritten.
        quitSignals = std::make_unique<QuitSignals> (onQuitSignal);
        headless = std::make_unique<HeadlessRunner> (appProperties.getUserSettings(), juce::String(),
                                                     channelCounts, std::cerr);
        return;
    }

    mainWindow.reset (createWindow());

#if JUCE_LINUX || JUCE_BSD
    // The window made the framework connect to the X server; the pump needs that connection.
    strandedXEvents = std::make_unique<StrandedXEventPump>();
#endif
    mainWindow->setVisible (true);

    quitSignals = std::make_unique<QuitSignals> (onQuitSignal);
}

void StandaloneFilterApp::shutdown()
{
    strandedXEvents = nullptr;
    mainWindow = nullptr;
    headless = nullptr;
    appProperties.saveIfNeeded();

    // Last: a closing console on Windows waits for this before the process is ended.
    quitSignals = nullptr;
}

void StandaloneFilterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getHolder()->saveProcessorState();

    if (headless != nullptr)
    {
        headless->saveState();
        juce::JUCEApplicationBase::quit();
        return;
    }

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
