// The OSC link's commands, run on the message thread against a real processor and editor: each
// does what the page's control does, and the page shows it; a value the rate does not have is
// refused and counted.

#include "standalone/timing/OscLink.h"

#include "controls/ZelCustomComboBox.h"
#include "editor/PluginEditor.h"
#include "support/LtcTestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
juce::Component* findById (juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getComponentID() == id)
            return child;

        if (auto* found = findById (*child, id))
            return found;
    }

    return nullptr;
}

OscCommand command (OscCommand::Kind kind, int value = 0, Timecode timecode = {}, const char* word = "", bool negative = false)
{
    OscCommand c;
    c.kind = kind;
    c.value = value;
    c.timecode = timecode;
    c.negative = negative;
    std::strncpy (c.word.data(), word, c.word.size() - 1);
    return c;
}

class OscLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig = std::make_unique<LtcTestSignals::Rig>();
        rig->processor.sendFullFrame = false; // as the layout's switch starts
        editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (rig->processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        link = std::make_unique<ZelStandalone::OscLink> ([this] { return &rig->processor; });

        // The page takes in what it shows first; from then on it follows changes.
        editor->timerCallback();
    }

    void TearDown() override
    {
        link.reset();
        editor.reset();

        // The commands save the settings as the page does; the next test starts from none.
        juce::File (rig->processor.getGlobalsFolder()).getChildFile ("Ticklane.globals").deleteFile();
    }

    /** Runs it as the link does for a command that arrived, then lets the page refresh. */
    void run (const OscCommand& c)
    {
        link->run (c);
        editor->timerCallback();
    }

    juce::int64 refused() const { return link->getReceiver().getNumDropped (OscCommands::Drop::invalidValue); }

    /** On the main page, or on `page`: the tabs that are not shown are no children. */
    template <typename Component>
    Component* find (const char* id, juce::Component* page = nullptr)
    {
        return dynamic_cast<Component*> (findById (page != nullptr ? *page : *editor, id));
    }

    std::unique_ptr<LtcTestSignals::Rig> rig;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
    std::unique_ptr<ZelStandalone::OscLink> link;
};
} // namespace

TEST_F (OscLinkTest, StartAndGenerateDriveTheGeneratorAndThePage)
{
    using Kind = OscCommand::Kind;
    auto& processor = rig->processor;
    auto* generateButton = find<juce::Button> ("btn_Generate");
    auto* rateCombo = find<ZelCustomComboBox> ("cmb_GenFPS");
    ASSERT_NE (generateButton, nullptr);
    ASSERT_NE (rateCombo, nullptr);
    auto& generate = *generateButton;
    auto* startField = editor->getPluginUI()->findTextEditor ("fld_StartOffset");
    ASSERT_NE (startField, nullptr);

    run (command (Kind::rate, 1));
    EXPECT_EQ (processor.generatorRateIndex.load(), 1);
    EXPECT_EQ (rateCombo->getSelectedId(), 2);

    // 27 frames do not exist at 25: refused, nothing started.
    run (command (Kind::start, 0, { 3, 0, 0, 27 }));
    EXPECT_EQ (refused(), 1);
    EXPECT_FALSE (processor.generating.load());
    EXPECT_FALSE (generate.getToggleState());

    run (command (Kind::start, 0, { 3, 0, 0, 0 }));
    EXPECT_TRUE (processor.generating.load());
    EXPECT_EQ (processor.getStartOffset(), (Timecode { 3, 0, 0, 0 }));
    EXPECT_TRUE (generate.getToggleState());
    EXPECT_EQ (startField->getText(), "03:00:00:00");

    // The LTC that leaves starts where the command said, at 25.
    rig->out0.clear();
    rig->runSilence (48000);
    const auto frames = LtcTestSignals::parseFrames (rig->out0, 48000.0 / 25.0);
    ASSERT_GE (frames.size(), 20u);
    EXPECT_EQ (frames[0].timecode, (Timecode { 3, 0, 0, 0 }));
    EXPECT_EQ (frames[20].timecode, (Timecode { 3, 0, 0, 20 }));

    run (command (Kind::generate, 0));
    EXPECT_FALSE (processor.generating.load());
    EXPECT_FALSE (generate.getToggleState());

    // GENERATE again starts from the start offset the page shows, as the button does.
    run (command (Kind::generate, 1));
    EXPECT_TRUE (processor.generating.load());
    EXPECT_TRUE (generate.getToggleState());
    EXPECT_EQ (refused(), 1);
}

