/*
 * Shows the children of the entry opened in a tree viewer as rows, optionally in columns, and lets
 * the user select, edit, rename, drag and open them. A change notice from the tree viewer enters
 * through update(), and followTreeViewer() then clears the selection, sets up and sorts the
 * columns, measures, draws and notifies its own dependents. One such dependent is the title view,
 * which fetches the path of the opened entry and draws it. A rebuild of an entry arrives as two
 * notices, and the selection and focus are carried from the first to the second in one state
 * shared by the viewers. Mouse and key handlers offer a cell to the informer first and fall back
 * on renaming or opening.
 */
#include "framework/app/GFolderViewer.h"

#include <algorithm>
#include <memory>

#include "framework/app/GSelection.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeInformer.h"
#include "framework/app/GTreeIterator.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FDependencies.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/app/GAction.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/gui/window/UKeyCode.h"

namespace {

// Counting, measuring and drawing must visit the same entries, or row numbers and y positions
// would disagree; newRowIterator() is where these flags are applied.
constexpr int32_t kFolderRowFlags = kIterAll | kIterFiltered;

// What a folder rebuild keeps for the other side of it (one rebuild runs at a time).
struct SavedRebuild
{
    CmLinkedList selection;
    // Non-null means that the first half of a rebuild was seen and the second is still due;
    // entryChanged() tests this and nothing else.
    GTreeEntry* folder = nullptr;
    CmObject* focus = nullptr;
    // Used only if the informer could save no focus; -1 stands for no row.
    int32_t focusRow = -1;
};

// The state is made on first use and never deleted, so no destructor runs for it at program exit.
SavedRebuild& saved()
{
    static SavedRebuild* state = [] {
        auto* s = new SavedRebuild;
        s->selection.setOwnership(CmContainer::kShared);
        return s;
    }();
    return *state;
}

void flushDeferred()
{
    // Without a dependency manager there is nothing to deliver, and the call does nothing.
    if (FDependencies* d = FDependencies::getInstance())
        d->flushDeferred();
}

} // namespace

// ===========================================================================
// GFolderViewer

GFolderViewer::GFolderViewer() { editRow = -1; }

// A null viewer is accepted: the view then has no informer and no folder, and the methods below
// test for both.
GFolderViewer::GFolderViewer(const URect& size, GTreeViewer* viewer)
    : GTreeViewerBase(size, viewer ? viewer->getInformer() : nullptr, true)
{
    treeViewer = cmHold(viewer);
    if (treeViewer)
        treeViewer->addDependent(this);
    // No column is chosen until a folder is followed, which sets this to 0.
    editColumn = -1;
    options |= kMultiSelect;
    viewerFlags |= kHighlightsSelection;
}

// The copy takes a reference and registers for itself, because its destructor will undo both. The
// folder pointer is copied without a reference.
GFolderViewer::GFolderViewer(const GFolderViewer& other)
    : GTreeViewerBase(other), treeViewer(cmHold(other.treeViewer)), folder(other.folder)
{
    if (treeViewer)
        treeViewer->addDependent(this);
}

GFolderViewer::~GFolderViewer()
{
    // The dependency is removed before the release, since the release may delete the tree viewer.
    if (treeViewer) {
        treeViewer->removeDependent(this);
        treeViewer->release();
        treeViewer = nullptr;
    }
}

// The caller owns the iterator. The result is null without a tree or an opened folder, which is
// why the loops test the pointer before isDone().
GTreeIterator* GFolderViewer::newRowIterator()
{
    GTree* tree = getTree();
    return tree && folder ? new GTreeIterator(tree, folder, kFolderRowFlags) : nullptr;
}

// findRow() completes the row, so a caller may give only an entry or only an index. With columns
// the rectangle covers the tree column; without them it is just as wide as the icon and title.
bool GFolderViewer::getRowRect(GTreeRow row, URect& out)
{
    GTree* tree = getTree();
    if (!tree || !findRow(row))
        return false;
    const int32_t top = rowToY(row.index);
    int32_t left = 0, right = 0;
    if (columns && informer && columns->getColumnRangeById(informer->getTreeColumn(), left, right)) {
        out = URect(leftMargin + left, top, right, top + kRowHeight);
        return true;
    }
    out = URect(leftMargin, top,
                leftMargin + iconCellWidth(row.entry) + titleWidth(tree->getEntryTitle(row.entry)) + 4,
                top + kRowHeight);
    return true;
}

