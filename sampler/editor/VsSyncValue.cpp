/*
 * Fills the list by doubling from 1/1 and converts between an entry's index and its denominator,
 * rounding up between powers of two: 6 gives index 3, which stands for 1/8.
 */
#include "sampler/editor/VsSyncValue.h"

#include <cstdio>

VsSyncValue::VsSyncValue(int32_t largest)
{
    for (int64_t d = 1; d <= largest && d <= (int64_t(1) << 30); d *= 2) {
        char text[16];
        std::snprintf(text, sizeof text, "1/%d", int32_t(d));
        append(text);
    }
}

int32_t VsSyncValue::getDenominator() const
{
    const int32_t k = getValue();
    return k <= 0 ? 1 : k >= 30 ? (1 << 30) : (1 << k);
}

int32_t VsSyncValue::indexOfDenominator(int32_t n)
{
    int32_t k = 0;
    while (k < 30 && (int64_t(1) << k) < n)
        ++k;
    return k;
}

void VsSyncValue::setDenominator(int32_t n) { setValue(indexOfDenominator(n)); }