TEST_F (OscLinkTest, SyncCommandsChangeWhatTheSyncPageShows)
{
    using Kind = OscCommand::Kind;
    auto& processor = rig->processor;
    auto* sync = editor->getSyncSettings();
    auto* offsetField = find<juce::TextEditor> ("fld_Offset", sync);
    auto* mtcType = find<juce::Button> ("btn_MTC_Type");
    ASSERT_NE (sync, nullptr);
    ASSERT_NE (offsetField, nullptr);
    ASSERT_NE (mtcType, nullptr);

    run (command (Kind::offset, 0, { 0, 0, 1, 0 }, "", true));
    EXPECT_EQ (processor.getOffset().toString(), "-00:00:01:00");
    EXPECT_EQ (offsetField->getText(), "-00:00:01:00");

    run (command (Kind::source, 0, {}, "mtc"));
    EXPECT_EQ (processor.getTimecodeSource(), TimecodeSource::mtcInput);
    EXPECT_EQ (sync->getSourceCombo().getText(), "MIDI Time Code input");

    run (command (Kind::source, 0, {}, "nowhere"));
    EXPECT_EQ (processor.getTimecodeSource(), TimecodeSource::mtcInput);
    EXPECT_EQ (refused(), 1);

    // A list is taken whole or not at all.
    auto list = command (Kind::sources);
    std::strncpy (list.list.data(), "ltc,artnet", list.list.size() - 1);
    run (list);
    EXPECT_EQ (SyncSettings::sourcesText (processor.getTimecodeSources()), "ltc,artnet");
    EXPECT_EQ (sync->getSourceCombo().getText(), "LTC input");

    std::strncpy (list.list.data(), "ltc,ltc", list.list.size() - 1);
    run (list);
    EXPECT_EQ (SyncSettings::sourcesText (processor.getTimecodeSources()), "ltc,artnet");
    EXPECT_EQ (refused(), 2);

    run (command (Kind::source, 0, {}, "mtc"));

    run (command (Kind::mtc, 1));
    EXPECT_TRUE (processor.sendFullFrame.load());
    EXPECT_TRUE (mtcType->getToggleState());

    run (command (Kind::mtc, 0));
    EXPECT_FALSE (processor.sendFullFrame.load());
    EXPECT_FALSE (mtcType->getToggleState());
}

TEST_F (OscLinkTest, FollowsTheOscSettingsAndListensOnlyWhileAsked)
{
    auto s = rig->processor.getOscSettings();
    s.listen = true;
    s.listenInterface = "127.0.0.256"; // no address: refused, rather than every interface
    rig->processor.setOscSettings (s);
    link->update();
    EXPECT_FALSE (link->getReceiver().isRunning());

    s.listenInterface = "127.0.0.1";
    s.listenPort = 0;
    rig->processor.setOscSettings (s);
    link->update();

    // Port 0 is no port a user can type; the settings file never holds it, but the link takes
    // whatever it is given, and the system picks one here.
    EXPECT_TRUE (link->getReceiver().isRunning());
    EXPECT_TRUE (link->getSender().isRunning());

    s.listen = false;
    rig->processor.setOscSettings (s);
    link->update();
    EXPECT_FALSE (link->getReceiver().isRunning());
    EXPECT_FALSE (link->getSender().isRunning());
}

TEST_F (OscLinkTest, RepliesToTheSenderAndTellsASubscriberTheStateUntilItLeaves)
{
    auto s = rig->processor.getOscSettings();
    s.listen = true;
    s.listenPort = 0; // the system picks one; no user can type it
    rig->processor.setOscSettings (s);
    link->update();
    ASSERT_TRUE (link->getSender().isRunning());

    juce::DatagramSocket controller;
    ASSERT_TRUE (controller.bindToPort (0, "127.0.0.1"));

    auto from = [&] (OscCommand c) {
        c.senderAddress = 0x7f000001;
        c.senderPort = controller.getBoundPort();
        return c;
    };

    auto next = [&] {
        std::vector<uint8_t> bytes (1024);

        if (controller.waitUntilReady (true, 20000) != 1)
            return std::vector<uint8_t> {};

        bytes.resize ((size_t) juce::jmax (0, controller.read (bytes.data(), (int) bytes.size(), false)));
        return bytes;
    };

    auto addressOf = [] (const std::vector<uint8_t>& bytes) {
        const auto p = OscPacket::parse (bytes.data(), bytes.size());
        return p.numMessages == 1 ? std::string (p.messages[0].address) : std::string ("<not one message>");
    };

    run (from (command (OscCommand::Kind::query)));
    const auto reply = next();
    const auto status = OscPacket::parse (reply.data(), reply.size());
    ASSERT_EQ (status.numMessages, 1);
    EXPECT_EQ (status.messages[0].address, "/ticklane/status");
    ASSERT_EQ (status.messages[0].types, "ssssi");
    EXPECT_EQ (status.messages[0].arguments[0].text, "unlocked");
    EXPECT_EQ (status.messages[0].arguments[3].text, SyncSettings::sourceName (rig->processor.getTimecodeSource()));
    EXPECT_EQ (status.messages[0].arguments[4].intValue, 0);

    // A subscriber hears the state at once, and again when it changes.
    run (from (command (OscCommand::Kind::subscribe, 1)));
    EXPECT_EQ (link->getSender().getNumSubscribers(), 1);
    EXPECT_EQ (addressOf (next()), "/ticklane/state");

    rig->processor.syncState = (int) TimecodeClock::State::freewheeling;
    link->update();
    EXPECT_EQ (addressOf (next()), "/ticklane/state");

    run (from (command (OscCommand::Kind::subscribe, 0)));
    EXPECT_EQ (link->getSender().getNumSubscribers(), 0);
}
