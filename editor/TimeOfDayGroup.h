#pragma once

#include "controls/SettingsGroup.h"
#include "engine/processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The Sync page's "Time of day" group: the rate, zone and user bits of the timecode the
    system clock gives when the source is "Time of day".
*/
class TimeOfDayGroup : public SettingsGroup
{
public:
    explicit TimeOfDayGroup (PluginProjectAudioProcessor&);

    juce::ComboBox& getRateCombo() noexcept { return rateCombo; }
    juce::TextEditor& getZoneField() noexcept { return zoneField; }
    juce::ComboBox& getUserBitsCombo() noexcept { return userBitsCombo; }

    /** Shows the values in force. */
    void showValues();

private:
    void change (const std::function<void (TimeOfDaySettings&)>&);
    void takeZone();

    PluginProjectAudioProcessor& processor;
    juce::ComboBox rateCombo, userBitsCombo;
    juce::TextEditor zoneField;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeOfDayGroup)
};
