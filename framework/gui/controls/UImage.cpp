/*
 * Draws bitmaps as views: plain, scaled, tiled or animated, with a factory that picks the class
 * from an options word. The base class keeps a list with one reference per bitmap, and
 * `currentBitmap` points into that list without a reference of its own. Subclasses mainly replace
 * `drawFrame`, which returns false when there is no current bitmap. The animated view hands its
 * drawing to an animation, which auto-start, visibility and a trigger value start and stop.
 */
#include "framework/gui/controls/UImage.h"

#include <new>

#include "framework/core/CmContainer.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UAnimation.h"
#include "framework/gui/controls/UCustomImage.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapResource.h"
#include "framework/gui/draw/UBitmapTiling.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDrawPort.h"

// ---- UImage ----

UImage::UImage() : bitmaps(5, 5) {}

UImage::UImage(const URect& rect, UBitmap* bitmap) : UView(rect, FString()), bitmaps(5, 5)
{
    if (!bitmap)
        return;
    bitmap->addRef();
    // Width and height are fitted separately: a rectangle from left 10 to right 10 with a 32 pixel
    // wide bitmap ends at right 42, while a height already above zero stays.
    if (size.right - size.left <= 0)
        size.right = size.left + bitmap->getWidth();
    if (size.bottom - size.top <= 0)
        size.bottom = size.top + bitmap->getHeight();
    updateClientRect();
    bitmaps.add(bitmap);
    currentBitmap = bitmap;
}

UImage::UImage(const UImage& other)
    : UView(other), bitmaps(5, 5), mouseListener(other.mouseListener), drawMode(other.drawMode)
{
    for (int32_t i = 0; i < other.bitmaps.count(); ++i) {
        UBitmap* b = static_cast<UBitmap*>(other.bitmaps.at(i));
        b->addRef();
        bitmaps.add(b);
    }
    // The current bitmap is carried over by its position in the list. If the other image has none,
    // or it is not in the list, the copy has none either.
    const int32_t current = other.bitmaps.indexOfIdentical(other.currentBitmap);
    currentBitmap = current >= 0 ? static_cast<UBitmap*>(bitmaps.at(current)) : nullptr;
}

UImage::~UImage()
{
    // Gives back the one reference per entry before the list is emptied; `currentBitmap` needs no
    // release.
    CmIterator* it = bitmaps.newIterator();
    if (it) {
        while (CmObject* b = it->next())
            b->release();
        delete it;
    }
    bitmaps.removeAll();
}

UImage* UImage::UImageFromResources(const URect& rect, int32_t firstResourceId, int32_t count,
                                    platform::ModuleHandle module)
{
    auto* image = new (std::nothrow) UImage();
    if (!image)
        return nullptr;
    image->size = rect;
    image->updateClientRect();
    // Each new bitmap enters the list with the reference it was created with, so there is no
    // `addRef` here. With a count of zero the list stays empty and the current bitmap null.
    for (int32_t i = 0; i < count; ++i)
        image->bitmaps.add(new UBitmapResource(firstResourceId + i, module));
    image->currentBitmap = image->getBitmapAt(0);
    return image;
}

UBitmap* UImage::getBitmapAt(int32_t index) const
{
    return index >= 0 && index < bitmaps.count() ? static_cast<UBitmap*>(bitmaps.at(index)) : nullptr;
}

bool UImage::drawFrame(const URect& update)
{
    if (!currentBitmap)
        return false;
    UDrawPort port(this);
    port.useFrameCoordinates();
    // The same rectangle serves as source and destination, so the bitmap sits unscaled at the
    // frame's origin. A 40 by 20 bitmap and an update of (30, 10, 100, 100) give (30, 10, 40, 20).
    URect part(0, 0, currentBitmap->getWidth(), currentBitmap->getHeight());
    part.intersect(update);
    if (!part.isEmpty())
        port.drawBitmap(currentBitmap, part, part, drawMode);
    return true;
}

