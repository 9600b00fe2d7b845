/*
 * Stands in for the bitmap that the current skin holds under a name and passes drawing, copying
 * and colour calls on to it. While there is none, those calls do nothing or answer false, and the
 * bounds are a default rectangle. The bitmap is picked at construction and again on each
 * descriptionLoaded, and one reference is held on it in between.
 */
#include "framework/gui/draw/USkinBitmap.h"

// A null text becomes an empty name, for which fetch looks nothing up.
USkinBitmap::USkinBitmap(const char* text) : name(text ? text : "") { fetch(); }

USkinBitmap::USkinBitmap(const USkinBitmap& other)
    : UBitmap(), UIWizardObserver(other), skinBitmap(other.skinBitmap), name(other.name)
{
    if (skinBitmap)
        skinBitmap->addRef();
}

USkinBitmap::~USkinBitmap()
{
    if (skinBitmap)
        skinBitmap->release();
}

void USkinBitmap::fetch()
{
    if (skinBitmap)
        skinBitmap->release();
    // Cleared before the early return, so that no released bitmap stays behind when there is no
    // skin.
    skinBitmap = nullptr;
    USkinSource* skin = USkinSource::getCurrent();
    if (!skin || name.isEmpty())
        return;
    skinBitmap = skin->getBitmap(name.text(), 0);
    // Balanced by the release in the next fetch or in the destructor.
    if (skinBitmap)
        skinBitmap->addRef();
}

void USkinBitmap::getBounds(URect& r)
{
    if (skinBitmap)
        skinBitmap->getBounds(r);
    else
        r = URect();
}

void USkinBitmap::setTransparentColor(const UColor& color)
{
    if (skinBitmap)
        skinBitmap->setTransparentColor(color);
}

void USkinBitmap::clearTransparentColor()
{
    if (skinBitmap)
        skinBitmap->clearTransparentColor();
}

bool USkinBitmap::copyFromDevice(UPhysicalDrawDevice& device, const URect& source, const URect& destination,
                                 int16_t mode)
{
    return skinBitmap && skinBitmap->copyFromDevice(device, source, destination, mode);
}

bool USkinBitmap::copyFrom(UBitmap* source, const URect& sourcePart, const URect& destinationPart, int16_t mode)
{
    return skinBitmap && skinBitmap->copyFrom(source, sourcePart, destinationPart, mode);
}

bool USkinBitmap::draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode)
{
    return skinBitmap && skinBitmap->draw(device, source, destination, mode);
}
