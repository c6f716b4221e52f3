// libFuzzer entry point: feeds arbitrary text to PluginUI::buildFromXml. Built only in a
// clang tree configured with -DTICKLANE_FUZZ=ON (see tests/layout/CMakeLists.txt).

#include "layout/PluginUI.h"

#include <cstddef>
#include <cstdint>

namespace
{
class QuietLogger final : public juce::Logger
{
    // Layouts full of nonsense make the framework assert constantly; only crashes count here.
    void logMessage (const juce::String&) override {}
};

class SettingsStub final : public juce::Component
{
public:
    SettingsStub()            { setLookAndFeel (&lookAndFeel); }
    ~SettingsStub() override  { setLookAndFeel (nullptr); }

private:
    juce::LookAndFeel_V4 lookAndFeel;
};

class FuzzedUI final : public PluginUI
{
protected:
    bool runsStandalone() const override  { return true; }

    std::unique_ptr<juce::Component> createDeviceSettingsComponent() override
    {
        return std::make_unique<SettingsStub>();
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Both live until the process ends: libFuzzer leaves through exit(), and a logger or a
    // framework torn down by static destructors would still be called by JUCE's own clean-up.
    juce::Logger::setCurrentLogger (new QuietLogger());
    new juce::ScopedJuceInitialiser_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedUI ui;
    ui.setVisible (true);
    ui.buildFromXml (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));

    // Push a value through every list, as the editor does on each refresh.
    ui.setValueById ("vuMeter", 0.5);
    ui.setValueById ("x", size > 0 ? (double) data[0] : -1.0);
    return 0;
}
