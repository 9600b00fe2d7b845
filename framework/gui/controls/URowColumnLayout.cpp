/*
 * Places an owner's sub-views according to the flags and can size the owner or hide what
 * overflows. The arrangement is chosen in a fixed order: wrapping wins over spreading, spreading
 * over the table, and the plain sequence is what remains. The sequence sizes the owner itself
 * unless it clips, while a wrapped owner is sized only through fitSize. Owner resizing goes
 * through the parent, so a parent that arranges its children can react. Loops that resize
 * sub-views run over copies of the list, because a resize may lead back into the owner.
 */
#include "framework/gui/controls/URowColumnLayout.h"

#include <algorithm>
#include <vector>

#include "framework/gui/controls/URowColumn.h"
#include "framework/gui/window/UView.h"

namespace {

void layoutMoveTo(UView* view, int32_t x, int32_t y)
{
    URect r = view->getSize();
    // Moves without resizing: a view spanning 10 to 30 sent to x 4 is offset by -6 and spans 4 to
    // 24.
    r.offset(x - r.left, y - r.top);
    view->setSize(r, true);
}

} // namespace

void URowColumnLayout::setInsets(int32_t mx, int32_t my, int32_t sx, int32_t sy)
{
    marginX = mx;
    marginY = my;
    spacingX = sx;
    spacingY = sy;
}

void URowColumnLayout::setMargins(int32_t x, int32_t y)
{
    marginX = spacingX = x;
    marginY = spacingY = y;
}

// The test for no sub-views is also a precondition of clipOverflow, which reads the first one
// without checking.
bool URowColumnLayout::idle(UView* owner) const { return !owner || suspended || owner->getSubViews().empty(); }

void URowColumnLayout::arrange(UView* owner)
{
    if (idle(owner))
        return;
    if (flags & kWordWrap) {
        arrangeWrapped(owner);
        if (flags & kClip)
            clipOverflow(owner);
    } else if (flags & kSpread)
        arrangeSpread(owner);
    else if (flags & kTable)
        arrangeTable(owner);
    else
        arrangeSequence(owner);
}

void URowColumnLayout::resizeOwner(UView* owner, const URect& r)
{
    if (UView* parent = owner->getParent())
        parent->resizeChild(owner, r, true);
    else
        owner->setSize(r, true);
}

void URowColumnLayout::arrangeSequence(UView* owner)
{
    const bool row = flags & kHorizontal;
    int32_t p = row ? marginX : marginY;
    int32_t maxRight = 0, maxBottom = 0;
    // A copy: a sub-view's resizing may reach back into the owner.
    const std::vector<UView*> views = owner->getSubViews();
    for (UView* v : views) {
        // A view of empty size takes neither a cell nor a spacing.
        if (v->getSize().isEmpty())
            continue;
        if (row) {
            layoutMoveTo(v, p, marginY);
            // With margin 4, spacing 2 and widths 10 and 20, the views start at 4 and 16. A
            // cellSize of 15 replaces the real widths in the step, so they start at 4 and 21.
            p = cellSize >= 0 ? p + cellSize + spacingX : v->getSize().right + spacingX;
        } else {
            layoutMoveTo(v, marginX, p);
            p = cellSize >= 0 ? p + cellSize + spacingY : v->getSize().bottom + spacingY;
        }
        maxRight = std::max(maxRight, v->getSize().right);
        maxBottom = std::max(maxBottom, v->getSize().bottom);
    }
    // The views share their leading edge across the row or column, so moving the opposite edge to
    // the furthest one found makes them equally high or wide.
    if (flags & kEqualSize)
        for (UView* v : views) {
            URect r = v->getSize();
            (row ? r.bottom : r.right) = row ? maxBottom : maxRight;
            v->setSize(r, true);
        }
    // When clipping, the owner keeps its size and sub-views that do not fit are hidden instead.
    if (flags & kClip) {
        clipOverflow(owner);
        return;
    }
    URect r = owner->getSize();
    // maxRight already contains the left margin, so adding marginX once more makes the right one:
    // views ending at 36 with margin 4 give a width of 40.
    r.right = r.left + marginX + maxRight;
    r.bottom = r.top + marginY + maxBottom;
    const bool noAuto = flags & kNoAutoSize;
    // True when the flag was already set, so an owner that had it before the resize still has it
    // afterwards.
    const bool wasOff = owner->getFlags() & UView::kNoAutoLayout;
    if (noAuto)
        owner->setFlag(UView::kNoAutoLayout, true);
    resizeOwner(owner, r);
    if (noAuto)
        owner->setFlag(UView::kNoAutoLayout, wasOff);
}

