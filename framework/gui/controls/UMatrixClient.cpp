/*
 * Paints a table of rows and columns as one tall view that scrolls by moving inside its clip view,
 * and turns mouse, key and drag input into row selection, a cell cursor or an in-place edit
 * control. The owning UMatrixView supplies styles, the selection, the column list and the row
 * scale; its UMatrixDef paints cells and may refuse, edit or consume them. Shared state is the
 * current cell, the anchor row and the edit control. That control must be gone before its cell
 * moves, so most input paths remove it first. A second view below offers select-all and
 * select-none menu items for the same kind of table.
 */
#include "framework/gui/controls/UMatrixClient.h"

#include <algorithm>

#include "framework/core/CmBitSet.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/controls/UScale.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

namespace matrixclient {

constexpr int32_t kListFont = 9;
constexpr int32_t kStandardRed = 12, kStandardGreen = 15;
constexpr uint32_t kScrollWait = 100; // ms between autoscroll steps while dragging

// Key codes of the controller's key table.
enum : uint8_t {
    kTab = 2, kReturn = 4, kEsc = 6, kEnd = 9, kHome = 10, kLeft = 11, kUp = 12, kRight = 13, kDown = 14,
    kPgUp = 15, kPgDown = 16, kEnter = 19,
};

// The order is a contract with the drawing code, which picks colours by index: 0 background, 1
// text outside the marked sort column, 2 selection fill, 3 selected text, 4 normal text, 5 grid
// line, 6 second line of the 3D grid, 7 cell cursor, 8 alternate rows. Inserting a name in the
// middle shifts every later use.
const char* const kColorNames[UMatrixClient::kColorCount] = {
    "listback", "listfore", "listselect", "listselecttext", "listfore", "framebottom", "frametop", "focus",
    "framebottom"};

UController* controller() { return UController::getInstance(); }

bool buttonsHeld()
{
    UController* c = controller();
    return c && c->getMouseButtons() != 0;
}

// One turn of a tracking loop: paint and timer messages only.
bool trackingStep()
{
    // A false answer means the GUI is going away or absent, so every loop built on this must stop
    // then rather than turn on without messages.
    UController* c = controller();
    return c && c->yield() && !c->isQuitting();
}

// Keeps the GUI alive until the time has passed since the start.
void waitSince(uint32_t start, uint32_t ms)
{
    for (;;) {
        // Unsigned subtraction keeps this right when the tick counter wraps: with start 0xFFFFFFF0
        // and now 0x10 the result is 0x20, so 32 ms have passed.
        const uint32_t waited = platform::tickCount() - start;
        if (waited >= ms || !trackingStep())
            return;
        // The wait is cut into slices of at most 10 ms so paints keep running in between; after 95
        // of 100 ms it sleeps the last 5. The test above guarantees that ms - waited is not zero
        // or wrapped.
        platform::sleepMilliseconds(std::min<uint32_t>(10, ms - waited));
    }
}

// Those of the press being handled, not of now: Shift may be down by the time it is handled.
int32_t modifiers()
{
    UController* c = controller();
    return c ? c->takeMessageModifiers() : 0;
}

// Both ends count and may come in either order, so a range dragged upwards works as well:
// between(7, 3, 5) is true.
bool between(int32_t a, int32_t b, int32_t i) { return i >= std::min(a, b) && i <= std::max(a, b); }

// The sort column matches as a 16-bit number; a negative one stands for column 0.
bool isSortColumn(const UColumnList* list, int32_t number)
{
    // Both sides are cut to 16 bits before comparing, so a column numbered 65539 (0x10003) matches
    // sort column 3.
    const int16_t sort = int16_t(list->getSortColumn());
    return sort == int16_t(number) || (sort < 0 && int16_t(number) == 0);
}

} // namespace matrixclient

namespace mc = matrixclient;

// ---- UMatrixClient ----

UMatrixClient::UMatrixClient(const URect& r, UMatrixView* view, bool typeAhead) : UView(r, FString()), owner(view)
{
    setFocusable(true);
    if (typeAhead)
        keySelector = new UKeySelector(this);
    // A client without an owner falls back to the current scheme. With no scheme at all the
    // colours keep the values they were constructed with.
    UScheme* scheme = owner ? owner->getScheme() : UScheme::getCurrent();
    for (int32_t i = 0; i < kColorCount; ++i)
        if (scheme)
            colors[i] = scheme->getColor(UScheme::findColorIndex(mc::kColorNames[i]));
}

// The edit control and the key selector are left out on purpose of ownership: each client releases
// the ones it holds, so a shared pointer would be released twice. The key selector is also bound
// to the client it was created for.
UMatrixClient::UMatrixClient(const UMatrixClient& other)
    : UView(other), IKeySelectorSource(), owner(other.owner), dragAccepted(other.dragAccepted),
      currentColumn(other.currentColumn), currentRow(other.currentRow), anchorRow(other.anchorRow)
{
    std::copy(std::begin(other.colors), std::end(other.colors), std::begin(colors));
}

UMatrixClient::~UMatrixClient()
{
    // No paint turn is allowed here, since it could call back into a client that is already being
    // destroyed.
    setEditControl(nullptr, false, false);
    if (keySelector) {
        keySelector->release();
        keySelector = nullptr;
    }
    // The client posts messages to itself when its edit control changes; one still queued would
    // otherwise be delivered to a destroyed object.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
}

// ---- Geometry ----

void UMatrixClient::cellRight(int32_t left, int32_t width, bool lastOfList, bool withHLine, int32_t& right)
{
    // The last column may stretch to the client's own right edge whatever its nominal width. Last
    // means last in the whole list, hidden columns included, not last among the visible ones.
    if (lastOfList && owner->hasExtendedLastColumn()) {
        right = getWidth();
        return;
    }
    // The pixel taken off with horizontal lines applies to painting, which passes withHLine as
    // true. Hit tests and cell rectangles pass false and work with the full width.
    right = addToEdge(left, width);
    if (withHLine && owner->hasStyle(UMatrixView::kHLines))
        --right;
}

