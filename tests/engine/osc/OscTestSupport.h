#pragma once

#include "engine/osc/OscPacket.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

// Datagrams built by hand, for the cases the writer never makes.
namespace OscTestSupport
{
inline std::vector<uint8_t> bytesOf (const OscPacket::Writer& w)
{
    return { w.data(), w.data() + w.size() };
}

inline void putInt (std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back ((uint8_t) (v >> (8 * i)));
}

/** "#bundle", a zero time tag, then each element with its size. */
inline std::vector<uint8_t> bundleOf (std::initializer_list<std::vector<uint8_t>> elements)
{
    std::vector<uint8_t> out { '#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1 };

    for (const auto& e : elements)
    {
        putInt (out, (uint32_t) e.size());
        out.insert (out.end(), e.begin(), e.end());
    }

    return out;
}

inline OscPacket::Packet parse (const std::vector<uint8_t>& bytes)
{
    return OscPacket::parse (bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

struct Bytes
{
    std::vector<uint8_t> bytes;
};

/** A datagram and what the reader made of it, kept together: the packet's views point into
    the bytes.
*/
struct Parsed : Bytes, OscPacket::Packet
{
    explicit Parsed (std::vector<uint8_t> b) : Bytes { std::move (b) }, OscPacket::Packet (parse (bytes)) {}

    Parsed (const Parsed&) = delete;
    Parsed& operator= (const Parsed&) = delete;
};
} // namespace OscTestSupport
