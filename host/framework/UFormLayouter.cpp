/*
 * Places controls in rows by moving a cursor (x, y) through an area. Most add methods take a
 * rectangle from cell, which advances x according to the alignment, and pass the new control to
 * place, which adds it to the view if there is one. Every vertical move ends in rowStart, so x
 * returns to the start of the row. Labels, buttons and text edits also set rowHeight, which
 * decides how far the next nextRow goes.
 */
#include "host/framework/UFormLayouter.h"

#include <algorithm>

#include "framework/core/FString.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UView.h"
#include "host/framework/USeparator.h"

namespace {

constexpr int32_t kMetricSpacing = 0, kMetricButtonHeight = 1, kMetricButtonWidth = 2, kMetricTextRow = 3;
constexpr int32_t kLabelFont = 1;
constexpr uint64_t kStringListStyle = 0x80010;

} // namespace

UFormLayouter::UFormLayouter() = default;

UFormLayouter::UFormLayouter(UView* container) : view(container)
{
    if (view)
        area = URect(0, 0, view->getWidth(), view->getHeight());
    // The cursor is derived from the area, so the area must be set first.
    reset();
}

UFormLayouter::UFormLayouter(const URect& r) : area(r) { reset(); }

UScheme* UFormLayouter::scheme() const
{
    if (view)
        if (UScheme* own = view->getScheme())
            return own;
    return UScheme::getDefault();
}

int32_t UFormLayouter::metric(int32_t index) const
{
    UScheme* s = scheme();
    // Without any scheme all metrics are 0, so rows and gaps collapse but the layouter still
    // works.
    return s ? s->getMetric(index) : 0;
}

void UFormLayouter::reset()
{
    spacing = metric(kMetricSpacing);
    x = area.left + spacing;
    y = area.top + spacing;
    rowHeight = metric(kMetricTextRow);
    alignment = kLeft;
}

void UFormLayouter::rowStart()
{
    // Left rows grow from the left edge and right rows from the right edge; the other two modes
    // put x in the middle of the area.
    switch (alignment) {
    case kLeft: x = area.left + spacing; break;
    case kRight: x = area.right - spacing; break;
    default: x = area.left + (area.right - area.left) / 2; break;
    }
}

void UFormLayouter::setAlignment(int32_t mode)
{
    // A mode out of range is ignored and the cursor stays put. A valid one also moves x, so
    // switching within a row starts that row anew at the other side.
    if (mode < kCentre || mode > kDistributed)
        return;
    alignment = int16_t(mode);
    rowStart();
}

void UFormLayouter::nextRow()
{
    y += spacing + rowHeight;
    rowStart();
}

void UFormLayouter::previousRow()
{
    y -= spacing + rowHeight;
    rowStart();
}

void UFormLayouter::halfRowDown()
{
    y += (spacing + rowHeight) / 2;
    rowStart();
}

void UFormLayouter::halfRowUp()
{
    y -= (spacing + rowHeight) / 2;
    rowStart();
}

void UFormLayouter::moveDown(int32_t dy)
{
    y += dy;
    rowStart();
}

void UFormLayouter::moveUp(int32_t dy)
{
    y -= dy;
    rowStart();
}

void UFormLayouter::startAtTop()
{
    y = area.top + spacing;
    rowStart();
}

void UFormLayouter::startAtBottom(int32_t h)
{
    // The end of the rows placed from the top is kept for getRemainingRect. With a bottom of 300,
    // spacing 10 and rowHeight 20, y becomes 270 for h = -1 and 240 for h = 50.
    bottomStart = y;
    y = h == -1 ? area.bottom - rowHeight - spacing : area.bottom - spacing - h;
    rowStart();
}

void UFormLayouter::getRemainingRect(URect& out) const
{
    // While bottomStart is negative, the free space reaches from the cursor to the bottom.
    // Otherwise it lies between the top rows and the bottom row: with bottomStart 80, y 240 and
    // spacing 10 it spans 80 to 230.
    if (bottomStart < 0)
        out = URect(area.left + spacing, y, area.right - spacing, area.bottom - spacing);
    else
        out = URect(area.left + spacing, bottomStart, area.right - spacing, y - spacing);
}

URect UFormLayouter::cell(int32_t w, int32_t h)
{
    // With x = 10, w = 50 and spacing 5, a left cell covers 10 to 60 and x moves to 65. From x =
    // 200 a right cell covers 150 to 200 and x moves to 145. The other modes leave x alone, so a
    // second cell in the same row would cover the first; layoutRects spreads several.
    switch (alignment) {
    case kLeft: {
        const URect r(x, y, x + w, y + h);
        x += w + spacing;
        return r;
    }
    case kRight: {
        const URect r(x - w, y, x, y + h);
        x -= w + spacing;
        return r;
    }
    default: return URect(x - w / 2, y, x + w / 2, y + h);
    }
}

void UFormLayouter::nextRect(int32_t w, URect& out) { out = cell(w, rowHeight); }

void UFormLayouter::restOfRowRect(URect& out)
{
    // In the centred and distributed modes out is left untouched, as the row has no open end
    // there.
    if (alignment == kLeft) {
        out = URect(x, y, area.right - spacing, y + rowHeight);
        x = area.right - spacing;
    } else if (alignment == kRight) {
        out = URect(area.left + spacing, y, x, y + rowHeight);
        x = area.left + spacing;
    }
}

void UFormLayouter::nextRowRect(int32_t h, URect& out)
{
    out = cell(innerWidth(), h);
    // Advances by the given height, not by rowHeight, so the next row clears a tall rectangle.
    y += h + spacing;
    rowStart();
}

