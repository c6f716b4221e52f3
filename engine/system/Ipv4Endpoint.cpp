/*
 * Turns text into an IPv4 address and port, and back into text. resolve() checks the shape of its
 * input first, then the port, then the host: a dotted quad is read directly by parseDottedQuad(),
 * and a plausible name goes to the system's resolver through lookUpHostName(). The cheap checks
 * come first because the lookup can block. Addresses stay in host byte order throughout, so the
 * shifts here work alike on any processor.
 */
#include "Ipv4Endpoint.h"

#if JUCE_WINDOWS
    #include <winsock2.h>
    #include <ws2tcpip.h>
#else
    #include <netdb.h>
    #include <netinet/in.h>
    #include <sys/socket.h>
#endif

namespace
{
// The static runs WSAStartup once per process and keeps its outcome, so a failed start is reported
// to later callers too, without another attempt.
bool startSockets()
{
#if JUCE_WINDOWS
    // getaddrinfo needs Winsock started; a socket made earlier may not have done it yet.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup (MAKEWORD (2, 2), &data) == 0;
    }();
    return started;
#else
    return true;
#endif
}

std::optional<uint32_t> lookUpHostName (const juce::String& host)
{
    if (! startSockets())
        return std::nullopt;

    addrinfo hints {};
    // Asking for IPv4 keeps out addresses that would not fit 32 bits; naming one socket type stops
    // the resolver from listing an address once per type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* info = nullptr;

    if (getaddrinfo (host.toRawUTF8(), nullptr, &hints, &info) != 0 || info == nullptr)
        return std::nullopt;

    std::optional<uint32_t> result;

    // The first usable entry wins. The resolver gives network byte order, hence ntohl.
    for (auto* i = info; i != nullptr && ! result.has_value(); i = i->ai_next)
        if (i->ai_family == AF_INET && i->ai_addr != nullptr)
            result = ntohl (reinterpret_cast<const sockaddr_in*> (i->ai_addr)->sin_addr.s_addr);

    // The address has been copied into result by now, so the list can go.
    freeaddrinfo (info);
    return result;
}
} // namespace

//==============================================================================
juce::String Ipv4Endpoint::addressText() const
{
    return juce::String ((address >> 24) & 0xff) + "." + juce::String ((address >> 16) & 0xff) + "."
        + juce::String ((address >> 8) & 0xff) + "." + juce::String (address & 0xff);
}

juce::String Ipv4Endpoint::toString() const
{
    return addressText() + ":" + juce::String (port);
}

std::optional<uint32_t> Ipv4Endpoint::parseDottedQuad (const juce::String& text)
{
    // Empty tokens are kept, so "1.2.3." also yields four parts and is refused below for its empty
    // last one.
    juce::StringArray parts;
    parts.addTokens (text, ".", {});

    if (parts.size() != 4)
        return std::nullopt;

    uint32_t result = 0;

    for (const auto& part : parts)
    {
        // At most three digits also keeps getIntValue() from overflowing. Leading zeros stay
        // decimal: "010" is 10.
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789"))
            return std::nullopt;

        const auto value = part.getIntValue();

        if (value > 255)
            return std::nullopt;

        result = (result << 8) | (uint32_t) value;
    }

    return result;
}

std::optional<Ipv4Endpoint> Ipv4Endpoint::resolve (const juce::String& hostAndPort, int defaultPort, juce::String& error)
{
    const auto text = hostAndPort.trim();

    // With no colon both searches give -1, and with one they give the same index; they differ from
    // two colons on.
    if (text.containsChar ('[') || text.indexOfChar (':') != text.lastIndexOfChar (':'))
    {
        error = "'" + text + "' looks like an IPv6 address; give an IPv4 address or a host name";
        return std::nullopt;
    }

    // Without a colon this is the whole text, and the default port below stands.
    const auto host = text.upToFirstOccurrenceOf (":", false, false);
    Ipv4Endpoint result { 0, defaultPort };

    if (text.containsChar (':'))
    {
        const auto portText = text.fromFirstOccurrenceOf (":", false, false);

        if (portText.isEmpty() || portText.length() > 5 || ! portText.containsOnly ("0123456789")
            || portText.getIntValue() < 1 || portText.getIntValue() > 65535)
        {
            error = "the port in '" + text + "' must be a number from 1 to 65535";
            return std::nullopt;
        }

        result.port = portText.getIntValue();
    }

    if (host.isEmpty())
    {
        error = "'" + text + "' names no host";
        return std::nullopt;
    }

    if (const auto quad = parseDottedQuad (host))
    {
        result.address = *quad;
        return result;
    }

    // What is left may still be numeric (such as "10.1"), which the lookup would read in the
    // old shorthand; only letters, digits, dots and hyphens make a host name.
    if (host.containsOnly ("0123456789.") || ! host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-"))
    {
        error = "'" + host + "' is neither an IPv4 address nor a host name";
        return std::nullopt;
    }

    if (const auto looked = lookUpHostName (host))
    {
        result.address = *looked;
        return result;
    }

    error = "cannot find the host '" + host + "'";
    return std::nullopt;
}