// With two or more columns the width is their total; otherwise every row is visited to find the
// widest title. An empty folder still succeeds, and its height is then the two margins alone.
bool GFolderViewer::measureContent(URect& out)
{
    GTree* tree = getTree();
    if (!folder || !tree)
        return false;
    const int32_t rows = countRows();
    int32_t width = 0;
    if (columns && columns->getColumnCount() > 1) {
        width = columns->getTotalWidth();
    } else {
        std::unique_ptr<GTreeIterator> it(newRowIterator());
        for (; it && !it->isDone();) {
            GTreeEntry* e = it->next();
            width = std::max(width, leftMargin + iconCellWidth(e) + titleWidth(tree->getEntryTitle(e)) + 4);
        }
    }
    out = URect(0, 0, width, kRowHeight * rows + 2 * topMargin);
    return true;
}

GTreeEntry* GFolderViewer::getDropTarget()
{
    GTree* tree = getTree();
    GTreeEntry* target = informer ? informer->getDropTarget() : nullptr;
    // The root does not count as a drop target: a drop on it goes to the opened entry, as does a
    // drop on no entry at all.
    if (target && (!tree || target != tree->getRoot()))
        return target;
    return treeViewer ? treeViewer->getOpenedEntry() : nullptr;
}

// The result is true even when nothing is selected or the selection is of another type; the
// rectangle then stays all zero, so callers must look at it and not at the result.
bool GFolderViewer::getSelectionRect(GSelection* s, URect& out)
{
    out = URect(0, 0, 0, 0);
    auto* ts = s && s->isTypeOf("GTreeSelection") ? static_cast<GTreeSelection*>(s) : nullptr;
    bool any = false;
    for (int32_t i = 0, n = ts ? ts->getEntries().count() : 0; i < n; ++i) {
        const int32_t row = rowOfEntry(static_cast<GTreeEntry*>(ts->getEntries().at(i)));
        // Selected entries that have no row here add nothing to the rectangle.
        if (row < 0)
            continue;
        const URect band(0, rowToY(row), getWidth(), rowToY(row) + kRowHeight);
        // The first band replaces the zero rectangle, so that the origin is not joined into the
        // result.
        if (!any)
            out = band;
        else
            out.join(band);
        any = true;
    }
    return true;
}

// ---- Following the tree viewer ----

void GFolderViewer::followTreeViewer()
{
    // A pending rename refers to a row of the folder being left, so it goes first. The caller must
    // make sure that treeViewer is set; update() does so by matching it against a non-null sender.
    cancelRenameLater();
    GTree* tree = getTree();
    if (selection)
        selection->removeAll();
    currentEntry = nullptr;
    editColumn = 0;
    folder = treeViewer->getOpenedEntry();
    bool columnsChanged = false;
    if (folder && tree) {
        currentEntry = folder->getFirstChild();
        if (columns && informer) {
            // A folder without a data object describes its own columns.
            CmObject* subject = folder->getDataObject() ? folder->getDataObject() : folder;
            columnsChanged = informer->setupColumns(subject, *columns, true);
            if (columns->hasFlag(UColumnList::kSortable)) {
                // The key is the column number plus one, negative for descending, so that column 0
                // can carry a sign too: column 2 gives 3 ascending and -3 descending, column 0
                // gives 1 and -1.
                const int32_t column = columns->getSortColumn() + 1;
                const int16_t key = int16_t(columns->hasFlag(UColumnList::kDescending) ? -column : column);
                // A folder that already has this key keeps its order, which saves sorting on each
                // visit.
                if (key != folder->getSortKey()) {
                    folder->setSortKey(key);
                    UController* c = UController::getInstance();
                    if (c)
                        c->setWaitCursor(true);
                    folder->sortChildren(tree);
                    if (c)
                        c->setWaitCursor(false);
                }
            }
            if (columnsChanged) {
                columns->changed(kChanged);
                if (!isOffscreenDrawn())
                    validateRect(URect(0, 0, getWidth(), getHeight()));
            }
        }
    }
    if (isAttached()) {
        recalcSize(true, true);
        if (!columnsChanged)
            drawNow();
    }
    // Sent even if no folder is open or the view is not attached; the title view refreshes its
    // path on this notice.
    changed(kChanged);
}

// The sender decides the case, and each match but the last line ends the handling here. The null
// tests matter because treeViewer, columns and selection may themselves be null and would equal a
// null sender.
void GFolderViewer::update(CmObject* sender, int32_t code)
{
    if (sender && sender == treeViewer) {
        // The tree viewer also sends notices that leave the opened entry as it was; following
        // those would needlessly drop the selection and the current row.
        if (treeViewer->getOpenedEntry() != folder)
            followTreeViewer();
        return;
    }
    if (auto* entry = cmCast<GTreeEntry>(sender)) {
        entryChanged(entry, code);
        return;
    }
    if (sender && sender == columns && columns->hasFlag(UColumnList::kSortColumnChanged)) {
        GTree* tree = getTree();
        if (folder && tree) {
            // If only the direction was flipped, the sorted children are reversed instead of being
            // compared again.
            if (columns->hasFlag(UColumnList::kSortDirectionChanged)) {
                folder->reverseOrder(tree);
            } else {
                const int32_t column = columns->getSortColumn() + 1;
                folder->setSortKey(int16_t(columns->hasFlag(UColumnList::kDescending) ? -column : column));
                folder->sortChildren(tree);
            }
            drawNow();
            if (treeViewer)
                treeViewer->drawNow();
        }
        return;
    }
    if (sender && sender == selection) {
        if (informer)
            informer->selectionChanged(this, code, 0);
        return;
    }
    GTreeViewerBase::update(sender, code);
}

