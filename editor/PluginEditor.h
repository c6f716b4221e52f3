#pragma once

#include "AnalysisPage.h"
#include "SyncSettingsComponent.h"
#include "engine/processor/PluginProcessor.h"
#include "layout/PluginUI.h"
#include "textviews/ZelDialogWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

//==============================================================================
/** The processor's editor: the embedded layout, bound to the timecode engine by identifier.

    It lays out no widget itself. The user interface comes from MainUI.xml through PluginUI;
    this class turns the layout's reports into engine calls and, every 33 ms, copies the
    decoded timecode, the detected rate and the input level into the display. A widget that
    the layout leaves out is simply not served.
*/
class PluginProjectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                          public juce::KeyListener,
                                          public juce::Timer,
                                          public juce::ActionListener,
                                          public juce::ActionBroadcaster
{
public:
    explicit PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor&);
    ~PluginProjectAudioProcessorEditor() override;

    //==============================================================================
    /** Opens the maker's web site. It launches the default browser; a test may put a recorder
        in its place.
    */
    std::function<void (const juce::URL&)> openWebSite;

    /** The address the logo button opens. */
    static juce::URL getMakerWebSite();

    /** Replaces the user interface by one built from the given layout text and binds it. The
        constructor builds the embedded MainUI.xml.
    */
    void buildUserInterface (const juce::String& layoutText);

    PluginUI* getPluginUI() const noexcept { return pluginUI.get(); }
    SyncSettingsComponent* getSyncSettings() const noexcept { return syncSettings.get(); }
    AnalysisPage* getAnalysisPage() const noexcept { return analysisPage.get(); }

    /** Inside a plug-in host: where generated LTC starts, from the start offset when GENERATE
        is pressed or on the host's timeline; nullptr in our own program.
    */
    juce::ComboBox* getGenerateFromChoice() const noexcept { return generateFrom.get(); }

    /** The main page's switch between quarter-frames and full frames, or nullptr. */
    juce::Button* findMtcTypeSwitch() const;

    ZelDialogWindow* getDialog() const noexcept { return dialog.get(); }
    float getMeterLevel() const noexcept { return meterLevel; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    /** One display refresh; the editor's own timer calls it every 33 ms. */
    void timerCallback() override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    void actionListenerCallback (const juce::String& message) override;

    //==============================================================================
    static constexpr int designWidth = 1024;
    static constexpr int designHeight = 512;

private:
    //==============================================================================
    void handleValueChange (const juce::String& identifier, double value);
    void normaliseStartOffset();
    void startOrStopGenerator (bool shouldGenerate);
    void setLabelText (const char* identifier, const juce::String& text);
    void showFreewheeling (bool freewheeling);
    void addPlugInChoices();
    void keepStartOffset (const juce::String& text);

    /** Shows what changed in the processor's generator controls since the last refresh (an
        OSC command sets them as the controls do): GENERATE, the start offset, the rate and
        the MIDI Time Code type.
    */
    void followGeneratorControls();

    struct GeneratorControls
    {
        bool generating = false;
        Timecode start;
        int rateIndex = 0;
        bool fullFrame = false;
    };

    std::optional<GeneratorControls> generatorShown;

    //==============================================================================
    PluginProjectAudioProcessor& processor;
    std::unique_ptr<PluginUI> pluginUI;
    std::unique_ptr<ZelDialogWindow> dialog;
    std::unique_ptr<SyncSettingsComponent> syncSettings;
    std::unique_ptr<AnalysisPage> analysisPage;
    std::unique_ptr<juce::Label> generateFromLabel;
    std::unique_ptr<juce::ComboBox> generateFrom;

    float meterLevel = 0.0f;

    // Falls to 1 % of the distance to the target in 30 ticks, about a second.
    const float meterRelease = std::exp (std::log (0.01f) / 30.0f);

    int lastShownFrames = -1;

    /** How often the display looks at the processor while it shows timecode, and while idle. */
    static constexpr int activeRefreshMs = 33, idleRefreshMs = 250;
    bool timecodeDimmed = false;
    juce::Colour timecodeColour;
    float lastPushedMeterLevel = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessorEditor)
};
