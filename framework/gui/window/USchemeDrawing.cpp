// The scheme's drawing of the standard frames, buttons, tabs, menu items,
// progress bars and marks. Every operation reads pens, brushes, fonts and
// metrics through the virtual getters, so a subclass that remaps an entry
// changes the drawing too. Lines leave out their end points, as GDI draws them.
#include <algorithm>
#include <initializer_list>

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UView.h"
#include "platform/draw/FrameControl.h"

namespace {

// moveTo the first point, lineTo each following one.
void path(UDrawPort& port, std::initializer_list<UPoint> points)
{
    // The list must hold at least one point, because the first is read before any check. A single
    // point moves the pen and draws nothing. A corner in the middle is painted as the start of the
    // next line, but the last point stays unpainted, so the callers pick end points one past the
    // last pixel they want.
    auto it = points.begin();
    port.moveTo(*it);
    for (++it; it != points.end(); ++it)
        port.lineTo(*it);
}

bool isSeparatorItem(UMenuItem& item) { return item.isSeparator(); }

// The shortcut of an item without submenu, when it has one.
bool shortcutText(UMenuItem& item, FString& out)
{
    // On false, out is left untouched. A key with neither character nor code counts as no
    // shortcut. measureMenuItem and drawMenuItem both ask here, so an item gets room for a
    // shortcut exactly when one is drawn.
    UKeyCode key;
    if (item.getSubMenu() || !item.getKey(key) || (key.character == 0 && key.code == 0))
        return false;
    key.toString(out);
    return true;
}

// The type is checked before the cast, since an item may carry another kind of object as its icon.
// Null sends the callers to their layout without an icon, with a column 14 pixels wide.
UBitmap* iconOf(UMenuItem& item)
{
    CmObject* icon = item.getIcon();
    return icon && icon->isTypeOf("UBitmap") ? static_cast<UBitmap*>(icon) : nullptr;
}

} // namespace

// Maps a frame type to one of the virtual drawing methods, so an overridden method takes effect
// here as well. The result is true even for an unknown type, which draws nothing, so it does not
// tell whether the type was known.
bool UScheme::drawFrame(UDrawPort& port, const URect& r, int32_t type, const char* title)
{
    switch (type) {
    // The three negative types set no pen or brush: the caller must have chosen them on the port
    // beforehand. The types from 0 up pick theirs from the scheme.
    case kFrameOutline: port.frameRect(r); break;
    case kFrameRoundFill: port.fillRoundRect(r, 15); break;
    case kFrameFill: port.fillRect(r); break;
    case kFrameBevel: drawBevel(port, r, false); break;
    case kFrameBevelScrollCorner: drawBevel(port, r, true); break;
    case kFrameGroup: drawGroupFrame(port, r, title); break;
    case kFrameEtchedGroup: drawEtchedGroupFrame(port, r, title); break;
    case kFrameButton: drawButton(port, r, title); break;
    case kFramePressedButton: drawPressedButton(port, r, title, false); break;
    case kFramePressedHighlighted: drawPressedButton(port, r, title, true); break;
    case kFrameDataField: drawDataField(port, r); break;
    case kFrameDialogField: drawDialogField(port, r); break;
    case kFrameRaised: drawRaisedFrame(port, r); break;
    case kFrameFlat: drawFlatFrame(port, r); break;
    // Both types give the same untitled frame, and a title passed with them is dropped.
    case kFramePlainGroup:
    case kFramePlainGroup2: drawPlainGroupFrame(port, r, false); break;
    case kFrameTabSelected: drawTab(port, r, true); break;
    case kFrameTab: drawTab(port, r, false); break;
    case kFrameBottomTabSelected: drawBottomTab(port, r, true); break;
    case kFrameBottomTab: drawBottomTab(port, r, false); break;
    case kFrameDivider: drawDivider(port, r); break;
    default: break;
    }
    return true;
}