// Runs twice for a rebuild: while isRebuilding() holds it saves what it can and lets go of
// entries, and on the next notice it restores them. Outside a rebuild, bit 0x200 of the code makes
// it measure again and bit 0x100 lets it draw.
void GFolderViewer::entryChanged(GTreeEntry* entry, int32_t code)
{
    SavedRebuild& state = saved();
    if (entry->isRebuilding()) {
        cancelRenameLater(); // its rows are made anew
        state.selection.removeAll();
        // The selection is turned into the informer's saved form and then emptied, so that it
        // holds no entries while the children are replaced.
        if (selection && selection->count() > 0 && informer) {
            informer->saveSelection(selection, state.selection);
            selection->removeAll();
        }
        setEditControl(nullptr);
        state.folder = treeViewer ? treeViewer->getOpenedEntry() : nullptr;
        // Focus and row number must be taken before currentEntry is cleared below, as both are
        // worked out from it.
        state.focus = informer ? informer->saveFocus(currentEntry) : nullptr;
        if (!state.focus)
            state.focusRow = rowOfEntry(currentEntry);
        // A current entry inside the rebuilt one could be left dangling, so the pointer is
        // dropped. One outside it is kept.
        if (currentEntry && entry->containsEntry(currentEntry, true))
            currentEntry = nullptr;
        return;
    }
    if (state.folder) {
        // The saved state fits only the folder it was taken from. If another has been opened
        // since, nothing is restored and the tree viewer is asked to send a change later.
        if (treeViewer && treeViewer->getOpenedEntry() == state.folder) {
            if (selection)
                selection->removeAll();
            // Measured before any row is looked up or scrolled to, since the rows are new.
            recalcSize(true, true);
            currentEntry = informer ? informer->restoreFocus(folder, state.focus) : nullptr;
            // The fallback goes by position: if row 4 had the focus, whatever entry is now in row
            // 4 gets it. If the folder has become shorter than that, there is no current entry.
            if (!currentEntry && state.focusRow >= 0) {
                GTreeRow row(state.focusRow);
                if (findRow(row))
                    currentEntry = row.entry;
            }
            if (state.selection.count() > 0 && informer)
                informer->restoreSelection(folder, selection, state.selection);
            // If no selected entry could be restored, the current one is selected, so that focus
            // and selection do not drift apart.
            if (currentEntry && getSelection()->count() == 0)
                getSelection()->add(currentEntry);
            if (currentEntry)
                scrollRowIntoView(rowOfEntry(currentEntry));
            if (code & 0x100)
                drawNow();
        } else if (treeViewer) {
            treeViewer->deferChanged(kChanged);
        }
        // Cleared whether or not anything was restored; otherwise the next ordinary notice would
        // be taken for the end of a rebuild.
        state.folder = nullptr;
        state.focus = nullptr;
        state.focusRow = -1;
        state.selection.removeAll();
        return;
    }
    if (!treeViewer || !treeViewer->getOpenedEntry())
        return;
    // A notice from the opened folder itself concerns the list as a whole, so there is no single
    // row to redraw.
    if (entry == treeViewer->getOpenedEntry()) {
        if (code & 0x200) {
            if (selection)
                selection->removeAll();
            currentEntry = nullptr;
        }
        recalcSize(true, true);
        if (code & 0x100)
            drawNow();
        return;
    }
    // Entries without a row here do not affect this view.
    if (rowOfEntry(entry) < 0)
        return;
    if (entry->childrenBuilt() && (code & 0x200))
        recalcSize(true, true);
    if (!(code & 0x100))
        return;
    // New children or a move can shift other rows, so everything is drawn; any other change stays
    // within the one row.
    if ((entry->childrenBuilt() && (code & 0x200)) || entry->isMoved())
        drawNow();
    else
        redrawRow(GTreeRow(entry), true, false);
}

// ---- Commands ----

