#pragma once

#include "controls/SettingsGroup.h"
#include "engine/processor/PluginProcessor.h"
#include "engine/system/ClockSync.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** The Sync page's "System clock" group: whether the machine's clock is synchronised and how
    well, as the system reports it once a second, and the NTP shared-memory unit the LTC read
    is offered on as a reference clock.
*/
class SystemClockGroup : public SettingsGroup,
                         private juce::Timer
{
public:
    /** `query` asks the system; tests hand in one of their own. */
    explicit SystemClockGroup (PluginProjectAudioProcessor&,
                               std::function<ClockSyncStatus()> query = &ClockSyncStatus::query);
    ~SystemClockGroup() override;

    const juce::Label& getStatusLabel() const noexcept { return status; }
    juce::ComboBox& getNtpUnitCombo() noexcept { return ntpUnitCombo; }

    /** Shows the values in force. */
    void showValues();

    /** Asks the system again and shows what it says; the timer calls it every second. */
    void refresh();

    static constexpr int refreshIntervalMs = 1000;

private:
    void timerCallback() override;

    PluginProjectAudioProcessor& processor;
    std::function<ClockSyncStatus()> queryStatus;
    juce::Label status;
    juce::ComboBox ntpUnitCombo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemClockGroup)
};
