/*
 * Paints sliders from bitmaps, while dragging and value handling stay in USlider. Apart from the
 * copy constructor, the UBitmapSlider constructors end in initBitmaps, which takes the bitmap
 * references and works out thickness and strip colour from the style, value and scheme the base
 * has already set up. Painting arrives through drawBackground, which picks one layout from the
 * style bits, and drawHandle, which lays light strip, handle and value text over it. The ribbon
 * slider shows a film strip frame chosen by the value instead, and the volume slider only fixes
 * style and thickness.
 */
#include "framework/gui/controls/UBitmapSlider.h"

#include <algorithm>
#include <cmath>

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace {

constexpr int16_t kSliderDrawMode = 4; // leaves out the bitmap's own transparent colour
constexpr int32_t kSliderValueFont = 5;
constexpr int32_t kStripDefaultColor = 15;
constexpr int32_t kStripHandleWithoutBitmap = 10;

UScheme* sliderScheme() { return UScheme::getCurrent(); }

} // namespace

// ---- UBitmapSlider ----

UBitmapSlider::UBitmapSlider() { initBitmaps(nullptr, nullptr); }

UBitmapSlider::UBitmapSlider(const URect& size, int32_t s, UValue* v, UBitmap* h, UBitmap* b, const UPoint& o)
    : USlider(size, s, v), offset(o)
{
    initBitmaps(h, b);
}

UBitmapSlider::UBitmapSlider(const URect& size, int32_t s, int32_t initial, int32_t minimum, int32_t maximum,
                             UBitmap* h, UBitmap* b, const UPoint& o)
    : USlider(size, s, initial, minimum, maximum), offset(o)
{
    initBitmaps(h, b);
}

UBitmapSlider::UBitmapSlider(const URect& size, int32_t s, int32_t initial, int32_t minimum, int32_t maximum,
                             int32_t defaultValue, UBitmap* h, UBitmap* b, const UPoint& o)
    : USlider(size, s, initial, minimum, maximum, defaultValue), offset(o)
{
    initBitmaps(h, b);
}

// Takes references of its own to match the two drops in the destructor, and carries over the strip
// colour instead of asking the scheme again, so a colour set by setStripColor survives copying.
UBitmapSlider::UBitmapSlider(const UBitmapSlider& other)
    : USlider(other), background(cmHold(other.background)), offset(other.offset),
      handle(cmHold(other.handle)), stripColor(other.stripColor)
{
}

UBitmapSlider::~UBitmapSlider()
{
    cmDrop(background);
    cmDrop(handle);
}

// Must run after the base constructor, since it reads style and value. Either bitmap may be null;
// the drawing methods test for that.
void UBitmapSlider::initBitmaps(UBitmap* handleBitmap, UBitmap* backgroundBitmap)
{
    handle = cmHold(handleBitmap);
    background = cmHold(backgroundBitmap);
    UScheme* scheme = sliderScheme();
    // Both bits are needed here: a slider that shows its value without kHorizontal takes its
    // thickness from the handle bitmap like the others.
    if ((style & kShowValue) && (style & kHorizontal)) {
        // Wide enough for the longest text the value can show.
        FString low, high;
        // Both ends are measured because either can be the wider text, as with a range from -100
        // to 6.
        value->getTextForValue(value->getMin(), low);
        value->getTextForValue(value->getMax(), high);
        const UFont font = scheme ? scheme->getFont(kSliderValueFont) : UFont();
        const int32_t t = 12 + std::max(UOffscreen::measureStringWidth(font, low.text()),
                                        UOffscreen::measureStringWidth(font, high.text()));
        thickness = t + t % 8;
    } else if (handle) {
        // Thickness is the handle's extent along the track, hence the height on a vertical slider.
        thickness = isVertical() ? handle->getHeight() : handle->getWidth();
    } else {
        thickness = 1; // the value can still be dragged anywhere on the track
    }
    // The standard colour goes in first so that stripColor is defined even without a scheme.
    stripColor = UColor::standard(kStripDefaultColor);
    if (scheme)
        scheme->getNamedColor("lightstrip", kStripDefaultColor, stripColor);
}

