/*
 * Tests the group that shows how well the system clock is synchronised and lets the user choose an
 * NTP shared-memory unit. The group asks for the clock's state through a function given to its
 * constructor, so the fixture supplies one that returns a set answer and counts the calls. The
 * timer test needs a window and pumped messages, since asking depends on the group being visible.
 * The unit test follows a choice to the processor and on into the settings file.
 */
#include "editor/SystemClockGroup.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
/** The group with a system of the test's own, whose answer the test sets and whose questions
    it counts.
*/
struct SystemClockGroupTest : ::testing::Test
{
    SystemClockGroupTest()
    {
        answer.state = ClockSyncStatus::State::synchronised;
        // In microseconds: 35 is shown as it is, 2100 as 2.1 ms.
        answer.estimatedErrorUs = 35;
        answer.maximumErrorUs = 2100;
    }

    ~SystemClockGroupTest() override
    {
        // A test may end without a group or without having opened a window, so both are checked.
        if (group != nullptr && group->isOnDesktop())
            group->removeFromDesktop();

        // The unit is stored, so it is switched off again for the next test.
        processor.setNtpShmUnit (-1);
    }

    SystemClockGroup& make()
    {
        // The function reads answer at each call, so a test changes what the system says by
        // assigning to it. It captures the fixture, whose last member is the group, so the group
        // is destroyed first.
        group = std::make_unique<SystemClockGroup> (processor, [this] {
            ++questions;
            return answer;
        });
        group->setSize (400, group->getIdealHeight());
        return *group;
    }

    juce::String shown() const { return group->getStatusLabel().getText(); }
    juce::Colour colour() const { return group->getStatusLabel().findColour (juce::Label::textColourId); }

    PluginProjectAudioProcessor processor;
    ClockSyncStatus answer;
    int questions = 0;
    std::unique_ptr<SystemClockGroup> group;
};
} // namespace

TEST_F (SystemClockGroupTest, ShowsWhatTheSystemSaysAtOnceAndTellsAnUnsynchronisedClockApart)
{
    auto& g = make();
    EXPECT_EQ (g.getText(), "System clock");
    // The constructor has asked once by itself, before any timer could run.
    EXPECT_EQ (questions, 1);
    // The literal is split after the plus-minus sign because a hex escape takes in all the hex
    // digits that follow it, here the 35.
    EXPECT_EQ (shown(), juce::String (juce::CharPointer_UTF8 ("Synchronised (\xc2\xb1"
                                                              "35 \xc2\xb5s, at most 2.1 ms)")));
    const auto synchronisedColour = colour();

    // Both errors are 16000000 microseconds, which the label gives as 16 s.
    answer = ClockSyncStatus::fromKernel (5, 0x40, 16000000, 16000000);
    g.refresh();
    EXPECT_EQ (shown(), juce::String (juce::CharPointer_UTF8 ("Not synchronised (\xc2\xb1"
                                                              "16 s, at most 16 s)")));
    EXPECT_NE (colour(), synchronisedColour);
    const auto unsynchronisedColour = colour();

    answer = {};
    g.refresh();
    EXPECT_EQ (shown(), "Unknown");
    // The unknown state needs a third colour of its own, different from both of the others.
    EXPECT_NE (colour(), synchronisedColour);
    EXPECT_NE (colour(), unsynchronisedColour);
}

TEST_F (SystemClockGroupTest, AsksAgainEverySecondOnlyWhileItShows)
{
    auto& g = make();

    // Not on screen: the timer runs but leaves the system alone.
    pumpMessages (1500);
    EXPECT_EQ (questions, 1);

    g.addToDesktop (0);
    g.setVisible (true);
    answer.estimatedErrorUs = 80;
    // The first question was the constructor's, so at least two more have come since.
    EXPECT_TRUE (pumpUntil ([&] { return questions >= 3; })) << questions;
    EXPECT_TRUE (shown().contains ("80")) << shown();

    g.setVisible (false);
    // Counted after hiding. The 1500 ms that follow are longer than the one-second period, so a
    // group that still asked would be noticed.
    const auto asked = questions;
    pumpMessages (1500);
    EXPECT_EQ (questions, asked);
}

TEST_F (SystemClockGroupTest, TheUnitChosenGoesToTheProcessorAndIntoTheGlobalsFile)
{
    auto& g = make();
    auto& combo = g.getNtpUnitCombo();
    EXPECT_EQ (combo.getText(), "off");
    // "off" and SHM 0 to SHM 3.
    EXPECT_EQ (combo.getNumItems(), 5);
#if JUCE_WINDOWS
    EXPECT_FALSE (combo.isEnabled()) << "Windows has no NTP shared-memory segments";
    // Leaves the test at once, so on Windows the rest is compiled but not run.
    GTEST_SKIP() << "no NTP shared-memory segments to choose on Windows";
#else
    EXPECT_TRUE (combo.isEnabled()) << "Linux has the segments";
#endif

    const juce::File globals (juce::File (processor.getGlobalsFolder()).getChildFile ("Ticklane.globals"));

    struct Case
    {
        const char* item;
        int unit;
    };

    // Off is -1 because 0 is a unit of its own.
    const Case cases[] = { { "SHM 0", 0 }, { "SHM 3", 3 }, { "SHM 2", 2 }, { "off", -1 } };

    for (const auto& c : cases)
    {
        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemText (i) == c.item)
                combo.setSelectedItemIndex (i, juce::sendNotificationSync);

        EXPECT_EQ (processor.getNtpShmUnit(), c.unit) << c.item;

        // A new PropertiesFile for each case reads what is on disk, so a choice has to be saved as
        // soon as it is made.
        juce::PropertiesFile::Options options;
        juce::PropertiesFile file (globals, options);
        EXPECT_EQ (file.getValue ("ntpShmUnit"), juce::String (c.unit)) << c.item;
    }

    // A unit set elsewhere shows once the values are shown again.
    processor.setNtpShmUnit (1);
    g.showValues();
    EXPECT_EQ (combo.getText(), "SHM 1");

    // Units run from 0 to 3. A number outside them switches the output off and does not leave unit
    // 1 in force.
    processor.setNtpShmUnit (7);
    EXPECT_EQ (processor.getNtpShmUnit(), -1) << "no such unit: off";
}