void URowColumnLayout::arrangeSpread(UView* owner)
{
    const std::vector<UView*> views = owner->getSubViews();
    const URect area(marginX, marginY, owner->getWidth() - marginX, owner->getHeight() - marginY);
    const double n = double(views.size());
    for (size_t i = 0; i < views.size(); ++i) {
        URect r;
        if (flags & kHorizontal) {
            // One view's end and the next one's start come from the same formula, so rounding
            // leaves no gap: three views over 100 with no margin get 0 to 33, 33 to 66 and 66 to
            // 100. Spacings are not used.
            const double step = double(area.right - area.left) / n;
            r = URect(int32_t(double(i) * step + marginX), area.top, int32_t(double(i + 1) * step + marginX),
                      area.bottom);
        } else {
            const double step = double(area.bottom - area.top) / n;
            r = URect(area.left, int32_t(double(i) * step + marginY), area.right,
                      int32_t(double(i + 1) * step + marginY));
        }
        views[i]->setSize(r, true);
    }
}

void URowColumnLayout::arrangeTable(UView* owner)
{
    // Holds the largest extent per cell index over all nested rows and columns; the second pass
    // gives it to every cell at that index. Rows with widths 10, 30 and 20, 5 both end up with 20,
    // 30. Sub-views of other types are passed over.
    std::vector<int32_t> extents;
    const std::vector<UView*> views = owner->getSubViews();
    auto innerRow = [](UView* v) {
        return (static_cast<URowColumn*>(v)->getLayout().getFlags() & kHorizontal) != 0;
    };
    for (UView* v : views) {
        if (!v->isTypeOf(URowColumn::kClassName))
            continue;
        const bool row = innerRow(v);
        const auto& cells = v->getSubViews();
        if (extents.size() < cells.size())
            extents.resize(cells.size(), 0);
        for (size_t i = 0; i < cells.size(); ++i) {
            const URect& s = cells[i]->getSize();
            extents[i] = std::max(extents[i], row ? s.getWidth() : s.getHeight());
        }
    }
    for (UView* v : views) {
        if (!v->isTypeOf(URowColumn::kClassName))
            continue;
        const bool row = innerRow(v);
        const std::vector<UView*> cells = v->getSubViews();
        for (size_t i = 0; i < cells.size(); ++i) {
            URect r = cells[i]->getSize();
            if (row)
                r.right = r.left + extents[i];
            else
                r.bottom = r.top + extents[i];
            cells[i]->setSize(r, true);
        }
    }
}

