#pragma once
// Image views: a skin bitmap shown at its natural size, stretched, repeated,
// cut at margins with repeated edges, or played as a film-strip animation.
// The skin builder makes them through `createImageView`. A mouse listener
// hears presses, releases and moves as named messages.

#include "framework/core/CmArray.h"
#include "framework/gui/window/UView.h"
#include "platform/Resources.h"

class UAnimation;
class UBitmap;
class UValue;

class UImage : public UView
{
    CM_DECLARE_CLASS(UImage, UView)
public:
    static constexpr int16_t kDefaultDrawMode = 4;

    UImage();
    // An empty width or height takes the bitmap's; the image holds its own reference.
    UImage(const URect& rect, UBitmap* bitmap);
    // The bitmaps share the bitmaps of the other image, each with a reference of its own.
    UImage(const UImage& other);
    ~UImage() override;

    // `count` bitmap resources from `firstResourceId` on; no size fitting.
    static UImage* UImageFromResources(const URect& rect, int32_t firstResourceId, int32_t count,
                                       platform::ModuleHandle module);

    bool drawFrame(const URect& update) override;
    bool onMouseDown(const UPoint& p) override;
    bool onMouseUp(const UPoint& p) override;
    bool onMouseMove(const UPoint& p) override;
    bool onMouseEnter(const UPoint& p) override;

    bool selectBitmap(int16_t index);
    bool setBitmap(UBitmap* bitmap);
    bool addBitmap(UBitmap* bitmap);
    bool addResourceBitmap(int32_t resourceId, platform::ModuleHandle module);
    void setDrawMode(int16_t mode) { drawMode = mode; }
    int16_t getDrawMode() const { return drawMode; }
    // Not counted: the listener outlives the view or clears itself.
    void setMouseListener(CmObject* object) { mouseListener = object; }
    CmObject* getMouseListener() const { return mouseListener; }

    UBitmap* getCurrentBitmap() const { return currentBitmap; }
    int32_t countBitmaps() const { return bitmaps.count(); }
    UBitmap* getBitmapAt(int32_t index) const;

protected:
    // The message with "Where" and "View", handed to the listener.
    void tellListener(const char* name, const UPoint& p);

    UBitmap* currentBitmap = nullptr;
    CmArray bitmaps;
    CmObject* mouseListener = nullptr;
    int16_t drawMode = kDefaultDrawMode;
};

class UScaledImage : public UImage
{
    CM_DECLARE_CLASS(UScaledImage, UImage)
public:
    static constexpr int32_t kFitted = 0x100;

    UScaledImage(const URect& rect, UBitmap* bitmap, int32_t mode);
    UScaledImage(const UScaledImage& other) = default;

    bool drawFrame(const URect& update) override;
    bool resizeSubViews(const URect& oldClient) override;
    int32_t getMode() const { return mode; }

private:
    int32_t mode = 0;
};

class URepeatedImage : public UImage
{
    CM_DECLARE_CLASS(URepeatedImage, UImage)
public:
    static constexpr int32_t kHorizontal = 2;
    static constexpr int32_t kVertical = 4;

    URepeatedImage(const URect& rect, UBitmap* bitmap, int32_t mode);
    URepeatedImage(const URepeatedImage& other) = default;

    bool drawFrame(const URect& update) override;
    int32_t getMode() const { return mode; }

private:
    int32_t mode = 0;
};

// Margins hold the widths of the left, top, right and bottom margins.
class UTiledMarginImage : public UImage
{
    CM_DECLARE_CLASS(UTiledMarginImage, UImage)
public:
    UTiledMarginImage(const URect& rect, UBitmap* bitmap, int32_t mode, const URect& margins);
    UTiledMarginImage(const URect& rect, UBitmap* bitmap, int32_t mode, int32_t margin);
    UTiledMarginImage(const UTiledMarginImage& other) = default;

    bool drawFrame(const URect& update) override;
    void updateClientRect() override;
    const URect& getMargins() const { return margins; }
    int32_t getMode() const { return mode; }

private:
    URect margins;
    int32_t mode = 0;
};

class UTiledBorderImage : public UImage
{
    CM_DECLARE_CLASS(UTiledBorderImage, UImage)
public:
    UTiledBorderImage(const URect& rect, UBitmap* bitmap, int32_t mode, const URect& margins);
    UTiledBorderImage(const URect& rect, UBitmap* bitmap, int32_t mode, int32_t margin);
    UTiledBorderImage(const UTiledBorderImage& other) = default;

    bool drawFrame(const URect& update) override;
    void updateClientRect() override;
    const URect& getMargins() const { return margins; }
    int32_t getMode() const { return mode; }

private:
    URect margins;
    int32_t mode = 0;
};

class UAnimatedImage : public UImage
{
    CM_DECLARE_CLASS(UAnimatedImage, UImage)
public:
    static constexpr int32_t kAutoStart = 1;

    // A film strip gets an animation of this view with the low four bits of
    // `animationMode`; the trigger value is kept with a reference.
    UAnimatedImage(const URect& rect, UBitmap* bitmap, int32_t flags, UValue* triggerValue, int32_t animationMode);
    // Shares the animation and the trigger value, each with a reference of its own.
    UAnimatedImage(const UAnimatedImage& other);
    ~UAnimatedImage() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool drawFrame(const URect& update) override;
    bool show() override;
    bool hide() override;
    bool removed(UView* parent) override;
    bool attached(UView* parent) override;

    UAnimation* getAnimation() const { return animation; }
    void setAnimation(UAnimation* newAnimation);
    UValue* getTriggerValue() const { return triggerValue; }
    void setTriggerValue(UValue* value);
    void setAutoStart(bool on) { imageFlags = on ? (imageFlags | kAutoStart) : (imageFlags & ~kAutoStart); }
    bool isAutoStart() const { return imageFlags & kAutoStart; }
    void startAnimation();
    void stopAnimation();

private:
    UAnimation* animation = nullptr;
    int32_t imageFlags = 0;
    UValue* triggerValue = nullptr;
};

// The image view for a skin element's options word (low byte: the kind); null
// when the kind needs a bitmap and none is given.
UImage* createImageView(const URect& rect, UBitmap* bitmap, int32_t options);
