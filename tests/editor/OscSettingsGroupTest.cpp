/*
 * Drives the OSC settings group through its own controls and checks three places after an edit:
 * the text shown, the settings the processor holds and the settings file. The fixture builds the
 * group on a real processor, whose settings outlast it in that file, so defaults are put in before
 * each test and put back after it. Edits go in as a user makes them, by Return in a field or a
 * change of a combo or toggle.
 */
#include "editor/OscSettingsGroup.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct OscSettingsGroupTest : ::testing::Test
{
    // The defaults go in before the group is built, so that it starts from them and not from what
    // an earlier run left in the file.
    OscSettingsGroupTest()
    {
        processor.setOscSettings (OscSettings());
        group = std::make_unique<OscSettingsGroup> (processor);
        group->setSize (400, group->getIdealHeight());
    }

    // The group goes first, so it is no longer there when the settings change under it. Resetting
    // them keeps this test's values from reaching the next one through the file.
    ~OscSettingsGroupTest() override
    {
        group.reset();
        processor.setOscSettings (OscSettings());
    }

    /** Types the text into the field and presses Return. */
    static void type (juce::TextEditor& field, const juce::String& text)
    {
        // Setting the text stays silent, so the Return handler below is the only thing that can
        // take the value.
        field.setText (text, juce::dontSendNotification);
        // A failed assertion here leaves only this helper; the calling test runs on.
        ASSERT_TRUE (field.onReturnKey != nullptr);
        field.onReturnKey();
    }

    // Declared before the group, which works on it and so must be destroyed first.
    PluginProjectAudioProcessor processor;
    std::unique_ptr<OscSettingsGroup> group;
};
} // namespace

TEST_F (OscSettingsGroupTest, ShowsTheDefaultsInEightRows)
{
    EXPECT_EQ (group->getText(), "OSC");
    EXPECT_EQ (group->getNumRows(), 8);
    EXPECT_FALSE (group->getSendToggle().getToggleState());
    EXPECT_FALSE (group->getListenToggle().getToggleState());
    EXPECT_EQ (group->getDestinationField().getText(), "");
    EXPECT_EQ (group->getAddressField().getText(), "/timecode");
    EXPECT_EQ (group->getPortField().getText(), "9001");
    EXPECT_EQ (group->getAllowFromField().getText(), "");
    EXPECT_EQ (group->getFormatCombo().getSelectedId(), 1);
    EXPECT_EQ (group->getInterfaceCombo().getText(), "127.0.0.1");
}

TEST_F (OscSettingsGroupTest, TakesWhatReadsAndShowsTheValueInForceForWhatDoesNot)
{
    // One edit: what is typed, what the field shows afterwards and what the processor must hold.
    // The field is fetched through a function at each use.
    struct Case
    {
        std::function<juce::TextEditor&()> field;
        const char* typed;
        const char* shown;
        std::function<bool (const OscSettings&)> inForce;
    };

    const Case cases[] = {
        { [&]() -> juce::TextEditor& { return group->getDestinationField(); }, "127.0.0.1:7000", "127.0.0.1:7000",
          [] (const OscSettings& s) { return s.destination == "127.0.0.1:7000"; } },
        { [&]() -> juce::TextEditor& { return group->getDestinationField(); }, "127.0.0.1:99999", "127.0.0.1:7000",
          [] (const OscSettings& s) { return s.destination == "127.0.0.1:7000"; } },
        { [&]() -> juce::TextEditor& { return group->getAddressField(); }, "/composition/tc", "/composition/tc",
          [] (const OscSettings& s) { return s.address == "/composition/tc"; } },
        { [&]() -> juce::TextEditor& { return group->getAddressField(); }, "no slash", "/composition/tc",
          [] (const OscSettings& s) { return s.address == "/composition/tc"; } },
        { [&]() -> juce::TextEditor& { return group->getPortField(); }, "9101", "9101",
          [] (const OscSettings& s) { return s.listenPort == 9101; } },
        { [&]() -> juce::TextEditor& { return group->getPortField(); }, "0", "9101",
          [] (const OscSettings& s) { return s.listenPort == 9101; } },
        { [&]() -> juce::TextEditor& { return group->getAllowFromField(); }, "127.0.0.1,127.0.0.2", "127.0.0.1, 127.0.0.2",
          [] (const OscSettings& s) { return s.allowFrom == "127.0.0.1, 127.0.0.2"; } },
        { [&]() -> juce::TextEditor& { return group->getAllowFromField(); }, "127.0.0.1, anyone", "127.0.0.1, 127.0.0.2",
          [] (const OscSettings& s) { return s.allowFrom == "127.0.0.1, 127.0.0.2"; } },
    };

    for (const auto& c : cases)
    {
        type (c.field(), c.typed);
        EXPECT_EQ (c.field().getText(), c.shown) << c.typed;
        EXPECT_TRUE (c.inForce (processor.getOscSettings())) << c.typed;
    }

    // Sent synchronously, so the processor has the new format by the next line.
    group->getFormatCombo().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (processor.getOscSettings().format, OscTimecodeFormat::seconds);

    group->getSendToggle().setToggleState (true, juce::sendNotificationSync);
    group->getListenToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (processor.getOscSettings().send);
    EXPECT_TRUE (processor.getOscSettings().listen);

    // What was taken is in the file too.
    juce::PropertiesFile::Options options;
    // Name, suffix and folder together make up the path, so they have to match those the processor
    // saves under.
    options.applicationName = "Ticklane";
    options.filenameSuffix = ".globals";
    options.folderName = processor.getGlobalsFolder();
    // A second PropertiesFile reads from disk, so the comparison covers what was written and not
    // just what is in memory.
    juce::PropertiesFile file (options);
    const auto stored = OscSettings::fromProperties (file);
    EXPECT_TRUE (stored == processor.getOscSettings());
}
