/*
 * Tries one column count after another and stops at the first that holds every group. Each try
 * moves the groups at once, so the last one made is what the page shows.
 */
#include "SyncPageLayout.h"

#include <vector>

bool SyncPageLayout::layOut (juce::Rectangle<int> area, const juce::Array<SettingsGroup*>& groups, int fewest, int most, int gap)
{
    for (int columns = juce::jmax (1, fewest); columns < most; ++columns)
        if (layOutInColumns (area, groups, columns, gap))
            return true;

    // The widest arrangement stands whether or not it fits, and its result is the answer.
    return layOutInColumns (area, groups, juce::jmax (1, most), gap);
}

bool SyncPageLayout::layOutInColumns (juce::Rectangle<int> area, const juce::Array<SettingsGroup*>& groups, int columns, int gap)
{
    columns = juce::jmax (1, columns);
    // Whole pixels: 1000 wide in 3 columns with a gap of 10 gives 326 each, and 2 pixels stay free
    // at the right.
    const auto columnWidth = (area.getWidth() - (columns - 1) * gap) / columns;
    std::vector<int> tops ((size_t) columns, area.getY());
    bool allFit = true;

    for (auto* group : groups)
    {
        const auto height = group->getIdealHeight();
        int column = -1;

        for (int c = 0; c < columns && column < 0; ++c)
            if (tops[(size_t) c] + height <= area.getBottom())
                column = c;

        // Nowhere with room: below the shortest column, where it is cut off least.
        if (column < 0)
        {
            column = (int) std::distance (tops.begin(), std::min_element (tops.begin(), tops.end()));
            allFit = false;
        }

        group->setBounds (area.getX() + column * (columnWidth + gap), tops[(size_t) column], columnWidth, height);
        tops[(size_t) column] += height + gap;
        // Counted from 1, because JUCE reads 0 as no explicit order.
        group->setExplicitFocusOrder (groups.indexOf (group) + 1);
    }

    return allFit;
}
