#pragma once

#include "controls/JitterPlot.h"
#include "controls/SettingsGroup.h"
#include "engine/processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

//==============================================================================
/** The "Analysis" page: what the LTC coming in on the inputs looks like over the last ten
    seconds, measured (timing, level, frame flags), the last errors with their timecodes, and
    each frame edge's jitter plotted over time. It fills the page it is put on.

    The measuring runs on the processor's analysis thread, which runs only while this page
    shows; the page looks at the published figures at most ten times a second, and not at all
    while it is hidden.
*/
class AnalysisPage : public juce::Component,
                     private juce::Timer
{
public:
    explicit AnalysisPage (PluginProjectAudioProcessor&);
    ~AnalysisPage() override;

    /** Shows the given figures; the page's timer calls it with each new snapshot. */
    void show (const LiveAnalysis&);

    /** Whether the page is watching the processor's analysis (it shows on screen). */
    bool isWatching() const noexcept { return watching; }

    /** The text shown for a figure, by its component ID ("val_Speed", ...); empty if none. */
    juce::String getFigureText (const juce::String& componentId) const;

    /** The lines the error list shows, newest first. */
    const juce::StringArray& getErrorLines() const noexcept { return errorLines; }

    //==============================================================================
    void resized() override;
    void parentSizeChanged() override;
    void parentHierarchyChanged() override;

    static constexpr int refreshIntervalMs = 100;
    static constexpr int errorsShown = 8;

private:
    //==============================================================================
    class ErrorList;
    class VisibilityWatcher;

    void timerCallback() override;
    void followVisibility();
    void fillParent();
    juce::Label& addFigure (SettingsGroup&, const char* caption, const char* id, const char* tooltip);
    void setFigure (const char* id, const juce::String& text, bool warn = false);

    //==============================================================================
    PluginProjectAudioProcessor& processor;

    SettingsGroup timing { "Timing" }, level { "Level" }, frame { "Frames" };
    SettingsGroup jitterGroup { "Frame-edge jitter" }, errorGroup { "Errors" };
    juce::Array<SettingsGroup*> figureGroups;
    std::map<juce::String, std::unique_ptr<juce::Label>> figures;

    std::unique_ptr<JitterPlot> plot;
    std::unique_ptr<ErrorList> errorList;
    juce::StringArray errorLines;

    std::unique_ptr<VisibilityWatcher> visibility;
    bool watching = false;
    juce::int64 sequenceShown = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalysisPage)
};