bool UImage::selectBitmap(int16_t index)
{
    // An index outside the list selects no bitmap, and the view then draws nothing of its own. The
    // answer is true in that case too.
    UBitmap* chosen = getBitmapAt(index);
    if (chosen != currentBitmap) {
        currentBitmap = chosen;
        invalidate();
    }
    return true;
}

bool UImage::setBitmap(UBitmap* bitmap)
{
    UBitmap* old = currentBitmap;
    // Referenced before the old one goes: it may be the same bitmap.
    if (bitmap)
        bitmap->addRef();
    // Only the current bitmap is replaced; the others stay listed. The new one goes to the end, so
    // with A, B, C and A current, setting D leaves B, C, D, and indexes held by callers may shift.
    if (currentBitmap) {
        bitmaps.remove(currentBitmap);
        currentBitmap->release();
        currentBitmap = nullptr;
    }
    if (bitmap) {
        const int16_t index = int16_t(bitmaps.count());
        bitmaps.add(bitmap);
        currentBitmap = getBitmapAt(index);
    }
    // Setting the bitmap that is already current causes no redraw, whereas passing null causes one
    // even if nothing was shown.
    if (!bitmap || currentBitmap != old)
        invalidate();
    return true;
}

bool UImage::addBitmap(UBitmap* bitmap)
{
    if (!bitmap)
        return true;
    bitmap->addRef();
    bitmaps.add(bitmap);
    // Without a current bitmap the first in the list is chosen, which is the added one only if the
    // list was empty before.
    if (!currentBitmap)
        selectBitmap(0);
    return true;
}

bool UImage::addResourceBitmap(int32_t resourceId, platform::ModuleHandle module)
{
    bitmaps.add(new UBitmapResource(resourceId, module));
    if (!currentBitmap)
        selectBitmap(0);
    return true;
}

// Callers must have checked `mouseListener`, which is used here without a test. The message is a
// local, so it exists only until `notify` returns.
void UImage::tellListener(const char* name, const UPoint& p)
{
    FMessage message(name);
    message.setObjectAttribute("Where", new UPoint(p.x, p.y), true);
    message.setObjectAttribute("View", this, false);
    mouseListener->notify(message);
}

bool UImage::onMouseDown(const UPoint& p)
{
    if (mouseListener)
        tellListener("MouseDown", p);
    return UView::onMouseDown(p);
}

bool UImage::onMouseUp(const UPoint& p)
{
    if (mouseListener)
        tellListener("MouseUp", p);
    return UView::onMouseUp(p);
}

// Answers false even when the listener was told, and unlike presses and releases the move is not
// passed on to `UView`.
bool UImage::onMouseMove(const UPoint& p)
{
    if (mouseListener)
        tellListener("MouseMove", p);
    return false;
}

bool UImage::onMouseEnter(const UPoint&) { return mouseListener != nullptr; }

// ---- UScaledImage ----

UScaledImage::UScaledImage(const URect& rect, UBitmap* bitmap, int32_t mode) : UImage(rect, bitmap), mode(mode) {}

bool UScaledImage::drawFrame(const URect&)
{
    if (!currentBitmap)
        return false;
    UDrawPort port(this);
    port.useFrameCoordinates();
    // Both ways scale the whole bitmap to the client area, so the update rectangle is not used.
    if (mode & kFitted)
        drawBitmapFitted(&port, currentBitmap, client, false);
    else
        port.drawBitmap(currentBitmap, currentBitmap->getBounds(), client, drawMode);
    return true;
}

bool UScaledImage::resizeSubViews(const URect& oldClient)
{
    // The whole picture changes with any size.
    invalidate();
    return UImage::resizeSubViews(oldClient);
}

// ---- URepeatedImage ----

URepeatedImage::URepeatedImage(const URect& rect, UBitmap* bitmap, int32_t mode) : UImage(rect, bitmap), mode(mode)
{
}

