#pragma once

#include "controls/FocusCaret.h"
#include "controls/SettingsGroup.h"
#include "editor/OscSettingsGroup.h"
#include "editor/SyncOutputsGroup.h"
#include "editor/SyncSourcesGroup.h"
#include "editor/SystemClockGroup.h"
#include "editor/TimeOfDayGroup.h"
#include "engine/processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

//==============================================================================
/** The "Sync" page: how the timecode clock follows what is read and how the MIDI Time Code
    leaves, in titled groups that fit the page without scrolling. It fills the page it is put
    on and follows its size.

    A text field allows only the characters its value can have, outlines itself in red while
    its text is no such value, and takes the value on Return or when it loses the focus; text
    that is no value is then put back to the value in force. Every change goes to the processor
    at once and into its settings file. Tab and Shift-Tab walk the fields group by group.
*/
class SyncSettingsComponent : public juce::Component
{
public:
    explicit SyncSettingsComponent (PluginProjectAudioProcessor&);
    ~SyncSettingsComponent() override;

    juce::TextEditor& getFreewheelField() noexcept { return freewheelField; }
    juce::TextEditor& getOffsetField() noexcept { return offsetField; }
    juce::TextEditor& getMidiLatencyField() noexcept { return midiLatencyField; }
    juce::ToggleButton& getUserBitsToggle() noexcept { return userBitsToggle; }
    juce::TextEditor& getLtcLevelField() noexcept { return ltcLevelField; }
    juce::ToggleButton& getArtNetSendToggle() noexcept { return artNetSendToggle; }
    juce::TextEditor& getArtNetDestinationField() noexcept { return artNetDestinationField; }
    juce::TextEditor& getArtNetStreamField() noexcept { return artNetStreamField; }
    juce::ToggleButton& getArtNetInputToggle() noexcept { return artNetInputToggle; }
    juce::ComboBox& getArtNetInterfaceCombo() noexcept { return artNetInterfaceCombo; }
    juce::ComboBox& getSourceCombo() noexcept { return sourceCombo; }
    juce::ComboBox& getGenerateCombo() noexcept { return generateCombo; }

    const juce::Array<SettingsGroup*>& getGroups() const noexcept { return groups; }
    SyncOutputsGroup& getOutputsGroup() noexcept { return outputs; }
    SyncSourcesGroup& getSourcesGroup() noexcept { return sources; }

    /** Marks the offset as not applying while the rate read lacks its frames (27 frames at 25
        frames per second): it is kept as typed and counts as no offset until a rate has them.
        The editor calls it with every refresh of the display; it does nothing while the rate
        stays the same. An offset or source changed elsewhere (an OSC command) is shown anew.
    */
    void followRate();

    /** The note beside the offset, visible while the offset does not apply. */
    const juce::Label& getOffsetNote() const noexcept { return offsetNote; }

    /** Whether every group fits the page at its present size. */
    bool groupsFit() const noexcept { return fit; }

    //==============================================================================
    void resized() override;
    void parentSizeChanged() override;
    void parentHierarchyChanged() override;

    /** The colour of the fields' background, the device settings page's content colour. */
    static constexpr juce::uint32 fieldColour = 0xFF323230;

private:
    //==============================================================================
    template <typename Parse, typename Apply, typename Show>
    void setUpField (juce::TextEditor&, const char* id, const char* allowedCharacters, const char* tooltip, Parse, Apply, Show);
    void showValues();
    void setUpArtNet();
    void changeArtNet (const std::function<void (ArtNetSettings&)>&);
    void fillParent();
    void showOffsetFit();

    //==============================================================================
    PluginProjectAudioProcessor& processor;
    FocusCaretLookAndFeel lookAndFeel;

    // A new group is a member here with its fields, filled in the constructor and listed in
    // `groups`; the page lays out whatever the list holds.
    SettingsGroup midiTimeCode { "MIDI Time Code" };
    juce::TextEditor freewheelField, offsetField, midiLatencyField;
    juce::ToggleButton userBitsToggle;
    SettingsGroup ltcOutput { "LTC output" };
    juce::TextEditor ltcLevelField;
    juce::ComboBox generateCombo;

    SettingsGroup artNet { "Art-Net TimeCode" };
    juce::ToggleButton artNetSendToggle, artNetInputToggle;
    juce::TextEditor artNetDestinationField, artNetStreamField;
    juce::ComboBox artNetInterfaceCombo, sourceCombo;

    TimeOfDayGroup timeOfDay { processor };
    SyncSourcesGroup sources { processor };
    SystemClockGroup systemClock { processor };
    SyncOutputsGroup outputs { processor };
    OscSettingsGroup osc { processor };

    // What the page last showed of the values a remote command can change.
    SyncOffset shownOffset;
    TimecodeSource shownSource = TimecodeSource::ltcInput;

    juce::Label offsetNote;
    FrameRate rateFollowed;

    juce::Array<SettingsGroup*> groups;
    std::vector<std::function<void()>> valueShowers;
    bool fit = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncSettingsComponent)
};
