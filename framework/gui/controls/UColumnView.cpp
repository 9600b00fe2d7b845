/*
 * Draws the header row above a table and turns mouse actions on it into changes of the shared
 * column list. Hovering decides which column a press would resize and which it would sort or move;
 * the press then acts on that choice and tracks the mouse in a loop of its own until the button is
 * released. Changes are announced by the list and come back through update, which redraws the
 * header. The width follows the client view. A view with a setup name restores the column
 * arrangement when the name is set and stores it when the view is destroyed.
 */
#include "framework/gui/controls/UColumnView.h"

#include <algorithm>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FDependencies.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/USprite.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

CM_REGISTER_CLASS(UColumnView);

namespace columnview {

constexpr int32_t kColumnFont = 11;       // the scheme's "column" font
constexpr int32_t kResizeCursor = 8;      // double arrow around a double bar
constexpr int32_t kMoveCursor = 5;        // open hand
constexpr uint32_t kNoScreenCopy = 0x800; // the scroll view's style: no pixel copies
constexpr int32_t kTitleMargin = 5;

UController* controller() { return UController::getInstance(); }

// Without a controller this is false, which ends a tracking loop before its first turn.
bool buttonsHeld()
{
    UController* c = controller();
    return c && c->getMouseButtons() != 0;
}

// One turn of a tracking loop: paint and timer messages only.
bool trackingStep()
{
    // Tracking also stops when yield fails or the application is quitting, even with the button
    // still down.
    UController* c = controller();
    return c && c->yield() && !c->isQuitting();
}

// The header cell's background and frame.
void drawHeaderCell(UScheme* scheme, UDrawPort& port, const URect& r)
{
    if (scheme)
        scheme->drawButton(port, r, nullptr);
}

// Handed to the sprite as an untyped pointer. It lives on dragColumn's stack and is declared
// before the sprite there, so it outlasts it.
struct DraggedCell
{
    UColumnView* view;
    UColumn* column;
};

} // namespace columnview


// ---- Construction ----

UColumnView::UColumnView() = default;

UColumnView::UColumnView(const URect& r, UColumnList* columnList, UView* clientView)
    : UView(r, FString()), client(clientView), list(columnList)
{
    if (UScheme* scheme = getScheme())
        font = scheme->getFont(columnview::kColumnFont);
    // A reference and a dependency are taken for the list and for the client; the destructor and
    // setColumnList have to undo both.
    if (list) {
        list->addReference();
        list->addDependent(this);
    }
    if (client) {
        client->addReference();
        client->addDependent(this);
    }
}

// The copy registers itself with the same list and client. The columns under the mouse are not
// copied, but the setup name is, so the copy too stores the arrangement when it goes.
UColumnView::UColumnView(const UColumnView& other)
    : UView(other), client(other.client), list(other.list), font(other.font), setupName(other.setupName),
      state(other.state)
{
    if (list) {
        list->addReference();
        list->addDependent(this);
    }
    if (client) {
        client->addReference();
        client->addDependent(this);
    }
}

UColumnView::~UColumnView()
{
    // Storing reads the list's columns, so it has to happen before the reference is given up.
    if (list && !setupName.isEmpty())
        storeSetup();
    if (list) {
        list->removeDependent(this);
        list->release();
    }
    if (client) {
        client->removeDependent(this);
        client->release();
    }
}

void UColumnView::setColumnList(UColumnList* next)
{
    if (next == list)
        return;
    // Both pointers lead into the old list, whose columns may disappear with the release below.
    resizeColumn = hotColumn = nullptr;
    if (list) {
        list->removeDependent(this);
        list->release();
    }
    list = next;
    if (list) {
        list->addReference();
        list->addDependent(this);
    }
    if (isAttached())
        redrawNow();
}

bool UColumnView::canMoveColumns() const { return list && list->hasFlag(UColumnList::kMovable); }
bool UColumnView::canResizeColumns() const { return list && list->hasFlag(UColumnList::kMouse); }
bool UColumnView::canSortColumns() const { return list && list->hasFlag(UColumnList::kSortable); }

