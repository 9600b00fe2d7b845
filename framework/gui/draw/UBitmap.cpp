/*
 * Holds a picture as native pixels made on first need, and draws it into devices plain, with one
 * colour left out, greyed or blended. Colour with alpha is premultiplied when the constructor or
 * setPicture takes it in, and the blending paths rely on that. draw asks keyFor whether a colour
 * is to be left out, and then copies, lets the device skip the colour, or goes through a cached
 * mask. drawDisabled and drawBlended end in the device's blending or in UAlphaBlend, depending on
 * the flags given to setImageLibrary.
 */
#include "framework/gui/draw/UBitmap.h"

#include <algorithm>
#include <utility>

#include "framework/gui/draw/UAlphaBlend.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UPhysicalDrawDevice.h"

namespace {

using platform::DeviceContext;
using platform::IRect;
using platform::Pixel;


// Tells which device routines may be used: without alphaBlend the software blend is taken, without
// transparentBlt the masked copy.
struct ImageLibrary
{
    bool alphaBlend = true;
    bool transparentBlt = true;
} imageLibrary;

// White where the pixels have the key colour, black elsewhere.
platform::Bitmap* buildMask(platform::Bitmap& picture, uint32_t keyRef)
{
    auto* result = new platform::Bitmap(picture.width(), picture.height(), true);
    if (result->empty()) {
        delete result;
        return nullptr;
    }
    DeviceContext from(&picture), to(result);
    // A copy from colour to monochrome turns pixels equal to the source context's background
    // colour white and the others black, so the key has to be set on `from` before the copy. The
    // top byte is no part of the colour.
    from.setBackgroundColor(keyRef & 0xFFFFFF);
    to.bitBlt(result->bounds(), from, {0, 0}, platform::rop::kSrcCopy);
    return result;
}

// The classic masked copy: the destination shows through where the mask is
// set. Never stretches; the size is the destination's.
void drawThroughMask(DeviceContext& target, platform::Bitmap& picture, platform::Bitmap& mask, int32_t dx, int32_t dy,
                     int32_t sx, int32_t sy, int32_t w, int32_t h)
{
    // Only the part that lands on the target is worth the temporary bitmaps.
    platform::IPoint o = target.getOrigin();
    platform::Bitmap* t = target.getTarget();
    if (!t)
        return;
    // The position on the target is origin plus dx. With origin 0, dx -10, sx 0 and w 50 the cut
    // is 10, giving dx 0, sx 10 and w 40; a target 30 wide then leaves w 30. Source and
    // destination move together, so picture and mask stay aligned.
    int32_t cutLeft = std::max(0, -o.x - dx), cutTop = std::max(0, -o.y - dy);
    dx += cutLeft, sx += cutLeft, w -= cutLeft;
    dy += cutTop, sy += cutTop, h -= cutTop;
    w = std::min(w, t->width() - o.x - dx);
    h = std::min(h, t->height() - o.y - dy);
    if (w <= 0 || h <= 0)
        return;
    platform::Bitmap back(w, h, true), memory(w, h), work(w, h);
    if (back.empty() || memory.empty() || work.empty())
        return;
    DeviceContext pictureDc(&picture), maskDc(&mask), backDc(&back), memoryDc(&memory), workDc(&work);
    IRect all{0, 0, w, h};
    workDc.bitBlt(all, pictureDc, {sx, sy}, platform::rop::kSrcCopy);   // the part, so the picture stays as it is
    backDc.bitBlt(all, maskDc, {sx, sy}, platform::rop::kNotSrcCopy);   // set where the picture shows
    memoryDc.bitBlt(all, target, {dx, dy}, platform::rop::kSrcCopy);   // what is drawn there now
    memoryDc.bitBlt(all, maskDc, {sx, sy}, platform::rop::kSrcAnd);    // keep it only where transparent
    workDc.bitBlt(all, backDc, {0, 0}, platform::rop::kSrcAnd);        // the picture black where transparent
    memoryDc.bitBlt(all, workDc, {0, 0}, platform::rop::kSrcPaint);    // both together
    target.bitBlt({dx, dy, dx + w, dy + h}, memoryDc, {0, 0}, platform::rop::kSrcCopy);
}

// Equal sizes copy pixel for pixel, others stretch with halftone.
void copyPart(DeviceContext& to, const URect& destination, DeviceContext& from, const URect& source)
{
    if (destination.getWidth() == source.getWidth() && destination.getHeight() == source.getHeight()) {
        to.bitBlt(FTypes::toNative(destination), from, {source.left, source.top}, platform::rop::kSrcCopy);
        return;
    }
    to.setStretchMode(platform::StretchMode::Halftone);
    to.stretchBlt(FTypes::toNative(destination), from, FTypes::toNative(source), platform::rop::kSrcCopy);
}

} // namespace

