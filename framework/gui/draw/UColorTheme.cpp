/*
 * Stores theme colours as float attributes, compares the keys of theme clients and converts float
 * channels to bytes.
 */
#include "framework/gui/draw/UColorTheme.h"

#include "framework/core/FAttributes.h"

bool UColorThemeItem::storeAttributes(FAttributes& attributes)
{
    attributes.setFloat("red", red);
    attributes.setFloat("green", green);
    attributes.setFloat("blue", blue);
    return true;
}

bool UColorThemeItem::restoreAttributes(FAttributes& attributes)
{
    attributes.getFloat("red", red);
    attributes.getFloat("green", green);
    attributes.getFloat("blue", blue);
    return true;
}

// The order value plays no part here, so a key made from the client pointer alone finds its entry.
bool ColorThemeClientKey::isEqual(const CmObject* other) const
{
    const ColorThemeClientKey* key = cmCast<ColorThemeClientKey>(other);
    return key && key->client == client;
}

int32_t ColorThemeClientKey::compare(const CmObject* other) const
{
    const ColorThemeClientKey* key = cmCast<ColorThemeClientKey>(other);
    // A null or foreign object has no order to compare.
    if (!key)
        return -1;
    if (order == key->order)
        return 0;
    return order > key->order ? 1 : -1;
}

// Truncates rather than rounds: 0.5 gives 127.
uint8_t colorChannelToByte(float channel)
{
    if (channel < 0)
        return 0;
    if (channel > 1)
        return 255;
    return uint8_t(channel * 255.0f);
}
