/*
 * Keeps the state behind a scrolling list of rows and columns: row count, selection, row scale,
 * column list and the definition that supplies content. Drawing and input go to the matrix client,
 * which calls back here to select rows. Row selection lives in a bit set, or with kDefSelection in
 * the definition alone, and that choice decides which steps of a selection change run here.
 * Changes to the column list or the row scale arrive through update, which fits the client to the
 * preferred size and redraws. The definition's colour helpers reach through the view into the
 * client's table, so they work only while both exist.
 */
#include "framework/gui/controls/UMatrixView.h"

#include <algorithm>

#include "framework/core/CmBitSet.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UColumnView.h"
#include "framework/gui/controls/UMatrixClient.h"
#include "framework/gui/controls/UScale.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace matrixview {

constexpr int32_t kListFont = 9; // the scheme's "list" font
// Upper limit on the selected rows shown in a drag image; it bounds the bitmap's height however
// large the selection is.
constexpr int32_t kDragImageRows = 20;

// Yields 0 without a scheme, so callers must cope with a zero size; getRowHeight does so by its
// floor of 1.
int32_t metric(UScheme* scheme, const char* name)
{
    return scheme ? scheme->getMetric(UScheme::findMetricIndex(name)) : 0;
}

} // namespace matrixview

// ---- UMatrixView::OffscreenScope ----

UMatrixView::OffscreenScope::OffscreenScope(UView* view) : window(view ? view->getWindow() : nullptr)
{
    if (window) {
        // The earlier state is kept rather than assumed false, so scopes nest: deselectAll inside
        // an outer scope puts back true, and only the outermost one returns the window to its
        // normal drawing.
        was = window->isOffscreenDrawn();
        window->setOffscreenDrawn(true);
    }
}

UMatrixView::OffscreenScope::~OffscreenScope()
{
    if (window)
        window->setOffscreenDrawn(was);
}

// ---- UMatrixDef ----

int32_t UMatrixDef::getTextWidth(const char* text, bool bold)
{
    // The scheme comes from the view, so a definition that has no view yet measures every text as
    // 0.
    UScheme* scheme = view ? view->getScheme() : nullptr;
    if (!scheme)
        return 0;
    UFont font = scheme->getFont(matrixview::kListFont);
    // The bold bit is added to the font's other style bits, on a local copy that leaves the
    // scheme's font as it is.
    if (bold)
        font.setStyle(int16_t(font.getStyle() | UFont::kBold));
    UPoint size;
    UTextLayout::measureTextSize(text ? text : "", font, size);
    return size.x;
}

void UMatrixDef::setColor(int32_t entry, const UColor& color)
{
    // Colours are stored in the client, not in the definition. A call made before the view and its
    // client exist is dropped, not remembered, and valid entries run from 0 to 8.
    if (entry < 0 || entry >= UMatrixClient::kColorCount || !view || !view->getMatrixClient())
        return;
    view->getMatrixClient()->colorEntry(entry) = color;
}

void UMatrixDef::setColorByName(int32_t entry, const char* name)
{
    if (entry < 0 || entry >= UMatrixClient::kColorCount || !view || !view->getMatrixClient())
        return;
    UScheme* scheme = view->getScheme();
    // An unknown name leaves the entry at its previous colour, because the lookup fills a local
    // first.
    UColor found;
    if (scheme && name && scheme->findNamedColor(name, found))
        view->getMatrixClient()->colorEntry(entry) = found;
}

const UColor& UMatrixDef::getColor(int32_t entry)
{
    // The result is a reference, so the fallback has to outlive the call. Otherwise it points into
    // the client's table and is good only as long as the client lives.
    static const UColor none;
    if (entry < 0 || entry >= UMatrixClient::kColorCount || !view || !view->getMatrixClient())
        return none;
    return view->getMatrixClient()->colorEntry(entry);
}

// ---- Construction ----

UMatrixView::UMatrixView() : selection(new CmBitSet) {}