// The position counts visible columns only, unlike the column number used by the definition. The
// row is not checked against the row count. On a missing list, scale or column the rectangle comes
// back empty.
bool UMatrixClient::getCellRect(int32_t position, int32_t row, URect& out)
{
    out = URect();
    UColumnList* list = owner->getColumnList();
    UScale* scale = owner->getRowScale();
    if (!list || !scale)
        return false;
    int32_t left = 0, n = 0;
    UColumn* found = nullptr;
    int32_t index = -1;
    for (int32_t i = 0; i < list->getColumnCount(); ++i) {
        UColumn* c = list->getColumn(i);
        if (!c->isVisible())
            continue;
        if (n++ == position) {
            found = c;
            index = i;
            break;
        }
        left = addToEdge(left, c->getWidth());
    }
    if (!found)
        return false;
    int32_t right = 0;
    cellRight(left, found->getWidth(), index == list->getColumnCount() - 1, false, right);
    // Cuts the cell at the right edge of the visible part, in client coordinates. size.left goes
    // negative when scrolled: with 300 visible pixels and size.left at -50 the limit is 350. A
    // cell starting beyond that limit ends up with left above right and is reported as false.
    right = std::min(right, owner->getVisibleWidth() - size.left);
    int32_t top = 0, bottom = 0;
    scale->getPosition(row, top);
    scale->getPosition(row + 1, bottom);
    out = URect(left, top, right, bottom);
    return left <= right;
}

// Translates a column number to its visible position first; a number with no visible position
// gives false and leaves the rectangle untouched.
bool UMatrixClient::cellRectOfNumber(int32_t number, int32_t row, URect& out)
{
    UColumnList* list = owner->getColumnList();
    const int32_t position = list ? list->getVisibleIndexOfId(number) : -1;
    return position >= 0 && getCellRect(position, row, out);
}

void UMatrixClient::makeCellVisible(int32_t position, int32_t row)
{
    UScale* scale = owner->getRowScale();
    if (!scale)
        return;
    URect r;
    scale->getPosition(row, r.top);
    scale->getPosition(row + 1, r.bottom);
    // Position -1 means that only the row matters, so the column list is not consulted and the
    // horizontal range stays as constructed.
    if (position != -1)
        if (UColumnList* list = owner->getColumnList())
            list->getColumnRangeById(list->getVisibleColumnId(position), r.left, r.right);
    if (UView* clip = owner->getClipView()) {
        const int32_t visibleTop = -size.top, visibleHeight = clip->getHeight();
        // A row that reaches below the visible part is asked for with a full view height, which
        // brings it to the top instead of just into sight. With a 100 pixel view at offset 0, a
        // row at 120 to 140 becomes 120 to 220. A row taller than the view is also cut down here,
        // so that its top is what shows.
        if (r.bottom > visibleTop + visibleHeight)
            r.bottom = r.top + visibleHeight;
    }
    makeRectVisible(r, true);
}

int32_t UMatrixClient::visibleRows()
{
    UView* clip = owner->getClipView();
    // Integer division counts whole rows only: 105 pixels with rows of 20 give 5. The paging keys
    // use this as their page size.
    return clip ? clip->getHeight() / owner->getRowHeight() : 0;
}

int32_t UMatrixClient::firstVisibleRow()
{
    int32_t index = 0;
    // size.top is negative when scrolled down, so its negation is the offset of the first visible
    // pixel; the lower bound of 0 keeps a view placed below the top from asking for a negative
    // offset.
    if (UScale* scale = owner->getRowScale())
        scale->getIndexAt(std::max(-size.top, 0), index);
    return index;
}

// Takes client coordinates and answers the column's number, not its position. Callers must go by
// the return value: a miss above, below or without rows leaves the outputs as they were passed in,
// while a miss to the right of the columns sets them to 0, which would also be a valid cell.
bool UMatrixClient::hitTestCell(const UPoint& p, int32_t& column, int32_t& row, URect& cell)
{
    const int32_t rows = owner->getRowCount();
    UScale* scale = owner->getRowScale();
    UColumnList* list = owner->getColumnList();
    if (rows <= 0 || !scale || !list || p.y < 0)
        return false;
    int32_t r = 0;
    scale->getIndexAt(p.y, r);
    if (r < 0 || r >= rows)
        return false;
    int32_t left = 0;
    for (int32_t i = 0; i < list->getColumnCount(); ++i) {
        UColumn* c = list->getColumn(i);
        if (!c->isVisible())
            continue;
        int32_t right = 0;
        cellRight(left, c->getWidth(), i == list->getColumnCount() - 1, false, right);
        // The first visible column whose right edge lies beyond the point wins, so an edge belongs
        // to the next column: with widths 50 and 80, x = 49 hits the first and x = 50 the second.
        // The test uses the full edge; only the rectangle handed out is cut to the visible width.
        if (right > p.x) {
            int32_t top = 0, bottom = 0;
            scale->getPosition(r, top);
            scale->getPosition(r + 1, bottom);
            cell = URect(left, top, std::min(right, owner->getVisibleWidth() - size.left), bottom);
            column = c->getNumber();
            row = r;
            return true;
        }
        if (right > getWidth())
            break;
        left = right;
    }
    column = row = 0;
    cell = URect();
    return false;
}

// ---- Drawing ----

void UMatrixClient::clampCurrentRow()
{
    // Rows may have been removed since the row was set. An empty table gives -1, which the rest of
    // the code reads as no current row.
    if (currentRow >= owner->getRowCount())
        currentRow = owner->getRowCount() - 1;
}

