#include "PluginEditor.h"

#include "GeneratorRateCombo.h"
#include "engine/timecode/StartOffsetParser.h"
#include "resources/EmbeddedAssets.h"

#include <cmath>

namespace
{
// The layout is read byte for byte, each byte one character, up to the first zero byte.
juce::String readEmbeddedLayout()
{
    int size = 0;
    const auto* bytes = EmbeddedAssets::findResource ("MainUI_xml", size);

    juce::String text;

    if (bytes == nullptr)
        return text;

    text.preallocateBytes ((size_t) size + 1);

    for (int i = 0; i < size && bytes[i] != 0; ++i)
        text += (juce::juce_wchar) (unsigned char) bytes[i];

    return text;
}

// The layout sizes the display font by the label's height alone; the seven-segment digits are
// wider than that allows, and the label would cut the frames off. The font is shrunk, keeping
// its proportions, until the longest text the display shows fits on one line.
void fitTimecodeDisplay (juce::Label& display)
{
    const auto font = display.getFont();
    const auto available = (float) display.getBorderSize().subtractedFrom (display.getLocalBounds()).getWidth();
    const auto needed = font.getStringWidthFloat ("00:00:00:00");

    if (needed > available && available > 0.0f)
        display.setFont (font.withHeight (font.getHeight() * available / needed));
}

// The layout's empty panel with this identifier becomes the sync settings page.
const char* const syncPageId = "panel_sync";
const char* const analysisPageId = "panel_analysis";

constexpr float meterFloorDb = -72.0f;
const float meterFloorGain = juce::Decibels::decibelsToGain (meterFloorDb, -1000.0f);
constexpr int mtcRateCodeDropFrame = MtcRateCode::fps30Drop;
} // namespace

//==============================================================================
PluginProjectAudioProcessorEditor::PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p)
{
    openWebSite = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    // A host gives its plug-in windows the size the user drags them to; the layout scales
    // with the window and keeps its proportions.
    if (p.runsAsPlugIn())
    {
        setResizable (true, true);
        setResizeLimits (designWidth / 2, designHeight / 2, designWidth * 2, designHeight * 2);

        if (auto* sizeLimits = getConstrainer())
            sizeLimits->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    }

    setSize (designWidth, designHeight);
    buildUserInterface (readEmbeddedLayout());
    startTimer (activeRefreshMs);
}

PluginProjectAudioProcessorEditor::~PluginProjectAudioProcessorEditor()
{
    processor.removeActionListener (this);
    stopTimer();
    generateFrom.reset();
    generateFromLabel.reset();
    syncSettings.reset();
    analysisPage.reset();
    dialog.reset();
    pluginUI.reset();
}

juce::URL PluginProjectAudioProcessorEditor::getMakerWebSite()
{
    return juce::URL (TICKLANE_MAKER_URL);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::buildUserInterface (const juce::String& layoutText)
{
    generateFrom.reset();
    generateFromLabel.reset();
    syncSettings.reset();
    analysisPage.reset();
    dialog.reset();
    pluginUI = std::make_unique<PluginUI>();
    addAndMakeVisible (*pluginUI);
    pluginUI->tabs->setTabBarDepth (30);

    pluginUI->buildFromXml (layoutText);

    dialog = std::make_unique<ZelDialogWindow>();
    dialog->setTransform (juce::AffineTransform::scale (1.25f));
    dialog->setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xFA1A1010));
    pluginUI->addChildComponent (*dialog);

    if (auto* display = pluginUI->findLabel ("lbl_TC"))
    {
        fitTimecodeDisplay (*display);
        timecodeColour = display->findColour (juce::Label::textColourId);
    }

    timecodeDimmed = false;

    if (auto* page = pluginUI->findPage (syncPageId))
    {
        syncSettings = std::make_unique<SyncSettingsComponent> (processor);
        page->addAndMakeVisible (*syncSettings);
    }

    if (auto* page = pluginUI->findPage (analysisPageId))
    {
        analysisPage = std::make_unique<AnalysisPage> (processor);
        page->addAndMakeVisible (*analysisPage);
    }

    if (auto* field = pluginUI->findTextEditor ("fld_StartOffset"))
    {
        field->onReturnKey = [this] { normaliseStartOffset(); };
        field->onFocusLost = [this] { normaliseStartOffset(); };
    }

    lastPushedMeterLevel = -1.0f;

    if (processor.runsAsPlugIn())
        addPlugInChoices();

    pluginUI->onValueChanged = [this] (const juce::String&, const juce::String& identifier, double value) {
        handleValueChange (identifier, value);
    };

    resized();
}

