#pragma once

#include "engine/osc/OscFormat.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

//==============================================================================
/** OSC out (timecode, state and rate to a media server) and OSC control in, as kept in the
    engine's global settings file.
*/
struct OscSettings
{
    using Format = OscTimecodeFormat;

    static constexpr int defaultPort = 9000;
    static constexpr int defaultListenPort = 9001;
    static constexpr const char* defaultAddress = "/timecode";
    static constexpr const char* defaultListenInterface = "127.0.0.1";

    static constexpr const char* sendKey = "oscSend";
    static constexpr const char* destinationKey = "oscDestination";
    static constexpr const char* addressKey = "oscAddress";
    static constexpr const char* formatKey = "oscFormat";
    static constexpr const char* listenKey = "oscListen";
    static constexpr const char* listenPortKey = "oscListenPort";
    static constexpr const char* listenInterfaceKey = "oscListenInterface";
    static constexpr const char* allowFromKey = "oscAllowFrom";

    bool send = false;
    juce::String destination; // "HOST" or "HOST:PORT" as typed; empty sends nothing
    juce::String address = defaultAddress;
    Format format = Format::string;
    bool listen = false;
    int listenPort = defaultListenPort;
    juce::String listenInterface = defaultListenInterface;
    juce::String allowFrom; // comma list of dotted quads; empty for any sender

    /** "string", "fields" or "seconds". */
    static std::optional<Format> parseFormat (const juce::String&);
    static const char* formatName (Format) noexcept;

    /** An OSC address: '/' then printable characters without spaces or pattern characters,
        at most 64 of them.
    */
    static std::optional<juce::String> parseAddress (const juce::String&);

    /** A port from 1 to 65535, as plain digits. */
    static std::optional<int> parsePort (const juce::String&);

    /** Dotted quads separated by commas (spaces around them allowed), normalised to
        "a, b"; empty text for any sender. Nothing when any entry is not a dotted quad.
    */
    static std::optional<juce::String> parseAllowFrom (const juce::String&);

    /** The addresses of a list parseAllowFrom() takes, in host byte order. */
    static std::vector<uint32_t> allowedAddresses (const juce::String&);

    /** A value missing or garbled falls back to its default, except an allow list that does
        not read: then only this machine may send, never anyone.
    */
    static OscSettings fromProperties (const juce::PropertySet&);
    void toProperties (juce::PropertySet&) const;

    bool operator== (const OscSettings& o) const noexcept
    {
        return send == o.send && destination == o.destination && address == o.address && format == o.format
            && listen == o.listen && listenPort == o.listenPort && listenInterface == o.listenInterface
            && allowFrom == o.allowFrom;
    }

    bool operator!= (const OscSettings& o) const noexcept { return ! operator== (o); }
};