UMatrixView::UMatrixView(const URect& r, uint64_t style, UMatrixDef* def, UColumnList* list, int32_t height,
                         int32_t opts)
    : UScrollView(r, int32_t(uint32_t(style)), nullptr, height), matrixStyle(style), columns(list),
      selection(new CmBitSet), options(opts)
{
    // The view takes over the caller's reference on the list; without a list it makes one with a
    // single untitled column 100 wide.
    if (!columns) {
        columns = new UColumnList(UColumnList::kMovable | UColumnList::kMouse);
        columns->addColumn(100, "");
    }
    columns->addDependent(this);
    updateClientRect();
    UScheme* scheme = getScheme();
    rowScale = new UScale(1.0, 0.0, 1.0);
    rowScale->setUnitSize(matrixview::metric(scheme, "listrowheight"));
    // The client is at least as wide as the visible area, so narrow columns leave no uncovered
    // strip. The height of 100 is provisional; updateClientSize replaces it below.
    const int32_t w = std::max(columns->getTotalWidth(), getVisibleWidth());
    matrixClient = new UMatrixClient(URect(0, 0, w, 100), this, (matrixStyle & kTypeAhead) != 0);
    setClient(matrixClient);
    // Full lines imply vertical lines, so later tests need to look only at kVLines.
    if (matrixStyle & kFullLines)
        matrixStyle |= kVLines;
    // With neither a cell cursor nor selection the client has no use for the keyboard focus.
    if (!(matrixStyle & (kCellCursor | kSelect)))
        matrixClient->setFocusable(false);
    // The definition is asked here before it has been given its view, so canSelectCell must not
    // depend on one.
    if ((matrixStyle & kCellCursor) && def && def->canSelectCell(0, 0)) {
        matrixClient->setCurrentColumn(0);
        matrixClient->setCurrentRow(0);
    }
    if (matrixStyle & kTitle) {
        addStyle(kHeaderFollows);
        setHeaderView(new UColumnView(URect(0, 0, getWidth(), getHeaderHeight()), columns, matrixClient));
    }
    updateClientSize();
    checkScrollBars();
    // Comes last so that the definition meets a view whose client exists; colours it sets on
    // receiving the view would otherwise be dropped.
    setDefinition(def);
}

// Scale, definition and column list are shared, each with a reference of its own that the
// destructor gives back. The selection is a separate bit set, so later changes to it don't affect
// the other view.
UMatrixView::UMatrixView(const UMatrixView& other)
    : UScrollView(other), matrixStyle(other.matrixStyle), rowScale(other.rowScale), rowCount(other.rowCount),
      tracking(other.tracking), selectionColumn(other.selectionColumn), definition(other.definition),
      columns(other.columns), selection(new CmBitSet(other.selection ? *other.selection : CmBitSet())),
      options(other.options)
{
    if (rowScale)
        rowScale->addReference();
    if (definition)
        definition->addReference();
    if (columns) {
        columns->addReference();
        columns->addDependent(this);
    }
}

UMatrixView::~UMatrixView()
{
    if (definition) {
        // Others may still hold the definition after this release, so its pointer back to the view
        // is cleared first.
        definition->setView(nullptr);
        definition->release();
        definition = nullptr;
    }
    if (rowScale) {
        rowScale->release();
        rowScale = nullptr;
    }
    if (columns) {
        // The list can outlive the view too, and must not go on notifying it.
        columns->removeDependent(this);
        columns->release();
        columns = nullptr;
    }
    // Messages still waiting for this view must not be delivered once it is gone.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    delete selection;
    selection = nullptr;
}

// ---- Rows ----

int32_t UMatrixView::getColumnCount() { return columns ? columns->getColumnCount() : 0; }

// Reached from setRowCount, selectRow and deselectRow, but with kDefSelection the latter two
// return earlier, leaving notification of selection changes to the definition.
void UMatrixView::announce() { deferChanged(kChanged); }