// Paints one row, either as a step of the pass in draw() or alone for redrawRow(), when single is
// true. The false answer tells the pass that this row and those after it lie below the update
// area. A lone repaint has to erase the row and restore the grid lines itself, which the pass does
// elsewhere.
bool UMatrixClient::drawRow(UDrawPort& port, int32_t i, const URect& update, bool single)
{
    UMatrixDef* def = owner->getDefinition();
    UColumnList* list = owner->getColumnList();
    UScale* scale = owner->getRowScale();
    const bool selected = owner->isRowSelected(i);
    const int32_t w = getWidth();
    int32_t top = 0, bottom = 0;
    scale->getPosition(i, top);
    scale->getPosition(i + 1, bottom);
    URect row(0, top, w, bottom);
    if (!single) {
        if (row.top >= update.bottom)
            return false;
        // A row above the update area is not painted, yet the definition is still moved on, so
        // that its own row position stays in step with i.
        if (row.bottom <= update.top) {
            if (def)
                def->nextRow();
            return true;
        }
    }
    const bool hlines = owner->hasStyle(UMatrixView::kHLines);
    const bool lines3D = owner->hasStyle(UMatrixView::kLines3D);
    // Captures the row by reference and is called after the bottom has been pulled up by one, so
    // for a row from 20 to 40 the line lies at y = 39, inside the row. The 3D variant adds a line
    // at the row's top in the first colour and draws the bottom one in the second.
    const auto horizontalLines = [&] {
        port.setPen(UPen(colors[5]));
        if (lines3D) {
            port.moveTo(UPoint(0, top));
            port.lineTo(UPoint(w, top));
            port.setPen(UPen(colors[6]));
        }
        port.moveTo(UPoint(0, row.bottom));
        port.lineTo(UPoint(w, row.bottom));
    };
    if (single) {
        port.setBrush(getBackground());
        port.fillRect(row);
    }
    if (hlines) {
        row.bottom -= 1;
        if (!single)
            horizontalLines();
    }
    // Odd indexes are tinted, so the first row keeps the plain background. This goes before the
    // selection fill, which has to cover it.
    if (owner->hasOption(UMatrixView::kAlternateRows) && (i & 1)) {
        port.setBrush(UBrush(colors[8]));
        port.fillRect(row);
        port.setBrushColor(0);
    }
    // The definition is asked first and may paint the selection itself; the standard fill is used
    // only when it answers false or there is no definition.
    if (selected && !(def && def->drawRowSelection(port, row, i))) {
        port.setBrush(UBrush(colors[2]));
        port.fillRect(row);
    }
    URect saved;
    port.getClipRect(saved);
    UScheme* scheme = getScheme();
    UFont font = scheme ? scheme->getFont(mc::kListFont) : UFont();
    // Bold is stripped once here so that it can be given back to the first column alone; otherwise
    // a bold scheme font would make every column bold.
    const int16_t plain = int16_t(font.getStyle() & ~UFont::kBold);
    const bool focused = isFocusView();
    const bool sorting = list && list->hasFlag(UColumnList::kSortable);
    int32_t left = 0;
    for (int32_t c = 0; list && c < list->getColumnCount(); ++c) {
        UColumn* column = list->getColumn(c);
        if (!column->isVisible())
            continue;
        const int32_t number = column->getNumber();
        // Goes by the low 16 bits of the column number, not by the position, so the column stays
        // bold after it has been moved.
        const bool bold = owner->hasOption(UMatrixView::kBoldFirstColumn) && (number & 0xFFFF) == 0;
        font.setStyle(bold ? int16_t(plain | UFont::kBold) : plain);
        const bool last = c == list->getColumnCount() - 1;
        const bool extended = last && owner->hasExtendedLastColumn();
        int32_t right = 0;
        cellRight(left, column->getWidth(), last, true, right);
        const URect cell(left, row.top, right, row.bottom);
        port.setClipRect(cell);
        // Columns left of the update area skip the painting but still add their width below, since
        // later edges build on it.
        if (cell.right >= update.left) {
            // In a full pass draw() puts the vertical lines over all rows at the end; a lone row
            // has just erased its piece and redraws it here. The clip is widened meanwhile because
            // the second 3D line lies outside the cell: a column from 0 to 50 has lines at x = 49
            // and x = 50.
            if (single && owner->hasStyle(UMatrixView::kVLines) && !extended) {
                const int32_t x = addToEdge(left, column->getWidth());
                port.setClipRect(saved);
                port.setPen(UPen(colors[5]));
                port.moveTo(UPoint(x - 1, row.top));
                port.lineTo(UPoint(x - 1, row.bottom));
                if (lines3D) {
                    port.setPen(UPen(colors[6]));
                    port.moveTo(UPoint(x, row.top));
                    port.lineTo(UPoint(x, row.bottom));
                }
                port.setClipRect(cell);
            }
            // The cursor is hidden while a cell is being edited, and without the focus it shows
            // only with kShowCursor.
            const bool cursor = !editing && owner->hasStyle(UMatrixView::kCellCursor) && i == currentRow &&
                                number == currentColumn && (focused || owner->hasStyle(UMatrixView::kShowCursor));
            // Indexes into the colours. Selection wins over the sort mark; with the mark on,
            // columns other than the sort column use 1 and the sort column keeps 4. Both entries
            // start from the same scheme colour.
            int32_t text = 4;
            if (selected)
                text = 3;
            else if (owner->hasOption(UMatrixView::kMarkSortColumn) && sorting && !mc::isSortColumn(list, number))
                text = 1;
            font.setColor(colors[text]);
            port.setFont(font);
            if (cursor) {
                // One extra pixel makes the frame cover the column's right grid line; a stretched
                // last column has no such line.
                URect frame = cell;
                if (!extended)
                    frame.right += 1;
                // Without the focus the cursor turns green. With it, red replaces the focus colour
                // when that equals the selection fill, where the frame would vanish.
                UColor color = colors[7];
                if (!focused)
                    color = UColor::standard(mc::kStandardGreen);
                else if (colors[7] == colors[2])
                    color = UColor::standard(mc::kStandardRed);
                // The frame goes on after the cell so that the contents cannot cover it, whereas a
                // filled cursor must go on before the cell or it would hide the text.
                if (!owner->hasOption(UMatrixView::kFilledCursor)) {
                    if (def)
                        def->drawCell(port, cell, number, i);
                    port.setPen(UPen(color));
                    port.setClipRect(saved);
                    port.frameRect(frame);
                    port.setPenColor(0);
                } else {
                    port.setBrush(UBrush(color));
                    port.fillRect(cell);
                    port.setBrushColor(0);
                    if (def)
                        def->drawCell(port, cell, number, i);
                }
            } else if (def) {
                def->drawCell(port, cell, number, i);
            }
        }
        left = addToEdge(left, column->getWidth());
        if (left > update.right)
            break;
    }
    port.setClipRect(saved);
    if (single && hlines)
        horizontalLines();
    if (def)
        def->nextRow();
    return true;
}

bool UMatrixClient::draw(const URect& update)
{
    if (!owner->getRowScale())
        return UView::draw(update);
    {
        // The port lives only inside this block, so it is gone before the base class draws at the
        // end.
        UDrawPort port(this);
        clampCurrentRow();
        UMatrixDef* def = owner->getDefinition();
        if (def)
            def->beginRows();
        // Starts at row 0 even for an update far down, because the definition has to be moved on
        // once per row; skipped rows cost little, and the loop ends at the first row below the
        // update area.
        for (int32_t i = 0; i < owner->getRowCount(); ++i)
            if (!drawRow(port, i, update, false))
                break;
        if (def)
            def->endRows();
        if (owner->hasStyle(UMatrixView::kVLines)) {
            // The lines end with the last row unless kFullLines asks for the whole height. When
            // the rows end above the update area there is nothing to draw.
            int32_t b = getHeight();
            if (!owner->hasStyle(UMatrixView::kFullLines))
                owner->getRowScale()->getPosition(owner->getRowCount(), b);
            if (b > update.top) {
                b = std::min(b, update.bottom);
                const bool lines3D = owner->hasStyle(UMatrixView::kLines3D);
                const auto line = [&](int32_t x, const UColor& color) {
                    port.setPen(UPen(color));
                    port.moveTo(UPoint(x, update.top));
                    port.lineTo(UPoint(x, b));
                };
                if (lines3D && update.left < 1)
                    line(0, colors[6]);
                UColumnList* list = owner->getColumnList();
                int32_t x = 0;
                for (int32_t c = 0; list && c < list->getColumnCount(); ++c) {
                    UColumn* column = list->getColumn(c);
                    if (!column->isVisible())
                        continue;
                    if (c == list->getColumnCount() - 1 && owner->hasExtendedLastColumn())
                        break;
                    x = addToEdge(x, column->getWidth());
                    if (x >= update.left) {
                        line(x - 1, colors[5]);
                        if (lines3D)
                            line(x, colors[6]);
                    }
                    if (x > update.right)
                        break;
                }
                port.setPenColor(0);
            }
        }
    }
    return UView::draw(update);
}