// Draws two nested rings, each one pixel wide, and leaves the inside alone, so callers fill first.
// The outer ring uses pens 8 and 7, the inner one pens 6 and 8.
void UScheme::drawBevel(UDrawPort& port, const URect& rect, bool scrollCorner)
{
    URect r = rect;
    // Draws the bottom and right edges of one ring; r1 and b1 are the last column and row, not one
    // past them. For a scroll corner, a square with sides of metric 6 is cut out at the bottom
    // right. With l = t = 0, r1 = 99, b1 = 49 and a metric of 10, the line runs (0,49), (89,49),
    // (89,39), (99,39), (99,0).
    auto lightPath = [&](int32_t l, int32_t t, int32_t r1, int32_t b1) {
        if (!scrollCorner) {
            path(port, {UPoint(l, b1), UPoint(r1, b1), UPoint(r1, t)});
            return;
        }
        const int32_t m = getMetric(6);
        path(port, {UPoint(l, b1), UPoint(r1 - m, b1), UPoint(r1 - m, b1 - m), UPoint(r1, b1 - m), UPoint(r1, t)});
    };
    port.setPen(getPen(8));
    // Starts at bottom - 2 because the bottom row belongs to lightPath.
    path(port, {UPoint(r.left, r.bottom - 2), UPoint(r.left, r.top), UPoint(r.right - 1, r.top)});
    port.setPen(getPen(7));
    lightPath(r.left, r.top, r.right - 1, r.bottom - 1);
    r.inset(1);
    port.setPen(getPen(6));
    path(port, {UPoint(r.left, r.bottom - 2), UPoint(r.left, r.top), UPoint(r.right - 1, r.top)});
    port.setPen(getPen(8));
    lightPath(r.left, r.top, r.right - 1, r.bottom - 1);
}

// The title is measured first, because its height decides where the frame's top edge goes. The box
// is metric 0 wider and 4 pixels higher than the text, and the top edge drops by half the box
// height: text 12 high gives a box of 16 and moves the edge down by 8. Without a title the frame
// takes the whole rectangle.
void UScheme::drawGroupFrame(UDrawPort& port, const URect& rect, const char* title)
{
    URect r = rect;
    URect titleRect;
    if (title) {
        // Must precede the measuring, so that the bounds belong to the font the title is drawn in
        // further down.
        port.setFont(UFont(getFont(1)));
        port.getStringBounds(title, titleRect);
        const int32_t margin = getMetric(0);
        titleRect.right += margin;
        titleRect.bottom += 4;
        titleRect.offset(margin + r.left, 0);
        r.top += (titleRect.bottom - titleRect.top) / 2;
    }
    const int32_t r1 = r.right - 1, b1 = r.bottom - 1;
    port.setPen(getPen(7));
    path(port, {UPoint(r.left, b1), UPoint(r.left, r.top), UPoint(r1 - 1, r.top)});
    port.setPen(getPen(8));
    path(port, {UPoint(r.left + 1, b1), UPoint(r1, b1), UPoint(r1, r.top + 1)});
    if (title) {
        // Filled after the lines, so any part of the frame under the title box is covered before
        // the text goes on top.
        port.setBrush(getBrush(18));
        port.fillRect(titleRect);
        port.drawStringAligned(title, titleRect, 0, getMetric(0) / 2);
    }
}