void UMatrixView::setRowCount(int32_t n)
{
    if (n < 0 || n == rowCount)
        return;
    const int32_t old = rowCount;
    int32_t select = -1;
    if (n >= 1) {
        // The definition owns the selection here, so its first selected row is adopted as the
        // current row, and only if there is none yet. Row 0 is chosen only when nothing was
        // adopted and the list was empty.
        if (matrixStyle & kDefSelection) {
            bool found = false;
            if (matrixClient && matrixClient->getCurrentRow() < 0 && definition)
                for (int32_t i = 0; i < n; ++i)
                    if (definition->isRowSelected(i)) {
                        matrixClient->setCurrentRow(i);
                        found = true;
                        break;
                    }
            if (!found && (matrixStyle & kSelectAlways) && old == 0)
                select = 0;
        } else if (matrixStyle & kSelectAlways) {
            // Has to look at the bits before setSize shrinks them. Going from 10 rows to 4 with
            // row 7 as the first selected one gives select = 3, the new last row; if row 2 was
            // selected too, it survives and nothing is chosen.
            if (old == 0)
                select = 0;
            else if (n < old && selection->findFirstSet() >= n)
                select = n - 1;
        }
    }
    rowCount = n;
    selection->setSize(n);
    // A bit set keeps what lies past its size in its last word; rows that
    // come back were never selected.
    for (int32_t i = old; i < n; ++i)
        selection->clearBit(i);
    // Delayed until now because selectRow refuses rows not below rowCount. Clearing the current
    // row first lets selectRow make the new row current, as it does so only when there is none.
    if (select >= 0) {
        if (matrixClient)
            matrixClient->setCurrentRow(-1);
        selectRow(select);
    }
    updateClientSize();
    checkScrollBars();
    if (UScrollClient* clip = getClipView())
        clip->invalidate();
    announce();
}

void UMatrixView::setRowHeight(int32_t height)
{
    if (!rowScale)
        return;
    rowScale->setUnitSize(height);
    updateClientSize();
    checkScrollBars();
    if (matrixClient)
        matrixClient->invalidate();
}

// Never below 1, even if the scale is missing or its unit is 0, so row bands keep a height.
int32_t UMatrixView::getRowHeight() { return std::max(rowScale ? rowScale->getUnitSize() : 1, 1); }

bool UMatrixView::isRowSelected(int32_t row)
{
    if (row < 0)
        return false;
    if (matrixStyle & kDefSelection)
        return definition && definition->isRowSelected(row);
    // The size test makes rows past the end read as unselected instead of reaching outside the bit
    // set.
    return row < selection->getSize() && selection->getBit(row);
}

void UMatrixView::selectRow(int32_t row)
{
    if (row < 0 || row >= rowCount)
        return;
    // deselectAll also drops the current row and empties the bits, so in exclusive mode the new
    // row becomes both current row and anchor below.
    if (matrixStyle & kExclusive)
        deselectAll();
    // The definition alone records the choice; bits, anchor, current row and redrawing are left
    // untouched here.
    if (matrixStyle & kDefSelection) {
        if (definition)
            definition->selectRow(row);
        return;
    }
    // Must be tested before the bit is set. Selecting row 3 and then row 5 leaves the anchor at 3,
    // the start for range selections.
    if (selection->isEmpty() && matrixClient)
        matrixClient->setAnchorRow(row);
    selection->setBit(row);
    if (definition)
        definition->selectRow(row);
    if (matrixClient) {
        if (matrixClient->getCurrentRow() < 0)
            matrixClient->setCurrentRow(row);
        matrixClient->redrawRow(row);
    }
    announce();
}

