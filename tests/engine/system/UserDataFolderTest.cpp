/*
 * Checks that the user's data folder is the one the platform prescribes and that sub-folders are
 * appended to it with a closing separator. Outside Windows it also checks that the tests run with
 * a temporary home.
 */
#include <gtest/gtest.h>

#include "engine/system/UserDataFolder.h"

TEST (UserDataFolder, FollowsHomeAndJoinsSubFolders)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto sep = juce::File::getSeparatorString();

#if JUCE_LINUX
    EXPECT_EQ (getUserApplicationDataPath(), home.getChildFile (".config").getFullPathName());
#elif JUCE_WINDOWS
    // The shell's answer and the environment's agree on a system that has not been tampered with.
    const auto appData = juce::SystemStats::getEnvironmentVariable ("APPDATA", {});
    ASSERT_TRUE (appData.isNotEmpty());
    // Compared as files, so a difference in letter case does not matter.
    EXPECT_EQ (juce::File (getUserApplicationDataPath()), juce::File (appData));
#endif

    EXPECT_EQ (getUserApplicationDataSubFolder ({ "Quillmarsh", "Ticklane" }),
               getUserApplicationDataPath() + sep + "Quillmarsh" + sep + "Ticklane" + sep);
}

#if ! JUCE_WINDOWS
TEST (TestHarness, RunsWithATemporaryHome)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Fails if the tests are started with the user's real home.
    EXPECT_TRUE (home.getFileName().startsWith ("ticklane-test-home"));
}
#endif
