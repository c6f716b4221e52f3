#pragma once

#include <juce_core/juce_core.h>

/** The per-user folder where applications keep their settings: the roaming application-data
    folder on Windows, ~/.config on Linux (it follows HOME), ~/Library on macOS.

    Returns the full path without a trailing separator, or an empty string when the system
    cannot tell.
*/
juce::String getUserApplicationDataPath();

/** Joins the user's application-data folder and the given sub-folder names with the platform's
    separator, and ends the result with a separator, e.g. "/home/u/.config/Quillmarsh/Ticklane/".
*/
juce::String getUserApplicationDataSubFolder (const juce::StringArray& subFolders);
