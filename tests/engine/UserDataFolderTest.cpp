/*
 * Checks how application data paths are built, and that the tests run under a temporary home.
 */
#include <gtest/gtest.h>

#include "engine/UserDataFolder.h"

TEST (UserDataFolder, FollowsHomeAndJoinsSubFolders)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto sep = juce::File::getSeparatorString();

#if JUCE_LINUX
    EXPECT_EQ (getUserApplicationDataPath(), home.getChildFile (".config").getFullPathName());
#endif

    // The expected path ends in a separator, so the last name gets one too.
    EXPECT_EQ (getUserApplicationDataSubFolder ({ "Quillmarsh", "Ticklane" }),
               getUserApplicationDataPath() + sep + "Quillmarsh" + sep + "Ticklane" + sep);
}

TEST (TestHarness, RunsWithATemporaryHome)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Only the prefix is compared; the rest may vary.
    EXPECT_TRUE (home.getFileName().startsWith ("ticklane-test-home"));
}