// Repaints one row at once where possible; a row outside the table is ignored. The current row is
// clamped first because painting compares against it.
void UMatrixClient::redrawRow(int32_t row)
{
    if (!isVisible() || !owner->getRowScale())
        return;
    clampCurrentRow();
    if (row < 0 || row >= owner->getRowCount())
        return;
    URect r(0, 0, getWidth(), 0);
    owner->getRowScale()->getPosition(row, r.top);
    owner->getRowScale()->getPosition(row + 1, r.bottom);
    // With offscreen drawing, or with the edit control sitting on this row, the row is only
    // invalidated: painting straight away would go over the control.
    if (isOffscreenDrawn() || (editControl && row == currentRow)) {
        invalidateRect(r);
        return;
    }
    // A transparent table cannot erase its own background, so the row goes through a normal window
    // paint, forced at once to keep the immediate effect.
    if (owner->hasStyle(UMatrixView::kTransparent)) {
        invalidateRect(r);
        if (UWindow* window = getWindow())
            if (window->getHandle())
                platform::updateWindow(window->getHandle());
        return;
    }
    UDrawPort port(this);
    drawRow(port, row, r, true);
}

bool UMatrixClient::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    if (isOffscreenDrawn())
        return invalidateRect(r);
    {
        UDrawPort port(this);
        if (!owner->hasStyle(UMatrixView::kHScroll | UMatrixView::kVScroll)) {
            port.setBrush(getBackground());
            port.fillRect(r);
        }
    }
    return draw(r);
}

// ---- The edit control ----

void UMatrixClient::setEditControl(UView* control, bool giveFocus, bool letPaintsRun)
{
    // Takes over the caller's reference to the new control and releases it when the control is
    // replaced or removed. Pointer and flag are cleared before the old view is taken out, so a
    // call that comes back here during the removal finds no control and cannot release it a second
    // time.
    if (UView* old = editControl) {
        editControl = nullptr;
        editing = false;
        old->removeDependent(this);
        removeView(old);
        old->release();
        if (letPaintsRun)
            mc::trackingStep();
    }
    if (!control)
        return;
    // The pointer is set before the control is hooked up, so that a change reported from then on
    // is recognised as coming from the edit control.
    editControl = control;
    editing = true;
    control->addDependent(this);
    addView(control);
    if (giveFocus && hooks.setFocusView)
        hooks.setFocusView(control);
}

void UMatrixClient::update(CmObject* sender, int32_t code)
{
    if (sender && sender == editControl) {
        // A change other than of size ends the edit, but through a posted message: the control is
        // still inside its own call here, and removing it now could destroy it underneath that
        // call.
        if (code != kSizeChanged)
            if (FMessenger* messenger = FMessenger::getInstance())
                messenger->postMessage(this, new FMessage("ResetEditControl"), true);
        return;
    }
    // A change in the columns moves the cell edges, so an open edit control would no longer sit on
    // its cell. The parent is redrawn as a whole, not just this view.
    if (sender && sender->isTypeOf("UColumnList") && getWindow()) {
        removeEditControl();
        if (parent)
            parent->drawNow();
        return;
    }
    UView::update(sender, code);
}

int32_t UMatrixClient::notify(FMessage& message)
{
    UMatrixDef* def = owner->getDefinition();
    if (message.isNamed("ResetEditControl")) {
        removeEditControl();
        return 1;
    }
    if (message.isNamed("RequestFocus")) {
        if (hooks.setFocusView)
            hooks.setFocusView(this);
        return 1;
    }
    // Adds the cell and the point inside it before passing the message on. For a click at (130,
    // 45) in a cell starting at (100, 40) the definition sees (30, 5). A click beside the cells is
    // answered 0 and does not reach it.
    if (message.isNamed("ContextMenu")) {
        auto* where = cmCast<UPoint>(message.getObjectAttribute("Where"));
        int32_t column = -1, row = -1;
        URect cell;
        if (!def || !where || !hitTestCell(*where, column, row, cell))
            return 0;
        message.setIntAttribute("Column", column);
        message.setIntAttribute("Row", row);
        message.setObjectAttribute("CellPoint", new UPoint(where->x - cell.left, where->y - cell.top), true);
        message.setObjectAttribute("CellRect", new URect(cell), true);
        return def->notify(message);
    }
    if (message.isNamed("MenuSelect"))
        return def ? def->notify(message) : 0;
    return 0;
}

// The focus coming back to the table itself means that the edit is over.
void UMatrixClient::focusIn() { removeEditControl(); }

void UMatrixClient::showFocus(bool focused)
{
    UView::showFocus(focused);
    if (!owner->hasStyle(UMatrixView::kCellCursor) || currentRow < 0)
        return;
    // The edit control is hidden from redrawRow() for this one call; with the pointer set, the
    // current row would only be invalidated instead of painted at once. It must be put back right
    // after, since the control is still attached.
    UView* hidden = editControl;
    editControl = nullptr;
    redrawRow(currentRow);
    editControl = hidden;
}

bool UMatrixClient::positionChanged()
{
    // The position changes with scrolling too, so scrolling ends an edit unless kKeepEditOnMove is
    // set.
    if (!owner->hasStyle(UMatrixView::kKeepEditOnMove))
        removeEditControl();
    return UView::positionChanged();
}

bool UMatrixClient::attached(UView* newParent)
{
    UView::attached(newParent);
    if (UMatrixDef* def = owner->getDefinition()) {
        def->attached();
        def->attachDone();
    }
    owner->setBackground(UBrush(colors[0]));
    // Takes the focus only when no other view holds it, so attaching a table does not pull the
    // focus away from a view in use.
    if (hooks.getFocusView && hooks.setFocusView && !hooks.getFocusView())
        hooks.setFocusView(this);
    return true;
}

// ---- Mouse ----

