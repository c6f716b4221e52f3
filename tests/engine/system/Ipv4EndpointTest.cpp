/*
 * Checks the conversion between text and an IPv4 address with a port, through tables of cases that
 * run in a loop. Strict dotted-quad parsing is tested first, then resolve, which adds host names,
 * a default port and an error text, and last the way back to text and through a packed integer.
 * Addresses are written as hex numbers with the first quad in the highest byte.
 */
#include "engine/system/Ipv4Endpoint.h"

#include <gtest/gtest.h>

TEST (Ipv4Endpoint, ReadsDottedQuadsAndNothingElse)
{
    // Parsing only, nothing is sent; the addresses stay in the loopback range all the same.
    struct Case
    {
        const char* text;
        std::optional<uint32_t> address;
    };

    const Case cases[] = {
        { "127.0.0.1", 0x7f000001u },
        { "0.0.0.0", 0u },
        { "127.255.255.255", 0x7fffffffu },
        { "127.0.0.10", 0x7f00000au },
        { "127.168.001.020", 0x7fa80114u },
        { "127.256.0.1", std::nullopt },
        { "127.0.1", std::nullopt },
        { "127.0.0.1.5", std::nullopt },
        { "127..0.1", std::nullopt },
        { "127.0.0.1 ", std::nullopt },
        { "-127.0.0.1", std::nullopt },
        { "127.0.0.0x1", std::nullopt },
        { "localhost", std::nullopt },
        { "", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Ipv4Endpoint::parseDottedQuad (c.text), c.address) << "'" << c.text << "'";
}

TEST (Ipv4Endpoint, ResolvesHostAndPortWithTheDefaultPort)
{
    struct Case
    {
        const char* text;
        uint32_t address;
        int port;
    };

    // "localhost" comes from the hosts file; no case here asks a name server.
    const Case cases[] = {
        { "127.0.0.1", 0x7f000001u, 6454 },
        { "127.0.0.1:7000", 0x7f000001u, 7000 },
        { " 127.0.0.5:1 ", 0x7f000005u, 1 },
        { "127.255.255.255:65535", 0x7fffffffu, 65535 },
        { "localhost", 0x7f000001u, 6454 },
        { "localhost:9000", 0x7f000001u, 9000 },
    };

    for (const auto& c : cases)
    {
        // A fresh string for each case, so an error left by one cannot show up in the next.
        juce::String error;
        const auto endpoint = Ipv4Endpoint::resolve (c.text, 6454, error);
        // Has to stop the test here, as the lines below dereference the endpoint.
        ASSERT_TRUE (endpoint.has_value()) << c.text << ": " << error;
        EXPECT_EQ (endpoint->address, c.address) << c.text;
        EXPECT_EQ (endpoint->port, c.port) << c.text;
        EXPECT_TRUE (error.isEmpty()) << c.text;
    }
}

TEST (Ipv4Endpoint, SaysWhyItRefusesADestination)
{
    struct Case
    {
        const char* text;
        // A word the error has to contain, so the rest of the message can be reworded without
        // breaking the test.
        const char* errorMentions;
    };

    const Case cases[] = {
        { "127.0.0.1:0", "port" },
        { "127.0.0.1:65536", "port" },
        { "127.0.0.1:", "port" },
        { "127.0.0.1:x", "port" },
        { "127.0.0.1:-5", "port" },
        { ":6454", "no host" },
        { "", "no host" },
        { "::1", "IPv6" },
        { "[::1]:6454", "IPv6" },
        { "127.0.0.300", "neither" },
        { "127.1", "neither" },
        { "under_score", "neither" },
        { "two words", "neither" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (Ipv4Endpoint::resolve (c.text, 6454, error).has_value()) << c.text;
        EXPECT_TRUE (error.contains (c.errorMentions)) << c.text << ": " << error;
        EXPECT_FALSE (error.containsChar ('\n')) << c.text;
    }
}

TEST (Ipv4Endpoint, PrintsAndPacksBothParts)
{
    const Ipv4Endpoint endpoint { 0x7fa80114u, 6454 };
    EXPECT_EQ (endpoint.addressText(), "127.168.1.20");
    EXPECT_EQ (endpoint.toString(), "127.168.1.20:6454");

    for (const auto& e : { endpoint, Ipv4Endpoint { 0x7fffffffu, 65535 }, Ipv4Endpoint { 0, 1 } })
    {
        EXPECT_EQ (Ipv4Endpoint::unpack (e.pack()), e) << e.toString();
        // Holds even for address 0, where the port of 1 alone keeps the packed value from being
        // zero.
        EXPECT_NE (e.pack(), 0u) << e.toString();
    }

    // Each pair differs in one part only, so a comparison that skipped the port or the address
    // would fail.
    EXPECT_NE ((Ipv4Endpoint { 0x7f000001u, 1000 }), (Ipv4Endpoint { 0x7f000001u, 1001 }));
    EXPECT_NE ((Ipv4Endpoint { 0x7f000001u, 1000 }), (Ipv4Endpoint { 0x7f000002u, 1000 }));
}
