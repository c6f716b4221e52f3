#include "engine/timecode/StartOffsetParser.h"

#include <gtest/gtest.h>

namespace
{
struct OffsetCase
{
    const char* text;
    const char* normalised;
};

juce::String timecodeText (int h, int m, int s, int f)
{
    return juce::String::formatted ("%02d:%02d:%02d:%02d", h, m, s, f);
}

const OffsetCase offsetCases[] = {
    { "2.0", "00:00:02:00" },
    { "2.15.12", "00:02:15:12" },
    { "23.59.50.0", "23:59:50:00" },
    { "10", "00:00:00:10" },
    { "1:2:3:4", "01:02:03:04" },
    { "12:3", "00:00:12:03" },
    { "5.", "00:00:00:05" },
    { ".5", "00:00:00:00" },
    { "123", "00:00:00:29" },
    { "99:99:99:99", "23:59:59:29" },
    { "1.2.3.4.5", "01:02:03:04" },
    { "00:00:00:45", "00:00:00:29" },
    { "", "00:00:00:00" },
    { ":::", "00:00:00:00" },

    // Mixed separators and three fields.
    { "1:2.3", "00:01:02:03" },
    { "01.02:03.04", "01:02:03:04" },
    // A fourth field beyond the limits of every field at once.
    { "24:60:60:30", "23:59:59:29" },
    // Two separators in a row break the shorthand; the text is then one frame count.
    { "1..2", "00:00:00:01" },
    // The match may start after other characters, and the frame count reads the whole text.
    { "x12:3", "00:00:12:03" },
    { " 7", "00:00:00:07" },
    { "-5", "00:00:00:00" },
    // Eleven digits overflow an int; the number still ends up at the frames limit.
    { "99999999999", "00:00:00:29" },
    // The leftmost match is the bare "12", so three digits before a separator are still
    // one frame count.
    { "123:4", "00:00:00:29" },
};
} // namespace

TEST (StartOffset, NormalisesEveryShorthand)
{
    for (const auto& c : offsetCases)
    {
        juce::String text (c.text);
        int h = 0, m = 0, s = 0, f = 0;

        parseStartOffset (text, h, m, s, f);

        EXPECT_EQ (text, juce::String (c.normalised)) << "input: \"" << c.text << "\"";
        EXPECT_EQ (timecodeText (h, m, s, f), juce::String (c.normalised)) << "input: \"" << c.text << "\"";
    }
}

TEST (StartOffset, FieldsTheTextDoesNotGiveKeepTheCallersValuesWithinLimits)
{
    struct DefaultsCase
    {
        const char* text;
        int hours, minutes, seconds, frames;
        const char* normalised;
    };

    const DefaultsCase cases[] = {
        { "2.0", 5, 6, 7, 8, "05:06:02:00" },
        { "2.15.12", 5, 6, 7, 8, "05:02:15:12" },
        { "10", 5, 6, 7, 8, "05:06:07:10" },
        { "", 5, 6, 7, 8, "05:06:07:00" },
        { "10", 30, -1, 75, 0, "23:00:59:10" },
    };

    for (const auto& c : cases)
    {
        juce::String text (c.text);
        int h = c.hours, m = c.minutes, s = c.seconds, f = c.frames;

        parseStartOffset (text, h, m, s, f);

        EXPECT_EQ (text, juce::String (c.normalised)) << "input: \"" << c.text << "\"";
        EXPECT_EQ (timecodeText (h, m, s, f), juce::String (c.normalised)) << "input: \"" << c.text << "\"";
    }
}
