/*
 * Ties the page's fields, switches and combos to the processor's synchronisation settings. Text
 * fields share one path, set up by setUpField: text is checked as it is typed, applied and saved
 * on Return or loss of focus, then replaced by the value in force. showValues reads the whole page
 * back from the processor, and followRate compares the offset, source and rate last shown with the
 * present ones to notice changes made elsewhere. The order in which the constructor lists the
 * groups is the order SyncPageLayout places them in.
 */
#include "SyncSettingsComponent.h"
#include "SyncPageLayout.h"

#include "engine/system/Ipv4Endpoint.h"
#include "engine/system/NetworkInterfaces.h"

namespace
{
// The source combo's item identifiers; stable, whatever order the items are shown in.
int sourceIdOf (TimecodeSource source) noexcept
{
    // The LTC input leaves the switch and gets 1, the lowest id a JUCE combo item may have, since
    // 0 means nothing selected.
    switch (source)
    {
        case TimecodeSource::artNetInput: return 2;
        case TimecodeSource::mtcInput: return 3;
        case TimecodeSource::timeOfDay: return 4;
        case TimecodeSource::ltcInput: break;
    }

    return 1;
}

constexpr int pageMargin = 10;
// The page starts with two columns and goes up to largestColumns when its groups need more room.
constexpr int columns = 2;
constexpr int largestColumns = 4;
const juce::Colour invalidOutline (0xFFE01010);
const juce::Colour focusOutline (0xFFC8C8CA);

const juce::Colour notApplyingText (0xFF8A8A88);
const juce::Colour notApplyingNote (0xFFE0A030);
const char* const offsetTooltip = "Added to the timecode shown and sent: HH:MM:SS:FF, with a leading minus to subtract";
constexpr int offsetNoteWidth = 100;

const char* const hostCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:";

// The size the device settings page's choices are written in.
constexpr float fieldFontHeight = 16.0f;

// Marks a field's text as acceptable or not. Both outline colours are set, as a focused field
// draws a different one; removing them brings back those of the page's look and feel.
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

    // The last three arguments are setUpField's parse, apply and show: text to an optional value,
    // value to processor, and processor back to text, here with one decimal, so 2 seconds read
    // 2.0.
    setUpField (
        freewheelField, "fld_Freewheel", "0123456789.",
        "How long the display and the MIDI Time Code count on when the timecode stops: 0 to 10 seconds",
        SyncSettings::parseFreewheelSeconds, [this] (double seconds) { processor.setFreewheelSeconds (seconds); },
        [this] { return juce::String (processor.getFreewheelSeconds(), 1); });
    setUpField (
        offsetField, "fld_Offset", "0123456789:.+-", offsetTooltip,
        [this] (const juce::String& text) -> std::optional<SyncOffset> {
            const auto parsed = SyncOffset::parse (text);

            // An empty result turns the outline red and keeps the offset from being applied. Only
            // typed text is tested: an offset stored earlier that does not fit the rate is still
            // shown, and leaving the field does not change it.
            if (parsed.has_value() && ! parsed->fitsRate (processor.getDetectedRate()))
                return std::nullopt;

            return parsed;
        },
        [this] (const SyncOffset& offset) { processor.setOffset (offset); },
        [this] { return processor.getOffset().toString(); });

    // What the field shows may have changed with each of these: the note speaks of the stored
    // offset only, and only while the field shows it.
    for (auto* callback : { &offsetField.onTextChange, &offsetField.onReturnKey, &offsetField.onFocusLost })
        *callback = [this, inner = *callback] {
            // The handler setUpField installed runs first, so that showOffsetFit compares the text
            // as it stands after the value in force was put back. This wrapping therefore has to
            // follow the field's setUpField call.
            inner();
            showOffsetFit();
        };

    offsetNote.setComponentID ("lbl_OffsetNote");
    offsetNote.setJustificationType (juce::Justification::centredRight);
    offsetNote.setColour (juce::Label::textColourId, notApplyingNote);
    offsetNote.setFont (fieldFontHeight - 3.0f);
    // The note lies over the end of the offset field, so clicks on it have to reach the field
    // beneath.
    offsetNote.setInterceptsMouseClicks (false, false);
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

    // A plug-in reads the track it sits on: the MIDI and network inputs, and the Art-Net
    // sockets, belong to our own program, so a plug-in's page offers neither.
    const bool inPlugIn = processor.runsAsPlugIn();

    // The combo gets its items further down, in setUpArtNet.
    if (! inPlugIn)
        midiTimeCode.addRow ("Source", sourceCombo);

