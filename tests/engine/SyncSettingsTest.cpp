/*
 * Checks how offset text is read and written, and how the freewheel time and offset survive in the
 * settings file. The file tests write it first and then construct a new processor, since the
 * values are read at construction.
 */
#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"

TEST (SyncSettings, OffsetTextIsReadStrictlyAndWrittenBackTheSame)
{
    struct Case
    {
        const char* text;
        bool valid;
        const char* normalised;
    };
    // Accepted are an optional sign, dots for colons and surrounding spaces; each field needs
    // exactly two digits within its range, with frames up to 29. A negative zero loses its sign.
    const Case cases[] = {
        { "01:00:00:00", true, "01:00:00:00" },
        { "-00:00:10:05", true, "-00:00:10:05" },
        { "+02.03.04.05", true, "02:03:04:05" },
        { " -23:59:59:29 ", true, "-23:59:59:29" },
        { "-00:00:00:00", true, "00:00:00:00" },
        { "24:00:00:00", false, "" },
        { "00:60:00:00", false, "" },
        { "00:00:00:30", false, "" },
        { "1:2:3", false, "" },
        { "", false, "" },
        { "--01:00:00:00", false, "" },
        { "01:00:00:0x", false, "" },
        { "001:00:00:00", false, "" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = SyncOffset::parse (c.text);
        EXPECT_EQ (parsed.has_value(), c.valid) << c.text;

        if (parsed.has_value())
        {
            EXPECT_EQ (parsed->toString(), juce::String (c.normalised)) << c.text;
            // The packed form has to keep the sign as well as the four fields.
            EXPECT_EQ (SyncOffset::unpack (parsed->pack()).toString(), juce::String (c.normalised)) << c.text;
        }
    }
}

TEST (SyncSettings, FreewheelAndOffsetLiveInTheGlobalsFileAndGarbleToDefaults)
{
    // Unreadable or out-of-range text falls back to 1 second, while 0 is a valid choice.
    const juce::String freewheel[] = { "2.5", "abc", "11", "-1", "", "0" };
    const double expectedFreewheel[] = { 2.5, 1.0, 1.0, 1.0, 1.0, 0.0 };

    for (size_t i = 0; i < std::size (freewheel); ++i)
    {
        {
            // This processor only supplies the folder. The inner scope ends it before the one
            // under test is built, and the file must be saved by then.
            PluginProjectAudioProcessor p;
            juce::PropertiesFile::Options options;
            options.applicationName = "Ticklane";
            options.filenameSuffix = ".globals";
            options.folderName = p.getGlobalsFolder();
            juce::PropertiesFile file (options);
            file.setValue (SyncSettings::freewheelKey, freewheel[i]);
            // Good and bad offsets alternate independently of the freewheel text: "11" is refused
            // beside a good offset and "0" is kept beside a bad one, so neither value spoils the
            // other.
            file.setValue (SyncSettings::offsetKey, i % 2 == 0 ? "-01:00:00:00" : "garbage");
            ASSERT_TRUE (file.save());
        }

        PluginProjectAudioProcessor p;
        EXPECT_EQ (p.getFreewheelSeconds(), expectedFreewheel[i]) << freewheel[i];
        EXPECT_EQ (p.getOffset().toString(), juce::String (i % 2 == 0 ? "-01:00:00:00" : "00:00:00:00"));
    }

    {
        PluginProjectAudioProcessor p;
        // 7.25 is exact in binary, so an exact comparison holds after the trip through the file.
        p.setFreewheelSeconds (7.25);
        p.setOffset (*SyncOffset::parse ("00:00:03:00"));
        p.saveSyncSettings();
    }

    PluginProjectAudioProcessor p;
    EXPECT_EQ (p.getFreewheelSeconds(), 7.25);
    EXPECT_EQ (p.getOffset().toString(), juce::String ("00:00:03:00"));

    // Later tests in the same process (all of them, on Windows) start from the defaults.
    EXPECT_TRUE (juce::File (p.getGlobalsFolder()).getChildFile ("Ticklane.globals").deleteFile());
}