void UColumnView::redrawNow()
{
    // Invalidating alone would leave the painting to a later message. The direct update is skipped
    // while the window is marked as drawn offscreen, which widthChanged uses to hold painting
    // back.
    invalidate();
    UWindow* window = getWindow();
    if (window && isVisible() && !window->isOffscreenDrawn() && window->getHandle())
        platform::updateWindow(window->getHandle());
}

void UColumnView::update(CmObject* sender, int32_t code)
{
    // Any code from the list leads to a redraw, so the transient flags need no look here.
    if (sender && sender == list) {
        redrawNow();
        return;
    }
    if (sender && sender == client && code == kSizeChanged && list) {
        // With fewer than two visible columns the header is 30 wider than the client: a client 200
        // wide gives 230, and 200 from two columns on. Height and position stay.
        int32_t width = client->getWidth();
        if (list->countVisibleColumns() < 2)
            width += 30;
        if (width != getWidth())
            setSize(URect(size.left, size.top, size.left + width, size.bottom), true);
    }
}

// ---- Drawing ----

bool UColumnView::draw(const URect& update)
{
    if (!list)
        return true;
    UDrawPort port(this);
    UScheme* scheme = getScheme();
    // The background is filled unless a scroll view among the nearest three ancestors has the
    // kNoScreenCopy style.
    bool fill = true;
    UView* ancestor = parent;
    for (int32_t i = 0; i < 3 && ancestor; ++i, ancestor = ancestor->getParent())
        if (ancestor->isTypeOf("UScrollView")) {
            if (auto* access = dynamic_cast<IScrollViewAccess*>(ancestor))
                fill = !(access->getScrollStyle() & columnview::kNoScreenCopy);
            break;
        }
    if (fill)
        if (UWindow* window = getWindow()) {
            port.setBrush(window->getBackground());
            port.fillRect(update);
        }
    port.setFont(font);
    URect bounds;
    getBounds(bounds);
    const int32_t visibleCount = list->countVisibleColumns();
    // With no visible column or a single one, a single cell covers the whole header and the
    // column's own width is not used.
    if (visibleCount == 0) {
        columnview::drawHeaderCell(scheme, port, bounds);
        return true;
    }
    if (visibleCount == 1) {
        columnview::drawHeaderCell(scheme, port, bounds);
        if (scheme)
            scheme->drawColumnTitle(port, bounds, list->getVisibleColumn(0)->getDisplayedTitle().text());
        return true;
    }
    URect saved;
    port.getClipRect(saved);
    const int32_t height = bounds.getHeight();
    int32_t left = 0;
    // Columns that start beyond the right bound are not drawn; a visible one that merely sticks
    // out is.
    for (int32_t i = 0; i < list->getColumnCount() && left <= bounds.right; ++i) {
        UColumn* column = list->getColumn(i);
        if (!column->isVisible())
            continue;
        const URect cell(left, 0, addToEdge(left, column->getWidth()), height);
        // The clip still holds the previous title's area, which would cut off this cell's frame.
        port.setClipRect(saved);
        columnview::drawHeaderCell(scheme, port, cell);
        URect title = cell;
        // The sort marker takes a square as wide as the header is high, and the title starts
        // behind it. With height 20 and left 100, the mark is 100 to 120 before its inset of 5,
        // and the title begins at 120.
        if (list->hasFlag(UColumnList::kSortable) && column->getNumber() == list->getSortColumn()) {
            URect mark(left, cell.top, addToEdge(left, height), cell.bottom);
            mark.inset(height / 4);
            if (scheme)
                scheme->drawSortMarker(port, mark, list->hasFlag(UColumnList::kDescending));
            title.left = addToEdge(left, height);
        }
        // Long titles are cut kTitleMargin before the cell's right edge.
        URect clip = cell;
        clip.right -= columnview::kTitleMargin;
        port.setClipRect(clip);
        if (scheme)
            scheme->drawColumnTitle(port, title, column->getDisplayedTitle().text());
        left = cell.right;
    }
    port.setClipRect(saved);
    // The rest to the right of the last column gets a blank header cell.
    if (left < bounds.right)
        columnview::drawHeaderCell(scheme, port, URect(left, 0, bounds.right, height));
    return true;
}

