#include "SyncSettingsComponent.h"

namespace
{
constexpr int pageMargin = 10;
constexpr int columns = 2;
const juce::Colour invalidOutline (0xFFE01010);
const juce::Colour focusOutline (0xFFC8C8CA);

// The size the device settings page's choices are written in.
constexpr float fieldFontHeight = 16.0f;

void showValidity (juce::TextEditor& field, bool valid)
{
    for (auto id : { (int) juce::TextEditor::outlineColourId, (int) juce::TextEditor::focusedOutlineColourId })
    {
        if (valid)
            field.removeColour (id);
        else
            field.setColour (id, invalidOutline);
    }

    field.repaint();
}
} // namespace

//==============================================================================
SyncSettingsComponent::SyncSettingsComponent (PluginProjectAudioProcessor& p)
    : processor (p)
{
    setComponentID ("page_Sync");
    lookAndFeel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (fieldColour));
    lookAndFeel.setColour (juce::TextEditor::focusedOutlineColourId, focusOutline);
    setLookAndFeel (&lookAndFeel);

    // Tab goes round the fields of this page and stays on it.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    setUpField (
        freewheelField, "fld_Freewheel", "0123456789.",
        "How long the display and the MIDI Time Code count on when the timecode stops: 0 to 10 seconds",
        SyncSettings::parseFreewheelSeconds, [this] (double seconds) { processor.setFreewheelSeconds (seconds); },
        [this] { return juce::String (processor.getFreewheelSeconds(), 1); });
    setUpField (
        offsetField, "fld_Offset", "0123456789:.+-",
        "Added to the timecode shown and sent: HH:MM:SS:FF, with a leading minus to subtract",
        [this] (const juce::String& text) -> std::optional<SyncOffset> {
            // An offset of 27 frames means nothing at 25 frames per second; taken as it stands it
            // would add a second and two frames.
            const auto parsed = SyncOffset::parse (text);
            const auto rate = processor.getDetectedRate();

            if (parsed.has_value() && rate.isKnown() && parsed->timecode.frames >= rate.framesPerSecond)
                return std::nullopt;

            return parsed;
        },
        [this] (const SyncOffset& offset) { processor.setOffset (offset); },
        [this] { return processor.getOffset().toString(); });
    setUpField (
        midiLatencyField, "fld_MidiLatency", "0123456789.+-",
        "The MIDI interface's own delay, made up by sending each MIDI Time Code message that much earlier: -100 to 100 ms",
        SyncSettings::parseMidiLatencyMs, [this] (double milliseconds) { processor.setMidiLatencyMs (milliseconds); },
        [this] { return SyncSettings::formatMidiLatencyMs (processor.getMidiLatencyMs()); });

    setUpField (
        ltcLevelField, "fld_LtcLevel", "0123456789.+-",
        "The generated LTC's peak level: -30 to 0 dBFS, -9.05 unless set",
        SyncSettings::parseLtcLevelDbfs, [this] (double level) { processor.setLtcLevelDbfs (level); },
        [this] { return SyncSettings::formatLtcLevelDbfs (processor.getLtcLevelDbfs()); });

    userBitsToggle.setComponentID ("btn_SendUserBits");
    userBitsToggle.setTooltip ("Sends the MIDI Time Code user bits message when the user bits change and after each lock");
    userBitsToggle.onClick = [this] {
        processor.setSendUserBits (userBitsToggle.getToggleState());
        processor.saveSyncSettings();
    };

    midiTimeCode.addRow ("Freewheel (s)", freewheelField);
    midiTimeCode.addRow ("Offset", offsetField);
    midiTimeCode.addRow ("MIDI latency (ms)", midiLatencyField);
    midiTimeCode.addRow ("Send user bits", userBitsToggle, SettingsGroup::rowHeight);
    groups.add (&midiTimeCode);
    ltcOutput.addRow ("LTC level (dBFS)", ltcLevelField);
    groups.add (&ltcOutput);

    for (auto* group : groups)
        addAndMakeVisible (group);

    showValues();
}

SyncSettingsComponent::~SyncSettingsComponent()
{
    setLookAndFeel (nullptr);
}

//==============================================================================
template <typename Parse, typename Apply, typename Show>
void SyncSettingsComponent::setUpField (juce::TextEditor& field, const char* id, const char* allowedCharacters,
                                        const char* tooltip, Parse parse, Apply apply, Show show)
{
    field.setComponentID (id);
    field.setTooltip (tooltip);
    field.setInputRestrictions (12, allowedCharacters);
    field.setSelectAllWhenFocused (true);
    field.setFont (fieldFontHeight);

    field.onTextChange = [&field, parse] { showValidity (field, parse (field.getText()).has_value()); };

    const auto showValue = [&field, show] {
        field.setText (show(), juce::dontSendNotification);
        showValidity (field, true);
    };

    // Each field puts back only its own value: the field's messages arrive late, and another
    // field may have the focus and the user's typing by then.
    const auto take = [this, &field, parse, apply, showValue] {
        if (const auto value = parse (field.getText()))
        {
            apply (*value);
            processor.saveSyncSettings();
        }

        showValue();
    };

    field.onReturnKey = take;
    field.onFocusLost = take;
    valueShowers.push_back (showValue);
}

void SyncSettingsComponent::showValues()
{
    for (auto& showValue : valueShowers)
        showValue();

    userBitsToggle.setToggleState (processor.getSendUserBits(), juce::dontSendNotification);
}

//==============================================================================
void SyncSettingsComponent::resized()
{
    fit = SettingsGroup::layOutInColumns (getLocalBounds().reduced (pageMargin), groups, columns, pageMargin);
}

void SyncSettingsComponent::parentSizeChanged()
{
    fillParent();
}

void SyncSettingsComponent::parentHierarchyChanged()
{
    fillParent();
}

void SyncSettingsComponent::fillParent()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}
