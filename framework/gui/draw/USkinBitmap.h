#pragma once
// A bitmap that shows the current skin's bitmap of a name, and follows every
// skin load: without a skin, or while the skin has no bitmap of that name,
// it has no picture.

#include "framework/core/FString.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UIWizardObserver.h"

class USkinBitmap : public UBitmap, public UIWizardObserver
{
    CM_DECLARE_CLASS(USkinBitmap, UBitmap)
public:
    explicit USkinBitmap(const char* name);
    USkinBitmap(const USkinBitmap& other);
    ~USkinBitmap() override;

    const FString& getName() const { return name; }
    UBitmap* getSkinBitmap() const { return skinBitmap; }

    bool isValid() override { return skinBitmap != nullptr; }
    platform::Bitmap* getNativeBitmap() override { return skinBitmap ? skinBitmap->getNativeBitmap() : nullptr; }
    using UBitmap::getBounds;
    void getBounds(URect& r) override;
    int32_t getWidth() override { return skinBitmap ? skinBitmap->getWidth() : 0; }
    int32_t getHeight() override { return skinBitmap ? skinBitmap->getHeight() : 0; }
    int32_t getDepth() override { return skinBitmap ? skinBitmap->getDepth() : 0; }
    void setTransparentColor(const UColor& color) override;
    void clearTransparentColor() override;
    bool hasTransparentColor() override { return skinBitmap && skinBitmap->hasTransparentColor(); }
    UColor* getTransparentColor() override { return skinBitmap ? skinBitmap->getTransparentColor() : nullptr; }
    bool createNative() override { return skinBitmap && skinBitmap->createNative(); }
    bool copyFromDevice(UPhysicalDrawDevice& device, const URect& source, const URect& destination,
                        int16_t mode) override;
    bool copyFrom(UBitmap* source, const URect& sourcePart, const URect& destinationPart, int16_t mode) override;
    UBitmap* createPart(const URect& part) override { return skinBitmap ? skinBitmap->createPart(part) : nullptr; }
    bool draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode) override;
    bool resize(UPoint newSize) override { return skinBitmap && skinBitmap->resize(newSize); }

    // Fetches the picture of the newly loaded skin.
    void descriptionLoaded() override { fetch(); }

private:
    void fetch();

    UBitmap* skinBitmap = nullptr;
    FString name;
};
