#pragma once

#include "controls/FocusCaret.h"
#include "controls/SettingsGroup.h"
#include "controls/ZelTableList.h"
#include "engine/processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

//==============================================================================
/** The Sync page's "Outputs" group: a table of the outputs, each with its switch where it has
    one, its own offset (double-click to type it: `HH:MM:SS:FF` or `-HH:MM:SS:FF`, in the
    output's frames, added after the page's offset) and its rate. Text that is no offset is
    put back. A plug-in's table lists its own outputs only (no Art-Net, no OSC).
*/
class SyncOutputsGroup : public SettingsGroup,
                         private juce::Timer
{
public:
    explicit SyncOutputsGroup (PluginProjectAudioProcessor&);
    ~SyncOutputsGroup() override;

    ZelTableList& getTable() noexcept { return table; }
    int getNumOutputs() const noexcept { return (int) rows.size(); }
    OutputId getOutputOfRow (int row) const noexcept { return rows[(size_t) row].id; }

    /** The rate choice and the switch of a row, once the table has made them. */
    juce::ComboBox* getRateCombo (int row) const;
    juce::ToggleButton* getSwitch (int row) const;

    /** Called after the user changed an output, so that the rest of the page shows it too. */
    std::function<void()> onChanged;

    /** Shows the values in force. */
    void showValues();

    void resized() override;

    enum Columns
    {
        outputColumn = 1,
        switchColumn,
        offsetColumn,
        rateColumn
    };

    /** The group's rows that the table spans, and the height of its own rows. */
    static constexpr int tableRows = 3;
    static constexpr int cellHeight = 18;

private:
    void timerCallback() override;
    void setOffsetText (int row, const juce::String& typed);
    void setRate (int row, OutputRate);
    void setSwitch (int row, bool on);
    bool isSwitchedOn (OutputId) const;

    struct Row
    {
        OutputId id;
        const char* name;
        bool hasSwitch, hasRate;
    };

    /** The rate choices in the table's small cells, in the table's own type size. */
    struct CellLook : public FocusCaretLookAndFeel
    {
        juce::Font getComboBoxFont (juce::ComboBox&) override { return juce::Font (12.0f); }
    };

    PluginProjectAudioProcessor& processor;
    CellLook cellLook;
    std::vector<Row> rows;
    ZelTableList table;
    std::vector<std::unique_ptr<juce::Component>> spacers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncOutputsGroup)
};
