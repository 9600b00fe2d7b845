/*
 * Paints the source bitmap in one colour of the current theme, into a 32-bit target that serves as
 * the delegate. The constructor registers with the theme manager and tints once; later changes
 * arrive through applyColorTheme and tint again. Each pass starts from the source, which is only
 * read, so repeated changes do not add up.
 */
#include "framework/gui/skin/UColorThemeBitmap.h"

#include <algorithm>
#include <new>

#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/skin/UColorThemeManager.h"

namespace ucolorthemebitmap {

// Holds one reference less than made: the delegated part takes its own.
UBitmap* makeTarget(UBitmap* source)
{
    // Without a source the target is 1 by 1, so there is a delegate in any case.
    const int32_t w = source ? source->getWidth() : 1, h = source ? source->getHeight() : 1;
    return new UDIBitmap(UPoint(w, h), 32, nullptr);
}

} // namespace ucolorthemebitmap

using namespace ucolorthemebitmap;

UColorThemeBitmap::UColorThemeBitmap(UBitmap* sourceBitmap, const char* name)
    : UDelegatedBitmap(makeTarget(sourceBitmap)), source(sourceBitmap), itemName(name ? name : "")
{
    delegate->release();
    if (source)
        source->addRef();
    UColorThemeManager* manager = UColorThemeManager::getInstance();
    if (!manager) {
        tint(nullptr);
        return;
    }
    manager->addClient(this, 0);
    UColorTheme* theme = manager->getCurrentTheme();
    // With no theme, or no item found for the name, the target gets the plain source colours.
    tint(theme ? theme->findItem(itemName.text(), true) : nullptr);
}

UColorThemeBitmap::~UColorThemeBitmap()
{
    if (UColorThemeManager* manager = UColorThemeManager::getInstance())
        manager->removeClient(this);
    if (source)
        source->release();
}

void UColorThemeBitmap::applyColorTheme(UColorTheme* theme, UColorThemeItem* item)
{
    if (item && item->getName().compare(itemName.text()) != 0)
        return;
    // Without an item the bitmap looks up its own in the theme. When none is found, the pixels
    // stay as they were.
    if (!item && theme)
        item = theme->findItem(itemName.text(), true);
    if (item)
        tint(item);
}

void UColorThemeBitmap::tint(const UColorThemeItem* item)
{
    auto* target = cmCast<UDIBitmap>(delegate);
    auto* pixels = cmCast<UDIBitmap>(source);
    if (!target || !pixels || !target->hasPixels() || !pixels->hasPixels())
        return;
    // The rows are read as 4 bytes a pixel: a source of another depth is read
    // through a 32-bit copy of itself.
    UDIBitmap* copy = nullptr;
    if (pixels->getDepth() != 32) {
        copy = new (std::nothrow) UDIBitmap(*pixels);
        if (!copy || !copy->hasPixels() || copy->getDepth() != 32) {
            if (copy)
                copy->release();
            return;
        }
        pixels = copy;
    }
    const int32_t w = std::min(target->getWidth(), pixels->getWidth());
    const int32_t h = std::min(target->getHeight(), pixels->getHeight());
    // Each bitmap steps by its own row length, as the two may differ even at equal width.
    const size_t fromRowBytes = size_t(pixels->getRowBytes()), toRowBytes = size_t(target->getRowBytes());
    const uint8_t* from = pixels->getPixels();
    uint8_t* to = target->getPixels();
    if (from && to) {
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = from + size_t(y) * fromRowBytes;
            uint8_t* t = to + size_t(y) * toRowBytes;
            for (int32_t x = 0; x < w; ++x, s += 4, t += 4) {
                if (item) {
                    // The mean of the three bytes, from 0 to 1, scales the item's colour: 102, 153
                    // and 51 add up to 306, so the mean is 0.4 and a red of 0.5 yields 0.2.
                    const double mean = (s[0] + s[1] + s[2]) / 765.0;
                    t[0] = colorChannelToByte(float(mean * item->getBlue()));
                    t[1] = colorChannelToByte(float(mean * item->getGreen()));
                    t[2] = colorChannelToByte(float(mean * item->getRed()));
                } else {
                    t[0] = s[0], t[1] = s[1], t[2] = s[2];
                }
                // The fourth byte is carried over with or without an item, so a tint changes only
                // the three colour bytes.
                t[3] = s[3];
            }
        }
    }
    if (copy)
        copy->release();
}
