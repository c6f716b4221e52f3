// Renders the Sync settings page at the size of its tab, and at the smallest size the tab is
// given, to PNG files, so that a person can check that it fits; then the page and the main
// page as a VST3 plug-in shows them:  sync_page_gallery [output folder]

#include "editor/PluginEditor.h"
#include "editor/SyncSettingsComponent.h"

#include "support/Gallery.h"

namespace
{
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff404044)); }
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = Gallery::folderFromCommandLine (argc, argv);

    PluginProjectAudioProcessor processor;
    Backdrop page;
    SyncSettingsComponent settings (processor);
    page.addAndMakeVisible (settings);

    for (const auto size : { juce::Point<int> (1024, 482), juce::Point<int> (900, 400) })
    {
        page.setSize (size.x, size.y);
        Gallery::save (page, folder, "sync-page-" + juce::String (size.x) + "x" + juce::String (size.y), 1.0f);
    }

    {
        // A stored offset with more frames than the rate read has.
        PluginProjectAudioProcessor reading;
        reading.setOffset (*SyncOffset::parse ("00:00:00:27"));
        reading.detectedFps = 25;
        reading.mtcRateCode = MtcRateCode::fps25;
        Backdrop readingPage;
        SyncSettingsComponent readingSettings (reading);
        readingPage.addAndMakeVisible (readingSettings);
        readingPage.setSize (1024, 482);
        Gallery::save (readingPage, folder, "sync-page-offset-not-used", 1.0f);
    }

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    PluginProjectAudioProcessor plugIn;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    Backdrop plugInPage;
    SyncSettingsComponent plugInSettings (plugIn);
    plugInPage.addAndMakeVisible (plugInSettings);
    plugInPage.setSize (1024, 482);
    Gallery::save (plugInPage, folder, "sync-page-vst3-1024x482", 1.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugIn.createEditor());
    Gallery::save (*editor, folder, "main-page-vst3", 1.0f);

    return 0;
}
