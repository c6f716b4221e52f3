/*
 * Checks how an ordered list of timecode sources and the failover and failback times go from text
 * to values and back. Single texts are tried on the static parsers first. Whole settings then pass
 * through a juce::PropertySet in memory, read with fromProperties and written with toProperties,
 * so nothing here touches the disk. The list is stored beside an older single source key, and the
 * two have to be reconciled on reading and kept in step on writing.
 */
#include <gtest/gtest.h>

#include "engine/settings/SyncSettings.h"

namespace
{
// The result of add is ignored, so a source given twice would be dropped silently and the expected
// list would come out shorter than it looks.
TimecodeSourceList listOf (std::initializer_list<TimecodeSource> sources)
{
    TimecodeSourceList list;

    for (auto s : sources)
        list.add (s);

    return list;
}

const auto ltc = TimecodeSource::ltcInput;
const auto mtc = TimecodeSource::mtcInput;
const auto artnet = TimecodeSource::artNetInput;
} // namespace

TEST (SyncSettingsSources, ParsesACommaSeparatedListStrictly)
{
    struct Case
    {
        const char* text;
        std::optional<TimecodeSourceList> list;
    };

    // Spaces around a name are dropped, but one bad entry refuses the whole text: "ltc,midi" does
    // not become a list of ltc alone. An empty entry, a repeat and capitals are refused as well.
    const Case cases[] = {
        { "ltc", listOf ({ ltc }) },
        { "ltc,mtc", listOf ({ ltc, mtc }) },
        { " mtc , artnet,ltc ", listOf ({ mtc, artnet, ltc }) },
        { "timeofday,ltc,mtc,artnet", listOf ({ TimecodeSource::timeOfDay, ltc, mtc, artnet }) },
        { "", std::nullopt },
        { ",", std::nullopt },
        { "ltc,", std::nullopt },
        { "ltc,,mtc", std::nullopt },
        { "ltc,ltc", std::nullopt },
        { "ltc;mtc", std::nullopt },
        { "LTC", std::nullopt },
        { "ltc,midi", std::nullopt },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (SyncSettings::parseSources (c.text), c.list) << "'" << c.text << "'";

        if (c.list)
        {
            EXPECT_EQ (SyncSettings::parseSources (SyncSettings::sourcesText (*c.list)), c.list) << c.text;
        }
    }
}

TEST (SyncSettingsSources, AListPacksIntoOneNumberAndBack)
{
    // The empty list is packed too: its number has to read back as empty and not as some source.
    for (const auto& list : { listOf ({ ltc }), listOf ({ artnet, ltc }), listOf ({ mtc, artnet, ltc }), TimecodeSourceList() })
        EXPECT_EQ (TimecodeSourceList::unpack (list.pack()), list);

    auto list = listOf ({ ltc, mtc });
    // A repeat is refused and leaves the list as it was, hence the size of 2 below.
    EXPECT_FALSE (list.add (ltc));
    EXPECT_EQ (list.size, 2);
    EXPECT_EQ (list.indexOf (mtc), 1);
    EXPECT_EQ (list.indexOf (artnet), -1);
}

TEST (SyncSettingsSources, FailoverAndFailbackTimesParseWithinTheirRanges)
{
    struct Case
    {
        const char* text;
        std::optional<double> failover, failback;
    };

    // Failover takes 0.1 to 10 and failback 0 to 60, limits included, so "10.01" is good for
    // failback only. "1e1" would be 10, but exponents are refused.
    const Case cases[] = {
        { "0.5", 0.5, 0.5 },
        { "0.1", 0.1, 0.1 },
        { "0", std::nullopt, 0.0 },
        { "0.09", std::nullopt, 0.09 },
        { "10", 10.0, 10.0 },
        { "10.01", std::nullopt, 10.01 },
        { "60", std::nullopt, 60.0 },
        { "60.5", std::nullopt, std::nullopt },
        { "-1", std::nullopt, std::nullopt },
        { "1e1", std::nullopt, std::nullopt },
        { "", std::nullopt, std::nullopt },
        { ".", std::nullopt, std::nullopt },
        { "1..2", std::nullopt, std::nullopt },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (SyncSettings::parseFailoverSeconds (c.text), c.failover) << c.text;
        EXPECT_EQ (SyncSettings::parseFailbackSeconds (c.text), c.failback) << c.text;
    }
}

TEST (SyncSettingsSources, TheListAndTheSingleSourceOfOlderVersionsAgree)
{
    struct Case
    {
        const char* name;
        const char* source; // nullptr: not in the file
        const char* sources;
        TimecodeSourceList read;
    };

    // The list counts when its first entry is the single source, or when there is no single
    // source. Otherwise the single source wins alone: "artnet" beside "mtc,ltc" reads as artnet
    // only. A garbled source reads as ltc, even though the list beside it is good.
    const Case cases[] = {
        { "neither", nullptr, nullptr, listOf ({ ltc }) },
        { "a file from before the list", "mtc", nullptr, listOf ({ mtc }) },
        { "both, as written", "mtc", "mtc,ltc", listOf ({ mtc, ltc }) },
        { "the list alone", nullptr, "artnet,mtc", listOf ({ artnet, mtc }) },
        { "an older version changed the source", "artnet", "mtc,ltc", listOf ({ artnet }) },
        { "a garbled source", "midi", "mtc,ltc", listOf ({ ltc }) },
        { "a garbled list", "mtc", "mtc,,ltc", listOf ({ mtc }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::PropertySet file;

        if (c.source != nullptr)
            file.setValue (SyncSettings::sourceKey, c.source);

        if (c.sources != nullptr)
            file.setValue (SyncSettings::sourcesKey, c.sources);

        const auto read = SyncSettings::fromProperties (file);
        EXPECT_EQ (read.sources, c.read);
        EXPECT_EQ (read.source, c.read.first());

        // Written back, the single source is the first of the list, for older versions.
        juce::PropertySet written;
        read.toProperties (written);
        EXPECT_EQ (written.getValue (SyncSettings::sourceKey), SyncSettings::sourceName (c.read.first()));
        EXPECT_EQ (written.getValue (SyncSettings::sourcesKey), SyncSettings::sourcesText (c.read));
        EXPECT_EQ (SyncSettings::fromProperties (written).sources, c.read);
    }
}

TEST (SyncSettingsSources, TimesLiveInTheFileAndGarbleToTheirDefaults)
{
    juce::PropertySet file;
    EXPECT_EQ (SyncSettings::fromProperties (file).failoverSeconds, SyncSettings::defaultFailoverSeconds);
    EXPECT_EQ (SyncSettings::fromProperties (file).failbackSeconds, SyncSettings::defaultFailbackSeconds);

    SyncSettings s;
    s.failoverSeconds = 0.25;
    s.failbackSeconds = 12.5;
    s.toProperties (file);
    EXPECT_EQ (SyncSettings::fromProperties (file).failoverSeconds, 0.25);
    EXPECT_EQ (SyncSettings::fromProperties (file).failbackSeconds, 12.5);

    // A number below the range and a word both give the default; "0.05" is not raised to the limit
    // of 0.1.
    file.setValue (SyncSettings::failoverKey, "0.05");
    file.setValue (SyncSettings::failbackKey, "sixty");
    EXPECT_EQ (SyncSettings::fromProperties (file).failoverSeconds, SyncSettings::defaultFailoverSeconds);
    EXPECT_EQ (SyncSettings::fromProperties (file).failbackSeconds, SyncSettings::defaultFailbackSeconds);
}