    midiTimeCode.addRow ("Freewheel (s)", freewheelField);
    midiTimeCode.addRow ("Offset", offsetField);
    midiTimeCode.addRow ("MIDI latency (ms)", midiLatencyField);
    midiTimeCode.addRow ("Send user bits", userBitsToggle, SettingsGroup::rowHeight);
    groups.add (&midiTimeCode);
    generateCombo.setComponentID ("cmb_Generate");
    generateCombo.setTooltip ("What GENERATE plays: a count from the start offset, or LTC that chases the source "
                              "(jam sync), from the next press");
    generateCombo.addItem ("from the start offset", 1);
    generateCombo.addItem ("chase the source", 2);
    generateCombo.onChange = [this] {
        // Every id other than 2 counts as the start offset, which matches the two items above and
        // the way showValues selects them.
        processor.setGenerateMode (generateCombo.getSelectedId() == 2 ? GenerateMode::chaseSource : GenerateMode::startOffset);
        processor.saveSyncSettings();
    };

    ltcOutput.addRow ("LTC level (dBFS)", ltcLevelField);
    ltcOutput.addRow ("Generate", generateCombo);
    groups.add (&ltcOutput);

    // Called in a plug-in too, although the Art-Net group is not added to the page there:
    // showValues fills these controls in either case.
    setUpArtNet();

    if (! inPlugIn)
    {
        groups.add (&artNet);
        groups.add (&timeOfDay);
        groups.add (&systemClock);
        groups.add (&osc);
    }

    groups.add (&outputs);
    // An edit in the table refreshes the whole page, the table included. This does not go round in
    // circles, because the refresh sets the table's controls without notification.
    outputs.onChanged = [this] { showValues(); };

    // Last, where the page has room left for it.
    if (! inPlugIn)
        groups.add (&sources);

    sources.onChanged = [this] { showValues(); };

    for (auto* group : groups)
        addAndMakeVisible (group);

    // Added after the groups, so that it is drawn above the offset field, and left hidden until
    // showOffsetFit decides.
    addChildComponent (offsetNote);
    // Has to follow every setUpField call, since each of them adds an entry to valueShowers.
    showValues();
}

SyncSettingsComponent::~SyncSettingsComponent()
{
    // The look and feel is a member of this class, and JUCE requires that no component still uses
    // one when it is destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
template <typename Parse, typename Apply, typename Show>
void SyncSettingsComponent::setUpField (juce::TextEditor& field, const char* id, const char* allowedCharacters,
                                        const char* tooltip, Parse parse, Apply apply, Show show)
{
    field.setComponentID (id);
    field.setTooltip (tooltip);
    // Twelve characters are just enough for the longest offset, -HH:MM:SS:FF. A field that needs
    // more sets its own limit afterwards, as the Art-Net destination does.
    field.setInputRestrictions (12, allowedCharacters);
    field.setSelectAllWhenFocused (true);
    field.setFont (fieldFontHeight);

    // The field is held by reference, while parse is copied into the handler and so outlives this
    // call.
    field.onTextChange = [&field, parse] { showValidity (field, parse (field.getText()).has_value()); };

    // Setting the text without notification skips onTextChange, so the red outline of a refused
    // entry has to be cleared here by hand.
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

        // Runs whether or not the text was accepted. It also covers a value that parses but that
        // apply turns down, such as a host name that does not resolve: the old value comes back.
        showValue();
    };

    // Return and loss of focus do the same, so leaving a field after Return takes the value shown
    // there once more.
    field.onReturnKey = take;
    field.onFocusLost = take;
    valueShowers.push_back (showValue);
}