void UMatrixView::deselectRow(int32_t row)
{
    if (row < 0)
        return;
    if (matrixStyle & kDefSelection) {
        if (definition)
            definition->deselectRow(row);
        return;
    }
    selection->clearBit(row);
    // The current row does not outlast its own deselection; the next selectRow then picks a new
    // one.
    if (matrixClient && matrixClient->getCurrentRow() == row)
        matrixClient->setCurrentRow(-1);
    if (definition)
        definition->deselectRow(row);
    if (matrixClient)
        matrixClient->redrawRow(row);
    announce();
}

void UMatrixView::selectAll()
{
    OffscreenScope scope(this);
    // Rows already selected are skipped, so the definition's hook is not called for them again.
    for (int32_t i = 0; i < rowCount; ++i)
        if (!isRowSelected(i))
            selectRow(i);
}

void UMatrixView::deselectAll()
{
    OffscreenScope scope(this);
    for (int32_t i = 0; i < rowCount; ++i)
        if (isRowSelected(i))
            deselectRow(i);
    // The current row can be set without being selected, so it may survive the loop. It is reset
    // before the redraw so that the row is painted without its mark.
    if (matrixClient && matrixClient->getCurrentRow() >= 0) {
        const int32_t row = matrixClient->getCurrentRow();
        matrixClient->setCurrentRow(-1);
        matrixClient->redrawRow(row);
    }
}

void UMatrixView::makeCellVisible(int32_t columnPosition, int32_t row)
{
    if (matrixClient)
        matrixClient->makeCellVisible(columnPosition, row);
}

void UMatrixView::invalidateRow(int32_t row)
{
    // Row -1 stands for the whole content and is drawn at once; other rows outside the list are
    // ignored.
    if (row == -1) {
        if (UScrollClient* clip = getClipView())
            clip->drawNow();
    } else if (row >= 0 && row < rowCount && matrixClient) {
        matrixClient->redrawRow(row);
    }
}

UBitmap* UMatrixView::createDragImage()
{
    const int32_t first = getFirstSelectedRow();
    if (first < 0)
        return nullptr;
    int32_t n = 0;
    // Counts first because the bitmap's height must be known in advance. With 30 selected rows of
    // height 18, n stops at 20 and the image is 360 high.
    for (int32_t i = first; i < rowCount && n < matrixview::kDragImageRows; ++i)
        if (isRowSelected(i))
            ++n;
    const int32_t height = getRowHeight();
    const int32_t total = n * height;
    auto* bitmap = new UDIBitmap(UPoint(getWidth(), total), 32, nullptr);
    {
        // The inner block ends the port and then the device before the bitmap is returned.
        UOffscreen device(bitmap);
        UDrawPort port(&device, URect(0, 0, getWidth(), total));
        URect band(0, 0, getWidth(), height);
        // Selected rows are packed without gaps: rows 2, 5 and 9 at height 18 land at 0, 18 and
        // 36. Only column 0 is drawn, across the full width.
        for (int32_t i = first; i < rowCount && band.top < total; ++i) {
            if (!isRowSelected(i))
                continue;
            if (definition)
                definition->drawCell(port, band, 0, i);
            band.offset(0, height);
        }
    }
    return bitmap;
}

void UMatrixView::setRowScale(UScale* scale)
{
    if (!scale || scale == rowScale)
        return;
    // The view adds its own reference here and the caller keeps theirs, unlike setDefinition and
    // setColumnList, which take the caller's over.
    scale->addReference();
    if (rowScale)
        rowScale->release();
    rowScale = scale;
}

void UMatrixView::setDefinition(UMatrixDef* def)
{
    // Null is ignored, so a definition can be replaced but not removed. A new one is kept on the
    // caller's reference; none is added.
    if (!def || def == definition)
        return;
    if (definition) {
        definition->setView(nullptr);
        definition->release();
    }
    definition = def;
    definition->setView(this);
}