void UFormLayouter::layoutRects(int32_t w, std::vector<URect>& rects) const
{
    const int32_t n = int32_t(rects.size());
    if (n == 0)
        return;
    int32_t left = 0, step = w + spacing;
    switch (alignment) {
    // Centres the group, gaps included, on x: three rects of 50 with spacing 10 around x = 200
    // start at 115, 175 and 235.
    case kCentre: left = x - (w * n) / 2 - ((n - 1) * spacing) / 2; break;
    case kLeft: left = x; break;
    // The first rect is the rightmost; the others follow to its left.
    case kRight: left = x - w, step = -(w + spacing); break;
    default: {
        // The free width is shared by n + 1 gaps, the outer two included. Three rects of 100 in an
        // area from 0 to 400 get gaps of 25 and start at 25, 150 and 275. The cursor does not move
        // in any mode.
        const int32_t gap = (area.right - w * n - area.left) / (n + 1);
        left = area.left + gap;
        step = w + gap;
        break;
    }
    }
    for (URect& r : rects) {
        r = URect(left, y, left + w, y + rowHeight);
        left += step;
    }
}

template <class View>
View* UFormLayouter::place(View* made, uint32_t attachment)
{
    if (!made)
        return nullptr;
    // An attachment of 0 keeps the control's own default. Without a view the control is returned
    // without a parent, and adding it is up to the caller.
    if (attachment)
        made->setAttachment(attachment);
    if (view)
        view->addView(made);
    return made;
}

ULabel* UFormLayouter::addLabel(int32_t w, const char* text, uint32_t attachment)
{
    // Set before cell is called, because both this rectangle and the next row step use it.
    rowHeight = metric(kMetricTextRow);
    const int32_t labelAlignment = alignment == kCentre || alignment == kDistributed ? 0 : 1;
    return place(new ULabel(cell(w, rowHeight), FString(text ? text : ""), labelAlignment, 1), attachment);
}

ULabel* UFormLayouter::addLabelForText(const char* text, uint32_t attachment)
{
    UScheme* s = scheme();
    const int32_t w = s ? UOffscreen::measureStringWidth(s->getFont(kLabelFont), text ? text : "") : 0;
    // Empty text or a missing scheme gives no width, so the label takes the whole width of the
    // area.
    return addLabel(w > 0 ? w : area.right - area.left, text, attachment);
}

UTextButton* UFormLayouter::addButton(int32_t w, const char* title, uint32_t attachment, int32_t command)
{
    rowHeight = metric(kMetricButtonHeight);
    return place(new UTextButton(cell(w, rowHeight), command, nullptr, title), attachment);
}

UTextButton* UFormLayouter::addStandardButton(const char* title, uint32_t attachment, int32_t command)
{
    return addButton(metric(kMetricButtonWidth), title, attachment, command);
}

UTextEdit* UFormLayouter::addTextEdit(int32_t w, int32_t number, const FString& name, const char* text,
                                      uint32_t attachment)
{
    rowHeight = metric(kMetricTextRow);
    UTextEdit* edit = place(new UTextEdit(cell(w, rowHeight), 1, text ? text : "", name, number), attachment);
    // Unlike labels and buttons, a text edit ends its row, so the caller needs no nextRow after
    // it. A label meant to stand beside it must be added first.
    nextRow();
    return edit;
}

UTextEdit* UFormLayouter::addFullWidthTextEdit(int32_t number, const FString& name, const char* text,
                                               uint32_t attachment)
{
    return addTextEdit(innerWidth(), number, name, text, attachment);
}

UFrame* UFormLayouter::addFrame(int32_t w, int32_t h, int32_t frameStyle, const FString& name)
{
    UFrame* frame = place(new UFrame(cell(w, h), frameStyle, name), 0);
    y += h + spacing;
    rowStart();
    return frame;
}

UFrame* UFormLayouter::addFullWidthFrame(int32_t h, int32_t frameStyle, const FString& name)
{
    return addFrame(innerWidth(), h, frameStyle, name);
}

UStringList* UFormLayouter::addStringList(int32_t w, int32_t h)
{
    UStringList* list = place(new UStringList(cell(w, h), kStringListStyle, 0), 0);
    y += h + spacing;
    rowStart();
    return list;
}

UStringList* UFormLayouter::addFullWidthStringList(int32_t h) { return addStringList(innerWidth(), h); }

USeparator* UFormLayouter::addSeparator()
{
    // With y = 100 and spacing 10 the line covers 105 to 110 and the next row starts at 120. It
    // runs from edge to edge of the area, without the side margins.
    y += spacing / 2;
    USeparator* line = place(new USeparator(URect(area.left, y, area.right, y + spacing / 2)), 0);
    y += spacing + spacing / 2;
    rowStart();
    return line;
}

int32_t UFormLayouter::alignWidths(const std::vector<UView*>& views, UView* container, int32_t minimum)
{
    // The widest view must be known before any is resized, hence two passes. Widths of 40 and 65
    // with a minimum of 50 make both 65; left edges stay where they are.
    int32_t width = minimum;
    for (UView* v : views)
        if (v)
            width = std::max(width, v->getSize().getWidth());
    int32_t rightmost = 0;
    for (UView* v : views) {
        if (!v)
            continue;
        URect r = v->getSize();
        if (r.getWidth() != width) {
            r.right = r.left + width;
            v->setSize(r, false);
        }
        // Without a container the views are only resized. The result is the largest right edge, or
        // 0 when there is no view, so a caller can place something beside the column.
        if (container)
            container->addView(v);
        rightmost = std::max(rightmost, v->getSize().right);
    }
    return rightmost;
}