// Reads everything again from the processor and replaces any text still being typed, which is why
// a single field's handler calls only its own showValue. Toggles and combos are set without
// notification, so that showing a value never applies it.
void SyncSettingsComponent::showValues()
{
    for (auto& showValue : valueShowers)
        showValue();

    userBitsToggle.setToggleState (processor.getSendUserBits(), juce::dontSendNotification);

    const auto& a = processor.getArtNetSettings();
    artNetSendToggle.setToggleState (a.send, juce::dontSendNotification);
    artNetInputToggle.setToggleState (a.input, juce::dontSendNotification);
    sourceCombo.setSelectedId (sourceIdOf (processor.getTimecodeSource()), juce::dontSendNotification);
    generateCombo.setSelectedId (processor.getGenerateMode() == GenerateMode::chaseSource ? 2 : 1, juce::dontSendNotification);

    // With no interface stored, the default one is shown as chosen, but the setting itself stays
    // empty until the user picks an entry.
    const auto chosen = a.interfaceAddress.isNotEmpty() ? a.interfaceAddress : NetworkInterfaces::defaultInterface();
    // A notification here would run onChange with the list emptied and overwrite the stored
    // interface.
    artNetInterfaceCombo.clear (juce::dontSendNotification);
    auto interfaces = NetworkInterfaces::listIpv4();

    // A stored interface that is gone (a cable pulled, another network) stays chosen, so
    // that the setting is not lost; it listens nowhere until the interface is back.
    interfaces.addIfNotAlreadyThere (chosen);

    for (int i = 0; i < interfaces.size(); ++i)
        artNetInterfaceCombo.addItem (interfaces[i], i + 1);

    // Ids are list positions plus one. The chosen address is in the list by now, so the search
    // finds it.
    artNetInterfaceCombo.setSelectedId (interfaces.indexOf (chosen) + 1, juce::dontSendNotification);
    // These three remember what the page shows. Without them followRate would find a difference on
    // every call and refresh the page each time.
    rateFollowed = processor.getDetectedRate();
    shownOffset = processor.getOffset();
    shownSource = processor.getTimecodeSource();
    osc.showValues();
    sources.showValues();
    outputs.showValues();
    timeOfDay.showValues();
    // Comes after the fields are filled, because it compares the offset field's text with the
    // stored offset.
    showOffsetFit();
}

// Brings the page up to date with changes made outside it. A new offset or source needs the full
// refresh; a new rate alone does not.
void SyncSettingsComponent::followRate()
{
    // An OSC command changes these through the processor, as the page's own controls do.
    if (! (processor.getOffset() == shownOffset) || processor.getTimecodeSource() != shownSource)
        showValues();

    // Only the note and the field's colour and tooltip depend on the rate, so the text the user
    // may be typing is left alone.
    if (const auto rate = processor.getDetectedRate(); rate != rateFollowed)
    {
        rateFollowed = rate;
        showOffsetFit();
    }
}

// Shows whether the stored offset can be applied at the rate now read. With 00:00:00:27 stored and
// 25 fps read, the field turns grey and the note appears; at 30 fps both go back to normal.
void SyncSettingsComponent::showOffsetFit()
{
    // The offset stays as typed rather than being cut to the rate: a recording at a rate that
    // has its frames takes it again as it was meant.
    const auto offset = processor.getOffset();
    const auto rate = processor.getDetectedRate();
    // The text is compared as well, so that the note goes away once the user types something other
    // than the stored offset.
    const bool notApplying = ! offset.fitsRate (rate) && offsetField.getText().trim() == offset.toString();

    if (notApplying)
    {
        offsetField.setColour (juce::TextEditor::textColourId, notApplyingText);
        offsetField.setTooltip (offset.toString() + " has more frames than " + rate.toLabel()
                                + " fps has: no offset is added until the rate read has them");
        offsetNote.setText ("not at " + rate.toLabel() + " fps", juce::dontSendNotification);
    }
    else
    {
        offsetField.removeColour (juce::TextEditor::textColourId);
        offsetField.setTooltip (offsetTooltip);
    }

    // In a JUCE text editor the colour set above applies only to text entered later; what is
    // already there has to be recoloured.
    offsetField.applyColourToAllText (offsetField.findColour (juce::TextEditor::textColourId));
    offsetNote.setVisible (notApplying);
}

