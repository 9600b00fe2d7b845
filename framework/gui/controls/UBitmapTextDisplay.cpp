/*
 * Shows a value's text in a bitmap font, either painted straight into the view or rendered
 * beforehand into a turned picture. Both ways go through drawBitmapText, which gathers the text,
 * fills the background, shortens the text if asked and draws it on the device it is given. The
 * plain display calls it whenever it draws. The rotating one calls it from renderPicture, at first
 * attachment and when its value changes, and its draw only copies the finished picture. Font and
 * picture are reference counted, and each display holds its own reference.
 */
#include "framework/gui/controls/UBitmapTextDisplay.h"

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FLanguage.h"
#include "framework/gui/draw/UBitmapFont.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"

CM_REGISTER_CLASS(UBitmapTextDisplay);
CM_REGISTER_CLASS(UBitmapRotateTextDisplay);

// ---- UBitmapTextDisplay ----

UBitmapTextDisplay::UBitmapTextDisplay(const URect& size, int32_t style, UValue* v, UBitmapFont* font,
                                       const FString& name, int32_t textWidth)
    : UTextDisplay(size, style, v, name, textWidth), bitmapFont(font)
{
    if (!v)
        value->getIValue2()->setText(name.text() ? name.text() : "");
    if (bitmapFont)
        bitmapFont->addRef();
    // The base constructor cannot reach this class's override, so the client rectangle is set
    // here.
    updateClientRect();
}

UBitmapTextDisplay::UBitmapTextDisplay(const UBitmapTextDisplay& other)
    : UTextDisplay(other), bitmapFont(other.bitmapFont)
{
    if (bitmapFont)
        bitmapFont->addRef();
}

UBitmapTextDisplay::~UBitmapTextDisplay()
{
    if (bitmapFont)
        bitmapFont->release();
}

bool UBitmapTextDisplay::draw(const URect&)
{
    UDrawPort port(this);
    drawBitmapText(port, URect(0, 0, getWidth(), getHeight()));
    return true;
}

bool UBitmapTextDisplay::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    if (isOffscreenDrawn()) {
        invalidateRect(r);
        return true;
    }
    // The whole view is invalidated, not just r, because draw ignores its update rectangle and
    // paints everything.
    invalidate();
    if (UWindow* w = getWindow())
        w->redrawInvalid(true);
    return true;
}

// Each margin is added once in total, not per side: a text of 50 pixels with a margin of 8 makes
// the view 58 wide. Without a font the size stays as it is.
void UBitmapTextDisplay::autoSize(int32_t hMargin, int32_t vMargin)
{
    if (!bitmapFont)
        return;
    FString text;
    getDisplayText(text);
    URect r = size;
    r.right = r.left + hMargin + bitmapFont->getStringWidth(text.text() ? text.text() : "");
    r.bottom = r.top + vMargin + bitmapFont->getHeight();
    setSize(r, true);
}

void UBitmapTextDisplay::updateClientRect() { client = URect(0, 0, size.getWidth(), size.getHeight()); }

// The units are appended before shortening so that they count towards the width. They are left off
// only when the value is disabled and kHideDisabledText is set.
void UBitmapTextDisplay::drawBitmapText(UDrawDevice& port, const URect& r)
{
    FString text;
    getDisplayText(text);
    if (ownFlags & kOwnBrush) {
        port.setBrush(brush);
        port.fillRect(r);
    }
    if ((value->isEnabled() || !(style & kHideDisabledText)) && !units.isEmpty()) {
        text.append(" ");
        text.append(units.text());
    }
    if (style & kAbbreviate)
        abbreviate(text, r);
    if (bitmapFont)
        bitmapFont->drawString(text.text() ? text.text() : "", &port, r, alignment, kTextMargin,
                               UBitmap::kModePlainCopy);
}

