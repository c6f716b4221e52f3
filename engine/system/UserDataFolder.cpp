/*
 * Asks the system for the application-data folder and builds sub-folder paths on it by joining
 * text; it creates no folder on the way.
 */
#include "UserDataFolder.h"

#if JUCE_WINDOWS
    #include <windows.h>
    #include <shlobj.h>
#endif

juce::String getUserApplicationDataPath()
{
#if JUCE_WINDOWS
    WCHAR path[MAX_PATH + 256] = {};

    // FALSE means that a missing folder is not created by the query.
    if (SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
        return juce::String (path);

    return {};
#else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName();
#endif
}

juce::String getUserApplicationDataSubFolder (const juce::StringArray& subFolders)
{
    const auto separator = juce::File::getSeparatorString();
    auto result = getUserApplicationDataPath() + separator;

    for (auto& name : subFolders)
        result << name << separator;

    return result;
}
