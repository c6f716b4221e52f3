/*
 * Decides whether the bytes of a settings file may go to the framework's XML reader, and renames a
 * file that fails. setAsideIfUnreadable() checks the size on disk, loads the file and asks
 * isReadable(), which checks size and UTF-8 and then runs one WrittenFormReader over the text.
 * That reader builds nothing: it moves a single position forward through the buffer, and the first
 * thing it does not know ends the read with a no. The check has to run before the file is parsed,
 * or it comes too late.
 */
#include "SettingsFileCheck.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace SettingsFileCheck
{

namespace
{
/** Reads the XML the program's settings files are written in, and nothing more: a
    declaration, then one element of elements with attributes, comments and white space
    between them, attribute values whose references are whole. The framework's reader has
    loops and reads past its text on much else (text between elements with instructions or
    references in it, document types and their entities), none of which the program writes.
*/
class WrittenFormReader
{
public:
    WrittenFormReader (const char* textToRead, size_t size) : text (textToRead), end (size) {}

    bool read()
    {
        skipSpace();

        if (startsWith ("<?xml"))
        {
            if (! skipPast ("?>"))
                return false;
        }

        // Names of the elements still open, innermost last, as views into the text rather than
        // copies. The depth test below still lets an element in with 32 open, so this holds at
        // most 33.
        std::vector<std::string_view> open;
        bool rootSeen = false;

        for (;;)
        {
            skipSpace();

            // White space alone or a lone declaration passes too, since no element is open; "<a>"
            // without its end tag does not.
            if (pos == end)
                return open.empty();

            if (text[pos] != '<')
                return false;

            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;

                continue;
            }

            if (pos + 1 < end && text[pos + 1] == '/')
            {
                pos += 2;
                const auto name = readName();

                // The end tag must name the innermost open element: "<a><b></a>" stops here
                // because "b" is last. open.empty() is tested first because back() needs an
                // element.
                if (name.empty() || open.empty() || open.back() != name || ! expect ('>'))
                    return false;

                open.pop_back();
                continue;
            }

            // One document element, nested no deeper than the program writes by far.
            if ((open.empty() && rootSeen) || open.size() > 32)
                return false;

            ++pos;
            const auto name = readName();

            // Document types, CDATA sections and later instructions end here, as '!' and '?' are
            // not name characters.
            if (name.empty())
                return false;

            rootSeen = true;

            if (! readAttributes())
                return false;

            // An element closed in its own tag has no end tag to wait for, so it is not pushed.
            if (startsWith ("/>"))
                pos += 2;
            else if (expect ('>'))
                open.push_back (name);
            else
                return false;
        }
    }

private:
    static bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':';
    }

    bool startsWith (const char* literal) const noexcept
    {
        const auto length = std::strlen (literal);
        // pos never passes end, so the unsigned subtraction cannot wrap; the length test comes
        // first to keep memcmp inside the buffer.
        return end - pos >= length && std::memcmp (text + pos, literal, length) == 0;
    }

    bool skipPast (const char* literal) noexcept
    {
        const auto length = std::strlen (literal);

        for (; pos + length <= end; ++pos)
        {
            if (std::memcmp (text + pos, literal, length) == 0)
            {
                pos += length;
                return true;
            }
        }

        return false;
    }

    void skipSpace() noexcept
    {
        while (pos < end && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
    }

    bool expect (char c) noexcept
    {
        skipSpace();

        if (pos >= end || text[pos] != c)
            return false;

        ++pos;
        return true;
    }

    std::string_view readName() noexcept
    {
        const auto start = pos;

        while (pos < end && isNameChar (text[pos]))
            ++pos;

        return { text + start, pos - start };
    }

    bool readAttributes() noexcept
    {
        for (;;)
        {
            skipSpace();

            // Leaves the '/' or '>' unread for read(), which tells the two endings apart and
            // refuses a tag cut off by the end of the text.
            if (pos >= end || text[pos] == '/' || text[pos] == '>')
                return true;

            if (readName().empty() || ! expect ('='))
                return false;

            skipSpace();

            if (pos >= end || (text[pos] != '"' && text[pos] != '\''))
                return false;

            const auto quote = text[pos++];

            // The bytes of a multi-byte UTF-8 character are 0x80 or above, so none is mistaken for
            // the quote, '<' or '&'.
            while (pos < end && text[pos] != quote)
            {
                if (text[pos] == '<')
                    return false;

                if (text[pos] != '&')
                    ++pos;
                else if (! readReference())
                    return false;
            }

            if (pos >= end)
                return false;

            ++pos;
        }
    }

    /** At an '&': a reference the writer makes, whole, moved past. */
    bool readReference() noexcept
    {
        for (const auto* named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
        {
            if (startsWith (named))
            {
                pos += std::strlen (named);
                return true;
            }
        }

        if (! startsWith ("&#"))
            return false;

        pos += 2;
        const bool hex = pos < end && (text[pos] == 'x' || text[pos] == 'X');
        pos += hex ? 1 : 0;
        const auto digits = pos;

        while (pos < end
               && (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[pos]) >= 0
                       : (text[pos] >= '0' && text[pos] <= '9')))
            ++pos;

        // Six hex or seven decimal digits are enough for the highest code point: "&#x10FFFF;" and
        // "&#1114111;" both pass.
        if (pos == digits || pos - digits > (hex ? 6u : 7u) || pos >= end || text[pos] != ';')
            return false;

        ++pos;
        return true;
    }

    const char* const text;
    const size_t end;
    size_t pos = 0;
};
} // namespace

bool isReadable (const void* bytes, size_t size) noexcept
{
    // Comes first because the size is cast to int below, which this limit keeps in range.
    if (size > (size_t) largestFileBytes)
        return false;

    // Returns before `bytes` is touched, so a null pointer is fine with size 0.
    if (size == 0)
        return true;

    const auto* text = static_cast<const char*> (bytes);

    // isValidString() stops at a zero byte, and so does the reader, which is harmless.
    return juce::CharPointer_UTF8::isValidString (text, (int) size) && WrittenFormReader (text, size).read();
}

juce::String setAsideIfUnreadable (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::MemoryBlock content;

    // The size on disk is tested first so that a huge file is not loaded into memory. A file that
    // cannot be loaded is treated like a damaged one.
    if (file.getSize() <= largestFileBytes && file.loadFileAsData (content) && isReadable (content.getData(), content.getSize()))
        return {};

    // The whole name is kept, extension included: "a.xml" becomes "a.xml.damaged" in the same
    // folder.
    const auto aside = file.getSiblingFile (file.getFileName() + ".damaged");
    aside.deleteFile();

    if (! file.moveFileTo (aside))
        return file.getFullPathName() + " is damaged and cannot be moved aside: delete it to start with the defaults";

    return file.getFullPathName() + " was damaged (no text the program can read): moved aside as "
        + aside.getFileName() + "; the defaults apply";
}

} // namespace SettingsFileCheck
