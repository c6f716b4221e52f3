#include "SettingsFileCheck.h"

namespace SettingsFileCheck
{

bool isReadable (const void* bytes, size_t size) noexcept
{
    if (size > (size_t) largestFileBytes)
        return false;

    // isValidString() stops at a zero byte, and so does the reader, which is harmless.
    return size == 0 || juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes), (int) size);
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