// ---- Hovering ----

void UColumnView::dropRemovedColumns()
{
    // The owner may have removed the columns since the mouse last moved.
    if (resizeColumn && (!list || list->indexOf(resizeColumn) < 0))
        resizeColumn = nullptr;
    // Both tests use indexOf, which compares addresses without following them, so a column already
    // destroyed does no harm here.
    if (hotColumn && (!list || list->indexOf(hotColumn) < 0))
        hotColumn = nullptr;
}

bool UColumnView::onMouseMove(const UPoint& p)
{
    // During a press the tracking loop is in charge, and a move handled here would change cursor
    // and columns under it.
    if ((state & kPressHandled) || !list || !list->hasFlag(UColumnList::kMouse) || list->getColumnCount() < 2)
        return false;
    // Has to come before the next lines, which read the flags of the old hot column.
    dropRemovedColumns();
    const bool hadResize = resizeColumn != nullptr;
    const bool hadMovable = hotColumn && hotColumn->hasFlag(UColumn::kMovable);
    resizeColumn = hotColumn = nullptr;
    UColumn* tipColumn = nullptr;
    int32_t left = 0;
    for (int32_t i = 0; i < list->getColumnCount(); ++i) {
        UColumn* column = list->getColumn(i);
        if (!column->isVisible())
            continue;
        const int32_t right = addToEdge(left, column->getWidth());
        if (left <= p.x && p.x <= right)
            tipColumn = column;
        // Held in 64 bits because an edge may already stand at the 32-bit limit, where adding the
        // zone would overflow.
        const int64_t edge = right;
        // The zone reaches to both sides of the border and is tested before the cell's inside, so
        // resizing wins over moving and sorting. The column left of the border is the one resized.
        if (edge - kResizeZone <= p.x && p.x <= edge + kResizeZone && !column->hasFlag(UColumn::kFixedWidth)) {
            resizeColumn = column;
            break;
        }
        // List and column must both allow an action for the column to react.
        const bool reacts = (list->hasFlag(UColumnList::kMovable) && column->hasFlag(UColumn::kMovable)) ||
                            (list->hasFlag(UColumnList::kSortable) && column->hasFlag(UColumn::kSortable));
        if (reacts && left < p.x && p.x < right) {
            hotColumn = column;
            break;
        }
        // The mouse is left of this zone's end, so no later column is considered.
        if (p.x < edge + kResizeZone)
            break;
        left = right;
    }
    // The cursor is set only when the situation changes, not at every move. A column that can only
    // be sorted gets no cursor of its own, and one set earlier is taken back.
    if (resizeColumn) {
        if (!hadResize)
            setCursor(UCursor::get(columnview::kResizeCursor));
    } else if (hotColumn && hotColumn->hasFlag(UColumn::kMovable)) {
        if (!hadMovable)
            setCursor(UCursor::get(columnview::kMoveCursor));
    } else if (hadResize || hadMovable) {
        setCursor(nullptr);
    }
    if (tipColumn) {
        // The tip is added in brackets: a title "Size" with the tip "in bytes" shows as "Size (in
        // bytes)". The displayed title is already translated, the tip is translated here.
        const FString& title = tipColumn->getDisplayedTitle();
        if (tipColumn->getTooltip().isEmpty())
            setTooltip(title);
        else
            setTooltip(fillPlaceholders("%s (%s)", title.text(), translateText(tipColumn->getTooltip().text())));
    }
    return true;
}

bool UColumnView::onMouseEnter(const UPoint& p)
{
    onMouseMove(p);
    return true;
}

bool UColumnView::onMouseExit()
{
    // Leaving the view during a drag must not end it, so cursor and columns stay.
    if (state & kPressHandled)
        return true;
    dropRemovedColumns();
    if (resizeColumn || hotColumn)
        setCursor(nullptr);
    resizeColumn = hotColumn = nullptr;
    return true;
}

