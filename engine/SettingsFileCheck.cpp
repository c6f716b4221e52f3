#include "SettingsFileCheck.h"

namespace SettingsFileCheck
{

namespace
{
/** Whether the text holds markup the framework's reader cannot be trusted with and the
    program never writes: a processing instruction past the declaration at the start (between
    two runs of text the reader steps back over it for ever), a document type or an entity
    declaration (which it expands without bound), a character reference cut short. Comments
    are fine.
*/
bool holdsMarkupNeverWritten (const char* text, size_t size) noexcept
{
    size_t start = 0;

    while (start < size && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) text[start]))
        ++start;

    for (size_t i = start; i + 1 < size; ++i)
    {
        if (text[i] != '<')
            continue;

        if (text[i + 1] == '?' && i != start)
            return true;

        if (text[i + 1] == '!' && ! (i + 3 < size && text[i + 2] == '-' && text[i + 3] == '-'))
            return true;
    }

    // A character reference is written whole, as "&#10;" or "&#x1F;"; the reader steps past
    // the end of the text after one cut short.
    for (size_t i = 0; i + 1 < size; ++i)
    {
        if (text[i] != '&' || text[i + 1] != '#')
            continue;

        auto j = i + 2;
        const bool hex = j < size && (text[j] == 'x' || text[j] == 'X');
        j += hex ? 1 : 0;
        const auto digitsStart = j;

        while (j < size && (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[j]) >= 0
                                : (text[j] >= '0' && text[j] <= '9')))
            ++j;

        if (j == digitsStart || j - digitsStart > (hex ? 8u : 12u) || j >= size || text[j] != ';')
            return true;
    }

    return false;
}
} // namespace

bool isReadable (const void* bytes, size_t size) noexcept
{
    if (size > (size_t) largestFileBytes)
        return false;

    if (size == 0)
        return true;

    const auto* text = static_cast<const char*> (bytes);

    // isValidString() stops at a zero byte, and so does the reader, which is harmless.
    return juce::CharPointer_UTF8::isValidString (text, (int) size) && ! holdsMarkupNeverWritten (text, size);
}

juce::String setAsideIfUnreadable (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::MemoryBlock content;

    if (file.getSize() <= largestFileBytes && file.loadFileAsData (content) && isReadable (content.getData(), content.getSize()))
        return {};

    const auto aside = file.getSiblingFile (file.getFileName() + ".damaged");
    aside.deleteFile();

    if (! file.moveFileTo (aside))
        return file.getFullPathName() + " is damaged and cannot be moved aside: delete it to start with the defaults";

    return file.getFullPathName() + " was damaged (no text the program can read): moved aside as "
        + aside.getFileName() + "; the defaults apply";
}

} // namespace SettingsFileCheck
