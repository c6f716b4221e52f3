/*
 * Tests the group in which timecode sources are ticked and put in order, and in which the failover
 * and failback times are set. Clicks on its slots edit an ordered list that the processor follows
 * and stores; the tests read the result both from the slots and from the processor. Stored
 * settings outlive a processor, so the fixture chooses LTC before it builds the group and puts the
 * defaults back afterwards. One test runs audio blocks to bring about the state texts, and the
 * last checks the list helper without a group.
 */
#include "editor/SyncSourcesGroup.h"

#include <gtest/gtest.h>

namespace
{
struct SyncSourcesGroupTest : ::testing::Test
{
    SyncSourcesGroupTest()
    {
        processor.setTimecodeSource (TimecodeSource::ltcInput);
        group = std::make_unique<SyncSourcesGroup> (processor);
        group->setSize (400, group->getIdealHeight());
    }

    // The group goes first, while the processor it was built on is still there. The defaults are
    // then saved, because the next test's processor reads the same stored settings.
    ~SyncSourcesGroupTest() override
    {
        group.reset();
        processor.setTimecodeSource (TimecodeSource::ltcInput);
        processor.setFailoverSeconds (SyncSettings::defaultFailoverSeconds);
        processor.setFailbackSeconds (SyncSettings::defaultFailbackSeconds);
        processor.saveSyncSettings();
    }

    /** The slots as shown, "+" ticked and "-" not, e.g. "+ltc -mtc -artnet -timeofday". */
    juce::String shownOrder() const
    {
        juce::StringArray shown;

        // Goes by slot and not by source, so the text gives the order on screen.
        for (int i = 0; i < SyncSourcesGroup::numSlots; ++i)
            shown.add (juce::String (group->getSlotToggle (i).getToggleState() ? "+" : "-")
                       + SyncSettings::sourceName (group->getSlotSource (i)));

        return shown.joinIntoString (" ");
    }

    // As a click does, at once: a tick box turns over, a button calls its handler.
    static void click (juce::Button& b)
    {
        // JUCE's own triggerClick acts later, through the message queue. Calling the handler
        // directly also works on a disabled button, so the tests check isEnabled() separately.
        if (b.getClickingTogglesState())
            b.setToggleState (! b.getToggleState(), juce::sendNotificationSync);
        else
            b.onClick();
    }

    PluginProjectAudioProcessor processor;
    std::unique_ptr<SyncSourcesGroup> group;
};
} // namespace

// Each step starts from the list the one before has left. The numbers are places on screen and not
// sources: "tick 0" in the fifth step unticks mtc, because the raise in the second had moved it to
// the top.
TEST_F (SyncSourcesGroupTest, TicksAndRaisesMakeTheListTheProcessorFollows)
{
    EXPECT_EQ (shownOrder(), "+ltc -mtc -artnet -timeofday");
    EXPECT_FALSE (group->getSlotRaiseButton (0).isEnabled());
    int changes = 0;
    group->onChanged = [&changes] { ++changes; };

    struct Step
    {
        const char* action; // "tick N" or "raise N"
        const char* shown;
        const char* list;
    };

    // The ticked sources come first, in their order; the others after them.
    const Step steps[] = {
        { "tick 1", "+ltc +mtc -artnet -timeofday", "ltc,mtc" },
        { "raise 1", "+mtc +ltc -artnet -timeofday", "mtc,ltc" },
        { "tick 2", "+mtc +ltc +artnet -timeofday", "mtc,ltc,artnet" },
        { "raise 2", "+mtc +artnet +ltc -timeofday", "mtc,artnet,ltc" },
        { "tick 0", "+artnet +ltc -mtc -timeofday", "artnet,ltc" },
        { "tick 1", "+artnet -ltc -mtc -timeofday", "artnet" },
        // The last source ticked stays ticked: the clock always has one to follow.
        { "tick 0", "+artnet -ltc -mtc -timeofday", "artnet" },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.action);
        // Splits at the space: "raise 2" gives the words "raise" and "2".
        const auto words = juce::StringArray::fromTokens (s.action, false);
        const auto slot = words[1].getIntValue();

        if (words[0] == "tick")
            click (group->getSlotToggle (slot));
        else
            click (group->getSlotRaiseButton (slot));

        EXPECT_EQ (shownOrder(), s.shown);
        EXPECT_EQ (SyncSettings::sourcesText (processor.getTimecodeSources()), s.list);
    }

    // One call for each step, the last one included, although there the tick is refused and the
    // list stays as it was.
    EXPECT_EQ (changes, (int) std::size (steps));

    // Only a ticked source moves up, past the ticked ones above it.
    EXPECT_FALSE (group->getSlotRaiseButton (1).isEnabled());

    // Kept in the settings file, and shown so by the next page.
    click (group->getSlotToggle (1));
    // Slot 1 held the unticked ltc. The tick made the list artnet,ltc, and this raise turns it
    // into ltc,artnet.
    click (group->getSlotRaiseButton (1));
    EXPECT_EQ (SyncSettings::sourcesText (processor.getTimecodeSources()), "ltc,artnet");
    PluginProjectAudioProcessor next;
    EXPECT_EQ (SyncSettings::sourcesText (next.getTimecodeSources()), "ltc,artnet");
    SyncSourcesGroup nextGroup (next);
    EXPECT_TRUE (nextGroup.getSlotToggle (1).getToggleState());
    EXPECT_EQ (nextGroup.getSlotSource (1), TimecodeSource::artNetInput);
}