int32_t GFolderViewer::notify(FMessage& message)
{
    const bool interpret = message.isNamed("Interpret");
    if (interpret || message.isNamed("CanInterpret")) {
        auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
        // Messages without an action, and the query whether Select All is possible, go directly to
        // GViewer and pass over GTreeViewerBase. Other actions take the usual way at the end.
        if (!action)
            return GViewer::notify(message);
        if (action->getCategory().equals("Edit") && action->getName().equals("Select All")) {
            if (!interpret)
                return GViewer::notify(message);
            selectAllRows(true);
            return 1;
        }
    }
    return GTreeViewerBase::notify(message);
}

// ---- Drawing ----

bool GFolderViewer::draw(const URect& update)
{
    UDrawPort port(this);
    if (!(options & kTransparent))
        fillBackground(port, update);
    drawColumnLines(port, update);
    drawRowLines(port, update);
    if (folder) {
        const int32_t width = std::min(update.right, getWidth());
        int32_t y = 0;
        std::unique_ptr<GTreeIterator> it(newRowIterator());
        // Rows have no stored position, so those above the update area are still walked to count
        // y. With rows 20 high and an update from 45 to 70, the rows at 0 and 20 are passed over,
        // those at 40, 60 and 80 are drawn, and the loop ends.
        for (; it && !it->isDone(); y += kRowHeight) {
            GTreeEntry* e = it->next();
            if (y + kRowHeight > update.top)
                drawItemRow(port, e, y, width, false);
            if (y > update.bottom)
                break;
        }
    }
    return UView::draw(update);
}

// Draws one row at y. A plain row gets no highlight. The port's clip and the informer's static
// selected-row flag are changed on the way and must be put back at the end, or the next row would
// inherit them.
void GFolderViewer::drawItemRow(UDrawPort& port, GTreeEntry* entry, int32_t y, int32_t width, bool plain)
{
    if (!entry || !informer)
        return;
    GTree* tree = getTree();
    const GTreeInformerStyle& style = informer->getStyle();
    URect oldClip;
    port.getClipRect(oldClip);
    URect band(0, y, width, y + kRowHeight);
    // Intersecting with the caller's clip keeps a partly visible row from painting outside the
    // area being updated.
    URect clip = band;
    clip.intersect(oldClip);
    port.setClipRect(clip);
    const bool highlight = !plain && (viewerFlags & kHighlightsSelection) && isSelected(entry);
    if (highlight) {
        GTreeInformer::setDrawingSelectedRow(true);
        port.setBrush(UBrush(style.selectBackColor));
        port.fillRect(URect(0, y, getWidth(), y + kRowHeight));
    }
    const int32_t row = y / kRowHeight;
    const bool focusShown = entry == currentEntry && isFocusView();
    if (columns && columns->countVisibleColumns() > 1) {
        const int32_t treeColumn = informer->getTreeColumn();
        int32_t left = 0;
        for (int32_t i = 0, n = columns->countVisibleColumns(); i < n; ++i) {
            UColumn* c = columns->getVisibleColumn(i);
            const int32_t right = addToEdge(left, c->getWidth());
            URect cell(left, y, right - 1, y + kRowHeight);
            const int32_t id = c->getNumber();
            URect cellClip = cell;
            cellClip.intersect(clip);
            port.setClipRect(cellClip);
            // The cell under the open edit control is left unpainted, so that the old text does
            // not show around or through the control.
            const bool edited = editControl && id == editColumn && entry == editedEntry;
            if (!edited) {
                if (id == treeColumn) {
                    const int32_t icon = iconCellWidth(entry);
                    bool drawn = false;
                    // For an entry with a data object the informer may draw the text itself, and
                    // then only the icon is added here. The text starts 3 past the icon: a cell at
                    // 0 with an icon 16 wide has its text at 19. If the informer declines, the
                    // standard icon and title are drawn.
                    if (entry->getDataObject()) {
                        URect textCell = cell;
                        if (icon)
                            textCell.left += icon + 3;
                        drawn = informer->drawCell(entry, port, textCell, id, row);
                        if (drawn)
                            drawEntryIcon(port, UPoint(left + leftMargin, y), entry);
                    }
                    if (!drawn)
                        drawRowContents(port, URect(left + leftMargin, y, cell.right, cell.bottom), entry,
                                        plain || !(viewerFlags & kHighlightsSelection), false);
                } else {
                    informer->drawCell(entry, port, cell, id, row);
                }
            }
            // The focus frame surrounds one cell, not the row, because the left and right keys
            // move editColumn within the current row.
            if (focusShown && id == editColumn) {
                port.setPen(UPen(style.focusColor));
                port.frameRect(cell);
            }
            left = right;
        }
    } else {
        // Without several columns the icon and title come first, and the informer gets what is
        // left of the row, with -1 as the column number.
        const int32_t used = drawRowContents(port, URect(leftMargin, y, width, y + kRowHeight), entry,
                                             plain || !(viewerFlags & kHighlightsSelection), false);
        if (focusShown) {
            port.setPen(UPen(style.focusColor));
            port.frameRect(URect(leftMargin, y, leftMargin + std::max(used, 1), y + kRowHeight));
        }
        informer->drawCell(entry, port, URect(leftMargin + used, y, width, y + kRowHeight), -1, row);
    }
    (void)tree;
    port.setClipRect(oldClip);
    GTreeInformer::setDrawingSelectedRow(false);
}