void UScheme::drawEtchedGroupFrame(UDrawPort& port, const URect& rect, const char* title)
{
    URect r = rect;
    URect titleRect;
    if (title) {
        port.setFont(UFont(getFont(1)));
        port.getStringBounds(title, titleRect);
        const int32_t margin = getMetric(0);
        titleRect.right += margin;
        titleRect.offset(margin + r.left, 0);
        r.top += (titleRect.bottom - titleRect.top) / 2;
    }
    port.setPen(getPen(7));
    // Two outlines of equal size, shifted by one pixel diagonally, give the etched look and
    // together span the rectangle: for 0,0,100,50 they are 1,1,100,50 and 0,0,99,49. The pen 8
    // outline comes second and wins where the two cross.
    port.frameRect(URect(r.left + 1, r.top + 1, r.right, r.bottom));
    port.setPen(getPen(8));
    port.frameRect(URect(r.left, r.top, r.right - 1, r.bottom - 1));
    if (title) {
        UView* view = port.getView();
        // The title patch takes the background of the view being drawn, so that it blends in;
        // brush 17 stands in when the port has no view.
        port.setBrush(view ? view->getBackground() : getBrush(17));
        port.fillRect(titleRect);
        port.drawStringAligned(title, titleRect, 0, getMetric(0) / 2);
    }
}

// Paints face, title and then edges, so a long title cannot cover the border. The outer ring uses
// pens 4 and 5, the inner ring pens 2 and 3; drawPressedButton uses the same four in another
// arrangement.
void UScheme::drawButton(UDrawPort& port, const URect& rect, const char* title)
{
    URect r = rect;
    port.setBrush(getBrush(0));
    port.fillRect(r);
    if (title) {
        port.setFont(getFont(0));
        port.drawStringAligned(title, r, 0, 0);
    }
    port.setPen(getPen(4));
    path(port, {UPoint(r.left, r.bottom - 2), UPoint(r.left, r.top), UPoint(r.right - 2, r.top)});
    port.setPen(getPen(5));
    path(port, {UPoint(r.left, r.bottom - 1), UPoint(r.right - 1, r.bottom - 1), UPoint(r.right - 1, r.top)});
    r.inset(1);
    port.setPen(getPen(2));
    // The extra last point carries the top line one pixel further than in the outer ring. With
    // r.right at 99 after the inset, the line paints up to column 97.
    path(port, {UPoint(r.left, r.bottom - 2), UPoint(r.left, r.top), UPoint(r.right - 2, r.top),
                UPoint(r.right - 1, r.top)});
    port.setPen(getPen(3));
    path(port, {UPoint(r.left, r.bottom - 1), UPoint(r.right - 1, r.bottom - 1), UPoint(r.right - 1, r.top)});
}

// The counterpart of drawButton with the pens rearranged: 3 and 4 outside, 5 and 2 inside. The
// title keeps its place and does not shift with the press. Highlighting changes only the face,
// from brush 0 to brush 1.
void UScheme::drawPressedButton(UDrawPort& port, const URect& rect, const char* title, bool highlighted)
{
    URect r = rect;
    port.setBrush(getBrush(highlighted ? 1 : 0));
    port.fillRect(r);
    if (title) {
        port.setFont(getFont(0));
        port.drawStringAligned(title, r, 0, 0);
    }
    port.setPen(getPen(3));
    path(port, {UPoint(r.left, r.bottom - 2), UPoint(r.left, r.top), UPoint(r.right - 1, r.top)});
    port.setPen(getPen(4));
    path(port, {UPoint(r.left, r.bottom - 1), UPoint(r.right - 1, r.bottom - 1), UPoint(r.right - 1, r.top)});
    r.inset(1);
    port.setPen(getPen(5));
    path(port, {UPoint(r.left, r.bottom - 2), UPoint(r.left, r.top), UPoint(r.right - 1, r.top)});
    port.setPen(getPen(2));
    path(port, {UPoint(r.left, r.bottom - 1), UPoint(r.right - 1, r.bottom - 1), UPoint(r.right - 1, r.top)});
}