// Sets up the source combo along with the Art-Net controls, so it has to run before showValues
// selects an item in it.
void SyncSettingsComponent::setUpArtNet()
{
    setUpField (
        artNetDestinationField, "fld_ArtNetDestination", hostCharacters,
        "Where the Art-Net TimeCode goes: an address or host name, with :port when not 6454; empty for the interface's broadcast address",
        SyncSettings::parseDestination,
        [this] (const juce::String& destination) {
            // A name that does not resolve is refused here, while the user still looks at it.
            juce::String error;

            // Empty text skips the lookup, since it stands for the broadcast address. When the
            // name is refused nothing is stored, and the field's handler then shows the previous
            // destination.
            if (destination.isEmpty() || Ipv4Endpoint::resolve (destination, 6454, error).has_value())
                changeArtNet ([&destination] (ArtNetSettings& a) { a.destination = destination; });
        },
        [this] { return processor.getArtNetSettings().destination; });
    // Widens the limit of 12 characters from setUpField, too short for many host names, and so has
    // to come after it.
    artNetDestinationField.setInputRestrictions (259, hostCharacters);
    artNetDestinationField.setTextToShowWhenEmpty ("broadcast", juce::Colours::grey);

    setUpField (
        artNetStreamField, "fld_ArtNetStream", "0123456789", "The Art-Net stream id sent and listened for: 0 to 255, 0 for the master stream",
        SyncSettings::parseStreamId, [this] (int id) { changeArtNet ([id] (ArtNetSettings& a) { a.streamId = id; }); },
        [this] { return juce::String (processor.getArtNetSettings().streamId); });

    artNetSendToggle.setComponentID ("btn_ArtNetSend");
    artNetSendToggle.setTooltip ("Sends Art-Net TimeCode, one packet per frame, with the MIDI Time Code");
    // JUCE has already flipped the toggle when onClick runs, so its state is the new setting.
    artNetSendToggle.onClick = [this] { changeArtNet ([this] (ArtNetSettings& a) { a.send = artNetSendToggle.getToggleState(); }); };

    artNetInputToggle.setComponentID ("btn_ArtNetInput");
    artNetInputToggle.setTooltip ("Listens for Art-Net TimeCode on the interface below, UDP port 6454");
    artNetInputToggle.onClick = [this] { changeArtNet ([this] (ArtNetSettings& a) { a.input = artNetInputToggle.getToggleState(); }); };

    artNetInterfaceCombo.setComponentID ("cmb_ArtNetInterface");
    artNetInterfaceCombo.setTooltip ("The network interface Art-Net is listened for on and broadcast to");
    artNetInterfaceCombo.onChange = [this] {
        // The address is stored as text, because the item ids are only positions in a list that is
        // rebuilt by each showValues.
        const auto text = artNetInterfaceCombo.getText();
        changeArtNet ([&text] (ArtNetSettings& a) { a.interfaceAddress = text; });
    };

    sourceCombo.setComponentID ("cmb_Source");
    sourceCombo.setTooltip ("What the clock follows: the LTC input, MIDI Time Code from the MIDI input, Art-Net TimeCode from the network, or the system clock's time of day");
    sourceCombo.addItem ("LTC input", sourceIdOf (TimecodeSource::ltcInput));
    sourceCombo.addItem ("MIDI Time Code input", sourceIdOf (TimecodeSource::mtcInput));
    sourceCombo.addItem ("Art-Net input", sourceIdOf (TimecodeSource::artNetInput));
    sourceCombo.addItem ("Time of day", sourceIdOf (TimecodeSource::timeOfDay));
    sourceCombo.onChange = [this] {
        // Turns the selected id back into its source with the same sourceIdOf that numbered the
        // items. The processor takes a list of sources, so the choice is passed on together with
        // the present list; with no match the list stays as it is.
        for (auto source : { TimecodeSource::ltcInput, TimecodeSource::mtcInput, TimecodeSource::artNetInput, TimecodeSource::timeOfDay })
            if (sourceCombo.getSelectedId() == sourceIdOf (source))
                processor.setTimecodeSources (SyncSourcesGroup::withFirst (processor.getTimecodeSources(), source));

        processor.saveSyncSettings();
    };

    artNet.addRow ("Send Art-Net", artNetSendToggle, SettingsGroup::rowHeight);
    artNet.addRow ("Destination", artNetDestinationField);
    artNet.addRow ("Stream id", artNetStreamField);
    artNet.addRow ("Art-Net input", artNetInputToggle, SettingsGroup::rowHeight);
    artNet.addRow ("Interface", artNetInterfaceCombo);
}

// Alters a copy and hands it back whole, so that settings the change does not touch keep their
// values. The change runs before this returns, which lets callers capture local variables by
// reference.
void SyncSettingsComponent::changeArtNet (const std::function<void (ArtNetSettings&)>& change)
{
    auto a = processor.getArtNetSettings();
    change (a);
    processor.setArtNetSettings (a);
}

//==============================================================================
void SyncSettingsComponent::resized()
{
    // Keeps whether every group found room. The groups have to be placed before the note, whose
    // position is worked out from where the offset field now lies.
    fit = SyncPageLayout::layOut (getLocalBounds().reduced (pageMargin), groups, columns, largestColumns, pageMargin);

    // Over the empty right-hand end of the offset field, where the note stays beside the text.
    offsetNote.setBounds (getLocalArea (&offsetField, offsetField.getLocalBounds()).removeFromRight (offsetNoteWidth).reduced (6, 0));
}

void SyncSettingsComponent::parentSizeChanged()
{
    fillParent();
}

// Covers being added to a parent, which need not come with a change of the parent's size.
void SyncSettingsComponent::parentHierarchyChanged()
{
    fillParent();
}

void SyncSettingsComponent::fillParent()
{
    // Without a parent, as after being removed from one, the page keeps its bounds.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}