bool (*UBitmap::defaultTransparentColorHook)(UColor& out) = nullptr;
const platform::Region* (*UBitmap::paintRegionHook)() = nullptr;

UBitmap::UBitmap(platform::Bitmap&& adopted, bool withAlpha)
    : size(adopted.width(), adopted.height()), monochrome(adopted.isMonochrome()), alpha(withAlpha),
      pixels(std::move(adopted))
{
    // Decoders give straight alpha; blending takes it premultiplied.
    if (withAlpha && !monochrome)
        premultiplyAlpha(pixels);
}

UBitmap::UBitmap(const UBitmap& o) : CmObject(), size(o.size), monochrome(o.monochrome), alpha(o.alpha)
{
    UBitmap& other = const_cast<UBitmap&>(o);
    URect all(0, 0, other.getWidth(), other.getHeight());
    if (createNative())
        copyFrom(&other, all, all, kModePlainCopy);
    if (UColor* key = other.getTransparentColor())
        setTransparentColor(*key);
}

UBitmap::~UBitmap() { unload(); }

// Frees pixels, mask and key but keeps size and flags, so the next getNativeBitmap creates fresh
// pixels of the same size.
void UBitmap::unload()
{
    delete mask;
    mask = nullptr;
    pixels.clear();
    if (transparentColor)
        transparentColor->release();
    transparentColor = nullptr;
    changed(kChanged);
}

// Looks for the first pixel whose alpha is not 255; a single one makes the whole picture count as
// translucent and be premultiplied. A wholly opaque picture gets no alpha flag, so getDepth gives
// 24 and blending uses the constant alpha alone.
void UBitmap::setPicture(platform::Bitmap&& decoded)
{
    bool translucent = false;
    for (int32_t y = 0; y < decoded.height() && !translucent; ++y)
        for (int32_t x = 0; x < decoded.width(); ++x)
            if ((decoded.at(x, y) >> 24) != 255) {
                translucent = true;
                break;
            }
    if (translucent)
        premultiplyAlpha(decoded);
    alpha = translucent;
    monochrome = false;
    size = UPoint(decoded.width(), decoded.height());
    pixels = std::move(decoded);
}

// Works in place and must run once per picture, since a second run would darken it again: with
// alpha 128 a channel of 200 becomes 200 * 128 >> 8 = 100, then 50. Alpha 255 is left alone
// because the shift would turn 255 into 254.
void UBitmap::premultiplyAlpha(platform::Bitmap& bitmap)
{
    for (int32_t y = 0; y < bitmap.height(); ++y)
        for (Pixel* p = bitmap.row(y), *end = p + bitmap.width(); p < end; ++p) {
            uint32_t a = *p >> 24;
            if (a == 0)
                *p = 0;
            else if (a != 255)
                *p = a << 24 | ((*p >> 16 & 0xFF) * a >> 8) << 16 | ((*p >> 8 & 0xFF) * a >> 8) << 8 |
                     ((*p & 0xFF) * a >> 8);
        }
}

// Creates the pixels when there are none, so even the size getters can allocate. Null means that
// creation failed, and callers must check for it.
platform::Bitmap* UBitmap::getNativeBitmap()
{
    if (pixels.empty())
        createNative();
    return pixels.empty() ? nullptr : &pixels;
}

