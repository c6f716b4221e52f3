#pragma once

#include "engine/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The "Sync" group of the device settings page: how long the timecode clock freewheels when
    frames stop, and the offset added to what is shown and sent. A value is taken on Return or
    when the field loses focus; text that is no such value is put back to the value in force.
    Every change goes to the processor at once and into its settings file.
*/
class SyncSettingsComponent : public juce::Component,
                              private juce::ComponentListener
{
public:
    explicit SyncSettingsComponent (PluginProjectAudioProcessor&);
    ~SyncSettingsComponent() override;

    /** Puts the group inside `deviceSettings`, below everything else it shows, and keeps it
        there as the device choices grow and shrink; `deviceSettings` grows to make room.
    */
    void attachBelow (juce::Component& deviceSettings);

    juce::TextEditor& getFreewheelField() noexcept { return freewheelField; }
    juce::TextEditor& getOffsetField() noexcept { return offsetField; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int groupHeight = 96;

private:
    //==============================================================================
    void takeFreewheel();
    void takeOffset();
    void showValues();
    void placeBelowContent();
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentChildrenChanged (juce::Component&) override;
    void listenToSiblings();

    PluginProjectAudioProcessor& processor;
    juce::Label freewheelLabel { {}, "Freewheel (s)" }, offsetLabel { {}, "Offset" };
    juce::TextEditor freewheelField, offsetField;
    juce::Component::SafePointer<juce::Component> host;
    juce::Array<juce::Component::SafePointer<juce::Component>> watched;
    bool placing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncSettingsComponent)
};