void URowColumnLayout::arrangeWrapped(UView* owner)
{
    const bool row = flags & kHorizontal;
    const int32_t availW = owner->getWidth() - 2 * marginX, availH = owner->getHeight() - 2 * marginY;
    int32_t x = marginX, y = marginY;
    int32_t lane = cellSize;
    const std::vector<UView*> views = owner->getSubViews();
    for (UView* v : views) {
        const URect& s = v->getSize();
        const int32_t w = s.getWidth(), h = s.getHeight();
        // Without a fixed cell size the first view sets the thickness of every lane, even if later
        // views are thicker.
        if (lane == -1)
            lane = row ? w : h;
        if (row) {
            // Down a column; a new column to the right when the next one would not fit.
            if (y != marginY && y + h > availH) {
                x += lane + spacingX;
                layoutMoveTo(v, x, marginY);
                y = marginY + h + spacingY;
            } else {
                layoutMoveTo(v, x, y);
                y += h + spacingY;
            }
        } else {
            // The first view of a line is placed however wide it is, so no line stays empty. With
            // width 50, margin 5 and spacing 2, views 15 wide go to 5 and 22; the third would end
            // at 54, past 40, and starts a new line.
            if (x != marginX && x + w > availW) {
                y += lane + spacingY;
                layoutMoveTo(v, marginX, y);
                x = marginX + w + spacingX;
            } else {
                layoutMoveTo(v, x, y);
                x += w + spacingX;
            }
        }
    }
}

void URowColumnLayout::fitSize(UView* owner)
{
    if (idle(owner))
        return;
    const bool row = flags & kHorizontal;
    int32_t m = 0;
    const std::vector<UView*> views = owner->getSubViews();
    for (UView* v : views) {
        // Views hidden by earlier clipping are shown again, since the owner is about to be sized
        // to hold them.
        if (!(v->getFlags() & UView::kVisible))
            v->show();
        m = std::max(m, row ? v->getSize().right : v->getSize().bottom);
    }
    URect r = owner->getSize();
    if (row)
        r.right = r.left + marginX + m;
    else
        r.bottom = r.top + marginY + m;
    const bool wasOff = owner->getFlags() & UView::kNoAutoLayout;
    owner->setFlag(UView::kNoAutoLayout, true);
    resizeOwner(owner, r);
    owner->setFlag(UView::kNoAutoLayout, wasOff);
}

void URowColumnLayout::clipOverflow(UView* owner)
{
    if (idle(owner))
        return;
    const bool row = flags & kHorizontal;
    // The far margin counts as outside: a column 50 high with marginY 5 has its limit at 45, so a
    // view from 30 to 48 does not fit.
    const int32_t limit = row ? owner->getWidth() - marginX : owner->getHeight() - marginY;
    const std::vector<UView*> views = owner->getSubViews();
    auto leading = [row](UView* v) { return row ? v->getSize().left : v->getSize().top; };
    auto trailing = [row](UView* v) { return row ? v->getSize().right : v->getSize().bottom; };
    const int32_t firstLane = leading(views.front());
    for (UView* v : views) {
        bool fits = true;
        // Views starting no further along than the first one stay visible even if they are too
        // long, unless kClipFirst is set. With a fixed cell size the whole cell must fit, not just
        // the view.
        if (leading(v) > firstLane || (flags & kClipFirst))
            fits = cellSize >= 0 ? leading(v) + cellSize <= limit : trailing(v) <= limit;
        if (fits) {
            if (!(v->getFlags() & UView::kVisible))
                v->show();
        } else if (v->getFlags() & UView::kVisible)
            v->hide();
    }
}

void URowColumnLayout::sizeChanged(UView* owner, const URect& previous)
{
    if (idle(owner))
        return;
    if (flags & kSpread) {
        arrange(owner);
        return;
    }
    const bool widthChanged = previous.getWidth() != owner->getWidth();
    const bool heightChanged = previous.getHeight() != owner->getHeight();
    if (flags & kHorizontal) {
        // With this flag wrapped views run down and then across, so the height decides where they
        // break; in the other branch it is the width. A change along the other axis moves nothing
        // and at most leads to clipping.
        if (heightChanged && (flags & kWordWrap)) {
            arrange(owner);
            return;
        }
        if (!widthChanged)
            return;
    } else {
        if (widthChanged && (flags & kWordWrap)) {
            arrange(owner);
            return;
        }
        if (!heightChanged)
            return;
    }
    if (flags & kClip)
        clipOverflow(owner);
}