// ---- Pressing ----

bool UColumnView::onMouseDown(const UPoint& p)
{
    if (!list)
        return false;
    dropRemovedColumns();
    // Stays set for the whole press, since the calls below return only when tracking is over.
    state |= kPressHandled;
    // Relies on the column chosen by the last mouse move. A double click on a border asks for the
    // preferred width, a single press starts a drag.
    if (UColumn* column = resizeColumn) {
        UController* c = columnview::controller();
        if (c && c->isDoubleClick())
            setWidthFromProvider(column);
        else
            resizeByDrag(column, p);
    } else if (list->hasFlag(UColumnList::kMovable) || list->hasFlag(UColumnList::kSortable)) {
        clickColumn(p);
    }
    state &= ~kPressHandled;
    return true;
}

void UColumnView::widthChanged()
{
    UWindow* window = getWindow();
    const bool wasOffscreen = window && window->isOffscreenDrawn();
    // Marking the window as drawn offscreen makes redrawNow merely invalidate while the dependents
    // react. Deferred changes are flushed next, the mark is put back, and one update paints
    // everything together.
    if (window)
        window->setOffscreenDrawn(true);
    list->announce(0);
    if (FDependencies* dependencies = FDependencies::getInstance())
        dependencies->flushDeferred();
    if (window) {
        window->setOffscreenDrawn(wasOffscreen);
        if (window->getHandle())
            platform::updateWindow(window->getHandle());
    }
}

void UColumnView::setWidthFromProvider(UColumn* column)
{
    IColumnWidthProvider* provider = list->getWidthProvider();
    if (!provider)
        return;
    // The provider's answer is raised to the minimum if it is smaller; an unchanged width is not
    // announced.
    const int32_t width = std::max(provider->getPreferredColumnWidth(column->getNumber()), column->getMinWidth());
    if (width == column->getWidth())
        return;
    column->setWidth(width);
    widthChanged();
}

void UColumnView::resizeByDrag(UColumn* column, const UPoint& press)
{
    const int32_t startWidth = column->getWidth();
    URect visible;
    getVisibleRect(visible);
    const int32_t startVisibleLeft = visible.left;
    UPoint mouse = press;
    // Movement is measured in window coordinates, because the view's own shift when it scrolls
    // under a resting mouse.
    localToWindow(mouse);
    const int32_t startX = mouse.x;
    int32_t previousX = startX, delta = 0;
    while (columnview::buttonsHeld() && columnview::trackingStep()) {
        UPoint local;
        getMousePosition(local);
        if (local.x < visible.left || local.x >= visible.right) {
            makePointVisible(UPoint(local.x, visible.top), true);
            getVisibleRect(visible);
        }
        UPoint inWindow;
        getMousePosition(inWindow);
        localToWindow(inWindow);
        // Adds the distance scrolled since the press. Pressed at 200, with the mouse now at 210
        // and the view scrolled by 30, x is 240 and a width of 100 becomes 140.
        const int32_t x = inWindow.x + (visible.left - startVisibleLeft);
        if (x == previousX)
            continue;
        delta += x - previousX;
        previousX = x;
        // Only the width is limited, not delta. From width 100 with minimum 50, a delta of -80
        // gives 50, and the column grows again only once delta is above -50, so the border stays
        // with the mouse.
        const int32_t width = std::max(addToEdge(startWidth, delta), column->getMinWidth());
        if (width == column->getWidth())
            continue;
        column->setWidth(width);
        widthChanged();
        // The new width may have changed what is visible, and the next turn compares against it.
        getVisibleRect(visible);
    }
}