bool URepeatedImage::drawFrame(const URect& update)
{
    if (!currentBitmap)
        return false;
    UDrawPort port(this);
    port.useFrameCoordinates();
    // Vertical tiling is also the fallback when neither direction bit is set.
    if ((mode & kHorizontal) && (mode & kVertical))
        tileBitmap(&port, currentBitmap, client, update);
    else if (mode & kHorizontal)
        tileBitmapHorizontally(&port, currentBitmap, client, update);
    else
        tileBitmapVertically(&port, currentBitmap, client, update);
    return true;
}

// ---- UTiledMarginImage, UTiledBorderImage ----

UTiledMarginImage::UTiledMarginImage(const URect& rect, UBitmap* bitmap, int32_t mode, const URect& margins)
    : UImage(rect, bitmap), margins(margins), mode(mode)
{
}

UTiledMarginImage::UTiledMarginImage(const URect& rect, UBitmap* bitmap, int32_t mode, int32_t margin)
    : UImage(rect, bitmap), margins(margin, margin, margin, margin), mode(mode)
{
}

bool UTiledMarginImage::drawFrame(const URect&)
{
    if (!currentBitmap)
        return false;
    UDrawPort port(this);
    port.useFrameCoordinates();
    drawTiledMarginBitmap(&port, client, currentBitmap, margins);
    return true;
}

// While the `UImage` constructor runs, its call reaches the base version and not this override;
// later size changes come through here.
void UTiledMarginImage::updateClientRect()
{
    UImage::updateClientRect();
    // Edges and corners move with the size: the whole picture changes.
    invalidate();
}

UTiledBorderImage::UTiledBorderImage(const URect& rect, UBitmap* bitmap, int32_t mode, const URect& margins)
    : UImage(rect, bitmap), margins(margins), mode(mode)
{
}

UTiledBorderImage::UTiledBorderImage(const URect& rect, UBitmap* bitmap, int32_t mode, int32_t margin)
    : UImage(rect, bitmap), margins(margin, margin, margin, margin), mode(mode)
{
}

bool UTiledBorderImage::drawFrame(const URect&)
{
    if (!currentBitmap)
        return false;
    UDrawPort port(this);
    port.useFrameCoordinates();
    drawTiledBorderBitmap(&port, client, currentBitmap, margins);
    return true;
}

void UTiledBorderImage::updateClientRect()
{
    UImage::updateClientRect();
    invalidate();
}

// ---- UAnimatedImage ----

UAnimatedImage::UAnimatedImage(const URect& rect, UBitmap* bitmap, int32_t flags, UValue* trigger,
                               int32_t animationMode)
    : UImage(rect, bitmap), imageFlags(flags), triggerValue(trigger)
{
    // Only a film strip gets an animation, which makes the cast valid. With any other bitmap
    // `animation` stays null and `drawFrame` shows the still picture.
    if (bitmap && bitmap->isTypeOf("UFilmStrip")) {
        animation = new (std::nothrow) UFilmStripAnimation(this, static_cast<UFilmStrip*>(bitmap));
        // Replaces the low four bits and keeps the animation's other flags: flags 0x30 with mode
        // 17 (0x11) become 0x31.
        if (animation)
            animation->setMode((animation->getFlags() & ~0xF) | (animationMode & 0xF));
    }
    if (triggerValue)
        triggerValue->addRef();
}

UAnimatedImage::UAnimatedImage(const UAnimatedImage& other)
    : UImage(other), animation(other.animation), imageFlags(other.imageFlags), triggerValue(other.triggerValue)
{
    if (animation)
        animation->addRef();
    if (triggerValue)
        triggerValue->addRef();
}

UAnimatedImage::~UAnimatedImage()
{
    if (animation)
        animation->release();
    if (triggerValue)
        triggerValue->release();
}

void UAnimatedImage::setAnimation(UAnimation* newAnimation)
{
    // Taking the new reference first keeps the object alive when the same animation is set again.
    if (newAnimation)
        newAnimation->addRef();
    if (animation)
        animation->release();
    animation = newAnimation;
}