void UScheme::drawButtonBorder(UDrawPort& port, const URect& r, bool pressed)
{
    // Draws edges only, without a face, and swaps pens 3 and 4 when pressed. As the rectangle is
    // inclusive, a button of 10 by 10 pixels is passed as 0,0,9,9 here, but as 0,0,10,10 to
    // drawButton.
    port.setPen(getPen(pressed ? 3 : 4));
    if (pressed)
        path(port, {UPoint(r.left, r.bottom - 1), UPoint(r.left, r.top), UPoint(r.right, r.top)});
    else
        path(port, {UPoint(r.left, r.bottom - 1), UPoint(r.left, r.top), UPoint(r.right - 1, r.top)});
    port.setPen(getPen(pressed ? 4 : 3));
    path(port, {UPoint(r.left, r.bottom), UPoint(r.right, r.bottom), UPoint(r.right, r.top)});
}

// The fill comes first because it covers the whole rectangle, including the two pixels at each
// side where the bevel goes. drawDialogField differs only in its brush.
void UScheme::drawDataField(UDrawPort& port, const URect& r)
{
    port.setBrush(getBrush(12));
    port.fillRect(r);
    drawBevel(port, r, false);
}

void UScheme::drawDialogField(UDrawPort& port, const URect& r)
{
    port.setBrush(getBrush(18));
    port.fillRect(r);
    drawBevel(port, r, false);
}

void UScheme::drawRaisedFrame(UDrawPort& port, const URect& rect)
{
    URect r = rect;
    port.setBrush(getBrush(0));
    // The last row and column are left out of the fill, as the pen 5 edge paints them.
    port.fillRect(URect(r.left, r.top, r.right - 1, r.bottom - 1));
    port.setPen(getPen(2));
    path(port, {UPoint(r.left, r.bottom - 2), UPoint(r.left, r.top), UPoint(r.right - 1, r.top)});
    port.setPen(getPen(5));
    // Ending at top - 1 makes the right edge include the top row, since the end point itself is
    // not painted. The top line stops before that column, so the corner pixel belongs to this pen.
    // The inner ring works the same way.
    path(port, {UPoint(r.left, r.bottom - 1), UPoint(r.right - 1, r.bottom - 1), UPoint(r.right - 1, r.top - 1)});
    r.inset(1);
    port.setPen(getPen(4));
    path(port, {UPoint(r.left, r.bottom - 2), UPoint(r.left, r.top), UPoint(r.right - 1, r.top)});
    port.setPen(getPen(3));
    path(port, {UPoint(r.left, r.bottom - 1), UPoint(r.right - 1, r.bottom - 1), UPoint(r.right - 1, r.top - 1)});
}

void UScheme::drawFlatFrame(UDrawPort& port, const URect& r)
{
    port.setBrush(getBrush(0));
    port.fillRect(r);
    port.setPen(getPen(5));
    port.frameRect(r);
}

// The flag has no effect here; it is there for overriding classes. The null title lets the frame
// use the full height.
void UScheme::drawPlainGroupFrame(UDrawPort& port, const URect& r, bool) { drawGroupFrame(port, r, nullptr); }

// The upper corners are cut off, and the sides stop above the last row. A selected tab stays open
// at the bottom, so it can run into the page below; the others are closed by a line in row b1 - 1.
// For 0,0,60,20 that line is row 18, columns 0 to 59.
void UScheme::drawTab(UDrawPort& port, const URect& r, bool selected)
{
    const int32_t l = r.left, t = r.top, r1 = r.right - 1, b1 = r.bottom - 1;
    port.setBrush(getBrush(17));
    port.fillRect(r);
    port.setPen(getPen(4));
    path(port, {UPoint(l, b1 - 1), UPoint(l, t + 2), UPoint(l + 2, t), UPoint(r1 - 2, t)});
    port.setPen(getPen(3));
    path(port, {UPoint(r1 - 2, t + 1), UPoint(r1 - 1, t + 2), UPoint(r1 - 1, b1 - 1)});
    port.setPen(getPen(5));
    path(port, {UPoint(r1, t + 3), UPoint(r1, b1 - 1)});
    if (!selected) {
        port.setPen(getPen(4));
        path(port, {UPoint(l, b1 - 1), UPoint(r1 + 1, b1 - 1)});
    }
}

