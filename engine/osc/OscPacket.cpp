/*
 * Turns a raw OSC datagram into views of its messages, and builds single messages for sending.
 * parse() hands the datagram to parseElement(), which passes a message to parseMessage() or walks
 * a bundle and calls itself on each element; both take their fields through a bounds-checked
 * Reader. The first error ends the walk, and parse() then hides the messages already filled in.
 * Writer goes the other way: its constructor lays down address and tags, each add appends one
 * argument, and a failure at any step marks the message invalid for good.
 */
#include "OscPacket.h"

#include <cstring>

namespace OscPacket
{
namespace
{
constexpr char bundleTag[8] = { '#', 'b', 'u', 'n', 'd', 'l', 'e', 0 };

// A cursor over bytes it does not own. `position` must never pass `size`, or the subtraction in
// remaining() would wrap to a huge number, so whoever moves it checks the room first.
class Reader
{
public:
    Reader (const uint8_t* d, size_t n) noexcept : data (d), size (n) {}

    size_t remaining() const noexcept { return size - position; }

    bool readInt (int32_t& value) noexcept
    {
        if (remaining() < 4)
            return false;

        const auto* p = data + position;
        value = (int32_t) (((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3]);
        position += 4;
        return true;
    }

    bool readInt64 (uint64_t& value) noexcept
    {
        int32_t high = 0, low = 0;

        if (! readInt (high) || ! readInt (low))
            return false;

        // Both halves go through uint32_t: a low half of -1 would otherwise be sign-extended and
        // fill the high half with ones.
        value = ((uint64_t) (uint32_t) high << 32) | (uint64_t) (uint32_t) low;
        return true;
    }

    /** Printable ASCII up to a zero byte, padded with zeros to a multiple of four. */
    Error readString (std::string_view& text) noexcept
    {
        const auto start = position;
        auto end = start;

        while (end < size && data[end] != 0)
        {
            if (data[end] < 0x20 || data[end] > 0x7e)
                return Error::badString;

            ++end;
        }

        if (end >= size)
            return Error::truncated;

        // Adding 4 before rounding down leaves at least one zero byte after the text: 3 characters
        // take 4 bytes, 4 take 8.
        const auto padded = (end - start + 4) & ~(size_t) 3;

        if (padded > size - start)
            return Error::truncated;

        for (auto i = end; i < start + padded; ++i)
            if (data[i] != 0)
                return Error::badString;

        text = std::string_view ((const char*) data + start, end - start);
        position = start + padded;
        return Error::none;
    }

    Error readBlob (const uint8_t*& blob, size_t& blobSize) noexcept
    {
        int32_t length = 0;

        if (! readInt (length))
            return Error::truncated;

        // The sign is tested before the cast, which would turn -1 into a huge size. Bounding the
        // length here also keeps the rounding below from overflowing.
        if (length < 0 || (size_t) length > remaining())
            return Error::truncated;

        // A blob has no terminator, so 5 bytes take 8 but 8 bytes stay 8.
        const auto padded = ((size_t) length + 3) & ~(size_t) 3;

        if (padded > remaining())
            return Error::truncated;

        for (auto i = position + (size_t) length; i < position + padded; ++i)
            if (data[i] != 0)
                return Error::badString;

        blob = data + position;
        blobSize = (size_t) length;
        position += padded;
        return Error::none;
    }

    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

// An error can leave `message` half filled, so the caller counts it only on success.
Error parseMessage (const uint8_t* data, size_t size, Message& message) noexcept
{
    Reader reader (data, size);

    if (auto e = reader.readString (message.address); e != Error::none)
        return e;

    // Printable, no spaces, and no characters that OSC reserves for patterns: a command
    // names one address.
    if (message.address.size() < 2 || message.address[0] != '/')
        return Error::badString;

    for (const auto c : message.address)
        if (c == ' ' || c == '#' || c == '*' || c == '?' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',')
            return Error::badString;

    std::string_view tags;

    // Unprintable or badly padded tags are reported as a tag error; a string that runs out stays
    // truncated.
    if (auto e = reader.readString (tags); e != Error::none)
        return e == Error::badString ? Error::badTypeTags : e;

    if (tags.empty() || tags[0] != ',')
        return Error::badTypeTags;

    message.types = tags.substr (1);

    // Checked before the loop, which indexes the fixed argument array once per tag.
    if (message.types.size() > (size_t) maxArguments)
        return Error::tooManyArguments;

    message.numArguments = 0;

    for (const auto type : message.types)
    {
        auto& a = message.arguments[(size_t) message.numArguments++];
        a = {};
        a.type = type;

        switch (type)
        {
            case 'i':
                if (! reader.readInt (a.intValue))
                    return Error::truncated;
                break;

            case 'f':
            {
                int32_t bits = 0;

                if (! reader.readInt (bits))
                    return Error::truncated;

                // Copies the bit pattern; a cast would convert the integer's value instead.
                std::memcpy (&a.floatValue, &bits, sizeof (bits));
                break;
            }

            case 'd':
            {
                uint64_t bits = 0;

                if (! reader.readInt64 (bits))
                    return Error::truncated;

                std::memcpy (&a.doubleValue, &bits, sizeof (bits));
                break;
            }

            case 's':
                if (auto e = reader.readString (a.text); e != Error::none)
                    return e;
                break;

            case 'b':
                if (auto e = reader.readBlob (a.blob, a.blobSize); e != Error::none)
                    return e;
                break;

            default:
                return Error::badTypeTags;
        }
    }

    return reader.remaining() == 0 ? Error::none : Error::trailingBytes;
}

bool isBundle (const uint8_t* data, size_t size) noexcept
{
    return size >= sizeof (bundleTag) && std::memcmp (data, bundleTag, sizeof (bundleTag)) == 0;
}

Error parseElement (const uint8_t* data, size_t size, int depth, Packet& packet) noexcept
{
    // Rules out size 0 before data[0] is read below.
    if (size == 0 || (size & 3) != 0)
        return Error::empty;

    if (data[0] == '/')
    {
        if (packet.numMessages >= maxMessages)
            return Error::tooManyMessages;

        if (auto e = parseMessage (data, size, packet.messages[(size_t) packet.numMessages]); e != Error::none)
            return e;

        ++packet.numMessages;
        return Error::none;
    }

    // A leading '#' was at least meant as a bundle; anything else is taken for a malformed
    // address.
    if (! isBundle (data, size))
        return data[0] == '#' ? Error::badBundle : Error::badString;

    // The outermost bundle has depth 0, so with a limit of 4 the depths 0 to 3 pass and a fifth
    // bundle is refused. Messages inside the fourth are still read. This also bounds the
    // recursion.
    if (depth >= maxBundleDepth)
        return Error::tooDeep;

    Reader reader (data, size);
    reader.position = sizeof (bundleTag);
    uint64_t timeTag = 0;

    if (! reader.readInt64 (timeTag))
        return Error::badBundle;

    // A bundle with no elements is valid and adds no messages.
    while (reader.remaining() > 0)
    {
        int32_t length = 0;

        if (! reader.readInt (length))
            return Error::badBundle;

        // A length of zero, or one that is not a multiple of four, is refused here as a bad
        // bundle, before the recursive call could report it as empty.
        if (length <= 0 || (length & 3) != 0 || (size_t) length > reader.remaining())
            return Error::badBundle;

        if (auto e = parseElement (data + reader.position, (size_t) length, depth + 1, packet); e != Error::none)
            return e;

        reader.position += (size_t) length;
    }

    return Error::none;
}
} // namespace

const char* describe (Error e) noexcept
{
    switch (e)
    {
        case Error::none: return "none";
        case Error::empty: return "empty or unaligned";
        case Error::badString: return "bad string";
        case Error::badTypeTags: return "bad type tags";
        case Error::tooManyArguments: return "too many arguments";
        case Error::truncated: return "truncated";
        case Error::trailingBytes: return "trailing bytes";
        case Error::badBundle: return "bad bundle";
        case Error::tooDeep: return "bundles too deep";
        case Error::tooManyMessages: return "too many messages";
        case Error::numErrors: break;
    }

    return "unknown";
}

Packet parse (const uint8_t* data, size_t size) noexcept
{
    Packet packet;

    // Makes a null pointer end as Error::empty, whatever size came with it.
    if (data == nullptr)
        size = 0;

    packet.error = parseElement (data, size, 0, packet);

    // Messages before the faulty one were already counted; clearing the count keeps them from
    // being run.
    if (packet.error != Error::none)
        packet.numMessages = 0;

    return packet;
}

//==============================================================================
Writer::Writer (std::string_view address, std::string_view typeTags) noexcept : types (typeTags)
{
    putString (address);

    if (typeTags.size() > (size_t) maxArguments)
    {
        ok = false;
        return;
    }

    // The array needs no terminator of its own, as putString() takes the length and adds the
    // zeros.
    char tags[maxArguments + 1] = { ',' };
    std::memcpy (tags + 1, typeTags.data(), typeTags.size());
    putString (std::string_view (tags, typeTags.size() + 1));
}

// Matches an add against the next tag. `ok` is never set back to true, so after one mismatch or
// overflow later adds write nothing. `types` is a view, so the caller's tag text must outlive the
// adds.
bool Writer::take (char type) noexcept
{
    if (next >= types.size() || types[next] != type)
        ok = false;

    ++next;
    return ok;
}

void Writer::putString (std::string_view text) noexcept
{
    const auto padded = (text.size() + 4) & ~(size_t) 3;

    // `used` never exceeds `capacity`, so the subtraction cannot wrap. Text that does not fit is
    // left out whole, not cut.
    if (padded > capacity - used)
    {
        ok = false;
        return;
    }

    std::memcpy (bytes.data() + used, text.data(), text.size());
    std::memset (bytes.data() + used + text.size(), 0, padded - text.size());
    used += padded;
}

void Writer::putBigEndian (uint64_t value, int numBytes) noexcept
{
    if ((size_t) numBytes > capacity - used)
    {
        ok = false;
        return;
    }

    // Highest byte first: 0x01020304 in 4 bytes goes out as 01 02 03 04.
    for (int i = numBytes - 1; i >= 0; --i)
        bytes[used++] = (uint8_t) (value >> (8 * i));
}

Writer& Writer::addInt (int32_t value) noexcept
{
    if (take ('i'))
        putBigEndian ((uint32_t) value, 4);

    return *this;
}

Writer& Writer::addDouble (double value) noexcept
{
    uint64_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));

    if (take ('d'))
        putBigEndian (bits, 8);

    return *this;
}

Writer& Writer::addString (std::string_view text) noexcept
{
    if (take ('s'))
        putString (text);

    return *this;
}
} // namespace OscPacket