void UBitmap::getBounds(URect& r)
{
    r = getNativeBitmap() ? URect(0, 0, size.x, size.y) : URect();
}

bool UBitmap::cutToPicture(URect& source, URect& destination)
{
    URect picture;
    getBounds(picture);
    URect inside = source;
    if (!inside.intersect(picture) || inside.isEmpty())
        return false;
    // Moves each destination edge by as much as the source edge was cut, which fits copies without
    // scaling. With a picture 100 wide, source 80 to 120 and destination 0 to 40, the right edge
    // is cut by 20 and the destination becomes 0 to 20.
    destination.left += inside.left - source.left;
    destination.top += inside.top - source.top;
    destination.right -= source.right - inside.right;
    destination.bottom -= source.bottom - inside.bottom;
    source = inside;
    return !destination.isEmpty();
}

int32_t UBitmap::getWidth() { return getNativeBitmap() ? size.x : 0; }
int32_t UBitmap::getHeight() { return getNativeBitmap() ? size.y : 0; }

int32_t UBitmap::getDepth()
{
    platform::Bitmap* native = getNativeBitmap();
    if (!native)
        return 0;
    return native->isMonochrome() ? 1 : alpha ? 32 : 24;
}

bool UBitmap::createNative()
{
    // A size out of range or memory that cannot be had leaves no pixels: a failure.
    return pixels.create(size.x, size.y, monochrome);
}

// Builds the mask from the given picture, so the colour is looked for there and not in this
// bitmap's pixels. While a mask exists, draw goes through it in every mode but the disabled ones;
// a null picture leaves none.
void UBitmap::updateMask(UBitmap* picture, const UColor& key)
{
    delete mask;
    mask = nullptr;
    if (platform::Bitmap* native = picture ? picture->getNativeBitmap() : nullptr)
        mask = buildMask(*native, key.getColorRef());
    changed(kChanged);
}

void UBitmap::setTransparentColor(const UColor& color)
{
    if (!transparentColor)
        transparentColor = new UColor(color);
    else
        *transparentColor = color;
    changed(kChanged);
}

void UBitmap::clearTransparentColor()
{
    if (transparentColor)
        transparentColor->release();
    transparentColor = nullptr;
    // keyFor takes a mask as a sign of transparency even without a key, so it has to go too.
    delete mask;
    mask = nullptr;
    changed(kChanged);
}

UColor UBitmap::getDefaultTransparentColor()
{
    UColor c;
    if (defaultTransparentColorHook && defaultTransparentColorHook(c))
        return c;
    return UColor::standard(1);
}

void UBitmap::setImageLibrary(bool alphaBlend, bool transparentBlt)
{
    imageLibrary.alphaBlend = alphaBlend;
    imageLibrary.transparentBlt = transparentBlt;
}

bool UBitmap::hasAlphaBlend() { return imageLibrary.alphaBlend; }
bool UBitmap::hasTransparentBlt() { return imageLibrary.transparentBlt; }

bool UBitmap::copyFromDevice(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t)
{
    platform::Bitmap* native = getNativeBitmap();
    DeviceContext* dc = device.getDC();
    if (!native || !dc)
        return false;
    DeviceContext memory(native);
    if (paintRegionHook)
        if (const platform::Region* update = paintRegionHook()) {
            // Only what the paint has made valid is taken.
            platform::Region r(*update);
            // The region lies in the device's coordinates and the shift brings it into the
            // bitmap's: a source at 100 copied to 0 moves it by -100.
            r.offset(destination.left - source.left, destination.top - source.top);
            memory.setClip(&r);
        }
    copyPart(memory, destination, *dc, source);
    changed(kChanged);
    return true;
}

bool UBitmap::copyFrom(UBitmap* source, const URect& sourcePart, const URect& destinationPart, int16_t)
{
    platform::Bitmap* native = getNativeBitmap();
    platform::Bitmap* from = source ? source->getNativeBitmap() : nullptr;
    if (!native || !from)
        return false;
    DeviceContext fromDc(from), toDc(native);
    copyPart(toDc, destinationPart, fromDc, sourcePart);
    changed(kChanged);
    return true;
}

