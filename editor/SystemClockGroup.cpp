/*
 * Shows the state of the system clock, coloured by how far it can be relied on, and lets the user
 * pick the shared-memory unit for the NTP reference. The status path runs from the timer through
 * the query to the label; the unit path runs from the combo to the processor, and back again when
 * the values in force are shown.
 */
#include "SystemClockGroup.h"

#include "engine/system/NtpShmRefclock.h"

namespace
{
// Combo item ids: off is 1, unit N is N + 2.
constexpr int offItem = 1;

juce::Colour colourOf (ClockSyncStatus::State s)
{
    switch (s)
    {
        case ClockSyncStatus::State::synchronised: return juce::Colours::lightgreen;
        case ClockSyncStatus::State::unsynchronised: return juce::Colours::orange;
        case ClockSyncStatus::State::unknown: break;
    }

    return juce::Colours::lightgrey;
}
} // namespace

SystemClockGroup::SystemClockGroup (PluginProjectAudioProcessor& p, std::function<ClockSyncStatus()> query)
    : SettingsGroup ("System clock"),
      processor (p),
      queryStatus (std::move (query))
{
    status.setComponentID ("lbl_ClockSync");
    status.setTooltip ("Whether the system clock is synchronised (NTP, PTP), with the error the system estimates and "
                       "the most it can be; time of day runs from this clock either way. Unknown where the system "
                       "does not say (Windows)");
    status.setMinimumHorizontalScale (0.7f);

    ntpUnitCombo.setComponentID ("cmb_NtpShmUnit");
    ntpUnitCombo.setTooltip ("Offers the time-of-day LTC read to chrony or ntpd as a reference clock on this "
                             "shared-memory unit (chrony: refclock SHM N; units 0 and 1 need root), one sample a "
                             "second while locked");
    ntpUnitCombo.addItem ("off", offItem);

    for (int unit = 0; unit < NtpShmRefclock::numUnits; ++unit)
        ntpUnitCombo.addItem ("SHM " + juce::String (unit), unit + 2);

    ntpUnitCombo.setEnabled (NtpShmRefclock::isSupported());
    // The id less two is the unit: SHM 0 has id 2 and gives 0, while "off" has id 1 and gives -1.
    // A negative unit therefore means off, which is how showValues() reads it back.
    ntpUnitCombo.onChange = [this] { processor.setNtpShmUnit (ntpUnitCombo.getSelectedId() - 2); };

    addRow ("Clock", status);
    addRow ("NTP reference", ntpUnitCombo);

    showValues();
    // Called directly so that the label has text at once; the timer's first tick comes an interval
    // later and asks only if the group is showing.
    refresh();
    startTimer (refreshIntervalMs);
}

SystemClockGroup::~SystemClockGroup()
{
    // Ends the ticks before the label and the query that they use are destroyed.
    stopTimer();
}

void SystemClockGroup::showValues()
{
    const auto unit = processor.getNtpShmUnit();
    // Without notification, as onChange would write the unit just read back to the processor.
    ntpUnitCombo.setSelectedId (unit >= 0 ? unit + 2 : offItem, juce::dontSendNotification);
}

void SystemClockGroup::timerCallback()
{
    // Only a page that can be seen asks the system.
    if (isShowing())
        refresh();
}

void SystemClockGroup::refresh()
{
    // An empty query is allowed and shows a default-constructed status.
    const auto s = queryStatus != nullptr ? queryStatus() : ClockSyncStatus {};
    status.setText (s.describe(), juce::dontSendNotification);
    status.setColour (juce::Label::textColourId, colourOf (s.state));
}