bool UBitmapSlider::drawRect(const URect& r)
{
    // A missing background counts as see-through, because nothing would then paint over the
    // handle's previous place.
    const bool seeThrough =
        !background || background->hasTransparentColor() || (handle && handle->hasTransparentColor());
    UWindow* window = getWindow();
    if (!seeThrough || !window)
        return USlider::drawRect(r);
    // What lies beneath shows through: the window paints that part again.
    const bool was = window->isOffscreenDrawn();
    // The flag is put back to its earlier value afterwards, not simply cleared, so a call made
    // while the window was already drawing offscreen leaves that state as it found it.
    window->setOffscreenDrawn(true);
    USlider::drawRect(r);
    window->setOffscreenDrawn(was);
    invalidateRect(r);
    window->redrawInvalid(true);
    return true;
}

bool UBitmapSlider::resizeSubViews(const URect&)
{
    invalidate();
    return true;
}

// Both rectangles come by value because they are trimmed here, which leaves the caller's own
// untouched. The background must not be null; drawBackground makes sure of that before any layout
// runs.
void UBitmapSlider::copyPart(UDrawPort& port, URect source, URect destination)
{
    // A skin's offset may point past the bitmap: only its picture is read.
    if (background->cutToPicture(source, destination))
        port.drawBitmap(background, source, destination, kSliderDrawMode);
}

// The style bits are tested in a fixed order and the first one set wins, so kScale hides kTiled,
// kSplit and kSegments. Without any of them the bitmap is copied unscaled.
void UBitmapSlider::drawBackground(UDrawPort& port, const URect& r, bool)
{
    if (!background)
        return;
    const float v = value->getIValue2()->getNormalized();
    if (style & kScale) {
        URect all, bounds;
        background->getBounds(all);
        getBounds(bounds);
        port.drawBitmap(background, all, bounds, kSliderDrawMode);
    } else if (style & kTiled) {
        drawTiled(port);
    } else if (style & kSplit) {
        drawSplit(port, v);
    } else if (style & kSegments) {
        drawSegments(port, v);
    } else {
        // With an offset of (40, 0), repainting x 5 to 15 reads the picture's x 45 to 55 and puts
        // it at 5 to 15.
        URect source = r;
        source.offset(offset.x, offset.y);
        copyPart(port, source, r);
    }
}

// Fills a track of any length from one bitmap: a fixed piece at each end, half a handle long, and
// the part between them repeated. For a 100 pixel bitmap, a 20 pixel handle and a 200 pixel track,
// the ends take 10 each and the 80 pixel middle lands at 10 and 90, then its first 20 pixels at
// 170, and the last end at 190.
void UBitmapSlider::drawTiled(UDrawPort& port)
{
    const bool vertical = isVertical();
    const int32_t n = vertical ? background->getHeight() : background->getWidth();
    const int32_t across = vertical ? background->getWidth() : background->getHeight();
    const int32_t length = vertical ? getHeight() : getWidth();
    // Without a handle both ends are empty and the whole bitmap repeats.
    const int32_t c = handle ? (vertical ? handle->getHeight() : handle->getWidth()) / 2 : 0;
    // Spans along the track; the cross axis keeps the bitmap's own extent.
    auto copy = [&](int32_t from, int32_t to, int32_t at) {
        const int32_t len = to - from;
        if (len <= 0)
            return;
        if (vertical)
            copyPart(port, URect(0, from, across, to), URect(0, at, across, at + len));
        else
            copyPart(port, URect(from, 0, to, across), URect(at, 0, at + len, across));
    };
    copy(0, c, 0);
    // A bitmap no longer than its two ends has no middle to repeat.
    const int32_t middle = n - 2 * c;
    // The test also keeps the loop finite, since a step of zero would never move it on.
    if (middle > 0)
        for (int32_t at = c; at < length - c; at += middle)
            copy(c, c + std::min(middle, length - c - at), at);
    copy(n - c, n, length - c);
}

