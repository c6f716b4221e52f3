#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** A titled frame around rows of captioned fields, as a settings page shows them: each caption
    right-aligned just before its field, the fields one under the other from two fifths of the
    width on. The fields belong to the owner; the group places them, and the Tab key walks them
    in the order they were added. A tick box in a group ticks with Space as well as Return, and
    shows a ring while it has the keyboard focus.
*/
class SettingsGroup : public juce::GroupComponent,
                      private juce::KeyListener
{
public:
    explicit SettingsGroup (const juce::String& title);
    ~SettingsGroup() override;

    /** Adds a row: `caption` before `field`, which becomes a child of this group. A width of 0
        gives the field the whole of its column, up to `widestField`.
    */
    void addRow (const juce::String& caption, juce::Component& field, int fieldWidth = 0);

    int getNumRows() const noexcept { return (int) rows.size(); }

    /** The caption label of a row, or nullptr. */
    juce::Label* getCaption (int row) const noexcept;

    /** The height that shows every row. */
    int getIdealHeight() const noexcept;

    /** Places the groups top to bottom in `columns` equal columns of `area`, going on to the
        next column when one is full, and gives them their focus order in that reading order.
        Returns false when they do not all fit.
    */
    static bool layOutInColumns (juce::Rectangle<int> area, const juce::Array<SettingsGroup*>&, int columns, int gap);

    //==============================================================================
    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    void focusOfChildComponentChanged (FocusChangeType) override;

    //==============================================================================
    static constexpr int rowHeight = 24;
    static constexpr int rowGap = 10;
    static constexpr int widestField = 200;

private:
    //==============================================================================
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    struct Row
    {
        std::unique_ptr<juce::Label> caption;
        juce::Component::SafePointer<juce::Component> field;
        int fieldWidth = 0;
    };

    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsGroup)
};
