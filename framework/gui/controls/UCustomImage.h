#pragma once
// A picture the user replaces by dropping an image file on it: shown at its
// natural size or stretched to the view, and remembered under "Path" in a
// settings group named after the class and the skin until the view is next
// attached.

#include "framework/core/FString.h"
#include "framework/gui/controls/UImage.h"
#include "framework/gui/draw/UIWizardObserver.h"

class FNPath;
class UDataPackage;

// A bitmap and its copy scaled to a size, made again only when the size changes.
class UScaledBitmapCache : public CmObject
{
public:
    UScaledBitmapCache(UBitmap* bitmap, const UPoint& size);
    ~UScaledBitmapCache() override;
    UScaledBitmapCache(const UScaledBitmapCache&) = delete;
    UScaledBitmapCache& operator=(const UScaledBitmapCache&) = delete;

    // A size without area keeps no scaled bitmap.
    void resize(const UPoint& newSize);
    void setSource(UBitmap* bitmap);

    UBitmap* getSource() const { return source; }
    // Null, the source itself when the sizes agree, or a scaled copy.
    UBitmap* getScaled() const { return scaled; }
    const UPoint& getScaledSize() const { return size; }

private:
    UBitmap* source = nullptr;
    UBitmap* scaled = nullptr;
    UPoint size;
};

class UCustomImage : public UImage, public UIWizardObserver
{
    CM_DECLARE_CLASS(UCustomImage, UImage)
public:
    static constexpr int32_t kStretched = 1;

    // `type` holds the factory's options; bit 0 stretches the picture.
    UCustomImage(const URect& rect, UBitmap* bitmap, int32_t type, const char* key);
    // Shares the path and the picture.
    UCustomImage(const UCustomImage& other);
    ~UCustomImage() override;

    bool drawFrame(const URect& update) override;
    bool onDragEnter(const UPoint& p, UDragPack* data) override;
    bool onDragOver(const UPoint& p, UDragPack* data) override;
    int32_t onDrop(const UPoint& p, UDragPack* data) override;
    bool removed(UView* parent) override;
    bool attached(UView* parent) override;

    void descriptionLoaded() override {}
    // Forgets the chosen picture and its stored "Path"; the wizard does not call it.
    void handleDefault() override;

    // True when the file gave pixels; the picture and the path then change.
    bool loadPicture(FNPath* path);
    // The image file the data carries, with a reference for the caller, or null.
    static FNPath* getImagePath(UDataPackage* data);

    const FString& getSettingsKey() const { return settingsKey; }
    int32_t getType() const { return type; }
    FNPath* getPath() const { return path; }
    UScaledBitmapCache* getPicture() const { return picture; }

private:
    bool anotherControlUnderMouse();

    FString settingsKey;
    int32_t type = 0;
    FNPath* path = nullptr;
    UScaledBitmapCache* picture = nullptr;
};