// The counterpart of drawTab for tabs below a page, with the cut corners at the bottom and the
// open side at the top. An unselected tab is closed by two rows, pen 3 above pen 5, and the upper
// one starts one pixel left of the rectangle.
void UScheme::drawBottomTab(UDrawPort& port, const URect& r, bool selected)
{
    const int32_t l = r.left, t = r.top, r1 = r.right - 1, b1 = r.bottom - 1;
    port.setBrush(getBrush(17));
    port.fillRect(r);
    port.setPen(getPen(4));
    path(port, {UPoint(l, b1 - 2), UPoint(l, t + 1)});
    port.setPen(getPen(5));
    path(port, {UPoint(l + 2, b1), UPoint(r1 - 2, b1), UPoint(r1, b1 - 2), UPoint(r1, t)});
    port.setPen(getPen(3));
    path(port, {UPoint(l + 1, b1 - 2), UPoint(l + 1, b1 - 1), UPoint(r1 - 2, b1 - 1), UPoint(r1 - 1, b1 - 2)});
    path(port, {UPoint(r1 - 2, b1 - 2), UPoint(r1 - 1, b1 - 2), UPoint(r1 - 1, t + 1)});
    if (!selected) {
        port.setPen(getPen(3));
        path(port, {UPoint(l - 1, t), UPoint(r1 + 1, t)});
        port.setPen(getPen(5));
        path(port, {UPoint(l, t + 1), UPoint(r1, t + 1)});
    }
}

void UScheme::drawDivider(UDrawPort& port, const URect& r)
{
    const UPen& light = getPen(7);
    const UPen& dark = getPen(8);
    // The longer side gives the direction, and a square counts as horizontal. The divider is two
    // pixels thick whatever the size, and lies at the left or top edge rather than in the middle.
    if (r.right - r.left < r.bottom - r.top) {
        port.setPen(light);
        path(port, {UPoint(r.left, r.top), UPoint(r.left, r.bottom)});
        port.setPen(dark);
        path(port, {UPoint(r.left + 1, r.top), UPoint(r.left + 1, r.bottom)});
    } else {
        port.setPen(light);
        path(port, {UPoint(r.left, r.top), UPoint(r.right, r.top)});
        port.setPen(dark);
        path(port, {UPoint(r.left, r.top + 1), UPoint(r.right, r.top + 1)});
    }
}

void UScheme::drawSeparator(UDrawPort& port, const URect& r, bool sidesOnly)
{
    // The background is filled in both modes; sidesOnly merely leaves out the top and bottom
    // edges.
    port.setBrush(getBrush(17));
    port.fillRect(r);
    if (!sidesOnly) {
        port.setPen(getPen(16));
        path(port, {UPoint(r.left, r.bottom - 2), UPoint(r.left, r.top), UPoint(r.right, r.top)});
        port.setPen(getPen(15));
        path(port, {UPoint(r.left, r.bottom - 1), UPoint(r.right - 1, r.bottom - 1), UPoint(r.right - 1, r.top + 1)});
    } else {
        port.setPen(getPen(16));
        path(port, {UPoint(r.left, r.top), UPoint(r.left, r.bottom - 1)});
        port.setPen(getPen(15));
        path(port, {UPoint(r.right - 1, r.bottom - 2), UPoint(r.right - 1, r.top + 1)});
    }
}

// ---- progress bars, column headers, menu items and marks -----------------------------------------

void UScheme::drawProgressBar(UDrawPort& port, const URect& r, float fraction, const char* text)
{
    // A copy, because the colour and text mode set below are for this bar only and must not reach
    // the scheme's own font. The fill is standard colour 18 rather than a scheme brush, so
    // remapping the scheme's brushes does not change it.
    UFont font(getFont(4));
    font.setColor(getColor(13));
    font.setTextMode(0);
    port.setFont(font);
    UBrush fill(UColor::standard(18));
    drawProgressBarWith(port, r, fraction, text, fill, font);
}

