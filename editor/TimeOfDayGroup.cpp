/*
 * Edits the processor's time-of-day settings through two combos and a text field. The processor
 * holds the values in force and this group keeps no copy: each edit goes through change(), and
 * showValues() fills the controls from the processor again. The zone is typed freely, so it is
 * checked on every keystroke but taken only on Return or loss of focus.
 */
#include "TimeOfDayGroup.h"

namespace
{
// The rate combo's items, in the order shown; the item id is the index plus one.
const char* const rateNames[] = { "24", "25", "29.97df", "30" };

const juce::Colour invalidOutline (0xFFE01010);
} // namespace

TimeOfDayGroup::TimeOfDayGroup (PluginProjectAudioProcessor& p)
    : SettingsGroup ("Time of day"),
      processor (p)
{
    rateCombo.setComponentID ("cmb_TimeOfDayRate");
    rateCombo.setTooltip ("The rate the system clock's timecode counts at; 29.97 drop-frame counts from midnight");

    for (int i = 0; i < (int) std::size (rateNames); ++i)
        rateCombo.addItem (juce::String (rateNames[i]).replace ("df", " drop-frame"), i + 1);

    rateCombo.onChange = [this] {
        // With nothing selected the id is 0, so the index would be -1; the limit keeps it within
        // the four names. The short name is parsed, "29.97df" and not the "29.97 drop-frame" the
        // combo shows.
        if (const auto rate = TimeOfDay::parseRate (rateNames[juce::jlimit (0, 3, rateCombo.getSelectedId() - 1)]))
            change ([&rate] (TimeOfDaySettings& s) { s.rate = *rate; });
    };

    zoneField.setComponentID ("fld_TimeOfDayZone");
    zoneField.setTooltip ("local (the system's, with its daylight saving), utc, or a fixed offset such as +0100 or -0500");
    // This filters single characters only: "cat" can still be typed, so the parse decides what is
    // a zone.
    zoneField.setInputRestrictions (6, "localutcLOCALUTC+-0123456789");
    zoneField.setSelectAllWhenFocused (true);
    zoneField.onTextChange = [this] {
        if (TimeOfDay::Zone::parse (zoneField.getText()).has_value())
            zoneField.removeColour (juce::TextEditor::outlineColourId);
        else
            zoneField.setColour (juce::TextEditor::outlineColourId, invalidOutline);
    };
    zoneField.onReturnKey = [this] { takeZone(); };
    zoneField.onFocusLost = [this] { takeZone(); };

    userBitsCombo.setComponentID ("cmb_TimeOfDayUserBits");
    userBitsCombo.setTooltip ("What the user bits carry: the date and zone (SMPTE 309M), or nothing");
    userBitsCombo.addItem ("date and zone", 1);
    userBitsCombo.addItem ("none", 2);
    userBitsCombo.onChange = [this] {
        const auto bits = userBitsCombo.getSelectedId() == 2 ? TimeOfDaySettings::UserBits::none : TimeOfDaySettings::UserBits::date;
        change ([bits] (TimeOfDaySettings& s) { s.userBits = bits; });
    };

    addRow ("Rate", rateCombo);
    addRow ("Zone", zoneField);
    addRow ("User bits", userBitsCombo);
    showValues();
}

// Reads all the settings, edits one and sets them all, so the other two keep their values.
void TimeOfDayGroup::change (const std::function<void (TimeOfDaySettings&)>& edit)
{
    auto s = processor.getTimeOfDaySettings();
    edit (s);
    processor.setTimeOfDaySettings (s);
}

void TimeOfDayGroup::takeZone()
{
    if (const auto zone = TimeOfDay::Zone::parse (zoneField.getText()))
        change ([&zone] (TimeOfDaySettings& s) { s.zone = *zone; });

    // Runs whether or not the text was read: a refused text gives way to the zone in force, and an
    // accepted one is shown as the settings write it.
    showValues();
}

void TimeOfDayGroup::showValues()
{
    const auto s = processor.getTimeOfDaySettings();
    const auto name = TimeOfDay::rateName (s.rate);

    // A rate whose name is not in rateNames leaves the combo's selection as it was.
    for (int i = 0; i < (int) std::size (rateNames); ++i)
        if (name == rateNames[i])
            rateCombo.setSelectedId (i + 1, juce::dontSendNotification);

    zoneField.setText (s.zone.toString(), juce::dontSendNotification);
    // The text was set without notification, so onTextChange does not clear an outline left by
    // refused text.
    zoneField.removeColour (juce::TextEditor::outlineColourId);
    userBitsCombo.setSelectedId (s.userBits == TimeOfDaySettings::UserBits::none ? 2 : 1, juce::dontSendNotification);
}
