// The yardstick for Ticklane's idle CPU use: an empty window of the app's size with an audio
// device open on JACK the way the app opens it, whose callback only writes silence. Whatever
// this costs is what JUCE, the X server connection and the JACK client cost anyway; bench/
// idle_cpu.py sets the app beside it.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// The app's editor is designed at this size.
constexpr int windowWidth = 1024;
constexpr int windowHeight = 512;
constexpr int numChannels = 2;

//==============================================================================
class SilentCallback : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < numOutputChannels; ++channel)
            if (outputChannelData[channel] != nullptr)
                juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

//==============================================================================
class IdleWindow : public juce::DocumentWindow
{
public:
    IdleWindow()
        : juce::DocumentWindow ("Idle window", juce::Colours::darkgrey, minimiseButton | closeButton, true)
    {
        // The app draws its own title bar too, so both windows ask the same of the X server.
        setUsingNativeTitleBar (false);

        auto content = std::make_unique<juce::Component>();
        content->setSize (windowWidth, windowHeight);
        setContentOwned (content.release(), true);

        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplicationBase::quit(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IdleWindow)
};

//==============================================================================
class IdleWindowApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "ticklane_idle_window"; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        // The same description of the device the app stores in its settings file. No fallback
        // to another device: a comparison against some other device would mean nothing.
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioInputDeviceName", "system");
        setup.setAttribute ("audioOutputDeviceName", "system");

        const auto error = deviceManager.initialise (numChannels, numChannels, &setup, false);

        if (error.isNotEmpty() || deviceManager.getCurrentAudioDevice() == nullptr)
        {
            std::cerr << "ticklane_idle_window: cannot open the JACK device: "
                      << (error.isNotEmpty() ? error : juce::String ("no device")) << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }

        deviceManager.addAudioCallback (&callback);
        window = std::make_unique<IdleWindow>();
    }

    void shutdown() override
    {
        window = nullptr;
        deviceManager.removeAudioCallback (&callback);
        deviceManager.closeAudioDevice();
    }

private:
    juce::AudioDeviceManager deviceManager;
    SilentCallback callback;
    std::unique_ptr<IdleWindow> window;
};

juce::JUCEApplicationBase* createIdleWindowApp()
{
    return new IdleWindowApp();
}
} // namespace

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createIdleWindowApp;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
