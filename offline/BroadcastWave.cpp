#include "BroadcastWave.h"

#include <cstring>
#include <memory>
#include <vector>

namespace BroadcastWave
{
namespace
{
struct Chunk
{
    char id[5] {};
    juce::int64 headerOffset = 0; // where its eight-byte header starts
    juce::uint32 size = 0;        // of the body, without the pad byte
};

/** A chunk id as an error line can show it: any byte but printable ASCII as \xNN. */
juce::String printableId (const char (&id)[5])
{
    juce::String text;

    for (int i = 0; i < 4; ++i)
    {
        const auto b = (juce::uint8) id[i];
        text << (b >= 0x20 && b < 0x7f ? juce::String::charToString ((juce::juce_wchar) b)
                                       : "\\x" + juce::String::toHexString ((int) b).paddedLeft ('0', 2));
    }

    return text;
}

/** The chunks of a RIFF WAVE file in order, or an error line. */
juce::String listChunks (juce::InputStream& in, std::vector<Chunk>& chunks)
{
    char header[12] {};

    if (in.read (header, 12) != 12 || std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "WAVE", 4) != 0)
        return std::memcmp (header, "RF64", 4) == 0 ? "is an RF64 file, which has no room for a bext chunk here"
                                                    : "is not a RIFF WAVE file";

    const auto length = in.getTotalLength();

    for (juce::int64 pos = 12; pos + 8 <= length;)
    {
        in.setPosition (pos);
        Chunk c;

        if (in.read (c.id, 4) != 4)
            return "is cut short";

        c.headerOffset = pos;
        c.size = (juce::uint32) in.readInt();

        if (pos + 8 + (juce::int64) c.size > length)
            return "is cut short in its '" + printableId (c.id) + "' chunk";

        chunks.push_back (c);
        pos += 8 + (juce::int64) c.size + (c.size & 1);
    }

    return {};
}

// The result points into `chunks`, so it holds only while that vector lives unchanged. Of several
// chunks with the same id the first wins.
const Chunk* findChunk (const std::vector<Chunk>& chunks, const char* id)
{
    for (auto& c : chunks)
        if (std::memcmp (c.id, id, 4) == 0)
            return &c;

    return nullptr;
}

bool copyBytes (juce::InputStream& in, juce::OutputStream& out, juce::int64 from, juce::int64 count)
{
    in.setPosition (from);
    return out.writeFromInputStream (in, count) == count;
}

/** The chunk `id` of the file `in` reads; nothing when the file cannot be read or has none. */
std::optional<Chunk> findChunkIn (juce::FileInputStream& in, const char* id)
{
    std::vector<Chunk> chunks;

    if (in.failedToOpen() || listChunks (in, chunks).isNotEmpty())
        return std::nullopt;

    // Returned as a copy, because the vector the pointer leads into ends with this call.
    if (const auto* chunk = findChunk (chunks, id))
        return *chunk;

    return std::nullopt;
}
} // namespace

//==============================================================================
std::optional<juce::uint64> readTimeReference (const juce::File& file)
{
    juce::FileInputStream in (file);
    const auto bext = findChunkIn (in, "bext");

    // The field ends at 338 + 8 = 346 bytes into the body; with a shorter one the read would run
    // on past the chunk.
    if (! bext.has_value() || bext->size < (juce::uint32) timeReferenceOffset + 8)
        return std::nullopt;

    in.setPosition (bext->headerOffset + 8 + timeReferenceOffset);
    return (juce::uint64) in.readInt64();
}

namespace
{
/** Calls `visit (id, headerOffset, size, fitsInFile)` for each chunk header of a RIFF WAVE
    file, in order, until it returns false or the file ends; whether there was a RIFF WAVE
    header at all. Unlike listChunks() it reads on past a chunk that claims more than the file
    holds, as the framework's reader does with the chunks it knows.
*/
template <typename Visit>
bool walkChunks (juce::FileInputStream& in, Visit&& visit)
{
    char header[12] {};

    if (in.failedToOpen() || in.read (header, 12) != 12 || std::memcmp (header, "RIFF", 4) != 0
        || std::memcmp (header + 8, "WAVE", 4) != 0)
        return false;

    const auto length = in.getTotalLength();

    for (juce::int64 pos = 12; pos + 8 <= length;)
    {
        in.setPosition (pos);
        char id[5] {};
        in.read (id, 4);
        const auto size = (juce::uint32) in.readInt();

        if (! visit (id, pos, size, pos + 8 + (juce::int64) size <= length))
            break;

        pos += 8 + (juce::int64) size + (size & 1);
    }

    return true;
}
} // namespace

std::optional<DeclaredFormat> readDeclaredFormat (const juce::File& file)
{
    // Only the chunks up to the format matter: a recording cut short in its audio still
    // declares its format, and is read as far as it goes.
    juce::FileInputStream in (file);
    std::optional<DeclaredFormat> format;

    walkChunks (in, [&] (const char (&id)[5], juce::int64 pos, juce::uint32 size, bool fits) {
        if (! fits || std::memcmp (id, "fmt ", 4) != 0)
            return fits;

        if (size >= 16)
        {
            in.setPosition (pos + 8 + 2);
            const auto numChannels = (int) (juce::uint16) in.readShort();
            format = DeclaredFormat { numChannels, (juce::uint32) in.readInt() };
        }

        return false;
    });

    return format;
}