// True means that the row exists, not that it was painted: a row below the visible part needs no
// drawing. On the invalidating path noUpdate holds back the immediate window redraw; on the direct
// path it is passed on as plain, so the row is drawn without its highlight.
bool GFolderViewer::redrawRow(GTreeRow row, bool erase, bool noUpdate)
{
    if (!findRow(row))
        return false;
    URect visible;
    getVisibleRect(visible);
    const int32_t y = rowToY(row.index);
    if (y > visible.bottom && !isOffscreenDrawn())
        return true;
    const URect band(0, y, getWidth(), y + kRowHeight);
    // An offscreen or transparent view cannot be painted over in place, so the band is invalidated
    // and drawn with whatever lies behind it.
    if (isOffscreenDrawn() || (options & kTransparent)) {
        invalidateRect(band);
        if (!isOffscreenDrawn() && !noUpdate)
            if (UWindow* w = getWindow())
                w->redraw(false);
        return true;
    }
    UDrawPort port(this);
    if (erase)
        fillBackground(port, band);
    drawColumnLines(port, band);
    drawItemRow(port, row.entry, y, getWidth(), noUpdate);
    drawRowLines(port, band);
    return true;
}

// The given port is not used, as redrawRow() opens its own where it needs one.
bool GFolderViewer::drawEntryRow(UDrawPort*, GTreeEntry* entry, bool erase, bool plain)
{
    return redrawRow(GTreeRow(entry), erase, plain);
}

bool GFolderViewer::resizeSubViews(const URect& oldClient)
{
    // Row highlights run across the whole width, so a change of width makes the drawn rows out of
    // date.
    if (oldClient.getWidth() != getWidth())
        invalidate();
    return UView::resizeSubViews(oldClient);
}

// ---- Selection ----

bool GFolderViewer::selectRowState(GTreeRow row, const URect&, bool exclusive)
{
    if (!findRow(row) || !row.entry)
        return false;
    GSelection* s = getSelection();
    if (exclusive) {
        // An unselected current entry may still show its focus frame. The pointer is cleared
        // before the redraw because drawItemRow() frames whatever currentEntry names.
        if (currentEntry && !s->contains(currentEntry)) {
            GTreeEntry* old = currentEntry;
            currentEntry = nullptr;
            redrawRow(GTreeRow(old), true, false);
        }
        // If the row is already the only one selected, neither the selection nor the rest of the
        // view is touched.
        if (!(s->count() == 1 && s->contains(row.entry))) {
            s->removeAll();
            currentEntry = row.entry;
            drawNow();
            if (!s->add(row.entry))
                return false;
        }
    } else if (!s->add(row.entry)) {
        // Adding to the selection leaves currentEntry where it was; only the exclusive case moves
        // it.
        return false;
    }
    redrawRow(row, true, false);
    return true;
}

// Also true for a row that was not selected; the band is invalidated only if the selection really
// changed.
bool GFolderViewer::deselectRowState(GTreeRow row, const URect&)
{
    if (!findRow(row) || !row.entry || !selection)
        return false;
    const bool was = selection->contains(row.entry);
    selection->remove(row.entry);
    if (was && isAttached())
        invalidateRect(URect(0, rowToY(row.index), getWidth(), rowToY(row.index) + kRowHeight));
    return true;
}

// ---- Opening ----

void GFolderViewer::openEntryInTree(GTreeEntry* entry)
{
    GTree* tree = getTree();
    if (!tree || !entry || !treeViewer)
        return;
    // The entry has no row in the tree while its parent is collapsed, so the parent is expanded
    // and the tree measured first. If the parent is not visible either, the row lookup below fails
    // and nothing is opened.
    GTreeEntry* parent = entry->getParentEntry();
    if (parent && !parent->isExpanded() && treeViewer->rowOfEntry(parent) >= 0) {
        tree->setExpanded(parent, true);
        treeViewer->recalcSize(true, true);
        treeViewer->drawNow();
    }
    GTreeRow row(entry);
    URect label;
    if (!treeViewer->getRowRectOf(row, label))
        return;
    flushDeferred();
    treeViewer->scrollRowIntoView(row.index);
    // If this changes the entry opened in the tree, the notice comes back through update() and the
    // list follows; the folder is not set here.
    treeViewer->selectRowState(row, label, true);
}