URect& UMatrixView::getPreferredSize(URect& r)
{
    r = matrixClient ? matrixClient->getSize() : URect();
    const int32_t total = columns ? columns->getTotalWidth() : 0;
    // The client covers the wider of columns and visible area, and below likewise the taller of
    // all rows and the remaining height. If 40 rows end at 720 and the view leaves 262, the height
    // is 720; with 5 rows ending at 90 it is 262.
    r.right = r.left + std::max(total, getVisibleWidth());
    int32_t all = 0;
    if (rowScale)
        rowScale->getPosition(rowCount, all);
    int32_t visible = getHeight() - getRowHeight();
    if (UControl* bar = getHorizontalBar())
        visible -= bar->getHeight();
    if (UView* header = getHeaderView())
        visible -= header->getHeight();
    r.bottom = r.top + std::max(all, visible);
    return r;
}

// ---- Following the column list and the row scale ----

void UMatrixView::update(CmObject* sender, int32_t code)
{
    // Anything not sent by the column list or the row scale is passed on to the base class and the
    // definition, without a new layout.
    if (!sender || (sender != columns && sender != rowScale)) {
        UScrollView::update(sender, code);
        if (definition)
            definition->update(sender, code);
        return;
    }
    if (!matrixClient)
        return;
    // Of the column list's changes, only a new sort column concerns the definition; widths and
    // order are dealt with below.
    if (sender == columns && columns->hasFlag(UColumnList::kSortColumnChanged) && definition)
        definition->update(sender, code);
    // A hidden or detached view still gets its new size, but leaves the window's drawing state
    // alone.
    UWindow* window = (isVisible() && isAttached()) ? getWindow() : nullptr;
    bool was = false;
    if (window) {
        was = window->isOffscreenDrawn();
        window->setOffscreenDrawn(true);
    }
    // Called only if the offscreen flag was off on entry, so switching it off also restores it. If
    // it was already on, it stays on and the painting is left to whoever set it.
    const auto redrawAtOnce = [&] {
        if (!window)
            return;
        window->setOffscreenDrawn(false);
        if (window->getHandle())
            platform::updateWindow(window->getHandle());
    };
    URect preferred;
    getPreferredSize(preferred);
    if (preferred != matrixClient->getSize()) {
        matrixClient->setSize(preferred, true);
        checkScrollBars();
    }
    // A transparent view repaints its whole visible part; otherwise the client decides from the
    // sender and code what to redraw.
    if (matrixStyle & kTransparent) {
        URect visible;
        if (getVisibleRect(visible) && !visible.isEmpty()) {
            invalidateRect(visible);
            if (!was)
                redrawAtOnce();
        } else if (window) {
            window->setOffscreenDrawn(was);
        }
    } else {
        matrixClient->update(sender, code);
        if (!was)
            redrawAtOnce();
        else if (window)
            window->setOffscreenDrawn(was);
    }
}

void UMatrixView::setName(const FString& text)
{
    // With a header over a single visible column, that column's title doubles as the name of the
    // list.
    if (UView* header = getHeaderView())
        if (columns && columns->getColumnCount() == 1 && columns->getColumn(0)->isVisible()) {
            columns->getColumn(0)->setDisplayedTitle(text);
            header->invalidate();
        }
    UScrollView::setName(text);
}

bool UMatrixView::resizeSubViews(const URect& oldClient)
{
    UScrollView::resizeSubViews(oldClient);
    if (!matrixClient)
        return true;
    URect preferred;
    getPreferredSize(preferred);
    const URect& now = matrixClient->getSize();
    // Sizes are compared without positions, so a client that is merely scrolled is not resized.
    if (preferred.getWidth() != now.getWidth() || preferred.getHeight() != now.getHeight()) {
        matrixClient->setSize(preferred, true);
        checkScrollBars();
        // Read again because checkScrollBars may have changed the layout. If the client still
        // differs from the preferred size, the content is drawn at once.
        const URect& after = matrixClient->getSize();
        if ((preferred.getWidth() != after.getWidth() || preferred.getHeight() != after.getHeight()) &&
            getWindow())
            if (UScrollClient* clip = getClipView())
                clip->drawNow();
    }
    return true;
}

// ---- Further operations ----

