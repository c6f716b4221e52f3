/*
 * Keeps the date as user bits in one shared LTC frame that setTimeOfDayDate() fills. While the
 * selector follows the time of day, applyTimeOfDayUserBits() folds that frame into one word for
 * MIDI Time Code and timeOfDayChaseSource() lends it by pointer. The settings live apart from it,
 * packed in one atomic.
 */
#include "PluginProcessor.h"

// The time-of-day source's side of the processor: its settings, and the date its frames carry
// in the user bits of what goes out while the clock follows it.
void PluginProjectAudioProcessor::setTimeOfDaySettings (const TimeOfDaySettings& newSettings)
{
    auto s = newSettings;

    if (! TimeOfDay::isTimeOfDayRate (s.rate))
        s.rate = TimeOfDaySettings().rate;

    // Compared after the rate is corrected, so settings that come to the same value are not saved
    // again.
    if (s.pack() == timeOfDayPacked.load (std::memory_order_relaxed))
        return;

    timeOfDayPacked.store (s.pack(), std::memory_order_relaxed);
    saveSyncSettings();
}

void PluginProjectAudioProcessor::setTimeOfDayDate (const std::optional<TimeOfDay::CalendarDate>& date) noexcept
{
    // Cleared first, so without a date, or with user bits set to none, no earlier date stays
    // behind.
    ltc_frame_reset (&timeOfDayLtc);

    if (! date.has_value() || getTimeOfDaySettings().userBits == TimeOfDaySettings::UserBits::none)
        return;

    char zone[6];
    TimeOfDay::zoneText (date->utcOffsetSeconds, zone);
    const auto bits = UserBitsDate::encode (date->year, date->month, date->day, zone);
    // Lowest four bits first: 0x12345678 puts 8 in user1 and 1 in user8.
    timeOfDayLtc.user1 = bits & 0xfu;
    timeOfDayLtc.user2 = (bits >> 4) & 0xfu;
    timeOfDayLtc.user3 = (bits >> 8) & 0xfu;
    timeOfDayLtc.user4 = (bits >> 12) & 0xfu;
    timeOfDayLtc.user5 = (bits >> 16) & 0xfu;
    timeOfDayLtc.user6 = (bits >> 20) & 0xfu;
    timeOfDayLtc.user7 = (bits >> 24) & 0xfu;
    timeOfDayLtc.user8 = (bits >> 28) & 0xfu;
    UserBitsDate::setDateFlags (timeOfDayLtc, getTimeOfDaySettings().rate.framesPerSecond);
}

void PluginProjectAudioProcessor::applyTimeOfDayUserBits (MtcSender::BlockInput& window) noexcept
{
    if (! sourceSelector.follows (TimecodeSource::timeOfDay))
        return;

    const auto& f = timeOfDayLtc;
    // Set for an empty frame too, whose user bits then go out as zeros.
    window.userBitsKnown = true;
    // The casts keep a user8 of 8 or more from overflowing a signed int when shifted by 28.
    window.userBits = (juce::uint32) f.user1 | ((juce::uint32) f.user2 << 4) | ((juce::uint32) f.user3 << 8)
        | ((juce::uint32) f.user4 << 12) | ((juce::uint32) f.user5 << 16) | ((juce::uint32) f.user6 << 20)
        | ((juce::uint32) f.user7 << 24) | ((juce::uint32) f.user8 << 28);
    // BGF0 in bit 0, BGF2 in bit 1: a date says BGF2 and not BGF0.
    window.userBitFlags = UserBitsDate::flagsSayDate (f, getTimeOfDaySettings().rate.framesPerSecond) ? 2 : 0;
}

const LTCFrame* PluginProjectAudioProcessor::timeOfDayChaseSource() const noexcept
{
    return sourceSelector.follows (TimecodeSource::timeOfDay) ? &timeOfDayLtc : nullptr;
}
