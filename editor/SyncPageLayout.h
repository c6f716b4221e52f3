#pragma once

#include "controls/SettingsGroup.h"

//==============================================================================
/** How the Sync page places its groups: in as few columns as hold them all (from `fewest` up
    to `most`), each group in the first column from the left that still has room for it, in
    the order they are listed, which is the order the Tab key walks them in. A page that more
    groups than that overfill keeps them in `most` columns, the rest below the page's edge.
*/
struct SyncPageLayout
{
    /** Returns whether every group fits `area`. */
    static bool layOut (juce::Rectangle<int> area, const juce::Array<SettingsGroup*>&, int fewest, int most, int gap);

    /** One arrangement in `columns` columns; false where a group does not fit. */
    static bool layOutInColumns (juce::Rectangle<int> area, const juce::Array<SettingsGroup*>&, int columns, int gap);
};