void UMatrixView::setColumnList(UColumnList* list)
{
    if (!list)
        return;
    if (columns) {
        columns->removeDependent(this);
        columns->release();
    }
    columns = list;
    columns->addDependent(this);
    // Runs after the exchange, since update recognises the list by comparing the sender with
    // columns.
    update(columns, kChanged);
    if (auto* header = cmCast<UColumnView>(getHeaderView()))
        header->setColumnList(columns);
}

int32_t UMatrixView::getVisibleWidth()
{
    // Room for the vertical bar is taken off whenever the style allows one, shown or not: a width
    // of 200 with a 16 wide bar gives 184.
    return getWidth() - ((matrixStyle & kVScroll) ? matrixview::metric(getScheme(), "scrollbarwidth") : 0);
}

void UMatrixView::updateClientSize()
{
    if (matrixClient) {
        URect preferred;
        matrixClient->setSize(getPreferredSize(preferred), true);
    }
    invalidate();
}

int32_t UMatrixView::getFirstSelectedRow()
{
    if (matrixStyle & kDefSelection) {
        for (int32_t i = 0; definition && i < rowCount; ++i)
            if (definition->isRowSelected(i))
                return i;
        return -1;
    }
    const int32_t first = selection->findFirstSet();
    // Callers can rely on exactly -1 for no selection, whichever negative value the bit set
    // returns.
    return first >= 0 ? first : -1;
}

int32_t UMatrixView::getCurrentRow() { return matrixClient ? matrixClient->getCurrentRow() : -1; }
int32_t UMatrixView::getCurrentColumn() { return matrixClient ? matrixClient->getCurrentColumn() : -1; }

void UMatrixView::setCurrentRow(int32_t row)
{
    if (!matrixClient)
        return;
    matrixClient->setCurrentRow(row);
    // The anchor moves along, so the next range starts from this row. Neither selection nor screen
    // changes, and the row is not checked against the row count.
    matrixClient->setAnchorRow(row);
}

void UMatrixView::setCurrentColumn(int32_t number)
{
    if (matrixClient)
        matrixClient->setCurrentColumn(number);
}

bool UMatrixView::hasExtendedLastColumn()
{
    // A lone visible column is treated as extended even without the style.
    return (matrixStyle & kExtLastCol) || (columns && columns->countVisibleColumns() == 1);
}

void UMatrixView::setEditControl(UView* control, bool giveFocus)
{
    if (matrixClient)
        matrixClient->setEditControl(control, giveFocus, false);
    else if (control)
        control->release();
}

void UMatrixView::startTextEdit(const URect& cell, const char* text, CmObject* target, int32_t tag,
                                int32_t alignment)
{
    auto* edit = new UTextEdit(cell, 1, text, FString(), 0);
    if (UScheme* scheme = getScheme())
        edit->setFont(scheme->getFont(matrixview::kListFont));
    edit->setBrush(UBrush(matrixClient ? matrixClient->colorEntry(0) : UColor()));
    edit->setTextAlignment(alignment);
    // The target is attached before the control goes in and takes the focus, so it is in place
    // when editing starts.
    if (UValue* value = edit->getValue())
        value->setTarget(target, tag, false);
    setEditControl(edit, true);
}

bool UMatrixView::findCellAt(const UPoint& p, int32_t& column, int32_t& row)
{
    if (!matrixClient)
        return false;
    // The conversion works on a copy, leaving the caller's point in view coordinates. If it fails,
    // column and row are not written.
    UPoint local = p;
    if (!clientPointFromView(local))
        return false;
    URect cell;
    return matrixClient->hitTestCell(local, column, row, cell);
}

bool UMatrixView::getCellRect(int32_t columnPosition, int32_t row, URect& out)
{
    return matrixClient && matrixClient->getCellRect(columnPosition, row, out);
}

UView* UMatrixView::getEditControl() { return matrixClient ? matrixClient->getEditControl() : nullptr; }
