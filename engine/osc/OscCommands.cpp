/*
 * Turns a parsed OSC message into a command, or into the reason it was dropped. decode() strips
 * the prefix, finds the command's row in a table, compares the type tags, and only then calls the
 * row's decoder, which reads the first argument without checking its type again. Decoders write
 * straight into the caller's command, so its contents count only when the result is Drop::none.
 * Whether a timecode exists at a given rate is a separate question, answered by fitsRate().
 */
#include "OscCommands.h"

#include "engine/timecode/TimecodeArithmetic.h"

#include <cstring>

namespace OscCommands
{
namespace
{
using Decoder = Drop (*) (const OscPacket::Message&, OscCommand&);

bool readSwitch (const OscPacket::Message& m, OscCommand& c) noexcept
{
    const auto v = m.arguments[0].intValue;
    // Stored before the check, so a rejected 2 still ends up in the command; only the return value
    // says whether it counts.
    c.value = v;
    return v == 0 || v == 1;
}

bool copyWord (std::string_view text, OscCommand& c) noexcept
{
    // At most 15 characters fit the 16-byte array, which leaves room for the terminating zero.
    if (text.empty() || text.size() >= c.word.size())
        return false;

    for (const auto ch : text)
        if (! ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')))
            return false;

    // Clearing the whole array first supplies the terminator, since memcpy copies only the text,
    // and removes what a longer earlier word left behind.
    c.word = {};
    std::memcpy (c.word.data(), text.data(), text.size());
    return true;
}

Drop decodeSwitch (const OscPacket::Message& m, OscCommand& c) noexcept
{
    return readSwitch (m, c) ? Drop::none : Drop::invalidValue;
}

Drop decodeStart (const OscPacket::Message& m, OscCommand& c) noexcept
{
    return parseTimecode (m.arguments[0].text, false, c.negative, c.timecode) ? Drop::none : Drop::invalidValue;
}

Drop decodeOffset (const OscPacket::Message& m, OscCommand& c) noexcept
{
    return parseTimecode (m.arguments[0].text, true, c.negative, c.timecode) ? Drop::none : Drop::invalidValue;
}

Drop decodeRate (const OscPacket::Message& m, OscCommand& c) noexcept
{
    for (int i = 0; i < numGeneratorRates; ++i)
    {
        // The string must outlive the comparison below, because the view points into its memory.
        const auto name = getGeneratorRate (i).toFrameRate().toString();

        if (std::string_view (name.toRawUTF8()) == m.arguments[0].text)
        {
            // The index is what getGeneratorRate() takes, so the command holds a table position,
            // not frames per second.
            c.value = i;
            return Drop::none;
        }
    }

    return Drop::invalidValue;
}

Drop decodeWord (const OscPacket::Message& m, OscCommand& c) noexcept
{
    return copyWord (m.arguments[0].text, c) ? Drop::none : Drop::invalidValue;
}

// What the list means is the settings' to say; here only that it can be nothing but names.
Drop decodeList (const OscPacket::Message& m, OscCommand& c) noexcept
{
    const auto text = m.arguments[0].text;

    // The same bound as for a word, here 39 characters. Commas are accepted anywhere, so a text
    // such as ",," passes too.
    if (text.empty() || text.size() >= c.list.size())
        return Drop::invalidValue;

    for (const auto ch : text)
        if (! ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == ','))
            return Drop::invalidValue;

    c.list = {};
    std::memcpy (c.list.data(), text.data(), text.size());
    return Drop::none;
}

Drop decodeMtc (const OscPacket::Message& m, OscCommand& c) noexcept
{
    const auto text = m.arguments[0].text;
    // An unknown word leaves 0 here, the same as "qf"; the return value tells the two apart.
    c.value = text == "ff" ? 1 : 0;
    return text == "ff" || text == "qf" ? Drop::none : Drop::invalidValue;
}

Drop decodeNothing (const OscPacket::Message&, OscCommand&) noexcept
{
    return Drop::none;
}

struct Row
{
    const char* name;
    const char* types;
    OscCommand::Kind kind;
    Decoder decoder;
};

// The type string of a row is what guarantees its decoder the argument it reads, so the two must
// be changed together. Names are compared whole, which keeps "source" and "sources" apart.
const Row commandTable[] = {
    { "generate", "i", OscCommand::Kind::generate, decodeSwitch },
    { "start", "s", OscCommand::Kind::start, decodeStart },
    { "offset", "s", OscCommand::Kind::offset, decodeOffset },
    { "rate", "s", OscCommand::Kind::rate, decodeRate },
    { "source", "s", OscCommand::Kind::source, decodeWord },
    { "sources", "s", OscCommand::Kind::sources, decodeList },
    { "mtc", "s", OscCommand::Kind::mtc, decodeMtc },
    { "query", "", OscCommand::Kind::query, decodeNothing },
    { "subscribe", "i", OscCommand::Kind::subscribe, decodeSwitch },
};

bool readTwoDigits (std::string_view text, size_t at, int& value) noexcept
{
    // The length is tested first, so neither character is read past the end of the text.
    if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9')
        return false;

    value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return true;
}
} // namespace

const char* describe (Drop d) noexcept
{
    switch (d)
    {
        case Drop::none: return "taken";
        case Drop::sender: return "other sender";
        case Drop::oversize: return "oversize";
        case Drop::malformed: return "malformed";
        case Drop::unknownAddress: return "unknown address";
        case Drop::wrongTypes: return "wrong types";
        case Drop::invalidValue: return "invalid value";
        case Drop::overflowed: return "overflowed";
        case Drop::numDrops: break;
    }

    return "unknown";
}

Drop decode (const OscPacket::Message& message, OscCommand& command) noexcept
{
    const std::string_view address = message.address;
    const std::string_view ours (prefix);

    // An address that is just the prefix has no command name and is refused here as well.
    if (address.size() <= ours.size() || address.substr (0, ours.size()) != ours)
        return Drop::unknownAddress;

    const auto name = address.substr (ours.size());

    for (const auto& row : commandTable)
    {
        if (name != row.name)
            continue;

        if (message.types != row.types)
            return Drop::wrongTypes;

        // From here the command is modified even if the decoder then refuses the value; the
        // earlier returns leave it untouched.
        command.kind = row.kind;
        return row.decoder (message, command);
    }

    return Drop::unknownAddress;
}

bool parseTimecode (std::string_view text, bool allowSign, bool& negative, Timecode& timecode) noexcept
{
    // Written on every call, also when parsing fails, whereas the timecode is assigned only on
    // success. The sign is kept apart from the fields: "-01:00:00:00" gives negative true and
    // hours 1.
    negative = false;

    if (allowSign && ! text.empty() && (text[0] == '-' || text[0] == '+'))
    {
        negative = text[0] == '-';
        text.remove_prefix (1);
    }

    // Eleven characters remain once a sign is removed; the size test comes first, so the fixed
    // positions after it exist.
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || (text[8] != ':' && text[8] != ';' && text[8] != '.'))
        return false;

    Timecode t;

    if (! readTwoDigits (text, 0, t.hours) || ! readTwoDigits (text, 3, t.minutes) || ! readTwoDigits (text, 6, t.seconds)
        || ! readTwoDigits (text, 9, t.frames))
        return false;

    // The frame limit is that of the highest rate: 10:00:00:27 passes here, though 25 frames per
    // second has no such label.
    if (t.hours > 23 || t.minutes > 59 || t.seconds > 59 || t.frames > 29)
        return false;

    timecode = t;
    return true;
}

bool fitsRate (const Timecode& timecode, const FrameRate& rate) noexcept
{
    return TimecodeArithmetic::isValid (timecode, rate);
}
} // namespace OscCommands