// A plug-in instance keeps its generator settings in the host's session, so the editor shows
// what the instance holds, and offers the host's timeline as the place LTC starts from.
void PluginProjectAudioProcessorEditor::addPlugInChoices()
{
    pluginUI->setValueById ("cmb_GenFPS", processor.generatorRateIndex.load() + 1);
    pluginUI->setValueById ("btn_MTC_Type", processor.sendFullFrame.load() ? 1.0 : 0.0);

    // What a VST3 host is handed of a quarter-frame loses its piece number, so the processor
    // sends full frames there whatever the switch says; the switch says so too.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_VST3)
    {
        if (auto* mtcType = findMtcTypeSwitch())
        {
            pluginUI->setValueById ("btn_MTC_Type", 1.0);
            mtcType->setEnabled (false);
            mtcType->setTooltip ("A VST3 host is sent full frames only: its MIDI carries no quarter-frames intact.");
        }
    }

    if (auto* field = pluginUI->findTextEditor ("fld_StartOffset"))
        field->setText (processor.getStartOffset().toString(), juce::dontSendNotification);

    auto* page = pluginUI->findPage ("panel_main");

    if (page == nullptr)
        return;

    // In the gap between the start offset and the GENERATE button, labelled as the layout
    // labels its own fields.
    const juce::Rectangle<int> area (550, 400, 200, 30);
    generateFromLabel = std::make_unique<juce::Label> ("lbl_GenerateFrom", "Generate:");
    generateFromLabel->setColour (juce::Label::textColourId, juce::Colour (0xFFC8C8CA));
    generateFromLabel->setBounds (area.translated (0, -area.getHeight()));
    page->addAndMakeVisible (*generateFromLabel);

    generateFrom = std::make_unique<juce::ComboBox> ("cmb_GenerateFrom");
    generateFrom->addItem ("start offset", 1);
    generateFrom->addItem ("host timeline", 2);
    generateFrom->setSelectedId (processor.isHostTimelineMode() ? 2 : 1, juce::dontSendNotification);
    generateFrom->setBounds (area);
    generateFrom->onChange = [this] {
        const bool followHost = generateFrom->getSelectedId() == 2;

        // The GENERATE button starts the start-offset generator only; the host's transport
        // starts and stops a stripe on its timeline.
        if (followHost && processor.generating.load())
            startOrStopGenerator (false);

        processor.setHostTimelineMode (followHost);
    };
    page->addAndMakeVisible (*generateFrom);
}

juce::Button* PluginProjectAudioProcessorEditor::findMtcTypeSwitch() const
{
    std::function<juce::Button*(juce::Component&)> search = [&search] (juce::Component& parent) -> juce::Button* {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == "btn_MTC_Type")
                if (auto* button = dynamic_cast<juce::Button*> (child))
                    return button;

            if (auto* found = search (*child))
                return found;
        }

        return nullptr;
    };

    return pluginUI != nullptr ? search (*pluginUI) : nullptr;
}

void PluginProjectAudioProcessorEditor::keepStartOffset (const juce::String& text)
{
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    auto normalised = text;
    parseStartOffset (normalised, hours, minutes, seconds, frames);

    const auto lastFrame = juce::roundToInt (getGeneratorRate (processor.generatorRateIndex.load()).framesPerSecond) - 1;
    processor.setStartOffset ({ hours, minutes, seconds, juce::jmin (frames, lastFrame) });
}

//==============================================================================
void PluginProjectAudioProcessorEditor::handleValueChange (const juce::String& identifier, double value)
{
    if (identifier == "btn_About")
    {
        if (openWebSite)
            openWebSite (getMakerWebSite());
    }
    else if (identifier == "btn_MTC_Type")
    {
        processor.sendFullFrame.store (value > 0);
    }
    else if (identifier == "cmb_GenFPS")
    {
        processor.generatorRateIndex.store (generatorRateIndexFromComboValue (value));
    }
    else if (identifier == "btn_Generate")
    {
        startOrStopGenerator (value > 0);
    }
}

void PluginProjectAudioProcessorEditor::startOrStopGenerator (bool shouldGenerate)
{
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    auto* field = pluginUI->findTextEditor ("fld_StartOffset");
    auto text = field != nullptr ? field->getText() : juce::String();

    if (shouldGenerate && text.isNotEmpty())
    {
        parseStartOffset (text, hours, minutes, seconds, frames);

        // The parser allows frame 29 at every rate, but at 24 or 25 frames per second such a
        // frame does not exist and the encoder would count on through invalid frame numbers.
        const auto lastFrame = juce::roundToInt (getGeneratorRate (processor.generatorRateIndex.load()).framesPerSecond) - 1;

        if (frames > lastFrame)
        {
            frames = lastFrame;
            text = Timecode { hours, minutes, seconds, frames }.toString();
        }

        field->setText (text, juce::dontSendNotification);
    }

    if (shouldGenerate)
        processor.setStartOffset ({ hours, minutes, seconds, frames });

    processor.setGenerating (shouldGenerate, hours, minutes, seconds, frames);

    // Without a running audio device the processor cannot start; a button left on STOP would
    // claim a signal that is not there.
    if (shouldGenerate && ! processor.generating.load())
        pluginUI->setValueById ("btn_Generate", 0.0);
}

