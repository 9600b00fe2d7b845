/*
 * Stores the value before yielding, so the yield's repaint can show it.
 */
#include "framework/gui/window/UProgressIntValue.h"

#include "framework/gui/window/UProgress.h"

void UProgressIntValue::setValue(int32_t value)
{
    UIntValue::setValue(value);
    UProgress::yield();
}