void UAnimatedImage::setTriggerValue(UValue* value)
{
    // Same order as in `setAnimation`, for the same reason.
    if (value)
        value->addRef();
    if (triggerValue)
        triggerValue->release();
    triggerValue = value;
}

void UAnimatedImage::startAnimation()
{
    if (animation)
        animation->start();
}

void UAnimatedImage::stopAnimation()
{
    // Requested even without an animation, as the still bitmap is then what gets redrawn.
    invalidate();
    if (animation)
        animation->stop();
}

bool UAnimatedImage::drawFrame(const URect& update)
{
    if (!animation)
        return UImage::drawFrame(update);
    UDrawPort port(this);
    port.useFrameCoordinates();
    animation->draw(&port, client, client);
    return true;
}

void UAnimatedImage::update(CmObject* sender, int32_t)
{
    // Changes from any other sender are ignored. For the trigger, zero stops the animation and any
    // other value starts it, whatever the auto-start flag says.
    if (!triggerValue || sender != triggerValue)
        return;
    if (triggerValue->getValue() != 0) {
        startAnimation();
    } else {
        invalidate();
        if (animation)
            animation->stop();
    }
}

int32_t UAnimatedImage::notify(FMessage& message)
{
    if (!message.isNamed("AnimationDone"))
        return 0;
    // The mouse listener also hears the end of the animation, in the unchanged message. The
    // message counts as handled, with answer 1, even if nobody listens.
    if (mouseListener)
        mouseListener->notify(message);
    return 1;
}

bool UAnimatedImage::attached(UView* newParent)
{
    // A view attached while hidden does not start here; `show` makes up for that. The trigger
    // value's current state is not looked at, only its later changes.
    if (animation && isAutoStart() && isVisible())
        animation->start();
    if (triggerValue)
        triggerValue->addDependent(this);
    return UImage::attached(newParent);
}

bool UAnimatedImage::removed(UView* oldParent)
{
    // Stops regardless of auto-start, since the trigger or a direct call may have started it.
    // Leaving the trigger's dependents pairs with joining them in `attached`.
    if (animation)
        animation->stop();
    if (triggerValue)
        triggerValue->removeDependent(this);
    return UImage::removed(oldParent);
}

bool UAnimatedImage::show()
{
    if (animation && isAutoStart())
        animation->start();
    return UImage::show();
}

bool UAnimatedImage::hide()
{
    if (animation)
        animation->stop();
    return UImage::hide();
}

// ---- The factory ----

UImage* createImageView(const URect& rect, UBitmap* bitmap, int32_t options)
{
    // The low byte is compared as a whole number, not bit by bit, so 3 or 5 yields a plain image.
    // Callers must expect null, as each allocation may fail without throwing.
    switch (options & 0xFF) {
    case 1:
        // The kind is masked off and the higher bits stay: options 0x101 give mode 0x100, which is
        // `kFitted`.
        return new (std::nothrow) UScaledImage(rect, bitmap, options & ~0xFF);
    case 2:
    case 4:
    case 6:
        // Here the kind itself carries the directions: 2 is horizontal, 4 vertical and 6 both, so
        // the options are passed whole.
        return new (std::nothrow) URepeatedImage(rect, bitmap, options);
    case 8:
        // Of the 17 only the low four bits count, giving mode 1. There is no trigger value, so
        // auto-start sets it going.
        return new (std::nothrow) UAnimatedImage(rect, bitmap, UAnimatedImage::kAutoStart, nullptr, 17);
    case 16:
    case 17:
        return bitmap ? new (std::nothrow) UCustomImage(rect, bitmap, options, nullptr) : nullptr;
    case 32:
        return new (std::nothrow) UTiledMarginImage(rect, bitmap, options, 18);
    case 64:
        return new (std::nothrow) UTiledBorderImage(rect, bitmap, options, 18);
    default:
        return new (std::nothrow) UImage(rect, bitmap);
    }
}
