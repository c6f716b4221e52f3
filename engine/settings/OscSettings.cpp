/*
 * Turns the OSC settings into property text and back. Each parser returns nothing for text it
 * refuses, and fromProperties() then leaves the default that the new object already holds, so one
 * bad value does not disturb the others. The allow list is the exception, falling back to a
 * stricter value than its default. toProperties() writes the same keys in forms that the parsers
 * here read back.
 */
#include "OscSettings.h"

#include "SyncSettings.h"
#include "engine/system/Ipv4Endpoint.h"

std::optional<OscSettings::Format> OscSettings::parseFormat (const juce::String& text)
{
    const auto t = text.trim();

    if (t == "string")
        return Format::string;

    if (t == "fields")
        return Format::fields;

    if (t == "seconds")
        return Format::seconds;

    return {};
}

const char* OscSettings::formatName (Format f) noexcept
{
    switch (f)
    {
        case Format::fields: return "fields";
        case Format::seconds: return "seconds";
        case Format::string: break;
    }

    // Format::string leaves the switch to end here, as does a value outside the enum, so the
    // result is never null.
    return "string";
}

std::optional<juce::String> OscSettings::parseAddress (const juce::String& text)
{
    const auto t = text.trim();

    // The length counts the slash, so a lone "/" is refused.
    if (t.length() < 2 || t.length() > 64 || ! t.startsWithChar ('/'))
        return {};

    for (auto p = t.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // The bounds drop control characters, the space, DEL and everything beyond ASCII; the list
        // drops the remaining characters that an OSC address may not hold.
        if (c <= 0x20 || c > 0x7e || juce::String ("#*?[]{},").containsChar (c))
            return {};
    }

    return t;
}

std::optional<int> OscSettings::parsePort (const juce::String& text)
{
    const auto t = text.trim();

    // The length and digit tests come first, so getIntValue() sees at most 99999 and cannot
    // overflow. Leading zeros within five digits pass: "00080" gives 80, while "65536" is refused.
    if (t.isEmpty() || t.length() > 5 || ! t.containsOnly ("0123456789") || t.getIntValue() < 1 || t.getIntValue() > 65535)
        return {};

    return t.getIntValue();
}

std::optional<juce::String> OscSettings::parseAllowFrom (const juce::String& text)
{
    const auto t = text.trim();

    // An empty string is a valid answer here, distinct from the empty optional that reports a bad
    // entry.
    if (t.isEmpty())
        return juce::String();

    juce::StringArray entries;
    entries.addTokens (t, ",", {});
    entries.trim();

    for (const auto& entry : entries)
        if (! Ipv4Endpoint::parseDottedQuad (entry).has_value())
            return {};

    return entries.joinIntoString (", ");
}

std::vector<uint32_t> OscSettings::allowedAddresses (const juce::String& text)
{
    std::vector<uint32_t> result;
    juce::StringArray entries;
    entries.addTokens (text, ",", {});
    entries.trim();

    // Entries that do not parse are skipped rather than failing the list, so an empty result can
    // come from empty text or from text with no valid entry; pass text that parseAllowFrom() has
    // accepted.
    for (const auto& entry : entries)
        if (const auto address = Ipv4Endpoint::parseDottedQuad (entry))
            result.push_back (*address);

    return result;
}

OscSettings OscSettings::fromProperties (const juce::PropertySet& properties)
{
    OscSettings result;

    if (auto send = SyncSettings::parseSwitch (properties.getValue (sendKey)))
        result.send = *send;

    if (auto destination = SyncSettings::parseDestination (properties.getValue (destinationKey)))
        result.destination = *destination;

    if (auto address = parseAddress (properties.getValue (addressKey)))
        result.address = *address;

    if (auto format = parseFormat (properties.getValue (formatKey)))
        result.format = *format;

    if (auto listen = SyncSettings::parseSwitch (properties.getValue (listenKey)))
        result.listen = *listen;

    if (auto port = parsePort (properties.getValue (listenPortKey)))
        result.listenPort = *port;

    // The parser's result may hold empty text, which would replace the default interface, hence
    // the second test.
    if (auto address = SyncSettings::parseInterface (properties.getValue (listenInterfaceKey)); address.has_value() && address->isNotEmpty())
        result.listenInterface = *address;

    // A missing key reads as empty text, which parses and leaves the list open to any sender; only
    // text that fails to parse reaches the else branch and narrows it to loopback.
    if (auto allow = parseAllowFrom (properties.getValue (allowFromKey)))
        result.allowFrom = *allow;
    else
        result.allowFrom = "127.0.0.1";

    return result;
}

void OscSettings::toProperties (juce::PropertySet& properties) const
{
    properties.setValue (sendKey, send ? "1" : "0");
    properties.setValue (destinationKey, destination);
    properties.setValue (addressKey, address);
    properties.setValue (formatKey, formatName (format));
    properties.setValue (listenKey, listen ? "1" : "0");
    properties.setValue (listenPortKey, juce::String (listenPort));
    properties.setValue (listenInterfaceKey, listenInterface);
    properties.setValue (allowFromKey, allowFrom);
}