bool UMatrixClient::closeWindow(bool cancel)
{
    // Cancelling sends tag -1 to whatever kind of window this is. Otherwise a modal dialog gets
    // tag 1 and a popup window is closed; other windows are left alone and the answer is false,
    // which lets a double click go on to normal handling.
    UWindow* window = getWindow();
    if (!window)
        return false;
    const auto tell = [window](int32_t tag) {
        auto* value = new UValue;
        value->setTag(tag);
        value->setValue(1);
        window->update(value, kChanged);
        value->release();
    };
    if (cancel) {
        tell(-1);
        return true;
    }
    if (window->isTypeOf("UModalDialog")) {
        tell(1);
        return true;
    }
    if (window->isTypeOf("UPopupWindow") && window->getHandle()) {
        // Posted rather than sent, so the window closes after the current mouse or key handler has
        // returned and not while this view is still on the call stack.
        platform::postMessage(window->getHandle(), platform::WM_CLOSE, 0, 0);
        return true;
    }
    return false;
}

void UMatrixClient::setRange(int32_t anchor, int32_t to, CmBitSet* remembered)
{
    // Makes the selection equal to the range, touching only rows that differ. Rows already
    // selected inside it are noted in remembered. With anchor 2, target 5 and rows 4 and 9
    // selected, rows 2, 3 and 5 are added, 4 is noted and 9 is dropped.
    for (int32_t i = 0; i < owner->getRowCount(); ++i) {
        const bool selected = owner->isRowSelected(i);
        if (mc::between(anchor, to, i)) {
            if (!selected)
                owner->selectRow(i);
            else if (remembered)
                remembered->setBit(i);
        } else if (selected) {
            owner->deselectRow(i);
        }
    }
}

// Follows the mouse from the press until the buttons are up and answers the row last found under
// it. The body runs at least once, so a click already released by now still selects its row. Rows
// selected before the press in a Shift range are kept in remembered so that shrinking the range
// does not lose them.
int32_t UMatrixClient::trackSelection(int32_t pressed, bool keep, int32_t mods)
{
    owner->setTracking(true);
    UWindow* window = getWindow();
    const bool wasOffscreen = window && window->isOffscreenDrawn();
    const bool shift = mods & kModifierShift;
    const bool exclusive = owner->hasStyle(UMatrixView::kExclusive);
    CmBitSet remembered(owner->getRowCount());
    URect pressedCell;
    int32_t prev = -1, r = pressed, anchor = -1;
    uint32_t scrolledAt = 0;
    bool firstPass = true;
    do {
        // Offscreen mode collects the row changes of one pass as invalid areas; it is switched off
        // again below and the window updated in one go, unless the window was offscreen already.
        if (window)
            window->setOffscreenDrawn(true);
        bool scrolled = false;
        if (r != prev) {
            if (prev != -1) {
                URect cell(0, 0, getWidth(), 0);
                owner->getRowScale()->getPosition(r, cell.top);
                owner->getRowScale()->getPosition(r + 1, cell.bottom);
                // Aims two pixels below the row when moving down, so the next row starts to show
                // and the mouse can reach it to scroll further.
                const UPoint to = r > prev ? UPoint(cell.right, cell.bottom + 2) : UPoint(cell.left, cell.top);
                if (makePointVisible(to, true)) {
                    scrolled = true;
                    scrolledAt = platform::tickCount();
                }
            }
            if (!exclusive) {
                if (firstPass) {
                    anchor = anchorRow;
                    // Without Shift, or with an anchor outside the table, the press starts a new
                    // selection; one to be kept is left as it is. The anchor is read again
                    // afterwards because selecting may have changed it.
                    if (!shift || anchor < 0 || anchor >= owner->getRowCount()) {
                        if (!keep) {
                            owner->deselectAll();
                            owner->selectRow(r);
                        }
                        anchor = anchorRow >= 0 ? anchorRow : r;
                    } else {
                        setRange(anchor, r, &remembered);
                    }
                } else {
                    // Only rows between the last and the new position can change state. With
                    // anchor 3 and the mouse going from row 7 to 5, rows 5 to 7 are looked at, and
                    // 6 and 7 are dropped unless they were remembered.
                    for (int32_t i = std::min(prev, r); i <= std::max(prev, r); ++i) {
                        if (i == anchor)
                            continue;
                        const bool inRange = mc::between(anchor, r, i);
                        const bool selected = owner->isRowSelected(i);
                        if (inRange && !selected)
                            owner->selectRow(i);
                        else if (!inRange && selected && !remembered.getBit(i))
                            owner->deselectRow(i);
                    }
                }
            } else if (!owner->isRowSelected(r)) {
                // The first pass does not know which row was selected before, so it clears all;
                // later passes know it is the previous one.
                if (firstPass)
                    owner->deselectAll();
                else
                    owner->deselectRow(prev);
                owner->selectRow(r);
            } else {
                owner->selectRow(r);
            }
        }
        if (window && !wasOffscreen) {
            window->setOffscreenDrawn(false);
            if (window->getHandle())
                platform::updateWindow(window->getHandle());
        }
        prev = r;
        firstPass = false;
        // Counted from the scroll itself, so time spent painting is part of the 100 ms and the
        // pace stays even.
        if (scrolled)
            mc::waitSince(scrolledAt, mc::kScrollWait);
        UPoint mouse;
        getMousePosition(mouse);
        int32_t column = 0, row = 0;
        URect cell;
        // Outside the cells the row stays as it was, so dragging past the end does not change the
        // selection.
        if (hitTestCell(mouse, column, row, cell))
            r = row;
    } while (mc::buttonsHeld() && mc::trackingStep());
    owner->setTracking(false);
    return r;
}

