#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

//==============================================================================
/** An IPv4 address and UDP port, held as numbers so that threads can copy and compare them
    without allocating.
*/
struct Ipv4Endpoint
{
    uint32_t address = 0; // host byte order: 127.0.0.1 is 0x7f000001
    int port = 0;

    /** "192.168.1.20". */
    juce::String addressText() const;

    /** "192.168.1.20:6454". */
    juce::String toString() const;

    /** Packs both into one number, for an atomic; never 0 for a port above 0. */
    uint64_t pack() const noexcept { return ((uint64_t) address << 16) | (uint64_t) (port & 0xffff); }
    static Ipv4Endpoint unpack (uint64_t packed) noexcept { return { (uint32_t) (packed >> 16), (int) (packed & 0xffff) }; }

    bool operator== (const Ipv4Endpoint& other) const noexcept { return address == other.address && port == other.port; }
    bool operator!= (const Ipv4Endpoint& other) const noexcept { return ! operator== (other); }

    //==============================================================================
    /** Reads four decimal numbers 0 to 255 separated by dots, and nothing else. */
    static std::optional<uint32_t> parseDottedQuad (const juce::String&);

    /** Reads "HOST" or "HOST:PORT", where HOST is a dotted quad or a host name. A host name is
        looked up here, which can take seconds: call this on the message thread or a thread of
        its own, never on the audio thread. On failure `error` gets a line that says why.
    */
    static std::optional<Ipv4Endpoint> resolve (const juce::String& hostAndPort, int defaultPort, juce::String& error);
};
