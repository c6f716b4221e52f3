#pragma once

/** The rate combo reports its selected item identifier (1..4); the generator index is that
    value minus one, truncated toward zero.
*/
int generatorRateIndexFromComboValue (double comboValue) noexcept;