void UColumnView::clickColumn(const UPoint& press)
{
    if (list->getColumnCount() < 2 || !hotColumn)
        return;
    UColumn* column = hotColumn;
    UController* c = columnview::controller();
    // A sortable column first waits to see whether the press becomes a drag. If not, it is a click
    // and sorts; otherwise control goes on to moving.
    if (list->hasFlag(UColumnList::kSortable) && column->hasFlag(UColumn::kSortable) && c && !c->waitForDrag()) {
        uint16_t transient = UColumnList::kSortColumnChanged;
        // A click on the current sort column flips the direction and reports both changes; a click
        // on another one starts ascending there. The setters announce nothing, so one announcement
        // follows.
        if (column->getNumber() == list->getSortColumn()) {
            list->setFlag(UColumnList::kDescending, !list->hasFlag(UColumnList::kDescending));
            transient |= UColumnList::kSortDirectionChanged;
        } else {
            list->setSortColumn(column->getNumber());
            list->setFlag(UColumnList::kDescending, false);
        }
        list->announce(transient);
        return;
    }
    if (column->hasFlag(UColumn::kMovable))
        dragColumn(column, press);
}

void UColumnView::drawDraggedCell(UDrawPort& port, USprite& sprite)
{
    auto* cell = static_cast<columnview::DraggedCell*>(sprite.getUserData());
    if (!cell)
        return;
    const URect& r = sprite.getRect();
    URect inner(r.left + 1, r.top + 1, r.right, r.bottom);
    if (UWindow* window = cell->view->getWindow()) {
        port.setBrush(window->getBackground());
        port.fillRect(inner);
    }
    port.setFont(cell->view->getFont());
    URect saved, clip = r;
    port.getClipRect(saved);
    clip.right -= columnview::kTitleMargin;
    // Intersecting with the clip found on entry keeps the title from being drawn outside the area
    // allowed to the sprite.
    clip.intersect(saved);
    port.setClipRect(clip);
    port.drawStringAligned(cell->column->getDisplayedTitle().text(), r, 1, columnview::kTitleMargin);
    // The frame lies outside the title's clip at the right, so the old clip is restored first.
    port.setClipRect(saved);
    UPen pen(0);
    pen.width = 2;
    port.setPen(pen);
    port.frameRect(r);
}

void UColumnView::dragColumn(UColumn* column, const UPoint& press)
{
    // Finds the column's left edge from the visible columns before it, which is also the base for
    // the drop position below.
    int32_t left = 0;
    for (int32_t i = 0; i < list->getColumnCount(); ++i) {
        UColumn* c = list->getColumn(i);
        if (c == column)
            break;
        if (c->isVisible())
            left = addToEdge(left, c->getWidth());
    }
    const int32_t right = addToEdge(left, column->getWidth());
    const int32_t position = list->indexOf(column);
    columnview::DraggedCell cell{this, column};
    USprite sprite(getWindow(), URect(left, 0, right, getHeight()), 0, &drawDraggedCell, press, &cell);
    {
        UDrawPort port(this);
        sprite.show(port, sprite.getRect());
    }
    UPoint mouse = press;
    URect visible;
    getVisibleRect(visible);
    while (columnview::buttonsHeld() && columnview::trackingStep()) {
        getMousePosition(mouse);
        const UPoint at(mouse.x, press.y);
        // Outside the visible part the view scrolls to the mouse. The sprite is hidden before and
        // shown again afterwards at the new place, so nothing scrolls while it is on screen. The
        // inner block closes the first port before scrolling.
        if (mouse.x < visible.left || mouse.x >= visible.right) {
            {
                UDrawPort port(this);
                sprite.hide(port);
            }
            makePointVisible(UPoint(mouse.x, visible.top), true);
            getVisibleRect(visible);
            getMousePosition(mouse);
            sprite.setPosition(UPoint(mouse.x, press.y));
            UDrawPort port(this);
            sprite.show(port, sprite.getRect());
            continue;
        }
        UDrawPort port(this);
        sprite.moveTo(port, at);
    }
    {
        UDrawPort port(this);
        sprite.hide(port);
    }
    // Read once more after the loop, in the view's coordinates like the press, so scrolled
    // distance counts. No sideways movement leaves the order alone.
    getMousePosition(mouse);
    const int32_t d = mouse.x - press.x;
    if (d == 0)
        return;
    // The column ends up right after the one its new left edge lies on.
    int32_t n = 0, edge = 0;
    // With three columns of 100, dragging the first by 150 puts its left edge at 150: edges 0 and
    // 100 are passed, so n is 2. Dragged left of the header's start, n stays 0 and the column goes
    // to the front.
    for (int32_t i = 0; i < list->getColumnCount(); ++i) {
        UColumn* c = list->getColumn(i);
        if (int64_t(edge) > int64_t(left) + d)
            break;
        ++n;
        if (c->isVisible())
            edge = addToEdge(edge, c->getWidth());
    }
    // n still counts the dragged column where it stood. If it came before n, its removal shifts
    // the target down by one, so the first column above goes to position 1. A target equal to the
    // old position is refused by moveColumn.
    list->moveColumn(position, position < n ? n - 1 : n);
}