// Tries the informer's own editor first and a rename second, the latter only in the tree column.
// False tells moveEditCell() to go on to the next cell.
bool GFolderViewer::editCellAt(GTreeEntry* entry, int32_t column, int32_t kind)
{
    if (!entry || !informer)
        return false;
    GTreeRow row(entry);
    URect cell;
    if (!getRowRectOf(row, cell))
        return false;
    if (columns)
        columns->getColumnRangeById(column, cell.left, cell.right);
    // Set before the editor is started, because drawItemRow() compares both with the cell it is
    // drawing to leave out the edited one.
    editedEntry = entry;
    editColumn = column;
    editMode = kInformerEdit;
    // Only the informer's editor records editRow, which onMouseDown() checks on the next press.
    if (!informer->isOpenEditForbidden() && informer->editCell(entry, cell, column, this, kind)) {
        editRow = row.index;
        return true;
    }
    if (column == informer->getTreeColumn() && !informer->isRenameForbidden()) {
        URect r;
        getRowRectOf(row, r);
        r.offset(leftMargin, 0);
        return startRename(entry, r);
    }
    return false;
}

// Tries editing, then renaming, then opening in the tree. Once there is a current entry and an
// informer the result is true, even if none of these applied.
bool GFolderViewer::activateCurrent()
{
    if (!currentEntry || !informer)
        return false;
    if (!editControl && !informer->isOpenEditForbidden()) {
        GTreeRow row(currentEntry);
        URect cell;
        getRowRectOf(row, cell);
        if (columns)
            columns->getColumnRangeById(editColumn, cell.left, cell.right);
        editedEntry = currentEntry;
        editMode = kInformerEdit;
        if (informer->editCell(currentEntry, cell, editColumn, this, 0))
            return true;
        if (editColumn == informer->getTreeColumn() && !informer->isRenameForbidden() &&
            startRenameOf(currentEntry))
            return true;
    }
    if (currentEntry->mayHaveChildren())
        openEntryInTree(currentEntry);
    return true;
}

bool GFolderViewer::selectParent() { return treeViewer && treeViewer->selectParent(); }

// ---- Mouse and keys ----

bool GFolderViewer::onMouseDown(const UPoint& p)
{
    // The view keeps a reference to itself until the end, since a handler called below could
    // release the last other one.
    releaseObjectPointer hold(cmHold(static_cast<CmObject*>(this)));
    cancelRenameLater();
    if (UView::onMouseDown(p))
        return true;
    UController* controller = UController::getInstance();
    const int32_t modifiers = controller ? controller->getModifiers() : 0;
    // With one of these modifiers the press only changes the selection; it starts no drag, edit or
    // rename.
    if (modifiers & (1 | 4)) {
        trackSelection(p);
        return true;
    }
    GTreeSelection* s = treeSelection();
    // A press after the selection has left the edited row only ends that state: with editRow 2 and
    // row 5 selected, editRow becomes -1 and nothing else happens.
    if (s && s->getEntries().count() == 1 && editRow >= 0 &&
        editRow != rowOfEntry(static_cast<GTreeEntry*>(s->getEntries().at(0)))) {
        editRow = -1;
        return true;
    }
    GTreeEntry* entry = nullptr;
    int32_t index = -1;
    if (!rowAtPoint(p, entry, index) || !informer)
        return true;
    GTreeRow row(entry);
    URect label;
    getRowRect(row, label);
    const bool editable = !informer->isRenameForbidden();
    // If renaming is allowed, only the icon starts a drag, which leaves the title free for the
    // click that renames. Otherwise the whole label drags.
    URect dragArea = label;
    if (editable)
        dragArea.right = dragArea.left + iconCellWidth(entry);
    // The row is selected first, on a double click's second press too.
    const bool wasSelected = isSelected(entry);
    bool selectionTracked = wasSelected;
    if (!selectionTracked)
        selectRowState(row, label, true);
    const bool doubleClick = controller && controller->isDoubleClick();
    if (entry->isMovable() && !informer->isMoveForbidden() &&
        ((options & kWideDrag) ? true : dragArea.contains(p))) {
        // A press that could have become a drag skips the tracking below, even if the mouse did
        // not move far enough.
        selectionTracked = true;
        if (controller && controller->waitForDrag()) {
            dragSelection();
            return true;
        }
    }
    if (!selectionTracked && trackSelection(p))
        return true;
    if ((options & kDefaultButton) && doubleClick) {
        pressDefaultButton();
        return true;
    }
    if (!informer->isOpenEditForbidden()) {
        int32_t column = columns ? columns->findColumnAt(p.x) : -1;
        if (column < 0)
            column = informer->getTreeColumn();
        // The calls above can run other handlers, so the entry is looked up again by its row
        // number, and the edit works on what that row holds now. If the row is gone, the press
        // ends here.
        if (GTreeEntry* parent = entry->getParentEntry(); parent && parent->childrenBuilt()) {
            GTreeRow again(index);
            if (!findRow(again) || !again.entry)
                return true;
            entry = again.entry;
        }
        if (entry->getDataObject() && (!(options & kWideDrag) || isSelected(entry) || doubleClick)) {
            URect cell = label;
            if (columns)
                columns->getColumnRangeById(column, cell.left, cell.right);
            if (column == informer->getTreeColumn())
                cell.left += iconCellWidth(entry) + 3;
            editedEntry = entry;
            editColumn = column;
            // The last argument tells the informer what led here: 0 for a single press, 1 for a
            // double click; moveEditCell() passes 2.
            if (informer->editCell(entry, cell, column, this, doubleClick ? 1 : 0))
                editRow = index;
        }
    }
    URect textArea = label;
    textArea.left += iconCellWidth(entry);
    // Only a row selected before the press is renamed: the first press of a
    // double click on another row selects it, and the second opens it.
    if (editable && !doubleClick && wasSelected && isSelected(entry) && textArea.contains(p) && !editControl)
        renameLater(entry, index);
    if (doubleClick && entry->mayHaveChildren())
        openEntryInTree(entry);
    return true;
}

