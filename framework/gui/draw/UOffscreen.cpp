#include "framework/gui/draw/UOffscreen.h"

#include "framework/gui/draw/UBitmap.h"

namespace {

platform::Bitmap sharedBitmap;
// The size asked for: the buffer is made when a view first paints through
// it, so a plug-in instance whose editor never opens holds none.
int32_t sharedWidth = 0;
int32_t sharedHeight = 0;
int32_t liveViewOffscreens = 0;
// The one view offscreen that holds the shared buffer. Only it may give the
// buffer back and clear its view's device, whatever order offscreens go in.
UOffscreen* preparedOffscreen = nullptr;

void makeSharedBitmapWhenAsked()
{
    if (sharedBitmap.empty() && sharedWidth > 0 && !sharedBitmap.create(sharedWidth, sharedHeight))
        sharedWidth = sharedHeight = 0; // memory short: views paint without it
}

struct Measuring
{
    UBitmap bitmap{500, 100};
    std::unique_ptr<UOffscreen> offscreen;
};
std::unique_ptr<Measuring> measuring;

UOffscreen* measuringOffscreen()
{
    if (!measuring) {
        measuring = std::make_unique<Measuring>();
        measuring->offscreen = std::make_unique<UOffscreen>(&measuring->bitmap);
    }
    return measuring->offscreen.get();
}

} // namespace

UOffscreen::UOffscreen(UBitmap* b) : bitmap(b)
{
    if (!b)
        return;
    bounds = b->getBounds();
    if (platform::Bitmap* pixels = b->getNativeBitmap()) {
        dc = new platform::DeviceContext(pixels);
        ownsContext = true;
    }
}

UOffscreen::UOffscreen(UDrawDeviceOwner* view, const URect& boundsInWindow) : bounds(boundsInWindow), viewOffscreen(true)
{
    owner = view;
    ++liveViewOffscreens;
}

UOffscreen::UOffscreen(const UOffscreen& other)
    : UPhysicalDrawDevice(other), bounds(other.bounds), bitmap(other.bitmap), viewOffscreen(false)
{
    ownsContext = false; // the context is the original's to delete
}

UOffscreen::~UOffscreen()
{
    if (viewOffscreen)
        --liveViewOffscreens;
    if (preparedOffscreen == this) {
        preparedOffscreen = nullptr;
        if (owner && owner->getOwnDevice() == this)
            owner->setOwnDevice(nullptr);
    }
    if (ownsContext)
        delete dc;
    dc = nullptr;
    if (bitmap && ownsContext)
        bitmap->changed(kChanged);
}

bool UOffscreen::prepare()
{
    if (!viewOffscreen)
        return dc != nullptr;
    if (preparedOffscreen == this)
        return true;
    if (preparedOffscreen)
        return false; // busy: the prepared one keeps the buffer and its view
    makeSharedBitmapWhenAsked();
    if (sharedBitmap.empty() || bounds.right > sharedBitmap.width() || bounds.bottom > sharedBitmap.height() ||
        bounds.left < 0 || bounds.top < 0)
        return false;
    dc = new platform::DeviceContext(&sharedBitmap);
    ownsContext = true;
    preparedOffscreen = this;
    if (owner)
        owner->setOwnDevice(this);
    return true;
}

bool UOffscreen::copyTo(UPhysicalDrawDevice* target, const URect* clipRect, int16_t copyMode)
{
    if (!target)
        return false;
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return true;
    platform::DeviceContext* to = target->getDC();
    if (!to || !dc)
        return false;
    platform::Region saved;
    bool hadClip = to->getClip() != nullptr;
    if (hadClip)
        saved = *to->getClip();
    if (clipRect) {
        platform::Region r(platform::IRect{clipRect->left + to->getOrigin().x, clipRect->top + to->getOrigin().y,
                                           clipRect->right + to->getOrigin().x, clipRect->bottom + to->getOrigin().y});
        if (hadClip)
            r.intersect(saved); // the window's own visible area still holds
        to->setClip(&r);
    }
    bool ok = to->bitBlt(FTypes::toNative(bounds), *dc, {bounds.left, bounds.top},
                         copyMode == 2 ? platform::rop::kSrcXnorDst : platform::rop::kSrcCopy);
    if (clipRect)
        to->setClip(hadClip ? &saved : nullptr);
    return ok;
}

bool UOffscreen::copyFromWindow()
{
    if (!owner || !dc)
        return false;
    platform::DeviceContext* from = owner->getDeviceContext();
    if (!from)
        return false;
    bool ok = dc->bitBlt(FTypes::toNative(bounds), *from, {bounds.left, bounds.top},
                         platform::rop::kSrcCopy);
    owner->releaseDeviceContext(from);
    return ok;
}

bool UOffscreen::createSharedOffscreenBitmap(int32_t width, int32_t height)
{
    if (preparedOffscreen)
        return false; // in use: a display change waits until the paint is done
    if (width <= 0 || height <= 0 || int64_t(width) * height > platform::Bitmap::kMaxPixels)
        return false;
    sharedBitmap.clear();
    sharedWidth = width;
    sharedHeight = height;
    return true;
}

void UOffscreen::releaseSharedOffscreenBitmap()
{
    if (!preparedOffscreen) {
        sharedBitmap.clear();
        sharedWidth = sharedHeight = 0;
    }
}

const platform::Bitmap* UOffscreen::getSharedBitmap()
{
    makeSharedBitmapWhenAsked();
    return sharedBitmap.empty() ? nullptr : &sharedBitmap;
}
int32_t UOffscreen::getLiveViewOffscreens() { return liveViewOffscreens; }

int32_t UOffscreen::measureStringWidth(const UFont& font, const char* text)
{
    if (!text)
        return 0;
    UOffscreen* o = measuringOffscreen();
    o->setFont(font);
    return o->getStringWidth(text);
}

void UOffscreen::measureStringBounds(const UFont& font, const char* text, URect& r)
{
    UOffscreen* o = measuringOffscreen();
    o->setFont(font);
    o->getStringBounds(text ? text : "", r);
}

void UOffscreen::measureFontMetrics(const UFont& font, UFontMetrics& metrics)
{
    UOffscreen* o = measuringOffscreen();
    o->setFont(font);
    o->getFontMetrics(metrics);
}

void UOffscreen::releaseMeasuringOffscreen() { measuring.reset(); }