bool UMatrixClient::onMouseDown(const UPoint& p)
{
    // Child views come first: a press inside the open edit control belongs to it and must not end
    // the edit.
    if (UView::onMouseDown(p))
        return true;
    if (flags & kDisabled)
        return true;
    UMatrixDef* def = owner->getDefinition();
    int32_t column = -1, row = -1;
    URect cell;
    // A press beside the cells ends the edit and is reported with row -1. The definition may still
    // open an editor for it.
    if (!hitTestCell(p, column, row, cell)) {
        removeEditControl();
        if (def) {
            def->onCellClicked(-1, -1, false);
            if (def->editCell(cell, column, -1, false))
                return true;
        }
        if (owner->hasStyle(UMatrixView::kKeepSelection) && !owner->hasStyle(UMatrixView::kSelectAlways))
            owner->deselectAll();
        return false;
    }
    if (def)
        def->onCellClicked(row, column, true);
    removeEditControl();
    bool deferredSingle = false;
    const int32_t selectionColumn = owner->getSelectionColumn();
    if (owner->hasStyle(UMatrixView::kSelect) && (selectionColumn < 0 || selectionColumn == column)) {
        const int32_t m = mc::modifiers() & (kModifierShift | kModifierCtrl);
        const bool rightButton = (UController::getLastMouseButtons() & 4) != 0;
        // Pressing on a row that is already selected need not collapse a multiple selection at
        // once; the right button behaves this way without the style too.
        const bool keep = owner->isRowSelected(row) &&
                          (owner->hasStyle(UMatrixView::kKeepSelection) || rightButton);
        int32_t endRow = row;
        // kClickSelect gives up tracking for plain clicks. With a modifier, Ctrl toggles the one
        // row and Shift goes through the tracking with its range.
        if (!owner->hasStyle(UMatrixView::kClickSelect) || m) {
            if (m & kModifierCtrl) {
                if (!owner->isRowSelected(row)) {
                    if (owner->hasStyle(UMatrixView::kExclusive))
                        owner->deselectAll();
                    owner->selectRow(row);
                } else {
                    owner->deselectRow(row);
                }
            } else {
                endRow = trackSelection(row, keep, m);
            }
        } else if (keep) {
            // Reducing several selected rows to the clicked one is put off to the end of this
            // method, so it does not happen if the press closes the window or opens an editor
            // first.
            const CmBitSet* bits = owner->getSelection();
            deferredSingle = bits && bits->countSet() > 1;
        } else {
            owner->deselectAll();
            owner->selectRow(row);
        }
        // A drag that ended on another row, or a click with a modifier, was about selecting, so it
        // neither closes the window nor starts an edit.
        if (endRow != row || m)
            return true;
    } else if (owner->hasStyle(UMatrixView::kCellCursor) && (column != currentColumn || row != currentRow)) {
        if (def && !def->canSelectCell(column, row))
            return true;
        // The current cell is changed before painting because drawRow() decides from it where the
        // cursor goes: the old row is repainted to lose the cursor, the new one to show it.
        const int32_t old = currentRow;
        currentColumn = column;
        currentRow = row;
        if (old >= 0)
            redrawRow(old);
        redrawRow(row);
    }
    if (owner->hasStyle(UMatrixView::kClose) && getWindow())
        if (UController* c = mc::controller(); c && c->isDoubleClick() && closeWindow(false))
            return true;
    // Matters for the selecting branch, which has not touched the current cell. After the cursor
    // branch the column is already equal, so the row is not painted twice.
    const bool columnChanged = column != currentColumn;
    currentColumn = column;
    currentRow = row;
    if (columnChanged)
        redrawRow(row);
    // The definition may have put an edit control under the mouse by now. The same press is passed
    // to the child views again so that it can reach the new control.
    if (def && def->editCell(cell, column, row, false)) {
        UView::onMouseDown(p);
        return true;
    }
    if (deferredSingle) {
        owner->deselectAll();
        owner->selectRow(row);
    }
    return false;
}

bool UMatrixClient::onMouseMove(const UPoint& p)
{
    if (UView::onMouseMove(p))
        return true;
    if (flags & kDisabled)
        return true;
    int32_t column = 0, row = 0;
    URect cell;
    if (!hitTestCell(p, column, row, cell))
        return false;
    UMatrixDef* def = owner->getDefinition();
    return def && def->onMouseOverCell(column, row);
}

// ---- Drags ----

bool UMatrixClient::onDragEnter(const UPoint& p, UDragPack* data)
{
    if (!owner->hasStyle(UMatrixView::kDropOnCells))
        return false;
    UMatrixDef* def = owner->getDefinition();
    int32_t column = 0, row = 0;
    URect cell;
    // -1 for both tells the definition that the drag is over the table but not over a cell.
    if (!hitTestCell(p, column, row, cell))
        column = row = -1;
    // Asked once on entering and remembered; moving and leaving answer from the stored value
    // without asking again.
    dragAccepted = def && def->onDragEnterCell(data, column, row);
    return dragAccepted;
}

bool UMatrixClient::onDragLeave(const UPoint&, UDragPack*)
{
    return owner->hasStyle(UMatrixView::kDropOnCells) && dragAccepted;
}

bool UMatrixClient::onDragOver(const UPoint&, UDragPack*)
{
    return owner->hasStyle(UMatrixView::kDropOnCells) && dragAccepted;
}

int32_t UMatrixClient::onDrop(const UPoint& p, UDragPack* data)
{
    if (!owner->hasStyle(UMatrixView::kDropOnCells))
        return 0;
    // The cell is worked out from the drop point, since moving over the table does not track it.
    int32_t column = 0, row = 0;
    URect cell;
    if (!hitTestCell(p, column, row, cell))
        column = row = -1;
    if (UMatrixDef* def = owner->getDefinition())
        def->onDropOnCell(data, column, row);
    return 2;
}

// ---- Keys ----

bool UMatrixClient::navigateEdit(const UKeyCode& key)
{
    // Moves the edit to the next cell that accepts one, starting from the cell just edited. It
    // needs at least one row, which onKeyDown() checks beforehand: the clamp below is undefined
    // for an upper bound of -1.
    removeEditControl();
    if (hooks.setFocusView)
        hooks.setFocusView(this);
    UColumnList* list = owner->getColumnList();
    const int32_t columns = list ? list->countVisibleColumns() : 0;
    if (columns <= 0)
        return true;
    const int32_t last = owner->getRowCount() - 1;
    const bool backwards = key.modifiers & kModifierShift;
    const int32_t startColumn = currentColumn, startRow = currentRow;
    const int32_t startPos = std::max(list->getVisibleIndexOfId(currentColumn), 0);
    const int32_t startRowClamped = std::clamp(currentRow, 0, last);
    int32_t pos = startPos, row = startRowClamped;
    int32_t prevPos = pos, prevRow = row;
    for (;;) {
        switch (key.code) {
        case mc::kUp:
            row = std::max(row - 1, 0);
            break;
        case mc::kDown:
            row = std::min(row + 1, last);
            break;
        case mc::kPgUp:
            // With row 20 first and 10 rows visible, page up goes to 11 and page down to 30, both
            // held within the table.
            if (row > 0)
                row = std::max(firstVisibleRow() - visibleRows() + 1, 0);
            break;
        case mc::kPgDown:
            if (row < last)
                row = std::min(firstVisibleRow() + visibleRows(), last);
            break;
        default:
            // Tab walks cell by cell and turns at the row ends: with 3 columns, position 2 in row
            // 4 leads to position 0 in row 5, and Shift goes the same way back. In the corner
            // cells nothing moves, which ends the loop below.
            if (backwards) {
                if (pos > 0)
                    --pos;
                else if (row > 0) {
                    --row;
                    pos = columns - 1;
                }
            } else if (pos < columns - 1) {
                ++pos;
            } else if (row < last) {
                ++row;
                pos = 0;
            }
            break;
        }
        // No progress means the edge was reached without a cell that could be edited, so the
        // starting cell becomes current again. Without this test the loop would not end.
        if (pos == prevPos && row == prevRow) {
            currentColumn = startColumn;
            currentRow = startRow;
            return true;
        }
        if (pos == startPos && row == startRowClamped)
            return true;
        const int32_t oldRow = currentRow;
        currentColumn = list->getVisibleColumnId(pos);
        if (row != oldRow) {
            if (owner->hasStyle(UMatrixView::kSelect)) {
                owner->deselectRow(oldRow);
                owner->selectRow(row);
            } else if (owner->hasStyle(UMatrixView::kCellCursor)) {
                redrawRow(oldRow);
                redrawRow(row);
            }
        }
        currentRow = row;
        makeCellVisible(pos, row);
        URect cell;
        getCellRect(pos, row, cell);
        // The cell is scrolled into view first so that its rectangle fits the place where the
        // editor will appear. A refusal goes on to the next cell in the same direction.
        if (UMatrixDef* def = owner->getDefinition(); def && def->editCell(cell, currentColumn, row, true))
            return true;
        prevPos = pos;
        prevRow = row;
    }
}