bool GFolderViewer::onKeyDown(const UKeyCode& key)
{
    const bool navigation = key.code == UKeyCode::kTab || key.code == UKeyCode::kUp || key.code == UKeyCode::kDown ||
                            key.code == UKeyCode::kPageUp || key.code == UKeyCode::kPageDown;
    // While a cell is being edited, these keys close the editor and move it to another cell. The
    // deferred notices are delivered in between, so that the move starts from rows that are up to
    // date.
    if (editControl && navigation) {
        setEditControl(nullptr);
        flushDeferred();
        int32_t direction = 0;
        switch (key.code) {
        case UKeyCode::kTab: direction = (key.modifiers & 1) ? 0 : 1; break;
        case UKeyCode::kUp: direction = 2; break;
        case UKeyCode::kDown: direction = 3; break;
        case UKeyCode::kPageUp: direction = 4; break;
        default: direction = 5; break;
        }
        moveEditCell(direction);
        return true;
    }
    // Outside an edit the Tab key is reported as not handled.
    if (key.code == UKeyCode::kTab)
        return false;
    return GTreeViewerBase::onKeyDown(key);
}

// Moves the focused cell sideways. With three visible columns, Right from the last goes to the
// first and also one row down; Left from the first goes to the last and one row up.
bool GFolderViewer::horizontalKey(bool left)
{
    if (editControl || !columns || !currentEntry)
        return false;
    const int32_t count = columns->getColumnCount();
    if (count == 0)
        return false;
    int32_t position = std::max(0, columns->getVisibleIndexOfId(editColumn));
    bool wrapped = false;
    if (left) {
        wrapped = position == 0;
        position = wrapped ? count - 1 : position - 1;
    } else {
        wrapped = position >= count - 1;
        position = wrapped ? 0 : position + 1;
    }
    const int32_t id = columns->getVisibleColumnId(std::min(position, columns->countVisibleColumns() - 1));
    const bool changedColumn = id != editColumn;
    editColumn = id;
    // The row change is left to the base class, which is given a matching arrow key.
    if (wrapped)
        GTreeViewerBase::onKeyDown(UKeyCode(0, left ? UKeyCode::kUp : UKeyCode::kDown, 0));
    if (changedColumn) {
        redrawRow(GTreeRow(currentEntry), true, false);
        scrollColumnIntoView(position);
    }
    return true;
}

// Walks from the current cell until one accepts editing: 0 is the previous cell, 1 the next, 2 the
// row above and 3 the row below. With 3 rows of 2 columns, going on from the last cell (row 2,
// column 1) leads to row 0, column 0.
void GFolderViewer::moveEditCell(int32_t direction)
{
    const int32_t rows = countRows();
    if (!currentEntry || rows == 0 || !informer)
        return;
    const int32_t columnsCount = columns ? std::max(1, columns->countVisibleColumns()) : 1;
    const int32_t startRow = rowOfEntry(currentEntry);
    if (startRow < 0)
        return;
    const int32_t startColumn = columns ? std::max(0, columns->getVisibleIndexOfId(editColumn)) : 0;
    if (direction >= 4) {
        // Page keys only end the edit.
        return;
    }
    int32_t row = startRow, column = startColumn;
    for (;;) {
        switch (direction) {
        case 0:
            if (--column < 0) {
                column = columnsCount - 1;
                row = row == 0 ? rows - 1 : row - 1;
            }
            break;
        case 1:
            if (++column >= columnsCount) {
                column = 0;
                row = row == rows - 1 ? 0 : row + 1;
            }
            break;
        case 2: row = row == 0 ? rows - 1 : row - 1; break;
        default: row = row == rows - 1 ? 0 : row + 1; break;
        }
        // Every direction wraps around, so coming back to the start means that no other cell on
        // the way could be edited; without this test the loop would not end.
        if (row == startRow && column == startColumn)
            return;
        GTreeRow target(row);
        if (!findRow(target))
            return;
        // Moving within a row leaves the selection as it is.
        if (target.entry != currentEntry)
            selectRow(target, true);
        const int32_t id = columns ? columns->getVisibleColumnId(column) : informer->getTreeColumn();
        editColumn = id;
        if (!scrollColumnIntoView(column))
            return;
        if (editCellAt(target.entry, id, 2))
            return;
    }
}