void UBitmapTextDisplay::abbreviate(FString& text, const URect& r)
{
    const int32_t language = getUILanguageIndex();
    const char* whole = text.text() ? text.text() : "";
    const int32_t n = countCharacters(language, whole);
    if (n < 8 || !bitmapFont || bitmapFont->getStringWidth(whole) <= r.getWidth())
        return;
    // Each round takes one character less on either side of the gap. Ten characters "abcdefghij"
    // first give "abc...hij", then "ab...ij". If no candidate is narrow enough, the text stays
    // whole.
    for (int32_t i = 2, d = n / 2 - 2; i <= n - 1; ++i, --d) {
        // A head of no characters or a tail past the end is empty.
        FString head, tail;
        if (d > 0)
            copyCharacters(language, whole, 0, d, head);
        copyCharacters(language, whole, n / 2 + i, -1, tail);
        FString candidate(head);
        candidate.append("...");
        candidate.append(tail.text() ? tail.text() : "");
        if (bitmapFont->getStringWidth(candidate.text()) < r.getWidth()) {
            text = candidate;
            return;
        }
    }
}

void UBitmapTextDisplay::setBitmapFont(UBitmapFont* font)
{
    // Besides saving a repaint, this keeps the release below from destroying a font whose only
    // reference is held here.
    if (font == bitmapFont)
        return;
    if (bitmapFont)
        bitmapFont->release();
    bitmapFont = font;
    if (bitmapFont)
        bitmapFont->addRef();
    changed(kChanged);
}

// ---- UBitmapRotateTextDisplay ----

UBitmapRotateTextDisplay::UBitmapRotateTextDisplay(const URect& size, int32_t style, UValue* v, UBitmapFont* font,
                                                   const FString& name, int32_t textWidth)
    : UBitmapTextDisplay(size, style, v, font, name, textWidth)
{
}

// Since the picture is shared, rendering in one of the two displays also changes what the other
// one draws, and attaching the copy makes no new picture.
UBitmapRotateTextDisplay::UBitmapRotateTextDisplay(const UBitmapRotateTextDisplay& other)
    : UBitmapTextDisplay(other), picture(other.picture)
{
    if (picture)
        picture->addRef();
}

UBitmapRotateTextDisplay::~UBitmapRotateTextDisplay()
{
    if (picture)
        picture->release();
}

void UBitmapRotateTextDisplay::update(CmObject* sender, int32_t code)
{
    // Rendering comes before the base class handles the change, so that a repaint set off there
    // already copies the new text.
    if (sender == value && code == kChanged)
        renderPicture();
    UBitmapTextDisplay::update(sender, code);
}

bool UBitmapRotateTextDisplay::draw(const URect&)
{
    if (!picture)
        return true;
    UDrawPort port(this);
    port.drawBitmapAt(picture, UPoint(0, 0), UBitmap::kModePlainCopy);
    return true;
}

bool UBitmapRotateTextDisplay::attached(UView* parent)
{
    if (!picture) {
        picture = new UDIBitmap(UPoint(getWidth(), getHeight()), 32, nullptr);
        picture->setBlendAlpha(blendAlpha());
        // Changes before this point were not rendered, as renderPicture does nothing without a
        // picture; this call catches up with the current value.
        renderPicture();
    }
    return UBitmapTextDisplay::attached(parent);
}

void UBitmapRotateTextDisplay::renderPicture()
{
    if (!picture)
        return;
    // A quarter turn lays the text out across the view.
    const bool quarter = (style & (kRotate90 | kRotate270)) != 0;
    // A view 20 wide and 100 high lays its text out in a flat picture 100 wide and 20 high, which
    // the turn then fits to the view.
    const UPoint layout = quarter ? UPoint(getHeight(), getWidth()) : UPoint(getWidth(), getHeight());
    auto* flat = new UDIBitmap(layout, 32, nullptr);
    flat->setBlendAlpha(blendAlpha());
    {
        // The inner block ends the port and then the offscreen before the flat picture is read for
        // turning.
        UOffscreen offscreen(flat);
        UDrawPort port(&offscreen, URect(0, 0, layout.x, layout.y));
        drawBitmapText(port, URect(0, 0, layout.x, layout.y));
    }
    if (style & kRotate90)
        picture->rotateLeft(flat);
    else if (style & kRotate180)
        picture->rotateHalf(flat);
    else if (style & kRotate270)
        picture->rotateRight(flat);
    else if (style & kRotate360)
        picture->copyFrom(flat, URect(0, 0, layout.x, layout.y), URect(0, 0, layout.x, layout.y),
                          UBitmap::kModePlainCopy);
    flat->release();
}
