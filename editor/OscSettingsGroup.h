#pragma once

#include "controls/SettingsGroup.h"
#include "engine/processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** The Sync page's "OSC" group: timecode, state and rate out to a media server or show
    controller, and the port commands are taken on, with who may send them.

    Each field takes its text on Return or when it loses focus; text that does not read is
    refused, with the value in force shown again.
*/
class OscSettingsGroup : public SettingsGroup
{
public:
    explicit OscSettingsGroup (PluginProjectAudioProcessor&);

    /** Shows the values in force. */
    void showValues();

    juce::ToggleButton& getSendToggle() noexcept { return sendToggle; }
    juce::ToggleButton& getListenToggle() noexcept { return listenToggle; }
    juce::TextEditor& getDestinationField() noexcept { return destinationField; }
    juce::TextEditor& getAddressField() noexcept { return addressField; }
    juce::TextEditor& getPortField() noexcept { return portField; }
    juce::TextEditor& getAllowFromField() noexcept { return allowFromField; }
    juce::ComboBox& getFormatCombo() noexcept { return formatCombo; }
    juce::ComboBox& getInterfaceCombo() noexcept { return interfaceCombo; }

private:
    void change (const std::function<void (OscSettings&)>&);
    void setUpField (juce::TextEditor&, const char* id, const char* tooltip, std::function<bool (const juce::String&)> take);

    PluginProjectAudioProcessor& processor;
    juce::ToggleButton sendToggle, listenToggle;
    juce::TextEditor destinationField, addressField, portField, allowFromField;
    juce::ComboBox formatCombo, interfaceCombo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscSettingsGroup)
};