void PluginProjectAudioProcessorEditor::normaliseStartOffset()
{
    auto* field = pluginUI->findTextEditor ("fld_StartOffset");

    if (field == nullptr)
        return;

    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    auto text = field->getText();
    parseStartOffset (text, hours, minutes, seconds, frames);
    field->setText (text, juce::dontSendNotification);
    keepStartOffset (text);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::timerCallback()
{
    if (syncSettings != nullptr)
        syncSettings->followRate();

    followGeneratorControls();

    float target = 0.0f;
    const auto frames = processor.currentTimecode.frames.load();

    if (frames != lastShownFrames)
    {
        lastShownFrames = frames;
        setLabelText ("lbl_TC", processor.currentTimecode.load().toString());

        const auto rate = processor.getDetectedRate();

        if (rate.framesPerSecond >= 24)
            setLabelText ("lbl_FPS", processor.mtcRateCode.load() == mtcRateCodeDropFrame ? juce::String (rate.framesPerSecond) + " Drop" : rate.toLabel() + " FPS");

        auto volume = (float) processor.lastFrame.volume.load();

        if (std::isnan (volume))
            volume = meterFloorDb;

        setLabelText ("lbl_dBFS", juce::String::formatted ("%.1f", juce::jlimit (meterFloorDb, 0.0f, volume)));
        target = volume > meterFloorDb ? std::pow (10.0f, volume * 0.05f) : 0.0f;
    }

    showFreewheeling (processor.syncState.load() == (int) TimecodeClock::State::freewheeling);
    target = std::abs (target);

    if (target > meterLevel)
        meterLevel = target;
    else
        meterLevel = (meterLevel - target) * meterRelease + target;

    // Below the meter's floor nothing more can be seen; ending the fall there lets an idle
    // editor stop repainting the meter instead of crawling through denormals for half a minute.
    if (meterLevel < meterFloorGain)
        meterLevel = 0.0f;

    if (meterLevel != lastPushedMeterLevel)
    {
        lastPushedMeterLevel = meterLevel;
        pluginUI->setValueById ("vuMeter", meterLevel);
    }

    // With nothing read or generated there is nothing to move on the screen: looking a few
    // times a second is enough to catch the first frame, and costs an idle machine less.
    const bool idle = meterLevel == 0.0f && processor.syncState.load() == (int) TimecodeClock::State::unlocked
        && ! processor.generating.load();
    const auto refresh = idle ? idleRefreshMs : activeRefreshMs;

    if (getTimerInterval() != refresh)
        startTimer (refresh);
}

void PluginProjectAudioProcessorEditor::showFreewheeling (bool freewheeling)
{
    if (freewheeling == timecodeDimmed)
        return;

    timecodeDimmed = freewheeling;

    // Counted on, not read: the same digits, dimmed, so the layout stays as it is.
    if (auto* display = pluginUI->findLabel ("lbl_TC"))
        display->setColour (juce::Label::textColourId, freewheeling ? timecodeColour.withMultipliedAlpha (0.4f) : timecodeColour);
}

void PluginProjectAudioProcessorEditor::setLabelText (const char* identifier, const juce::String& text)
{
    if (auto* label = pluginUI->findLabel (identifier))
        label->setText (text, juce::dontSendNotification);
}

//==============================================================================
void PluginProjectAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF000000));
}

void PluginProjectAudioProcessorEditor::resized()
{
    if (pluginUI == nullptr)
        return;

    const auto scale = juce::jmin ((float) getHeight() / (float) designHeight,
                                   (float) getWidth() / (float) designWidth);

    // A collapsed editor has no scale that could be undone; the layout waits for a real size.
    if (scale <= 0.0f)
        return;

    pluginUI->setTransform (juce::AffineTransform::scale (scale));
    pluginUI->centreWithSize (pluginUI->getWidth(), pluginUI->getHeight());
}

//==============================================================================
bool PluginProjectAudioProcessorEditor::keyPressed (const juce::KeyPress&, juce::Component*)
{
    return false;
}

void PluginProjectAudioProcessorEditor::actionListenerCallback (const juce::String&)
{
}

//==============================================================================
// The processor's own member, defined here because the engine knows nothing of its editor: the
// framework asks the processor for one, and only this floor can build it.
juce::AudioProcessorEditor* PluginProjectAudioProcessor::createEditor()
{
    auto* editor = new PluginProjectAudioProcessorEditor (*this);
    removeAllActionListeners();
    addActionListener (editor);
    return editor;
}
