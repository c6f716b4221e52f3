#pragma once

#include "StandalonePluginHolder.h"

namespace ZelStandalone
{

//==============================================================================
/** The application's one top-level window: it owns the plug-in holder, shows the processor's
    editor as its content and remembers its screen position in the shell's settings.
*/
class StandaloneFilterWindow : public juce::DocumentWindow
{
public:
    StandaloneFilterWindow (const juce::String& title,
                            juce::Colour backgroundColour,
                            juce::PropertySet* settingsToUse,
                            const juce::String& preferredDefaultDeviceName,
                            const juce::Array<StandalonePluginHolder::ChannelCounts>& channels,
                            StandalonePluginHolder::ProcessorFactory factory = {});

    ~StandaloneFilterWindow() override;

    void resized() override;
    void closeButtonPressed() override;

    virtual StandalonePluginHolder* getHolder() const noexcept { return holder.get(); }

    //==============================================================================
    /** Holds the editor and keeps its own size, and so the window's, equal to the editor's. */
    class MainContentComponent : public juce::Component,
                                 private juce::ComponentListener
    {
    public:
        explicit MainContentComponent (StandaloneFilterWindow& window);
        ~MainContentComponent() override;

        void resized() override;

        juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    private:
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void applyEditorSizeAndLimits();

        StandaloneFilterWindow& owner;
        std::unique_ptr<juce::AudioProcessorEditor> editor;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
    };

private:
    //==============================================================================
    void restorePosition();

    std::unique_ptr<StandalonePluginHolder> holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneFilterWindow)
};

} // namespace ZelStandalone
