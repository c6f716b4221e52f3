/*
 * Stores a row per field and derives positions from shared row constants: addRow adopts the field
 * as a child and lays out again, while resized moves the fields and their attached captions
 * follow. getIdealHeight uses the same constants, and layOutInColumns relies on it to size whole
 * groups. For buttons the group also listens to keys and draws the focus ring.
 */
#include "SettingsGroup.h"

namespace
{
// The frame's title sits on its top edge; the first row starts below the title's text.
constexpr int topMargin = 26;
constexpr int bottomMargin = 14;
constexpr int sideMargin = 16;
constexpr float captionColumn = 0.4f;
} // namespace

//==============================================================================
SettingsGroup::SettingsGroup (const juce::String& title)
    : juce::GroupComponent ({}, title)
{
    setComponentID ("grp_" + title.removeCharacters (" "));
}

SettingsGroup::~SettingsGroup()
{
    // The fields can outlive the group, so their buttons must not keep a pointer to it. A field
    // already deleted reads as null here and is skipped.
    for (auto& row : rows)
        if (auto* button = dynamic_cast<juce::Button*> (row.field.getComponent()))
            button->removeKeyListener (this);
}

//==============================================================================
void SettingsGroup::addRow (const juce::String& caption, juce::Component& field, int fieldWidth)
{
    Row row;
    row.caption = std::make_unique<juce::Label> (juce::String(), caption);
    row.caption->setJustificationType (juce::Justification::centredRight);
    row.field = &field;
    row.fieldWidth = fieldWidth;

    // A focus order of the group's own keeps the rows in the order they were added whatever
    // their position, and leaves the order between groups to the page.
    field.setExplicitFocusOrder ((int) rows.size() + 1);

    addAndMakeVisible (field);
    addAndMakeVisible (*row.caption);
    row.caption->attachToComponent (&field, true);

    if (auto* button = dynamic_cast<juce::Button*> (&field))
        button->addKeyListener (this);

    rows.push_back (std::move (row));
    resized();
}

juce::Label* SettingsGroup::getCaption (int row) const noexcept
{
    return juce::isPositiveAndBelow (row, (int) rows.size()) ? rows[(size_t) row].caption.get() : nullptr;
}

int SettingsGroup::getIdealHeight() const noexcept
{
    const auto n = (int) rows.size();
    // Three rows need 26 + 3 x 24 + 2 x 10 + 14 = 132; jmax keeps an empty group from subtracting
    // a gap.
    return topMargin + n * rowHeight + juce::jmax (0, n - 1) * rowGap + bottomMargin;
}

bool SettingsGroup::layOutInColumns (juce::Rectangle<int> area, const juce::Array<SettingsGroup*>& groups, int columns, int gap)
{
    columns = juce::jmax (1, columns);
    const auto columnWidth = (area.getWidth() - (columns - 1) * gap) / columns;
    int column = 0, y = area.getY();
    bool allFit = true;

    for (int i = 0; i < groups.size(); ++i)
    {
        auto* group = groups.getUnchecked (i);
        const auto height = group->getIdealHeight();

        // The first group of a column stays there even when it is too tall, and the last column
        // takes all that remain. Either may run past the bottom, which makes the result false.
        if (y > area.getY() && y + height > area.getBottom() && column + 1 < columns)
        {
            ++column;
            y = area.getY();
        }

        group->setBounds (area.getX() + column * (columnWidth + gap), y, columnWidth, height);
        group->setExplicitFocusOrder (i + 1);
        allFit = allFit && group->getBottom() <= area.getBottom();
        y += height + gap;
    }

    return allFit;
}

//==============================================================================
void SettingsGroup::resized()
{
    const auto left = juce::roundToInt ((float) getWidth() * captionColumn);
    const auto room = juce::jmax (0, getWidth() - sideMargin - left);
    auto y = topMargin;

    for (auto& row : rows)
    {
        // A deleted field leaves its slot empty, so the rows below it keep their places.
        if (row.field != nullptr)
        {
            // At a group width of 400, left is 160 and room is 224: a field width of 0 gives 200,
            // and 300 is cut to 224.
            const auto width = row.fieldWidth > 0 ? juce::jmin (row.fieldWidth, room) : juce::jmin (widestField, room);
            row.field->setBounds (left, y, width, rowHeight);
        }

        y += rowHeight + rowGap;
    }
}

void SettingsGroup::paintOverChildren (juce::Graphics& g)
{
    // A text field shows its focus with its own outline; a tick box has none.
    for (auto& row : rows)
    {
        if (dynamic_cast<juce::Button*> (row.field.getComponent()) != nullptr && row.field->hasKeyboardFocus (false))
        {
            g.setColour (findColour (juce::TextEditor::focusedOutlineColourId));
            g.drawRoundedRectangle (row.field->getBounds().toFloat().reduced (0.5f), 3.0f, 1.5f);
        }
    }
}

void SettingsGroup::focusOfChildComponentChanged (FocusChangeType)
{
    // The group draws the ring itself, so it must repaint when the focus moves between its fields.
    repaint();
}

bool SettingsGroup::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // Space with a modifier does not match and goes on to the button, as Return does.
    if (key != juce::KeyPress (juce::KeyPress::spaceKey))
        return false;

    if (auto* button = dynamic_cast<juce::Button*> (originatingComponent); button != nullptr && button->isEnabled())
    {
        button->triggerClick();
        return true;
    }

    return false;
}
