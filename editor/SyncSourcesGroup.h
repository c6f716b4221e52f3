#pragma once

#include "controls/SettingsGroup.h"
#include "engine/processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

//==============================================================================
/** The Sync page's "Sources" group: two rows, the sources listed (a button that opens their
    editor) and the one followed. The editor, in a call-out, shows the sources the clock may
    follow, highest first (the first is the one the page's Source combo shows and picks), each
    with a tick (listed or not), its state (followed, live or silent) and a button that moves
    it up one place; then the failover and failback times. The ticked sources, in the order
    shown, are the list; the unticked ones follow them and move only by being ticked. At least
    one stays ticked.

    A time field takes its text on Return or when it loses focus; text that does not read is
    refused, with the value in force shown again. The states are read a few times a second.
*/
class SyncSourcesGroup : public SettingsGroup,
                         private juce::Timer
{
public:
    explicit SyncSourcesGroup (PluginProjectAudioProcessor&);
    ~SyncSourcesGroup() override;

    /** Shows the list and the times in force. */
    void showValues();

    /** Reads every source's state again (the timer does so too). */
    void showStates();

    static constexpr int numSlots = 4;

    /** The source a slot shows, its tick box, its state as shown, and its button that raises it. */
    TimecodeSource getSlotSource (int slot) const noexcept { return order[(size_t) slot]; }
    juce::ToggleButton& getSlotToggle (int slot) noexcept;
    juce::String getSlotStateText (int slot) const;
    juce::Button& getSlotRaiseButton (int slot) noexcept;

    juce::TextEditor& getFailoverField() noexcept { return failoverField; }
    juce::TextEditor& getFailbackField() noexcept { return failbackField; }

    /** The row's button, showing the list, that opens the editor; the row that shows the
        source followed (or "none"), with every listed source's state in its tooltip.
    */
    juce::TextButton& getListButton() noexcept { return listButton; }
    const juce::Label& getFollowedLabel() const noexcept { return followedLabel; }

    /** The editor the list button opens, owned here; laid out at its own size. */
    juce::Component& getEditor() noexcept;

    static juce::String nameOf (TimecodeSource);

    /** The list with `source` moved (or added) to the top: what the page's Source combo picks. */
    static TimecodeSourceList withFirst (const TimecodeSourceList&, TimecodeSource);

    /** After the user changed the list here. */
    std::function<void()> onChanged;

private:
    struct Slot;
    struct Editor;

    void timerCallback() override;
    void tick (int slot, bool listed);
    void raise (int slot);
    void apply();
    void setUpField (juce::TextEditor&, const char* id, const char* tooltip, std::optional<double> (*parse) (const juce::String&),
                     void (PluginProjectAudioProcessor::*set) (double) noexcept, double (PluginProjectAudioProcessor::*get)() const noexcept);

    PluginProjectAudioProcessor& processor;
    std::array<TimecodeSource, numSlots> order {};
    std::array<bool, numSlots> listed {};
    std::array<std::unique_ptr<Slot>, numSlots> slots;
    juce::TextEditor failoverField, failbackField;
    juce::Label failoverCaption, failbackCaption;
    std::unique_ptr<Editor> editor;
    juce::TextButton listButton;
    juce::Label followedLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncSourcesGroup)
};