// A refused time puts back the last good one of the same field, so the order of the rows matters:
// 0.05 and 10.5 fall back to the 2.0 entered first. A failback of 0 is accepted, while a failover
// of 0.05 is too short.
TEST_F (SyncSourcesGroupTest, TheTimesTakeOnlyWhatReads)
{
    struct Case
    {
        juce::TextEditor& field;
        const char* typed;
        const char* shown;
    };

    const Case cases[] = {
        { group->getFailoverField(), "2", "2.0" },
        { group->getFailoverField(), "0.05", "2.0" },
        { group->getFailoverField(), "10.5", "2.0" },
        { group->getFailoverField(), "0.1", "0.1" },
        { group->getFailbackField(), "0", "0.0" },
        { group->getFailbackField(), "61", "0.0" },
        { group->getFailbackField(), "12.5", "12.5" },
        { group->getFailbackField(), "", "12.5" },
    };

    EXPECT_EQ (group->getFailoverField().getText(), "0.5");
    EXPECT_EQ (group->getFailbackField().getText(), "3.0");

    for (const auto& c : cases)
    {
        c.field.setText (c.typed, true);
        c.field.onReturnKey();
        EXPECT_EQ (c.field.getText(), c.shown) << c.typed;
    }

    // Compared exactly: "0.1" has to be read as the same double as the literal here, and the same
    // again after it has been stored.
    EXPECT_EQ (processor.getFailoverSeconds(), 0.1);
    EXPECT_EQ (processor.getFailbackSeconds(), 12.5);
    PluginProjectAudioProcessor next;
    EXPECT_EQ (next.getFailoverSeconds(), 0.1);
    EXPECT_EQ (next.getFailbackSeconds(), 12.5);
}

TEST_F (SyncSourcesGroupTest, EachSourceShowsWhetherItIsFollowedLiveOrSilent)
{
    click (group->getSlotToggle (1)); // ltc, mtc
    processor.setRateAndBufferSizeDetails (48000.0, 480);
    processor.prepareToPlay (48000.0, 480);
    // At 48 kHz, 480 samples last 10 ms, so every fourth block is the 40 ms of one frame at 25
    // fps. The first loop covers 200 ms and hands in frames 0 to 4.
    juce::AudioBuffer<float> silence (2, 480);
    juce::MidiBuffer midi;

    // MIDI Time Code's frames every 40 ms, LTC silent.
    for (int block = 0; block < 20; ++block)
    {
        silence.clear();

        if (block % 4 == 0)
            processor.takeExternalFrame (TimecodeSource::mtcInput, { 1, 0, 0, block / 4 }, MtcRateCode::fps25, 0);

        processor.processBlock (silence, midi);
    }

    // The texts are brought up to date by this call, as no messages are pumped here. LTC stands
    // first in the list but has brought nothing, so the second source is the one followed.
    group->showStates();
    EXPECT_EQ (group->getSlotStateText (0), "silent");
    EXPECT_EQ (group->getSlotStateText (1), "followed");
    EXPECT_EQ (group->getSlotStateText (2), "off");

    // A second past the failover time, nothing is followed.
    for (int block = 0; block < 100; ++block)
        processor.processBlock (silence, midi);

    // The hundred blocks without a frame last 1 s, which is longer than the default failover time
    // of 0.5 s.
    group->showStates();
    EXPECT_EQ (group->getSlotStateText (1), "silent");
    processor.releaseResources();
}

// A source already in the list moves to the front and a new one is put before the rest; the others
// keep their order. All three calls start from the same ltc,mtc, so the last result also shows
// that the list passed in is left unchanged.
TEST (SyncSourcesGroup, TheComboPicksTheFirstAndKeepsTheRest)
{
    TimecodeSourceList list;
    list.add (TimecodeSource::ltcInput);
    list.add (TimecodeSource::mtcInput);
    EXPECT_EQ (SyncSettings::sourcesText (SyncSourcesGroup::withFirst (list, TimecodeSource::mtcInput)), "mtc,ltc");
    EXPECT_EQ (SyncSettings::sourcesText (SyncSourcesGroup::withFirst (list, TimecodeSource::artNetInput)), "artnet,ltc,mtc");
    EXPECT_EQ (SyncSettings::sourcesText (SyncSourcesGroup::withFirst (list, TimecodeSource::ltcInput)), "ltc,mtc");
}