void UScheme::drawProgressBarWith(UDrawPort& port, const URect& r, float fraction, const char* text,
                                  const UBrush& fill, const UFont& font)
{
    // A negative fraction, such as -1, means no progress to show: the area is blanked with brush
    // 17 and the text is left out too.
    if (fraction < 0) {
        port.setBrush(getBrush(17));
        port.fillRect(r);
        return;
    }
    const int32_t split = int32_t(float(r.right) * fraction);
    port.setBrush(getBrush(12));
    port.fillRect(URect(split, r.top, r.right, r.bottom));
    port.setBrush(fill);
    port.fillRect(URect(r.left, r.top, split, r.bottom));
    if (text) {
        // Drawn last, so the text lies across both the filled and the empty part.
        port.setFont(font);
        port.drawStringAligned(text, r, 0, 0);
    }
}

void UScheme::drawRaisedPanelFrame(UDrawPort& port, const URect& r) { drawPanelFrame(port, r, true); }

void UScheme::drawColumnTitle(UDrawPort& port, const URect& r, const char* text)
{
    // Sets neither font nor brush and paints no background, so the caller has to prepare the port
    // first.
    port.drawStringAligned(text, r, 1, 5);
}

void UScheme::drawSortMarker(UDrawPort& port, const URect& r, bool down)
{
    // The marker has a fixed size and hangs from the top left corner; the right and bottom of the
    // rectangle are not used. The tip points up when down is false. Each slanted side is drawn as
    // two neighbouring lines to make it thicker, with pen 8 on the left and pen 7 on the right.
    const int32_t x = r.left + 1, y = r.top + 1;
    if (!down) {
        port.setPen(getPen(8));
        path(port, {UPoint(x, y + 6), UPoint(x + 4, y - 1)});
        path(port, {UPoint(x, y + 5), UPoint(x + 3, y)});
        port.setPen(getPen(7));
        path(port, {UPoint(x + 7, y + 6), UPoint(x + 4, y)});
        path(port, {UPoint(x + 8, y + 7), UPoint(x + 5, y + 1)});
        port.setPen(getPen(7));
        path(port, {UPoint(x, y + 6), UPoint(x + 7, y + 6)});
    } else {
        port.setPen(getPen(8));
        path(port, {UPoint(x, y), UPoint(x + 4, y + 7)});
        path(port, {UPoint(x, y + 1), UPoint(x + 3, y + 6)});
        port.setPen(getPen(7));
        path(port, {UPoint(x + 7, y), UPoint(x + 4, y + 6)});
        path(port, {UPoint(x + 8, y - 1), UPoint(x + 5, y + 5)});
        port.setPen(getPen(8));
        path(port, {UPoint(x, y), UPoint(x + 7, y)});
    }
}

// The sums must stay in step with the offsets in drawMenuItem. A title of 60 by 13 with a shortcut
// 40 wide and no icon gives 60 + 40 + 10 + 4 + 14 = 128 by 17. With an icon of 16 by 16 it becomes
// 60 + 40 + 10 + 4 + 20 = 134 by 20.
void UScheme::measureMenuItem(UMenuItem& item, UPoint& size)
{
    if (isSeparatorItem(item)) {
        size = UPoint(1, 5);
        return;
    }
    URect bounds;
    UOffscreen::measureStringBounds(getFont(1), item.getTitle(), bounds);
    int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    FString keyText;
    if (shortcutText(item, keyText)) {
        URect keyBounds;
        UOffscreen::measureStringBounds(getFont(1), keyText.text(), keyBounds);
        width += keyBounds.right - keyBounds.left + 10;
    }
    width += 4;
    height += 4;
    if (UBitmap* icon = iconOf(item)) {
        width += icon->getWidth() + 4;
        height = std::max(height, icon->getHeight() + 4);
    } else {
        width += 14;
    }
    size = UPoint(width, height);
}

