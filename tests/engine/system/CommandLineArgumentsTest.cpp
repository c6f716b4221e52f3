/*
 * Passes a hand-built argument array to getCommandLineArguments and checks that the program name
 * is left out and UTF-8 bytes arrive as characters.
 */
#include <gtest/gtest.h>

#include "engine/system/CommandLineArguments.h"

#if ! JUCE_WINDOWS
TEST (CommandLineArguments, LeaveOutTheProgramAndReadUtf8)
{
    char program[] = "ticklane-cli";
    char command[] = "read";
    char file[] = "Tak\xc3\xa9 \xe2\x84\x96"
                  "3.wav";
    char* argv[] = { program, command, file, nullptr };

    const auto arguments = getCommandLineArguments (3, argv);

    ASSERT_EQ (arguments.size(), 2);
    EXPECT_EQ (arguments[0], "read");
    EXPECT_EQ (arguments[1], juce::String (juce::CharPointer_UTF8 ("Tak\xc3\xa9 \xe2\x84\x96"
                                                                   "3.wav")));
    // Fourteen bytes make 11 characters: two bytes encode one, three another.
    EXPECT_EQ (arguments[1].length(), 11);
}
#endif