// ---- The kept arrangement ----

bool UColumnView::storeSetup()
{
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool && list ? pool->getDefaults(setupName.text(), 0, true) : nullptr;
    if (!group)
        return false;
    auto* setup = new (std::nothrow) FAttributes;
    if (!setup)
        return false;
    // The order of the entries is the display order. If memory runs out the setup is shorter, and
    // restoreSetup puts the columns it does not name at the end.
    for (int32_t i = 0; i < list->getColumnCount(); ++i) {
        UColumn* column = list->getColumn(i);
        auto* entry = new (std::nothrow) FAttributes;
        if (!entry)
            break;
        entry->setInt("width", column->getWidth());
        entry->setInt("number", column->getNumber());
        entry->setInt("visible", column->isVisible() ? 1 : 0);
        setup->addToSubList("columns", entry);
    }
    return group->setObject(kSetupKey, setup);
}

void UColumnView::setSetupName(const FString& name)
{
    // The stored arrangement is applied at once and matched by column number, so the list should
    // have its columns and numbers by now.
    setupName = name;
    restoreSetup();
}

void UColumnView::restoreSetup()
{
    if (!list || setupName.isEmpty())
        return;
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool ? pool->getDefaults(setupName.text(), 0, false) : nullptr;
    auto* setup = group ? static_cast<FAttributes*>(group->getObject(kSetupKey, FAttributes::kClassName)) : nullptr;
    if (!setup)
        return;
    // The columns are about to leave the list, so hover results are dropped.
    resizeColumn = hotColumn = nullptr;
    // The walk below uses a cursor inside the stored object, which an earlier walk may have moved
    // on.
    setup->resetAllCursors();
    CmLinkedList remaining;
    remaining.setOwnership(CmContainer::kOwned);
    list->takeAllColumns(remaining);
    // Each entry moves its column from remaining to the end of the list, so the list grows in the
    // stored order. A number that matches no column is passed over, and so is a repeated one, as
    // its column has already left remaining.
    while (FAttributes* entry = setup->nextFromSubList("columns")) {
        int32_t number = 0;
        if (entry->getInt32("number", number)) {
            UColumn* found = nullptr;
            for (int32_t i = 0; i < remaining.count() && !found; ++i)
                if (auto* c = static_cast<UColumn*>(remaining.at(i)); c->getNumber() == number)
                    found = c;
            if (found) {
                int32_t value = 0;
                // A width of 0 or less would leave the column unreachable in the header.
                if (entry->getInt32("width", value) && value > 0)
                    found->setWidth(value);
                if (entry->getInt32("visible", value))
                    found->setFlag(UColumn::kVisible, value != 0);
                // The removal gives back the reference remaining held, so another is taken first,
                // and appendColumn hands that one to the list.
                found->addReference();
                remaining.removeElement(found);
                list->appendColumn(found);
            }
        }
        entry->release();
    }
    // Columns the setup does not name follow in their former order. With numbers 0, 1, 2, 3 and a
    // setup naming 2 and 0, the result is 2, 0, 1, 3.
    while (CmObject* column = remaining.removeFirst())
        list->appendColumn(static_cast<UColumn*>(column));
}