// The background holds an "off" and an "on" picture, side by side for a vertical slider and
// stacked for a horizontal one, so b is the extent of one picture across the track. The two are
// joined at s, the middle of the handle.
void UBitmapSlider::drawSplit(UDrawPort& port, float v)
{
    const bool vertical = isVertical();
    const int32_t n = vertical ? background->getHeight() : background->getWidth();
    const int32_t b = vertical ? background->getWidth() / 2 : background->getHeight() / 2;
    const int32_t h = handle ? (vertical ? handle->getHeight() : handle->getWidth()) : 0;
    // With n = 100, h = 20 and v = 0.25 a horizontal slider splits at 0.25 * 80 + 10 = 30, and a
    // vertical one, counting from the top, at 80 - 20 + 10 = 70.
    int32_t s = vertical ? int32_t(float(n - h) - v * float(n - h) + float(h / 2))
                         : int32_t(v * float(n - h) + float(h / 2));
    if (!vertical && (style & kHorizontalSmallReversed))
        s = n - s;
    // One span along the track from the "off" (0) or "on" (1) picture, at its own place.
    auto part = [&](int32_t from, int32_t to, bool on) {
        // The widened centre span can reach past either end of the bitmap, so every span is
        // clamped here.
        from = std::max(from, 0);
        to = std::min(to, n);
        if (from >= to)
            return;
        if (vertical)
            copyPart(port, URect(on ? b : 0, from, (on ? b : 0) + b, to), URect(0, from, b, to));
        else
            copyPart(port, URect(from, on ? b : 0, to, (on ? b : 0) + b), URect(from, 0, to, b));
    };
    if (style & kSplitCentered) {
        // The widening keeps a lit mark when the value sits in the centre: with n = 100 and s = 50
        // a horizontal slider still lights 47 to 53. At s = 30 it lights 27 to 53.
        const int32_t widen = vertical ? 2 : 3;
        const int32_t low = std::min(s, n / 2) - widen, high = std::max(s, n / 2) + widen;
        part(0, low, false);
        part(low, high, true);
        part(high, n, false);
    } else if (style & kSplitReversed) {
        part(0, s, vertical);
        part(s, n, !vertical);
    } else {
        // Positions count from the top while a vertical value grows upwards, so its lit part
        // follows s, whereas a horizontal one is lit before s. The reversed style above swaps the
        // two.
        part(0, s, !vertical);
        part(s, n, vertical);
    }
}

// Unlike drawSplit this ignores the handle: the lit share is the value's fraction of the whole
// bitmap.
void UBitmapSlider::drawSegments(UDrawPort& port, float v)
{
    if (isVertical()) {
        // Side by side like the split pictures: "off" left, "on" right, lit from the bottom.
        const int32_t b = background->getWidth() / 2, n = background->getHeight();
        // Here lit is the upper edge of the lit part: with n = 80 and v = 0.25 it is 60, so rows
        // 60 to 80 show the "on" picture.
        const int32_t lit = n - int32_t(float(n) * v);
        copyPart(port, URect(0, 0, b, lit), URect(0, 0, b, lit));
        copyPart(port, URect(b, lit, 2 * b, n), URect(0, lit, b, n));
        return;
    }
    const int32_t b = background->getHeight() / 2;
    const int32_t lit = int32_t(float(background->getWidth()) * v);
    copyPart(port, URect(0, b, lit, 2 * b), URect(0, 0, lit, b));
    // The view's width may exceed the bitmap's; copyPart trims the excess.
    copyPart(port, URect(lit, 0, getWidth(), b), URect(lit, 0, getWidth(), b));
}

// Starts from the whole view and narrows it along the track: linear fills from the low end to the
// handle, linear max from the handle to the high end, and otherwise the strip runs between the
// middle and the handle. On a track from 0 to 200 with a 20 pixel handle at 30 it covers 50 to
// 100; with the handle at 150 it covers 100 to 150.
void UBitmapSlider::drawLightStrip(UDrawPort& port, const URect& h)
{
    URect strip;
    getBounds(strip);
    if (style & (kHorizontal | kHorizontalSmall | kHorizontalSmallReversed)) {
        const int32_t handleWidth = handle ? handle->getWidth() : kStripHandleWithoutBitmap;
        const int32_t m = (strip.left + strip.right) / 2;
        if (style & kLightStripLinear) {
            strip.right = h.left;
        } else if (style & kLightStripLinearMax) {
            strip.left = h.right;
        } else if (h.left < m) {
            strip.left = h.left + handleWidth;
            strip.right = m;
        } else {
            strip.left = m;
            strip.right = h.left;
        }
        strip.insetBy(0, 2);
        // On a very low view the inset would use up the whole height, so the strip keeps two
        // pixels.
        if (strip.getHeight() <= 1)
            strip.bottom = strip.top + 2;
    } else {
        const int32_t handleHeight = handle ? handle->getHeight() : kStripHandleWithoutBitmap;
        const int32_t m = (strip.top + strip.bottom) / 2;
        if (style & kLightStripLinear) {
            strip.top = h.top + handleHeight;
        } else if (style & kLightStripLinearMax) {
            strip.bottom = h.top;
        } else if (h.top < m) {
            strip.top = h.top + handleHeight;
            strip.bottom = m;
        } else {
            strip.top = m;
            strip.bottom = h.top;
        }
        strip.insetBy(2, 0);
    }
    // A handle at the very start leaves a linear strip no length.
    if (strip.isEmpty())
        return;
    port.setBrush(UBrush(stripColor));
    port.fillRect(strip);
}