bool UMatrixClient::navigateSelect(const UKeyCode& key)
{
    UMatrixDef* def = owner->getDefinition();
    UColumnList* list = owner->getColumnList();
    const int32_t last = owner->getRowCount() - 1;
    const int32_t before = currentRow;
    // The row to go to; -1 means that the key changes no row, as with End when the last row is
    // already selected.
    int32_t t = -1;
    switch (key.code) {
    case mc::kEnd:
        if (!owner->isRowSelected(last))
            t = last;
        break;
    case mc::kHome:
        if (!owner->isRowSelected(0))
            t = 0;
        break;
    case mc::kUp:
    case mc::kDown: {
        // Up and Down move the end of the selection away from the anchor. With rows 3 to 6
        // selected and the anchor at 3, Down gives 7 and Up 5; with the anchor at 6, Down gives 4
        // and Up 2. With nothing selected both start at row 0.
        const int32_t f = owner->getFirstSelectedRow();
        if (f < 0) {
            t = 0;
            break;
        }
        int32_t l = f;
        for (int32_t i = last; i > f; --i)
            if (owner->isRowSelected(i)) {
                l = i;
                break;
            }
        if (key.code == mc::kUp)
            t = anchorRow == f ? (l > 0 ? l - 1 : -1) : (f > 0 ? f - 1 : -1);
        else
            t = anchorRow == f ? (l < last ? l + 1 : -1) : (f < last ? f + 1 : -1);
        break;
    }
    case mc::kPgUp:
        t = std::max(firstVisibleRow() - visibleRows() + 1, 0);
        break;
    case mc::kPgDown:
        t = std::min(firstVisibleRow() + visibleRows(), last);
        break;
    case mc::kLeft:
    case mc::kRight: {
        const int32_t columns = list ? list->countVisibleColumns() : 0;
        if (columns <= 0)
            break;
        // Left and Right wrap within the row: of 4 columns, Right from position 3 gives 0 and Left
        // from 0 gives 3. If the current column is not visible the position is negative, and Left
        // takes the last column and Right the first.
        int32_t pos = list->getVisibleIndexOfId(currentColumn);
        if (key.code == mc::kLeft)
            pos = pos <= 0 ? columns - 1 : pos - 1;
        else
            pos = (pos < 0 || pos >= columns - 1) ? 0 : pos + 1;
        const int32_t number = list->getVisibleColumnId(pos);
        if (number != currentColumn) {
            currentColumn = number;
            if (def)
                def->canSelectCell(number, currentRow);
            redrawRow(currentRow);
        }
        break;
    }
    default: // Tab
        return UView::onKeyDown(key);
    }
    if (t >= 0)
        currentRow = t;
    if (currentRow != before && def)
        def->onCellClicked(currentRow, -1, false);
    if (t < 0)
        return true;
    const bool shift = key.modifiers & kModifierShift;
    if (!owner->isRowSelected(t) && def)
        def->willSelectRow(t);
    UMatrixView::OffscreenScope scope(this);
    // Read before the selection is cleared, because the calls below may change the member while
    // the range still needs the old value.
    const int32_t anchor = anchorRow;
    if (owner->hasStyle(UMatrixView::kExclusive) || !shift)
        owner->deselectAll();
    makeCellVisible(-1, t);
    // Shift extends from the anchor when that still lies in the table; otherwise the row is
    // selected on its own. No earlier selection has to be remembered here, as each key press sets
    // the whole range anew.
    if (!shift || anchor < 0 || anchor > last)
        owner->selectRow(t);
    else
        setRange(anchor, t, nullptr);
    return true;
}

// Moves the cell cursor in the key's direction, passing over cells the definition refuses: if row
// 5 refuses, Down from row 4 lands on row 6. Keys other than the eight listed, such as Tab, are
// answered false. The table must have at least one row.
bool UMatrixClient::navigateCursor(const UKeyCode& key)
{
    switch (key.code) {
    case mc::kEnd: case mc::kHome: case mc::kLeft: case mc::kUp:
    case mc::kRight: case mc::kDown: case mc::kPgUp: case mc::kPgDown:
        break;
    default:
        return false;
    }
    UColumnList* list = owner->getColumnList();
    const int32_t columns = list ? list->countVisibleColumns() : 0;
    if (columns <= 0)
        return true;
    const int32_t last = owner->getRowCount() - 1;
    const int32_t startColumn = currentColumn, startRow = currentRow;
    const int32_t startPos = list->getVisibleIndexOfId(currentColumn);
    int32_t pos = startPos, row = currentRow;
    int32_t prevPos = pos, prevRow = row;
    for (;;) {
        switch (key.code) {
        case mc::kEnd:
            row = last;
            break;
        case mc::kHome:
            row = 0;
            break;
        case mc::kUp:
            row = row - 1;
            break;
        case mc::kDown:
            row = row + 1;
            break;
        case mc::kLeft:
            if (pos > 0)
                --pos;
            else if (row > 0) {
                --row;
                pos = columns - 1;
            }
            break;
        case mc::kRight:
            if (pos < columns - 1)
                ++pos;
            else if (row < last) {
                ++row;
                pos = 0;
            }
            break;
        case mc::kPgUp:
            if (row > 0)
                row = firstVisibleRow() - visibleRows() + 1;
            break;
        case mc::kPgDown:
            if (row < last)
                row = firstVisibleRow() + visibleRows();
            break;
        }
        // Steps above may leave the table by a row or a page, and the start position is -1 when
        // the current column is not visible; both are brought back here.
        pos = std::clamp(pos, 0, columns - 1);
        row = std::clamp(row, 0, last);
        // Standing still means that the edge, or the target of Home or End, was refused. The
        // members already hold the refused cell, so the start is restored.
        if (pos == prevPos && row == prevRow) {
            currentColumn = startColumn;
            currentRow = startRow;
            return true;
        }
        if (pos == startPos && row == startRow)
            return true;
        // Set before asking, so the definition finds the candidate as the current cell while it
        // decides.
        currentColumn = list->getVisibleColumnId(pos);
        currentRow = row;
        UMatrixDef* def = owner->getDefinition();
        if (!def || def->canSelectCell(currentColumn, row)) {
            // Scrolling comes first, then the old row is repainted to remove the cursor. For a
            // move within one row that single repaint also shows the new place.
            makeCellVisible(pos, row);
            if (startRow >= 0)
                redrawRow(startRow);
            if (row != startRow)
                redrawRow(row);
            return true;
        }
        prevPos = pos;
        prevRow = row;
    }
}

