/*
 * Turns a combo value into a zero-based index: 3.0 becomes 2.
 */
#include "GeneratorRateCombo.h"

#include <cmath>

int generatorRateIndexFromComboValue (double comboValue) noexcept
{
    return (int) std::trunc (comboValue - 1.0);
}