// The light strip goes first so that the handle lies over it, and it is drawn even when there is
// no handle bitmap. The value text needs the bitmap, though.
void UBitmapSlider::drawHandle(UDrawPort& port, const URect& h, bool)
{
    if (style & (kLightStripLinear | kLightStripLinearMax | kLightStripBilinear))
        drawLightStrip(port, h);
    if (!handle)
        return;
    if (!(style & kShowValue)) {
        port.drawBitmapAt(handle, UPoint(h.left, h.top), kSliderDrawMode);
        return;
    }
    FString text;
    value->toString(text);
    UScheme* scheme = sliderScheme();
    UFont font = scheme ? scheme->getFont(kSliderValueFont) : UFont();
    // The text shares the strip's colour, so setStripColor changes both.
    font.setColor(stripColor);
    URect textRect;
    if (style & kHorizontal) {
        // The handle's two ends stretch to the handle rectangle, its middle left out.
        const int32_t half = h.getWidth() / 2, hw = handle->getWidth(), hh = handle->getHeight();
        // For a 60 pixel handle rectangle and an 80 pixel bitmap, columns 0 to 30 and 50 to 80 end
        // up next to each other.
        port.drawBitmap(handle, URect(0, 0, half, hh), URect(h.left, h.top, h.left + half, h.top + hh),
                        kSliderDrawMode);
        port.drawBitmap(handle, URect(hw - half, 0, hw, hh), URect(h.right - half, h.top, h.right, h.top + hh),
                        kSliderDrawMode);
        textRect = URect(h.left, h.top, h.right, h.top + hh);
    } else {
        port.drawBitmapAt(handle, UPoint(h.left, h.top), kSliderDrawMode);
        textRect = URect(h.left, h.top, h.left + (background ? background->getWidth() : 0), h.bottom);
    }
    port.setFont(font);
    port.drawStringAligned(text.text(), textRect, 0, 0);
}

// ---- URibbonSlider ----

URibbonSlider::URibbonSlider(const URect& size, int16_t s, UValue* v, UFilmStrip* strip, int32_t repeat,
                             UBitmap* h)
    : USlider(size, int32_t(s), v), filmStrip(cmHold(strip)), handle(cmHold(h)), repeatCount(repeat)
{
}

URibbonSlider::URibbonSlider(const URibbonSlider& other)
    : USlider(other), filmStrip(cmHold(other.filmStrip)), handle(cmHold(other.handle)),
      repeatCount(other.repeatCount)
{
}

URibbonSlider::~URibbonSlider()
{
    cmDrop(filmStrip);
    cmDrop(handle);
}

void URibbonSlider::drawBackground(UDrawPort& port, const URect&, bool)
{
    if (!filmStrip)
        return;
    const float v = value->getIValue2()->getNormalized();
    // With three repeats a value of 0.5 gives 1.5, hence position 0.5 of the strip. The top value
    // gives 3.0 and so wraps back to position 0. A count of zero or less uses the value directly.
    const float p = repeatCount > 0 ? float(std::fmod(double(repeatCount) * double(v), 1.0)) : v;
    filmStrip->drawFrameForValue(&port, UPoint(0, 0), p, kSliderDrawMode);
}

void URibbonSlider::drawHandle(UDrawPort& port, const URect& h, bool)
{
    if (handle)
        port.drawBitmapAt(handle, UPoint(h.left, h.top), kSliderDrawMode);
}

// ---- UVolumeSlider ----

UVolumeSlider::UVolumeSlider()
{
    style = kVolumeStyle;
    thickness = 10;
}

UVolumeSlider::UVolumeSlider(const URect& size, UValue* v) : USlider(size, kVolumeStyle, v)
{
    // There is no handle bitmap to take a thickness from, so it is fixed here and in the default
    // constructor alike.
    thickness = 10;
}
