#pragma once

#include <juce_core/juce_core.h>

namespace TemporaryFolders
{
/** A folder below the system's temporary folder whose name no other test process picks.

    ctest runs each case as a process of its own, two at a time, and getNonexistentChildFile()
    only finds a name that is free at the moment it looks: two cases starting together got the
    same folder, and one deleted it under the other. Not created here.
*/
inline juce::File unique (const juce::String& prefix)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile (prefix + "-" + juce::Uuid().toDashedString());
}
} // namespace TemporaryFolders