bool UMatrixClient::onKeyDown(const UKeyCode& key)
{
    // The order decides who gets a key: the definition, then type-ahead, then Return, Enter and
    // Esc, then navigation, and the base class last. A key taken by an earlier one does not reach
    // the rest.
    UMatrixDef* def = owner->getDefinition();
    if (def && def->onKeyDown(key))
        return true;
    if (keySelector && keySelector->onKeyDown(key))
        return true;
    // With kClose the key acts as accepting the window and never starts an edit; otherwise it
    // opens the editor on the current cell, provided that cell exists and its column is visible.
    if (key.code == mc::kReturn || key.code == mc::kEnter) {
        if (owner->hasStyle(UMatrixView::kClose)) {
            closeWindow(false);
            return true;
        }
        URect cell;
        if (owner->hasStyle(UMatrixView::kCellCursor) && def && currentRow >= 0 &&
            currentRow < owner->getRowCount() && cellRectOfNumber(currentColumn, currentRow, cell))
            return def->editCell(cell, currentColumn, currentRow, true);
        return false;
    }
    if (key.code == mc::kEsc && owner->hasStyle(UMatrixView::kClose)) {
        closeWindow(true);
        return true;
    }
    // Only bare keys and Shift navigate; combinations with other modifiers go to the base class.
    const bool plain = key.modifiers == 0 || key.modifiers == kModifierShift;
    bool navigation = false;
    switch (key.code) {
    case mc::kTab: case mc::kUp: case mc::kDown: case mc::kPgUp: case mc::kPgDown: case mc::kHome: case mc::kEnd:
        navigation = true;
        break;
    case mc::kLeft: case mc::kRight:
        // While a cell is being edited, Left and Right are not used to move between cells.
        navigation = editControl == nullptr;
        break;
    }
    if (plain && navigation) {
        // An empty table swallows navigation keys. The navigation methods rely on this, as they
        // compute with a last row that must not be -1.
        if (owner->getRowCount() <= 0)
            return true;
        if (editControl)
            return navigateEdit(key);
        if (owner->hasStyle(UMatrixView::kSelect))
            return navigateSelect(key);
        if (owner->hasStyle(UMatrixView::kCellCursor))
            return navigateCursor(key);
    }
    return UView::onKeyDown(key);
}

bool UMatrixClient::onKeyUp(const UKeyCode& key) { return UView::onKeyUp(key); }

// ---- Type-ahead ----

const char* UMatrixClient::first(int32_t& index, void*&)
{
    // The search starts at the first selected row, or at row 0 without a selection. Null means
    // there is nothing to compare, because of no rows or no definition.
    if (owner->getRowCount() <= 0)
        return nullptr;
    index = std::max(owner->getFirstSelectedRow(), 0);
    UMatrixDef* def = owner->getDefinition();
    return def ? def->getCellText(index) : nullptr;
}

const char* UMatrixClient::next(int32_t& index, void*)
{
    const int32_t rows = owner->getRowCount();
    // Wraps from the last row to the first, so a search begun in the middle also covers the rows
    // above it; with 5 rows, 4 is followed by 0. The walk has no end of its own, so the caller has
    // to stop it.
    index = (rows <= 0 || index + 1 >= rows) ? 0 : index + 1;
    UMatrixDef* def = owner->getDefinition();
    return def ? def->getCellText(index) : nullptr;
}

void UMatrixClient::select(int32_t index, void*)
{
    // An index outside the table is dropped before the selection is cleared, so a bad one leaves
    // the current selection alone.
    if (index < 0 || index >= owner->getRowCount())
        return;
    owner->deselectAll();
    makeCellVisible(0, index);
    owner->selectRow(index);
}

// ---- USelectAllNoneView ----

USelectAllNoneView::USelectAllNoneView(UMatrixView* v, CmBitSet* own)
    : UView(URect(0, 0, v ? v->getWidth() : 0, v ? v->getHeight() : 0), FString()), view(v), bits(own)
{
    setAttachment(kAttachMask);
}

int32_t USelectAllNoneView::notify(FMessage& message)
{
    if (message.isNamed("ContextMenu")) {
        auto* menu = cmCast<UContextMenu>(message.getObjectAttribute("ContextMenu"));
        if (!menu || !message.getObjectAttribute("Where") || !view)
            return -1;
        const CmBitSet* set = bits ? bits : view->getSelection();
        // The total has to come from the same source as the count of set bits, or the comparison
        // that enables the items would be wrong.
        const int32_t n = bits ? bits->getSize() : view->getRowCount();
        const int32_t s = set ? set->countSet() : 0;
        if (menu->countItems() > 0)
            menu->addItem("~-~", 0);
        // Both items name this view as receiver, and their tags 0 and 1 are what the MenuSelect
        // branch tests. An item is disabled when it would change nothing: with 5 of 5 selected the
        // first is off, with 0 of 5 the second, and with no rows both.
        if (UMenuItem* all = menu->addItem(translateText("Select All"), 0, this))
            all->setFlag(UMenuItem::kEnabled, s != n);
        if (UMenuItem* none = menu->addItem(translateText("Select None"), 1, this))
            none->setFlag(UMenuItem::kEnabled, s != 0);
        return 2;
    }
    if (message.isNamed("MenuSelect")) {
        const int64_t tag = message.getIntAttribute("Tag");
        if (tag == 0) {
            // Changing a separate bit set does not tell the table anything, so the table is
            // invalidated explicitly afterwards.
            bits ? bits->setAll() : view->selectAll();
            view->invalidate();
        } else if (tag == 1) {
            bits ? bits->clearAll() : view->deselectAll();
            view->invalidate();
        }
        return 1;
    }
    return 0;
}
