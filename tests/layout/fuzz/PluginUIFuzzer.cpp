// libFuzzer entry point: feeds arbitrary text to PluginUI::buildFromXml. Built only in a
// clang tree configured with -DTICKLANE_FUZZ=ON (see tests/layout/CMakeLists.txt).

#include "layout/PluginUI.h"

#include <cstddef>
#include <cstdint>
#include <limits>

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
    SettingsStub() { setLookAndFeel (&lookAndFeel); }
    ~SettingsStub() override { setLookAndFeel (nullptr); }

private:
    juce::LookAndFeel_V4 lookAndFeel;
};

class FuzzedUI final : public PluginUI
{
protected:
    bool runsStandalone() const override { return true; }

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
    static auto* logger = new QuietLogger();
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);
    juce::Logger::setCurrentLogger (logger);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedUI ui;
    ui.setVisible (true);
    ui.buildFromXml (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));

    // Push a value through every list, as the editor does on each refresh, including values no
    // sane host sends.
    ui.setValueById ("vuMeter", 0.5);
    ui.setValueById ("x", size > 0 ? (double) data[0] : -1.0);

    for (const auto value : { -1.0e308, 1.0e308, std::numeric_limits<double>::quiet_NaN(), 0.5 })
        ui.setValueById (size > 1 ? juce::String::charToString ((juce::juce_wchar) data[1]) : juce::String ("x"), value);

    // Draw every page through a small window, as the screen would: painting is where the
    // controls divide by their frame counts and size their glows and shadows.
    juce::Image canvas (juce::Image::ARGB, 96, 96, true);

    for (int i = 0; i < ui.getNumPages(); ++i)
    {
        juce::Graphics g (canvas);
        ui.getPage (i)->paintEntireComponent (g, true);
    }

    return 0;
}
