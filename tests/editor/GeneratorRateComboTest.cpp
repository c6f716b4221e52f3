/*
 * Pins how a rate combo's item value becomes a zero-based index: one less, with fractions cut off.
 */
#include <gtest/gtest.h>

#include "editor/GeneratorRateCombo.h"

TEST (GeneratorRateCombo, ItemIdentifiersGiveTheGeneratorIndex)
{
    for (const double value : { 1.0, 2.0, 3.0, 4.0 })
        EXPECT_EQ (generatorRateIndexFromComboValue (value), (int) value - 1);

    EXPECT_EQ (generatorRateIndexFromComboValue (2.9), 1);
    EXPECT_EQ (generatorRateIndexFromComboValue (1.0), 0);
}