int mostDeclaredChannels (const juce::File& file)
{
    // The framework's reader takes each format chunk it meets, and reads its fields whatever
    // length the chunk claims.
    juce::FileInputStream in (file);
    int most = 0;

    walkChunks (in, [&] (const char (&id)[5], juce::int64 pos, juce::uint32, bool) {
        if (std::memcmp (id, "fmt ", 4) == 0 && pos + 12 <= in.getTotalLength())
        {
            in.setPosition (pos + 8 + 2);
            most = juce::jmax (most, (int) (juce::uint16) in.readShort());
        }

        return true;
    });

    return most;
}

std::optional<juce::Range<juce::int64>> findAudioData (const juce::File& file)
{
    juce::FileInputStream in (file);
    const auto data = findChunkIn (in, "data");

    if (! data.has_value())
        return std::nullopt;

    // The end is exclusive and leaves out a pad byte: a header at 36 with size 1000 gives 44 to
    // 1044.
    const auto start = data->headerOffset + 8;
    return juce::Range<juce::int64> (start, start + (juce::int64) data->size);
}

std::optional<juce::String> findChunkPastEnd (const juce::File& file)
{
    juce::FileInputStream in (file);
    std::optional<juce::String> pastEnd;

    walkChunks (in, [&] (const char (&id)[5], juce::int64, juce::uint32, bool fits) {
        // A recording cut short ends in its audio, which is read as far as it goes.
        if (! fits && std::memcmp (id, "data", 4) != 0)
            pastEnd = printableId (id);

        return fits;
    });

    return pastEnd;
}

juce::MemoryBlock makeBextChunk (juce::uint64 timeReference)
{
    juce::MemoryBlock body (bextChunkSize, true);
    auto* bytes = static_cast<juce::uint8*> (body.getData());

    // Low byte first, as RIFF stores numbers: 172800000 (0x0A4CB800, one hour at 48000 Hz) becomes
    // 00 B8 4C 0A and four zeros.
    for (int i = 0; i < 8; ++i)
        bytes[timeReferenceOffset + i] = (juce::uint8) (timeReference >> (8 * i));

    bytes[timeReferenceOffset + 8] = 1; // version
    return body;
}

juce::String writeTimeReference (const juce::File& source, const juce::File& destination, juce::uint64 timeReference)
{
    const auto name = source.getFullPathName();
    // Closed before the temporary file replaces the destination, which may be this file.
    auto input = std::make_unique<juce::FileInputStream> (source);
    auto& in = *input;

    if (in.failedToOpen())
        return name + ": cannot be opened for reading";

    std::vector<Chunk> chunks;

    if (auto error = listChunks (in, chunks); error.isNotEmpty())
        return name + ": " + error;

    const auto* bext = findChunk (chunks, "bext");
    const auto* data = findChunk (chunks, "data");

    if (data == nullptr)
        return name + ": has no audio data chunk";

    if (bext != nullptr && bext->size < (juce::uint32) timeReferenceOffset + 8)
        return name + ": its bext chunk is too short to hold a time stamp";

    const auto outName = destination.getFullPathName();

    if (destination.isDirectory())
        return outName + ": is a folder";

    if (! destination.getParentDirectory().isDirectory())
        return outName + ": the folder does not exist";

    juce::TemporaryFile temp (destination);

    {
        juce::FileOutputStream out (temp.getFile());

        if (out.failedToOpen())
            return outName + ": cannot write here (" + out.getStatus().getErrorMessage() + ")";

        const auto length = in.getTotalLength();
        bool ok = true;

        if (bext != nullptr)
        {
            // Everything as it was, but the eight bytes of the time stamp.
            const auto at = bext->headerOffset + 8 + timeReferenceOffset;
            // For a bext header at 12 the stamp lies at 12 + 8 + 338 = 358 and copying resumes at
            // 366. The first step that fails skips the rest.
            ok = copyBytes (in, out, 0, at) && out.writeInt64 ((juce::int64) timeReference)
                && copyBytes (in, out, at + 8, length - at - 8);
        }
        else
        {
            // A new chunk in front of the audio, where readers look for it; the RIFF size grows
            // by it and every other chunk follows unchanged.
            const auto body = makeBextChunk (timeReference);
            // The old size is length - 8, and the new chunk adds an eight-byte header and 602
            // bytes of body: 1044 bytes of file give 1646. The body's even size needs no pad byte.
            const auto riffSize = (juce::uint32) (length - 8 + 8 + (juce::int64) body.getSize());
            ok = out.write ("RIFF", 4) && out.writeInt ((int) riffSize)
                && copyBytes (in, out, 8, data->headerOffset - 8)
                && out.write ("bext", 4) && out.writeInt ((int) body.getSize()) && out.write (body.getData(), body.getSize())
                && copyBytes (in, out, data->headerOffset, length - data->headerOffset);
        }

        // Flushed before the status is read, so that an error in writing out buffered bytes is
        // seen too. The block then closes the stream before the file is moved.
        out.flush();

        if (! ok || out.getStatus().failed())
            return outName + ": writing failed (disk full?)";
    }

    input.reset();

    if (! temp.overwriteTargetFileWithTemporary())
        return outName + ": cannot be replaced";

    return {};
}
}