void UBitmap::fill(const UColor& color)
{
    if (!getNativeBitmap())
        return;
    UOffscreen offscreen(this);
    offscreen.setBrush(UBrush(color));
    offscreen.fillRect(getBounds());
    changed(kChanged);
}

UBitmap* UBitmap::createPart(const URect& part)
{
    if (part.isEmpty() || !getNativeBitmap())
        return nullptr;
    auto* result = new UBitmap(part.getWidth(), part.getHeight(), monochrome);
    if (!result->createNative()) {
        result->release();
        return nullptr;
    }
    // The copied pixels are premultiplied already when this bitmap has alpha, so only the flag is
    // passed on and premultiplyAlpha is not run.
    result->alpha = alpha;
    result->copyFrom(this, part, URect(0, 0, part.getWidth(), part.getHeight()), kModePlainCopy);
    if (transparentColor)
        result->setTransparentColor(*transparentColor);
    return result;
}

bool UBitmap::resize(UPoint newSize)
{
    platform::Bitmap* native = getNativeBitmap();
    if (!native)
        return false;
    // Stretched into a separate bitmap first, so a failed allocation leaves pixels and size as
    // they were.
    platform::Bitmap next(newSize.x, newSize.y, native->isMonochrome());
    if (next.empty())
        return false;
    DeviceContext from(native), to(&next);
    to.setStretchMode(platform::StretchMode::Halftone);
    to.stretchBlt(next.bounds(), from, native->bounds(), platform::rop::kSrcCopy);
    pixels = std::move(next);
    size = newSize;
    changed(kChanged);
    return true;
}

// The bitmap's own key comes first; the default colour is used for kModeTransparent or when a mask
// exists. In the mask case the colour only marks the drawing as keyed, because draw uses the ready
// mask and does not rebuild it.
bool UBitmap::keyFor(int16_t mode, uint32_t& colorRef)
{
    if (transparentColor)
        colorRef = transparentColor->getColorRef();
    else if (mode == kModeTransparent || mask)
        colorRef = getDefaultTransparentColor().getColorRef();
    else
        return false;
    return true;
}

bool UBitmap::draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode)
{
    if (mode == kModeDisabled || mode == kModeDisabledDefaultKey)
        return drawDisabled(device, source, destination, mode == kModeDisabledDefaultKey);

    platform::Bitmap* native = getNativeBitmap();
    if (!native) {
        // Nothing to show: the place is outlined.
        device.setPenColor(0);
        device.frameRect(destination);
        return true;
    }
    DeviceContext* dc = device.getDC();
    if (!dc)
        return false;
    device.applyClip();
    DeviceContext memory(native);
    uint32_t key = 0;
    if (!keyFor(mode, key)) {
        copyPart(*dc, destination, memory, source);
        return true;
    }
    // A ready mask takes precedence over the device routine, since updateMask may have made it
    // from another picture. The masked copy does not stretch, while transparentBlt is given both
    // rectangles.
    if (!mask && imageLibrary.transparentBlt) {
        dc->transparentBlt(FTypes::toNative(destination), memory, FTypes::toNative(source), key & 0xFFFFFF);
        return true;
    }
    if (!mask)
        mask = buildMask(*native, key);
    if (mask)
        drawThroughMask(*dc, *native, *mask, destination.left, destination.top, source.left, source.top,
                        destination.getWidth(), destination.getHeight());
    return true;
}

