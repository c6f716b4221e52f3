/*
 * Checks how the editor differs between a plug-in in a host and the program run on its own. Each
 * test loops over wrapper types, makes a processor that believes it was created by that wrapper,
 * opens its editor and looks at the controls offered. Plug-ins also take their choices from the
 * state block a host hands in and give them back in the one it saves, while the program on its own
 * ignores the first and leaves the second empty.
 */
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The processor as a plug-in host's wrapper makes it, or as our own program does.
std::unique_ptr<PluginProjectAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    // JUCE's processor constructor picks up this type, so it must be set before construction. It
    // is put back afterwards so that a processor made later does not inherit it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<PluginProjectAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// createEditor() hands over ownership. The editor refers to the processor, so callers declare it
// after the processor to have it destroyed first. The result is null if the editor is of another
// class.
std::unique_ptr<PluginProjectAudioProcessorEditor> openEditor (PluginProjectAudioProcessor& processor)
{
    return std::unique_ptr<PluginProjectAudioProcessorEditor> (
        dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
}

// Reads the state back as a host would save it. The result is null when the block does not hold
// XML in JUCE's binary form, as with an empty one.
std::unique_ptr<juce::XmlElement> stateOf (PluginProjectAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
}
} // namespace

TEST (PluginEditorInHost, OffersTheHostTimelineAndKeepsTheChoicesInTheInstanceState)
{
    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        auto processor = makeProcessor (type);
        ASSERT_TRUE (processor->runsAsPlugIn());

        // A session as the host would restore it, loaded before the editor opens. The rate and the
        // full-frame flag are not touched in the editor below, so they show that saving keeps what
        // the user did not change.
        juce::XmlElement saved ("TicklaneInstance");
        saved.setAttribute ("generateFrom", "hostTimeline");
        saved.setAttribute ("startOffset", "00:59:50:00");
        saved.setAttribute ("generatorRate", 1);
        saved.setAttribute ("mtcFullFrame", true);
        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (saved, bytes);
        processor->setStateInformation (bytes.getData(), (int) bytes.getSize());

        auto editor = openEditor (*processor);
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (editor->isResizable());

        // What the session held is what the editor shows.
        auto* choice = editor->getGenerateFromChoice();
        ASSERT_NE (choice, nullptr);
        EXPECT_TRUE (choice->isVisible());
        EXPECT_EQ (choice->getText(), "host timeline");
        auto* field = editor->getPluginUI()->findTextEditor ("fld_StartOffset");
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), "00:59:50:00");

        // The user's changes go into the state the host saves.
        choice->setSelectedId (1, juce::sendNotificationSync);
        // Id 1 is the start offset and id 2 the host timeline. Both directions are tried, since
        // the session began on the timeline.
        EXPECT_FALSE (processor->isHostTimelineMode());
        // Typed short on purpose: 1:0:0:0 is read as one hour and has to be saved in full as
        // 01:00:00:00. The text is set silently, so it is the Return handler that takes it.
        field->setText ("1:0:0:0", juce::dontSendNotification);
        field->onReturnKey();
        EXPECT_EQ (processor->getStartOffset(), (Timecode { 1, 0, 0, 0 }));

        auto state = stateOf (*processor);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->getStringAttribute ("generateFrom"), "startOffset");
        EXPECT_EQ (state->getStringAttribute ("startOffset"), "01:00:00:00");
        EXPECT_EQ (state->getIntAttribute ("generatorRate"), 1);
        EXPECT_TRUE (state->getBoolAttribute ("mtcFullFrame"));

        choice->setSelectedId (2, juce::sendNotificationSync);
        EXPECT_TRUE (processor->isHostTimelineMode());
        EXPECT_EQ (stateOf (*processor)->getStringAttribute ("generateFrom"), "hostTimeline");
    }
}

// A VST3 host gets full frames only (its MIDI loses a quarter-frame's piece number); the
// switch shows it and cannot be moved. Elsewhere it is the user's.
TEST (PluginEditorInHost, TheMtcSwitchShowsFullFramesFixedOnlyInAVst3)
{
    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2,
                             juce::AudioProcessor::wrapperType_Standalone })
    {
        auto processor = makeProcessor (type);
        // Quarter frames are asked for in every case, so a switch that shows full frames in a VST3
        // does so because of the wrapper and not because of the stored choice.
        processor->sendFullFrame.store (false);
        auto editor = openEditor (*processor);
        ASSERT_NE (editor, nullptr);
        auto* mtcType = editor->findMtcTypeSwitch();
        ASSERT_NE (mtcType, nullptr);

        // The one condition gives both expectations: on and disabled in a VST3, off and enabled in
        // LV2 and standalone.
        const bool vst3 = type == juce::AudioProcessor::wrapperType_VST3;
        EXPECT_EQ (mtcType->getToggleState(), vst3) << processor->getWrapperTypeDescription (type);
        EXPECT_EQ (mtcType->isEnabled(), ! vst3) << processor->getWrapperTypeDescription (type);
    }
}

// A plug-in reads its track: the Sync page offers no other source and no Art-Net, whose
// inputs and sockets belong to our own program.
TEST (PluginEditorInHost, ThePlugInsSyncPageOffersNeitherAnotherSourceNorArtNet)
{
    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2,
                             juce::AudioProcessor::wrapperType_Standalone })
    {
        auto processor = makeProcessor (type);
        auto editor = openEditor (*processor);
        ASSERT_NE (editor, nullptr);
        auto* page = editor->getSyncSettings();
        ASSERT_NE (page, nullptr);

        const bool plugIn = processor->runsAsPlugIn();
        const auto name = processor->getWrapperTypeDescription (type);
        // Both stay at "not found" unless some group proves otherwise, so the whole page is
        // searched before anything is judged.
        bool hasArtNet = false;
        juce::Component* source = nullptr;

        for (auto* group : page->getGroups())
        {
            hasArtNet = hasArtNet || group->getText() == "Art-Net TimeCode";

            // Looks at the direct children of each group only. A group without the combo must not
            // clear one found earlier.
            if (auto* found = group->findChildWithID ("cmb_Source"))
                source = found;
        }

        // Expected both ways: absent in the two plug-in types and present in the standalone
        // program, so a renamed group or combo fails the test instead of passing as absent.
        EXPECT_EQ (hasArtNet, ! plugIn) << name;
        EXPECT_EQ (source != nullptr, ! plugIn) << name;
    }
}

// Our own program keeps today's choices and its own settings file: no timeline choice, no
// instance state, and a state handed in changes nothing.
TEST (PluginEditorInHost, OurOwnProgramHasNeitherTheChoiceNorAnInstanceState)
{
    // An undefined wrapper type counts as our own program too; it is what a processor gets when no
    // wrapper has set one.
    for (const auto type : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_Undefined })
    {
        auto processor = makeProcessor (type);
        EXPECT_FALSE (processor->runsAsPlugIn());

        auto editor = openEditor (*processor);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getGenerateFromChoice(), nullptr);
        EXPECT_FALSE (editor->isResizable());

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        // Nothing at all is written, not even an empty element.
        EXPECT_EQ (state.getSize(), 0u);

        juce::XmlElement handed ("TicklaneInstance");
        handed.setAttribute ("generateFrom", "hostTimeline");
        // Replaces the contents of the same block. The element has the name and attribute that
        // switch a plug-in to the timeline in the first test, so if it is ignored here, that is
        // due to the wrapper type and not to a malformed state.
        juce::AudioProcessor::copyXmlToBinary (handed, state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_FALSE (processor->isHostTimelineMode());
    }
}