void UScheme::drawMenuItem(UMenuItem& item, UDrawPort& port, const URect& rect, int32_t state)
{
    // A disabled item shows no highlight even when selected: state 16 highlights, 16 + 4 does not.
    // Graying alone does not prevent it, and for 16 + 8 the highlight's text colour wins over the
    // gray one.
    const bool highlighted = (state & kMenuSelected) && !(state & kMenuDisabled);
    port.setBrush(getBrush(highlighted ? 25 : 34));
    port.fillRect(rect);
    if (isSeparatorItem(item)) {
        port.setPenColor(7);
        const int32_t y = rect.top + (rect.bottom - rect.top) / 2;
        path(port, {UPoint(rect.left, y), UPoint(rect.right, y)});
        return;
    }
    URect work = rect;
    // These margins are the 4 pixels that measureMenuItem adds to width and height.
    work.left += 2, work.top += 2, work.right -= 2, work.bottom -= 2;
    // A copy, so that the colour and bold style of this item do not stick to the scheme's font.
    UFont font(getFont(1));
    if (highlighted)
        font.setColor(UColor::standard(1));
    else if (state & kMenuGrayed)
        font.setColor(UColor::standard(7));
    if (state & kMenuDefault)
        font.setStyle(UFont::kBold);
    port.setFont(font);
    UBitmap* icon = iconOf(item);
    if (!icon) {
        // The check mark goes into the column an icon would take, so it is drawn for items without
        // an icon only.
        if (state & kMenuChecked)
            drawSystemFrameControl(port, URect(work.left, work.top + 2, work.left + 14, work.bottom + 2),
                                   kFrameControlMenu, kMenuCheckState);
        work.left += 14;
    } else {
        const int32_t w = icon->getWidth();
        // Under the highlight the icon gets a small framed panel in the normal background brush
        // 34, four pixels wider than the icon. It has to be painted before the bitmap.
        if (highlighted) {
            const int32_t l = work.left, t = work.top, b = work.bottom;
            port.setBrush(getBrush(34));
            port.fillRect(URect(l, t, l + w + 4, b + 1));
            port.setPen(getPen(7));
            path(port, {UPoint(l, b - 1), UPoint(l, t), UPoint(l + w + 2, t)});
            port.setPen(getPen(8));
            path(port, {UPoint(l + 1, b - 1), UPoint(l + w + 3, b - 1), UPoint(l + w + 3, t + 1)});
        }
        port.drawBitmapAt(icon, UPoint(work.left, work.top), UBitmap::kModePlainCopy);
        // Narrow icons still take 14 pixels, so their titles do not move further left: a width of
        // 8 advances by 16, a width of 16 by 18.
        work.left += std::max(w, 14) + 2;
    }
    port.drawStringAligned(item.getTitle(), work, 1, 0);
    FString keyText;
    // Title and shortcut share one rectangle and differ in the alignment argument, 1 and 2. The 10
    // extra pixels from measuring keep them apart.
    if (shortcutText(item, keyText))
        port.drawStringAligned(keyText.text(), work, 2, 0);
}

void UScheme::drawSystemFrameControl(UDrawPort& port, const URect& r, int32_t type, int32_t state)
{
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    // A colour bitmap rather than a monochrome one: a monochrome source would
    // take the device's text colour for its black, and the mark is black.
    platform::Bitmap mark(width, height);
    if (mark.empty())
        return;
    // The control is rendered on a plain ground that is then declared transparent, so only the
    // mark reaches the port. This fill and the transparent colour set below have to be the same
    // colour, or a box would show around the mark.
    mark.fill(0xFFFFFFFF);
    platform::drawFrameControl(mark, {0, 0, width, height}, type, state);
    // The pixels move into the new bitmap, so mark must not be used after this line. The reference
    // from new is given back by release once the drawing is done.
    auto* bitmap = new UBitmap(std::move(mark));
    bitmap->setTransparentColor(UColor::standard(1));
    port.drawBitmapAt(bitmap, UPoint(r.left, r.top), UBitmap::kModeTransparent);
    bitmap->release();
}

