#pragma once
// Bitmaps that show another bitmap: the plain delegating bitmap, the animated
// bitmap that an animation may draw in its place, and the nine-part bitmap
// that stretches or repeats its edges and centre to any size.

#include "framework/gui/draw/UBitmap.h"

class UDelegatedBitmap : public UBitmap
{
    CM_DECLARE_CLASS(UDelegatedBitmap, UBitmap)
public:
    // Takes a reference to the delegate, which must be given.
    explicit UDelegatedBitmap(UBitmap* delegate);
    UDelegatedBitmap(const UDelegatedBitmap& other);
    ~UDelegatedBitmap() override;

    UBitmap* getBitmap() const { return delegate; }
    // Takes a reference to the new delegate and gives up the old one.
    void setBitmap(UBitmap* bitmap);

    platform::Bitmap* getNativeBitmap() override { return delegate->getNativeBitmap(); }
    using UBitmap::getBounds;
    void getBounds(URect& r) override { delegate->getBounds(r); }
    int32_t getWidth() override { return delegate->getWidth(); }
    int32_t getHeight() override { return delegate->getHeight(); }
    int32_t getDepth() override { return delegate->getDepth(); }
    void setTransparentColor(const UColor& color) override { delegate->setTransparentColor(color); }
    void clearTransparentColor() override { delegate->clearTransparentColor(); }
    bool hasTransparentColor() override { return delegate->hasTransparentColor(); }
    UColor* getTransparentColor() override { return delegate->getTransparentColor(); }
    // The delegate's pixels are used: nothing to make.
    bool createNative() override { return true; }
    bool copyFromDevice(UPhysicalDrawDevice& device, const URect& source, const URect& destination,
                        int16_t mode) override
    {
        return delegate->copyFromDevice(device, source, destination, mode);
    }
    bool copyFrom(UBitmap* source, const URect& sourcePart, const URect& destinationPart, int16_t mode) override
    {
        return delegate->copyFrom(source, sourcePart, destinationPart, mode);
    }
    UBitmap* createPart(const URect& part) override { return delegate->createPart(part); }
    bool draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode) override
    {
        return delegate->draw(device, source, destination, mode);
    }
    bool resize(UPoint) override { return false; }

protected:
    UBitmap* delegate;
};

// What an animation running on an animated bitmap offers it: drawing the
// bitmap in its current state (blended, rotated); false when it drew nothing.
class IBitmapAnimation
{
public:
    virtual bool drawAnimated(UPhysicalDrawDevice& device, const URect& source, const URect& destination) = 0;

protected:
    ~IBitmapAnimation() = default;
};

class UAnimatedBitmap : public UDelegatedBitmap
{
    CM_DECLARE_CLASS(UAnimatedBitmap, UDelegatedBitmap)
public:
    explicit UAnimatedBitmap(UBitmap* delegate) : UDelegatedBitmap(delegate) {}
    UAnimatedBitmap(const UAnimatedBitmap& other) = default;

    // Set by the animation that runs on the bitmap (no reference), null when none.
    IBitmapAnimation* getAnimation() const { return animation; }
    void setAnimation(IBitmapAnimation* running) { animation = running; }

    // The animation draws when it can; else the delegate.
    bool draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode) override;

private:
    IBitmapAnimation* animation = nullptr;
};

// A nine-part bitmap: the corners unscaled, the edges and the centre stretched
// or, by the flags, repeated to fill the destination.
class UDynamicBitmap : public UDelegatedBitmap
{
    CM_DECLARE_CLASS(UDynamicBitmap, UDelegatedBitmap)
public:
    static constexpr int32_t kRepeatVertically = 1;   // left and right edges, and the centre
    static constexpr int32_t kRepeatHorizontally = 2; // top and bottom edges, and the centre

    // The centre is in bitmap coordinates; the source's size is taken now.
    UDynamicBitmap(UBitmap* source, int32_t flags, const URect& centre);
    UDynamicBitmap(const UDynamicBitmap& other) = default;

    const URect& getCentre() const { return centre; }
    int32_t getFlags() const { return flags; }

    bool draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode) override;

private:
    URect centre;
    int32_t flags;
    bool repeatVertically;
    bool repeatHorizontally;
};
