/*
 * Keeps the priority list of timecode sources and converts it to and from an integer and
 * comma-separated text; it also parses the failover and failback times. add() is what keeps
 * sources unique and the list within capacity, and both unpack() and parseSources() build their
 * lists through it.
 */
#include "SyncSettings.h"

// The list of sources and the failover times: a second file of the sync settings.
bool TimecodeSourceList::add (TimecodeSource source) noexcept
{
    if (size >= capacity || contains (source))
        return false;

    items[(size_t) size++] = source;
    return true;
}

int TimecodeSourceList::indexOf (TimecodeSource source) const noexcept
{
    for (int i = 0; i < size; ++i)
        if (items[(size_t) i] == source)
            return i;

    return -1;
}

juce::uint32 TimecodeSourceList::pack() const noexcept
{
    // The low four bits hold the size and each source takes the next four, so six sources need 28
    // of the 32 bits. LTC (0) then MTC (2) packs as 2 + (2 << 8) = 514.
    auto packed = (juce::uint32) size;

    for (int i = 0; i < size; ++i)
        packed |= ((juce::uint32) items[(size_t) i] & 0xfu) << (4 + 4 * i);

    return packed;
}

TimecodeSourceList TimecodeSourceList::unpack (juce::uint32 packed) noexcept
{
    TimecodeSourceList list;

    // The count is limited to the capacity because four bits can say up to 15.
    for (int i = 0; i < juce::jmin ((int) (packed & 0xfu), capacity); ++i)
        list.add ((TimecodeSource) ((packed >> (4 + 4 * i)) & 0xfu));

    return list;
}

//==============================================================================
std::optional<TimecodeSourceList> SyncSettings::parseSources (const juce::String& text)
{
    juce::StringArray names;
    names.addTokens (text, ",", {});

    // Empty text yields no names, so the loop would let it through as an empty list.
    if (text.trim().isEmpty())
        return {};

    TimecodeSourceList list;

    for (const auto& name : names)
    {
        const auto source = parseSource (name);

        // One unknown, empty or repeated name refuses the whole text, as in "ltc,,mtc" or
        // "ltc,ltc".
        if (! source || ! list.add (*source))
            return {};
    }

    return list;
}

juce::String SyncSettings::sourcesText (const TimecodeSourceList& list)
{
    juce::StringArray names;

    for (int i = 0; i < list.size; ++i)
        names.add (sourceName (list.items[(size_t) i]));

    return names.joinIntoString (",");
}

namespace
{
std::optional<double> parseSeconds (const juce::String& text, double lowest, double highest)
{
    const auto t = text.trim();

    if (t.isEmpty() || t.length() > 12 || ! t.containsOnly ("0123456789.") || t.indexOfChar ('.') != t.lastIndexOfChar ('.')
        || t == ".")
        return {};

    const auto seconds = t.getDoubleValue();

    // Both limits are included.
    if (! (seconds >= lowest && seconds <= highest))
        return {};

    return seconds;
}
} // namespace

std::optional<double> SyncSettings::parseFailoverSeconds (const juce::String& text)
{
    return parseSeconds (text, shortestFailoverSeconds, longestFailoverSeconds);
}

std::optional<double> SyncSettings::parseFailbackSeconds (const juce::String& text)
{
    return parseSeconds (text, 0.0, longestFailbackSeconds);
}