// Draws the edges only and keeps the inside. Raised and sunken differ just in which of pens 7 and
// 8 takes the top left.
void UScheme::drawPanelFrame(UDrawPort& port, const URect& rect, bool raised)
{
    const int32_t l = rect.left, t = rect.top, r1 = rect.right - 1, b1 = rect.bottom - 1;
    port.setPen(getPen(raised ? 7 : 8));
    path(port, {UPoint(l, b1), UPoint(l, t), UPoint(r1 - 1, t)});
    port.setPen(getPen(raised ? 8 : 7));
    path(port, {UPoint(l + 1, b1), UPoint(r1, b1), UPoint(r1, t)});
}

void UScheme::drawCross(UDrawPort& port, const URect& rect, const UColor& color)
{
    UPen pen(color);
    pen.width = 2;
    pen.antialias = true;
    port.setPen(pen);
    URect r = rect;
    // Reduces the area to a centred square so that the strokes run at 45 degrees. An area of 21 by
    // 15 moves left by (21 - 15) / 2 = 3 and becomes 15 by 15.
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (w > h) {
        r.left += (w - h) / 2;
        r.right = r.left + h;
    } else if (h > w) {
        r.top += (h - w) / 2;
        r.bottom = r.top + w;
    }
    // Rounds the sides down to even numbers, 15 to 14, so that the two diagonals cross at a whole
    // coordinate.
    r.right = r.left + (r.right - r.left) / 2 * 2;
    r.bottom = r.top + (r.bottom - r.top) / 2 * 2;
    path(port, {UPoint(r.left, r.top), UPoint(r.right, r.bottom)});
    path(port, {UPoint(r.right, r.top), UPoint(r.left, r.bottom)});
}

void UScheme::drawCheckBox(UDrawPort& port, const URect& rect, bool checked, const UColor& crossColor, int32_t size)
{
    URect box = rect;
    // Centres a square of the given size: in a rectangle of 20 by 30, size 13 moves it by 3 and 8.
    // The rectangle's own extent no longer matters after that.
    box.offset((rect.right - rect.left - size) / 2, (rect.bottom - rect.top - size) / 2);
    box.right = box.left + size;
    box.bottom = box.top + size;
    port.setPenColor(11);
    port.setBrush(getBrush(28));
    port.fillRect(box);
    port.frameRect(box);
    if (checked) {
        URect inner = box;
        // Keeps the cross clear of the frame. A box of 13 leaves 7, which drawCross rounds down to
        // 6.
        inner.left += 3, inner.top += 3, inner.right -= 3, inner.bottom -= 3;
        drawCross(port, inner, crossColor);
    }
}

void UScheme::drawCheckMark(UDrawPort& port, const URect& r, const UColor& color)
{
    port.setPen(UPen(color));
    // The tick covers 7 by 7 pixels, from three equal strokes one below the other. Row y itself
    // stays empty, because the first stroke ends there, and the - 1 makes up for that. In a 13 by
    // 13 area at 0,0, x is 3 and y is 2, and the tick fills columns and rows 3 to 9.
    const int32_t x = r.left + (r.right - r.left - 7) / 2, y = r.top + (r.bottom - r.top - 7) / 2 - 1;
    path(port, {UPoint(x, y + 3), UPoint(x + 2, y + 5), UPoint(x + 7, y)});
    path(port, {UPoint(x, y + 4), UPoint(x + 2, y + 6), UPoint(x + 7, y + 1)});
    path(port, {UPoint(x, y + 5), UPoint(x + 2, y + 7), UPoint(x + 7, y + 2)});
}
