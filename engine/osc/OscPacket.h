#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

//==============================================================================
/** A strict reader of OSC 1.0 datagrams, for what arrives from the network.

    It reads a message (an address that starts with '/', a type tag string that starts with
    ',', then the arguments) or a bundle of them, nested up to maxBundleDepth, into views of
    the datagram itself: nothing is allocated and nothing is copied. Only the types i, f, s,
    d and b are taken. Every string's padding must be zero bytes, every size must fit, and
    nothing may follow the last element: a datagram that breaks any rule is refused whole, so
    a half-read packet never runs half its commands. A bundle's time tag is read but not
    acted on: commands run when they arrive.
*/
namespace OscPacket
{
constexpr int maxArguments = 8;
constexpr int maxMessages = 16;
constexpr int maxBundleDepth = 4;

struct Argument
{
    char type = 0; // 'i', 'f', 's', 'd' or 'b'
    int32_t intValue = 0;
    float floatValue = 0.0f;
    double doubleValue = 0.0;
    std::string_view text;         // 's'
    const uint8_t* blob = nullptr; // 'b'
    size_t blobSize = 0;
};

struct Message
{
    std::string_view address;
    std::string_view types; // without the leading ','
    std::array<Argument, maxArguments> arguments {};
    int numArguments = 0;
};

enum class Error
{
    none,
    empty,       // no bytes, or a size that is not a multiple of four
    badString,   // an address or string that is not printable text ended and padded with zeros
    badTypeTags, // no ',' or a type this reader does not take
    tooManyArguments,
    truncated,     // an argument or element that runs past the end
    trailingBytes, // bytes after the last argument
    badBundle,     // a bundle header or element size that is wrong
    tooDeep,       // bundles nested deeper than maxBundleDepth
    tooManyMessages,
    numErrors
};

const char* describe (Error) noexcept;

struct Packet
{
    std::array<Message, maxMessages> messages {};
    int numMessages = 0;
    Error error = Error::none;

    bool isValid() const noexcept { return error == Error::none; }
};

/** Reads a whole datagram; on any error `numMessages` is 0. */
Packet parse (const uint8_t* data, size_t size) noexcept;

//==============================================================================
/** Writes one message into a fixed buffer, allocating nothing, so that a sending thread can
    build one per frame. Give the address and the type tags (without the ','), then one add
    per tag, in order; a message that does not fit, or an add that does not match its tag,
    leaves isValid() false.
*/
class Writer
{
public:
    static constexpr size_t capacity = 256;

    Writer (std::string_view address, std::string_view types) noexcept;

    Writer& addInt (int32_t) noexcept;
    Writer& addDouble (double) noexcept;
    Writer& addString (std::string_view) noexcept;

    /** True once every tag has its argument and everything fitted. */
    bool isValid() const noexcept { return ok && next == types.size(); }
    const uint8_t* data() const noexcept { return bytes.data(); }
    size_t size() const noexcept { return used; }

private:
    bool take (char type) noexcept;
    void putString (std::string_view) noexcept;
    void putBigEndian (uint64_t, int numBytes) noexcept;

    std::array<uint8_t, capacity> bytes {};
    size_t used = 0;
    std::string_view types;
    size_t next = 0;
    bool ok = true;
};
} // namespace OscPacket