// The result says whether the column fits into the visible width, not whether it scrolled. With
// 100 to 300 visible, a column from 280 to 360 scrolls to 280 and gives true, as 80 fits into 200;
// a column 250 wide would scroll and give false.
bool GFolderViewer::scrollColumnIntoView(int32_t columnIndex)
{
    if (!columns)
        return true;
    UColumn* column = columns->getVisibleColumn(columnIndex);
    if (!column)
        return false;
    int32_t left = 0, right = 0;
    columns->getColumnRangeById(column->getNumber(), left, right);
    URect visible;
    getVisibleRect(visible);
    if (left < visible.left || right > visible.right)
        if (auto* scroll = dynamic_cast<UScrollView*>(findScrollView())) {
            scroll->setScrollX(left);
            flushDeferred();
        }
    return visible.getWidth() >= right - left;
}

// ===========================================================================
// GFolderTitleView

GFolderTitleView::GFolderTitleView() = default;

GFolderTitleView::GFolderTitleView(const URect& size, GFolderViewer* folderViewer) : UView(size, FString())
{
    // The reference keeps the viewer alive for as long as this view asks it for the opened entry.
    viewer = cmHold(folderViewer);
    if (viewer)
        viewer->addDependent(this);
    updateClientRect();
    refreshTitle();
}

// The name, and with it the path shown, comes from the base copy; the copy registers itself to
// hear of later changes.
GFolderTitleView::GFolderTitleView(const GFolderTitleView& other) : UView(other), viewer(cmHold(other.viewer))
{
    if (viewer)
        viewer->addDependent(this);
}

GFolderTitleView::~GFolderTitleView()
{
    if (viewer) {
        viewer->removeDependent(this);
        viewer->release();
        viewer = nullptr;
    }
}

void GFolderTitleView::refreshTitle()
{
    GTreeViewer* treeViewer = viewer ? viewer->getTreeViewer() : nullptr;
    GTreeEntry* opened = treeViewer ? treeViewer->getOpenedEntry() : nullptr;
    GTree* tree = treeViewer ? treeViewer->getTree() : nullptr;
    // Without an opened entry the last path stays on display.
    if (!opened || !tree)
        return;
    FString path;
    if (!tree->getPath(opened, path, '\\'))
        return;
    // The path is kept as the view's name, and draw() reads it from there.
    setName(path);
    URect bounds;
    getBounds(bounds);
    bounds.right += 50;
    drawRect(bounds);
}

void GFolderTitleView::update(CmObject* sender, int32_t code)
{
    if (sender && sender == viewer)
        refreshTitle();
    else
        UView::update(sender, code);
}

void GFolderTitleView::updateClientRect()
{
    // Leaves room for the frame: a view of 200 by 30 gets a client area from (2, 2) to (199, 28).
    client = URect(2, 2, size.getWidth() - 1, size.getHeight() - 2);
}

bool GFolderTitleView::drawFrame(const URect&)
{
    if (UScheme* scheme = getScheme()) {
        UDrawPort port(this);
        // The frame lies outside the client area, so it is drawn in the coordinates of the whole
        // view.
        port.useFrameCoordinates();
        URect r(0, 0, size.getWidth(), size.getHeight());
        r.inset(1);
        scheme->drawFrame(port, r, UScheme::kFrameEtchedGroup, nullptr);
    }
    return true;
}

bool GFolderTitleView::draw(const URect& update)
{
    UDrawPort port(this);
    port.setBrush(getBackground());
    port.fillRect(update);
    // Without a scheme there is no font to use, and only the background is painted.
    if (UScheme* scheme = getScheme()) {
        UFont font = scheme->getFont(1);
        font.setColor(UColor::standard(0));
        port.setFont(font);
        // Only the label is translated; the path is appended as it is.
        FString text(translateText("Viewing: "));
        text.append(getName().text());
        URect r(scheme->getMetric(0), 0, getWidth(), getHeight());
        port.drawStringAligned(text.text(), r, 1, 0);
    }
    return UView::draw(update);
}