bool UBitmap::drawDisabled(UPhysicalDrawDevice& device, const URect& source, const URect& destination,
                           bool useDefaultKey)
{
    platform::Bitmap* native = getNativeBitmap();
    DeviceContext* dc = device.getDC();
    if (!native || !dc)
        return false;
    int32_t depth = getDepth();
    // Only the part of the source inside the picture, and the matching part of the destination.
    int64_t sw = source.getWidth(), sh = source.getHeight(), dw = destination.getWidth(), dh = destination.getHeight();
    if (sw <= 0 || sh <= 0)
        return false;
    URect part = source;
    if (!part.intersect(URect(0, 0, native->width(), native->height())))
        return true;
    // Maps the cut part into the destination in proportion; dw and dh are 64-bit to give the
    // products room. With source 0 to 200 over a picture 100 wide and destination 0 to 100, the
    // right edge lands at 100 * 100 / 200 = 50.
    URect target(destination.left + int32_t((part.left - source.left) * dw / sw),
                 destination.top + int32_t((part.top - source.top) * dh / sh),
                 destination.left + int32_t((part.right - source.left) * dw / sw),
                 destination.top + int32_t((part.bottom - source.top) * dh / sh));
    UBitmap grey(part.getWidth(), part.getHeight());
    platform::Bitmap* g = grey.getNativeBitmap();
    if (!g)
        return false;
    grey.setHasAlpha(true);
    {
        DeviceContext from(native), to(g);
        to.bitBlt(g->bounds(), from, {part.left, part.top}, platform::rop::kSrcCopy);
    }
    bool keyed = true;
    uint32_t key = 0;
    if (transparentColor)
        key = transparentColor->getColorRef() & 0xFFFFFF;
    else if (useDefaultKey)
        key = getDefaultTransparentColor().getColorRef() & 0xFFFFFF;
    else
        keyed = false;
    // The key as a pixel's colour bytes (0x00RRGGBB).
    Pixel keyPixel = platform::pixelFromRgb(key) & 0xFFFFFF;
    bool wide = depth == 32;
    for (int32_t y = 0; y < g->height(); ++y)
        for (Pixel* p = g->row(y), *end = p + g->width(); p < end; ++p) {
            uint32_t a = *p >> 24, sum = (*p >> 16 & 0xFF) + (*p >> 8 & 0xFF) + (*p & 0xFF);
            // Key pixels get alpha 0 here; the premultiplying below then clears their colour as
            // well.
            if (keyed && (*p & 0xFFFFFF) == keyPixel) {
                *p &= 0xFFFFFF;
                continue;
            }
            // For a white pixel of a 24-bit picture the sum is 765, the level 765 / 11 / 3 = 23
            // and the alpha 80, and premultiplying leaves 23 * 80 >> 8 = 7, a faint dark veil. A
            // 32-bit picture keeps a quarter of its alpha, 255 becoming 63.
            uint32_t level = wide && !keyed ? sum / 11 : sum / 11 / 3;
            uint32_t newAlpha = wide ? a >> 2 : 80;
            *p = newAlpha << 24 | level << 16 | level << 8 | level;
        }
    // A 32-bit picture without a key has its colours premultiplied already. With a key the step is
    // needed at any depth, because colour left at alpha 0 would be added to the background.
    if (keyed || !wide)
        premultiplyAlpha(*g);

    URect whole(0, 0, g->width(), g->height());
    if (!imageLibrary.alphaBlend)
        return UAlphaBlend::blend(device, target, &grey, whole, 255, 6);
    device.applyClip();
    DeviceContext from(g);
    return dc->alphaBlend(FTypes::toNative(target), from, FTypes::toNative(whole), 255, true);
}

bool UBitmap::drawBlended(UPhysicalDrawDevice& device, const URect& source, const URect& destination, uint8_t a,
                          int16_t mode)
{
    if (a == 0)
        return true;
    if (!imageLibrary.alphaBlend)
        return UAlphaBlend::blend(device, destination, this, source, a, mode);
    platform::Bitmap* native = getNativeBitmap();
    DeviceContext* dc = device.getDC();
    if (!native || !dc)
        return false;
    device.applyClip();
    DeviceContext memory(native);
    // The pixels' own alpha is used only when getDepth gives 32; otherwise the constant alpha
    // applies alone. Neither this way nor UAlphaBlend looks at the transparent colour.
    return dc->alphaBlend(FTypes::toNative(destination), memory, FTypes::toNative(source), a, getDepth() == 32);
}
