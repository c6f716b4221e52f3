#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** Guards the settings files, which the framework reads as XML, against what would make its
    reader misbehave. The reader takes the text for UTF-8 on trust: on bytes that are none it
    reads past its buffer or never returns, so a file damaged by a full disk, a crash while
    saving or a stray editor would keep the program from starting at all.
*/
namespace SettingsFileCheck
{
/** Far more than any settings file of the program's holds. */
constexpr juce::int64 largestFileBytes = 4 * 1024 * 1024;

/** Whether `bytes` is text the framework's XML reader can be given: UTF-8, of a sensible
    size, in the form the program writes its settings (a declaration, elements with
    attributes, comments, white space between them).
*/
bool isReadable (const void* bytes, size_t size) noexcept;

/** Moves `file` aside, as the same name with ".damaged" added (replacing an older one), when
    isReadable() says it is not, so that the program starts with its defaults and the
    old file is still there to look at. Returns one line that says so, or nothing when the file
    is fine or absent.
*/
juce::String setAsideIfUnreadable (const juce::File& file);
} // namespace SettingsFileCheck
