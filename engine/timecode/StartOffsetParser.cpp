#include "StartOffsetParser.h"

#include "Timecode.h"

#include <cstdlib>
#include <limits>
#include <regex>
#include <string>

namespace
{
// The leading number of a text as the C library reads it: leading white space and a sign
// allowed, reading stops at the first other character, 0 when there is no number. A number too
// large for an int saturates, which the caller's limits then bring into range.
int leadingNumber (const std::string& s)
{
    const auto value = std::strtoll (s.c_str(), nullptr, 10);

    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    return (int) value;
}
} // namespace

void parseStartOffset (juce::String& text, int& hours, int& minutes, int& seconds, int& frames)
{
    const std::regex pattern ("([0-9]{1,2}[.:])?([0-9]{1,2}[.:])?([0-9]{1,2}[.:])?([0-9]{1,2})",
                              std::regex::ECMAScript);
    const auto source = text.toStdString();
    std::smatch match;

    int groupsMatched = 0;

    if (std::regex_search (source, match, pattern))
        for (const auto& group : match)
            if (group.matched && group.length() > 0)
                ++groupsMatched;

    const auto value = [&match] (int group) { return leadingNumber (match[(size_t) group].str()); };

    switch (groupsMatched)
    {
        case 5:
            hours = value (1);
            minutes = value (2);
            seconds = value (3);
            frames = value (4);
            break;

        case 4:
            minutes = value (1);
            seconds = value (2);
            frames = value (4);
            break;

        case 3:
            seconds = value (1);
            frames = value (4);
            break;

        default:
            // Only the final group or nothing at all: the whole text is one frame count, so a
            // leading separator or a run of three digits is not read as a shorthand.
            frames = leadingNumber (source);
            break;
    }

    hours = juce::jlimit (0, 23, hours);
    minutes = juce::jlimit (0, 59, minutes);
    seconds = juce::jlimit (0, 59, seconds);
    frames = juce::jlimit (0, 29, frames);

    text = Timecode { hours, minutes, seconds, frames }.toString();
}
