/*
 * Shows a tree's entries as rows of equal height and turns mouse, keys, commands and drops into
 * selections, edits and tree changes. Rows are not stored: findRow() walks the iterator from
 * newRowIterator(), so the option word and the expansion state decide what a row is. currentEntry,
 * openedEntry and the selection point at entries of the tree, and update() forgets those that have
 * left it before anything is measured or drawn. In-place edits run through setEditControl(), which
 * commits and removes the old control before it installs a new one.
 */
#include "framework/app/GTreeViewer.h"

#include <algorithm>
#include <memory>

#include "framework/app/GSelection.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeInformer.h"
#include "framework/app/GTreeIterator.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapTiling.h"
#include "framework/gui/draw/UIconCache.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UPolygon.h"
#include "framework/gui/value/UValue.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GEditController.h"
#include "framework/app/GTreeCommand.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FDependencies.h"
#include "framework/gui/controls/UClipboard.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/URubberBand.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "framework/gui/window/UKeyCode.h"

namespace {


// Answers null for an object that is not a tree viewer. GSelection gets this function as a pointer
// and so can ask for the informer of a viewer.
GTreeInformer* informerOf(CmObject* object)
{
    auto* viewer = cmCast<GTreeViewerBase>(object);
    return viewer ? viewer->getInformer() : nullptr;
}

// The constant exists for the side effect of its initialiser, which installs the hook during
// static initialisation.
const bool informerHookInstalled = [] {
    GSelection::informerOfViewer = informerOf;
    return true;
}();

// A process-wide slot: the entry that becomes current once a rebuild of its
// children is over.
GTreeEntry* pendingCurrent = nullptr;

// Rounded down to an even number (dotted lines keep their phase).
int32_t evenBelow(int32_t v) { return v & ~1; }

} // namespace

// ===========================================================================
// GTreeViewerBase

GTreeViewerBase::GTreeViewerBase() = default;

// The viewer ties itself to three objects: it holds a reference to the informer, enters the
// informer's list of viewers, which takes none, and becomes a dependent of the tree. The
// destructor has to undo all three, or the tree and the informer would go on calling a dead
// viewer.
GTreeViewerBase::GTreeViewerBase(const URect& size, GTreeInformer* info, bool forFolder) : GViewer(size, nullptr)
{
    informer = cmHold(info);
    if (informer) {
        informer->addViewer(this);
        if (GTree* tree = informer->getTree())
            tree->addDependent(this);
    }
    setFocusable(true);
    setSelection(createSelection());
    // The informer fills the list and decides whether it is used. When it answers false, or there
    // is no informer, the list is dropped and columns stays null, which the rest of the code
    // treats as one column without a header.
    auto* list = new UColumnList(3);
    if (!informer || !informer->setupColumns(nullptr, *list, forFolder)) {
        list->release();
        return;
    }
    columns = list;
    columns->addDependent(this);
    if (!forFolder)
        if (UColumn* c = columns->findColumnById(0))
            c->setFlag(0x1, false);
}

// The copy joins the same informer, tree and column list as a further viewer and starts at the
// same current entry. kKeySelection is masked out first and set again through setKeySelection(),
// because the bit is useless without a selector of the copy's own. The other's edit control and
// pending rename are not taken over.
GTreeViewerBase::GTreeViewerBase(const GTreeViewerBase& other)
    : GViewer(other), options(other.options & ~(kKeySelection | kQuietEdit)), currentEntry(other.currentEntry),
      editColumn(other.editColumn), leftMargin(other.leftMargin), topMargin(other.topMargin)
{
    informer = cmHold(other.informer);
    if (informer) {
        informer->addViewer(this);
        if (GTree* tree = informer->getTree())
            tree->addDependent(this);
    }
    columns = cmHold(other.columns);
    if (columns)
        columns->addDependent(this);
    if (other.keySelector)
        setKeySelection(true);
}

GTreeViewerBase::~GTreeViewerBase()
{
    cancelRenameLater();
    // A reset of the editor still on its way must not reach a dead viewer.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    // Takes the editor apart without committing, unlike setEditControl(nullptr). The member is
    // cleared first, so a late report from the control no longer matches it in update(), and the
    // value's target is cut before the control is released.
    if (UView* control = editControl) {
        editControl = nullptr;
        if (auto* c = cmCast<UControl>(control); c && c->getValue())
            c->getValue()->setTarget(nullptr, 0, false);
        control->removeDependent(this);
        removeView(control);
        control->release();
    }
    // Silenced before the informer goes, since a report of the selection is passed on to the
    // informer in update().
    if (auto* s = treeSelection())
        s->setNotifying(false);
    // The tree is reached through the informer, so the dependency on the tree has to be removed
    // before the informer is released.
    if (informer) {
        if (GTree* tree = informer->getTree())
            tree->removeDependent(this);
        informer->removeViewer(this);
        informer->release();
        informer = nullptr;
    }
    releaseColumns();
    if (keySelector) {
        keySelector->release();
        keySelector = nullptr;
    }
}

void GTreeViewerBase::releaseColumns()
{
    if (!columns)
        return;
    columns->removeDependent(this);
    columns->release();
    columns = nullptr;
}

GSelection* GTreeViewerBase::createSelection() { return new GTreeSelection(this); }

// Answers null when the selection is missing or of another class, so callers have to test the
// result before they ask for entries.
GTreeSelection* GTreeViewerBase::treeSelection() const
{
    return selection && selection->isTypeOf("GTreeSelection") ? static_cast<GTreeSelection*>(selection) : nullptr;
}

bool GTreeViewerBase::isSelected(GTreeEntry* entry) const { return entry && selection && selection->contains(entry); }

GTree* GTreeViewerBase::getTree() const { return informer ? informer->getTree() : nullptr; }

void GTreeViewerBase::setMargins(int32_t left, int32_t top)
{
    leftMargin = left;
    topMargin = top;
}

// A null list or one without columns leaves the viewer without columns. The early return matters:
// releasing the current list and then holding it again could destroy it in between. Once attached,
// the viewer is measured in full, because the width of the tree column depends on its rows.
void GTreeViewerBase::setColumnList(UColumnList* list)
{
    if (list == columns)
        return;
    releaseColumns();
    if (list && list->getColumnCount() > 0) {
        if (isTypeOf("GTreeViewer"))
            if (UColumn* c = list->findColumnById(0))
                c->setFlag(0x1, false);
        columns = cmHold(list);
        columns->addDependent(this);
    }
    if (isAttached()) {
        recalcSize(true, false);
        drawNow();
    }
}

void GTreeViewerBase::setKeySelection(bool on)
{
    // The option bit and the selector object change together: onKeyDown() tests both, and a bit
    // without a selector would have no effect.
    options = on ? (options | kKeySelection) : (options & ~kKeySelection);
    if (on && !keySelector)
        keySelector = new UKeySelector(this);
    else if (!on && keySelector) {
        keySelector->release();
        keySelector = nullptr;
    }
}

// The informer stores the prohibition, so the answer is inverted here. The switch belongs to the
// informer and therefore applies to all of its viewers at once. Without an informer nothing may be
// renamed, and the setter has no effect. Dragging follows the same pattern.
bool GTreeViewerBase::isRenameAllowed() const { return informer && !informer->isRenameForbidden(); }
void GTreeViewerBase::setRenameAllowed(bool allowed)
{
    if (informer)
        informer->setRenameForbidden(!allowed);
}
bool GTreeViewerBase::isDragAllowed() const { return informer && !informer->isMoveForbidden(); }
void GTreeViewerBase::setDragAllowed(bool allowed)
{
    if (informer)
        informer->setMoveForbidden(!allowed);
}

void GTreeViewerBase::expandAll(bool expand)
{
    if (GTree* tree = getTree()) {
        // The viewers are not measured or drawn here. The change report that follows reaches them
        // through update(), which does both.
        tree->expandAll(expand);
        tree->changed(kChanged);
    }
}

// Adds up the visible columns that stand before the tree column, which need not be the first one
// shown. When no visible column has the informer's number, the loop runs to the end and the right
// edge of the last column comes back.
int32_t GTreeViewerBase::treeColumnLeft() const
{
    if (!columns || !informer)
        return 0;
    const int32_t tree = informer->getTreeColumn();
    int32_t left = 0;
    for (int32_t i = 0, n = columns->countVisibleColumns(); i < n; ++i) {
        UColumn* c = columns->getVisibleColumn(i);
        if (!c || c->getNumber() == tree)
            break;
        left = addToEdge(left, c->getWidth());
    }
    return left;
}

// Reserves the icon cell in three steps: the icon of the data object, then the icon of the entry,
// then the plain fact that it has children. The icons are asked for in their closed form, so a row
// keeps its width when the folder opens. An answer other than 0 or 1 from getIcon() skips the
// entry's own icon.
int32_t GTreeViewerBase::iconCellWidth(GTreeEntry* entry) const
{
    if ((options & kNoIcons) || !entry || !informer)
        return 0;
    UBitmap* bitmap = nullptr;
    const int32_t answer = entry->getDataObject() ? informer->getIcon(entry->getDataObject(), false, bitmap) : 0;
    if (answer == 1)
        return kIconCell;
    if (answer == 0 && informer->getEntryIcon(entry, false, bitmap) && bitmap)
        return kIconCell;
    return entry->hasChildren() ? kIconCell : 0;
}

URect GTreeViewerBase::getExpandMarkRect(const UPoint& p) const
{
    // A 9 x 9 box centred in the 20 x 16 cell, 24 pixels to the left of it.
    const int32_t left = p.x + (kIconCell - 9) / 2 - 24;
    // For p at (44, 32) the offsets are (20 - 9) / 2 = 5 and (16 - 9) / 2 = 3, which gives the box
    // from (25, 35) to (34, 44).
    const int32_t top = p.y + (kRowHeight - 9) / 2;
    return URect(left, top, left + 9, top + 9);
}

int32_t GTreeViewerBase::rowFlags() const
{
    // These flags define what a row is: visible to the informer, inside expanded branches, and a
    // folder unless kShowLeaves is set. Counting, measuring, hit testing and drawing in the tree
    // viewer share them; if one of them used other flags, its row numbers would no longer fit the
    // rest.
    return kIterFiltered | kIterExpandedOnly | kIterRecursive | ((options & kShowLeaves) ? kIterAll : kIterFolders);
}

// Completes a row from whichever half is given: a non-null entry decides, otherwise the index. It
// walks from the first row, so a call costs as much as the row is far down, and a loop over rows
// that calls it grows with the square of their number. On failure the row is left as it was; an
// index of -1 without an entry matches nothing.
bool GTreeViewerBase::findRow(GTreeRow& row)
{
    std::unique_ptr<GTreeIterator> it(newRowIterator());
    if (!it)
        return false;
    for (int32_t i = 0; !it->isDone(); ++i) {
        GTreeEntry* e = it->getCurrent();
        if (row.entry ? e == row.entry : i == row.index) {
            row.index = i;
            row.entry = e;
            row.depth = it->getDepth();
            return true;
        }
        it->next();
    }
    return false;
}

bool GTreeViewerBase::getRowRectOf(GTreeRow& row, URect& out) { return findRow(row) && getRowRect(row, out); }

// index receives the computed row number even when no entry lies there. With three rows, a point
// in the seventh row's band gives index 6, a null entry and false. Callers therefore go by the
// answer or the entry, not by the index.
bool GTreeViewerBase::rowAtPoint(const UPoint& p, GTreeEntry*& entry, int32_t& index)
{
    entry = nullptr;
    index = yToRow(p.y);
    if (index < 0)
        return false;
    GTreeRow row(index);
    if (!findRow(row))
        return false;
    entry = row.entry;
    return true;
}

// Answers -1 for null and for an entry that is not a row at the moment, for example one in a
// collapsed branch, one the informer hides, or the root under kHideRoot.
int32_t GTreeViewerBase::rowOfEntry(GTreeEntry* entry)
{
    if (!entry)
        return -1;
    GTreeRow row(entry);
    return findRow(row) ? row.index : -1;
}

bool GTreeViewerBase::isRowEntry(GTreeEntry* entry) { return rowOfEntry(entry) >= 0; }

bool GTreeViewerBase::scrollRowIntoView(int32_t row)
{
    // Without a scroll view there is nothing to move, which counts as success. The band takes its
    // left and right from the visible area, so the row is judged by its height alone and a wide
    // row does not cause sideways scrolling.
    if (!findScrollView())
        return true;
    URect visible;
    getVisibleRect(visible);
    const int32_t top = rowToY(row);
    URect band(visible.left, top, visible.right, top + kRowHeight);
    if (band.top < visible.top || band.bottom > visible.bottom)
        makeRectVisible(band, true);
    return true;
}

bool GTreeViewerBase::showEntry(GTreeEntry* entry, bool withChildren)
{
    GTreeRow row(entry);
    URect label;
    if (!entry || !getRowRectOf(row, label))
        return false;
    if (!withChildren || !isTypeOf("GTreeViewer"))
        return scrollRowIntoView(row.index);
    // The row count of an entry is a cached number, and -1 means not counted yet; it is taken as 0
    // here. A label from 32 to 48 with three rows below it gives a band that ends at 48 + 3 * 16 =
    // 96.
    const int32_t count = std::max<int32_t>(entry->getRowCount(), 0);
    const URect band(label.left, label.top, label.right, label.bottom + kRowHeight * count);
    URect visible;
    getVisibleRect(visible);
    if (!visible.containsRect(band))
        makeRectVisible(band, true);
    return true;
}

// A single entry takes the path of setCurrentEntry(), which can also open its folder and expand
// its ancestors. Several entries are put into the selection directly, and the first becomes the
// current one. An empty container changes nothing and answers false.
bool GTreeViewerBase::selectEntries(CmContainer& entries, bool scroll)
{
    const int32_t n = entries.count();
    if (n == 0)
        return false;
    if (n == 1) {
        setCurrentEntry(static_cast<GTreeEntry*>(entries.at(0)), false, scroll);
    } else {
        currentEntry = static_cast<GTreeEntry*>(entries.at(0));
        GSelection* s = getSelection();
        s->removeAll();
        for (int32_t i = 0; i < n; ++i)
            s->add(entries.at(i));
        URect r;
        // The strip is one pixel wide at the left edge, so the vertical extent of the selection is
        // brought into view and the width of the labels plays no part.
        if (scroll && getSelectionRect(s, r) && !r.isEmpty())
            makeRectVisible(URect(0, r.top, 1, r.bottom), true);
    }
    drawNow();
    return true;
}

bool GTreeViewerBase::hasShownFollowingSibling(GTreeEntry* entry, bool foldersOnly)
{
    for (GTreeEntry* s = entry ? entry->getNextSibling() : nullptr; s; s = s->getNextSibling())
        if (informer->isEntryVisible(s) && (!foldersOnly || s->mayHaveChildren()))
            return true;
    return false;
}

// Counts the rows below an entry, the entry excluded. With toLastChild the count stops at the last
// direct child, which is where the vertical connecting line ends. Given two expanded children, the
// first with 2 rows below it and the second with 3, the answer is 1 + 2 + 1 = 4, against 7 without
// the flag. A collapsed entry has 0.
int32_t GTreeViewerBase::countVisibleDescendants(GTreeEntry* entry, bool toLastChild)
{
    if (!entry || !entry->isExpanded() || !informer)
        return 0;
    const bool foldersOnly = !(options & kShowLeaves);
    int32_t count = 0;
    for (GTreeEntry* c = entry->getFirstChild(); c; c = c->getNextSibling()) {
        if (!informer->isEntryVisible(c) || (foldersOnly && !c->mayHaveChildren()))
            continue;
        ++count;
        // A child with a shown sibling after it lies above the end of the line, so its whole
        // subtree counts. The subtree of the last shown child lies below that end and is left out
        // when toLastChild is set.
        if (c->hasChildEntries() && (!toLastChild || hasShownFollowingSibling(c, foldersOnly)))
            count += countVisibleDescendants(c, false);
    }
    return count;
}

bool GTreeViewerBase::canExpand(GTreeEntry* entry)
{
    GTree* tree = getTree();
    // Tells the tree whether leaves are hidden here, so that an entry whose children would all be
    // invisible in this viewer need not get an expand mark.
    return tree && entry && tree->hasChildren(entry, !(options & kShowLeaves));
}

int32_t GTreeViewerBase::titleWidth(const char* title) const
{
    if (!title || !*title || !informer)
        return 0;
    // Measured with the font that drawRowContents() draws with, so that label rectangles, hit
    // tests and the drawn text agree.
    return UOffscreen::measureStringWidth(informer->getDefaultFont(), title);
}

// Gives a column number for positions outside the columns too. A point left of them counts as the
// first visible column. A point right of them counts as the last one, unless kLastColumnLine
// closes the last column off; then the answer is 0. A viewer without visible columns answers 0
// everywhere.
int32_t GTreeViewerBase::columnAt(int32_t x) const
{
    if (!columns || columns->countVisibleColumns() == 0)
        return 0;
    const int32_t index = columns->findVisibleIndexAt(x);
    if (index >= 0)
        return columns->getVisibleColumnId(index);
    if (x < 0)
        return columns->getVisibleColumnId(0);
    return (options & kLastColumnLine) ? 0 : columns->getVisibleColumnId(columns->countVisibleColumns() - 1);
}

// A full measurement asks measureContent(). The short way, used after a change of the columns,
// takes the width from the column list and keeps the present height, unless withHeight asks for a
// new count of the rows. Without columns the full way is taken regardless of the argument.
void GTreeViewerBase::recalcSize(bool full, bool withHeight)
{
    URect extent;
    if (!columns || full) {
        if (!measureContent(extent))
            extent = URect(0, 0, 0, 0);
    } else {
        extent = URect(0, 0, columns->getTotalWidth(), withHeight ? kRowHeight * countRows() + 2 * topMargin
                                                                   : getHeight());
    }
    int32_t width = extent.getWidth(), height = extent.getHeight();
    // The viewer fills its parent, so that clicks and background cover the space beside and below
    // the rows. Content of 120 by 80 in a parent of 300 by 200 gives 300 by 200; content of 500 by
    // 80 gives 500 by 200. Without a parent the size stays as it is.
    if (UView* p = getParent()) {
        width = std::max(width, p->getWidth());
        height = std::max(height, p->getHeight());
        const URect& at = getSize();
        p->resizeChild(this, URect(at.left, at.top, at.left + width, at.top + height), true);
    }
}

bool GTreeViewerBase::attached(UView* parent)
{
    recalcSize(true, true);
    return GViewer::attached(parent);
}

void GTreeViewerBase::setSelectionNotifying(bool on)
{
    if (selection)
        selection->setNotifying(on);
}

bool GTreeViewerBase::redrawEntry(GTreeEntry* entry, int32_t rowIndex, bool flag, bool noUpdate)
{
    if (!entry && rowIndex < 0)
        return false;
    GTreeRow row;
    row.entry = entry;
    // The entry takes precedence, so the index is blanked when there is one; findRow() then fills
    // it in.
    row.index = entry ? -1 : rowIndex;
    if (!findRow(row))
        return false;
    return redrawRow(row, flag, noUpdate);
}

bool GTreeViewerBase::drawEntryRow(UDrawPort*, GTreeEntry* entry, bool, bool) { return redrawEntry(entry, -1, false, false); }

// Does what a click or a key does to one row: scrolls it into view, selects it alone and, when the
// viewer is flagged for it, sends "Entry Selected" to the window. The answer tells whether the row
// exists. What selectRowState() answers is not passed on.
bool GTreeViewerBase::selectRow(GTreeRow row, bool scroll)
{
    if (!findRow(row))
        return false;
    if (isAttached() && scroll)
        scrollRowIntoView(row.index);
    URect r;
    getRowRect(row, r);
    selectRowState(row, r, true);
    if ((viewerFlags & kSendsEntrySelected) && row.entry)
        if (UWindow* w = getWindow()) {
            FMessage message("Entry Selected");
            message.setObjectAttribute("Viewer", this, false);
            message.setObjectAttribute("Entry", row.entry, false);
            w->notify(message);
        }
    return true;
}

bool GTreeViewerBase::setCurrentEntry(GTreeEntry* entry, bool, bool scroll)
{
    if (!entry) {
        // focusOut() runs while currentEntry is still set, because an override needs the entry to
        // redraw its row without the focus frame.
        focusOut();
        currentEntry = nullptr;
        return true;
    }
    return selectRow(GTreeRow(entry), scroll);
}

bool GTreeViewerBase::selectAllRows(bool select)
{
    // Notification is off while the selection is emptied and filled, so that listeners are not
    // called for single entries on the way. It has to be switched on again before returning.
    setSelectionNotifying(false);
    if (selection)
        selection->removeAll();
    if (select) {
        std::unique_ptr<GTreeIterator> it(newRowIterator());
        for (; it && !it->isDone();)
            getSelection()->add(it->next());
    }
    setSelectionNotifying(true);
    drawNow();
    return true;
}

// Sorts reports by their sender: the edit control, its value, the column list, and last the tree.
// The null tests matter, since a null sender would otherwise equal a member that is null, such as
// the edit control when nothing is edited.
void GTreeViewerBase::update(CmObject* sender, int32_t code)
{
    if (sender && sender == editControl) {
        // Ended after the current window message, not inside the editor's own notification.
        if (!(options & kQuietEdit))
            if (FMessenger* messenger = FMessenger::getInstance()) {
                auto* reset = new FMessage("ResetEditControl");
                // The tag names the editor the message is meant for. By the time it arrives
                // another editor may be installed, and notify() ignores a message whose tag does
                // not match.
                reset->setIntAttribute("Tag", editTag);
                UValue* value = editValue();
                // A disabled value marks a cancelled edit. The state is carried in the message,
                // and notify() disables the value again before the control goes, since
                // setEditControl() commits enabled values.
                reset->setIntAttribute("Canceled", value && !value->isEnabled() ? 1 : 0);
                messenger->postMessage(this, reset);
            }
        return;
    }
    if (sender && sender == editValue()) {
        // commitRename() leaves the rename mode once it has read the text, so further reports from
        // the same value do not rename a second time.
        if (editMode == kRenameEdit && code != 2)
            commitRename(static_cast<UValue*>(sender));
        return;
    }
    if (sender && sender == columns) {
        if (columns->hasFlag(UColumnList::kSortColumnChanged)) {
            GTree* tree = getTree();
            if (tree && tree->getRoot()) {
                // The sort key carries the column and the direction in one number. Adding 1 keeps
                // column 0 apart from zero, so that it can have a sign: column 0 descending
                // becomes -1, column 2 ascending becomes 3.
                const int32_t column = columns->getSortColumn() + 1;
                tree->getRoot()->setSortKey(int16_t(columns->hasFlag(UColumnList::kDescending) ? -column : column));
                tree->sortAll();
            }
        } else {
            recalcSize(false, false);
        }
        drawNow();
        return;
    }
    if (sender && sender == getTree()) {
        // Forget what left the tree.
        GTree* tree = getTree();
        // currentFound starts out true when there is no current entry, which spares the walk
        // below.
        bool currentFound = !currentEntry, selectionGone = false;
        if (GTreeSelection* s = treeSelection()) {
            for (int32_t i = 0, n = s->getEntries().count(); i < n && !selectionGone; ++i) {
                auto* e = static_cast<GTreeEntry*>(s->getEntries().at(i));
                bool found = false;
                // Entries are looked up by comparing addresses during a walk of the whole tree. A
                // selected entry may already be destroyed, so its members must not be read to find
                // out whether it is still there. One missing entry is enough to clear the whole
                // selection.
                for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone() && !found; it.next())
                    found = it.getCurrent() == e;
                selectionGone = !found;
            }
            if (selectionGone)
                s->removeAll();
        }
        for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone() && !currentFound; it.next())
            currentFound = it.getCurrent() == currentEntry;
        if (!currentFound)
            currentEntry = nullptr;
        recalcSize(true, true);
        drawNow();
        return;
    }
    GViewer::update(sender, code);
}

// Answers true when the key is used up here. A key of any kind first cancels a rename that is
// still waiting for its timer, and typed selection sees the key before the navigation keys do.
// Keys with modifiers are refused, except Shift with the vertical keys under kMultiSelect.
bool GTreeViewerBase::onKeyDown(const UKeyCode& key)
{
    cancelRenameLater();
    if ((options & kKeySelection) && keySelector && keySelector->onKeyDown(key))
        return true;
    const bool plain = key.modifiers == 0;
    switch (key.code) {
    case UKeyCode::kLeft:
    case UKeyCode::kRight:
        if (!plain)
            return false;
        if (currentEntry)
            return horizontalKey(key.code == UKeyCode::kLeft);
        return selectRow(GTreeRow(0), true);
    case UKeyCode::kHome:
    case UKeyCode::kEnd: {
        if (!plain)
            return false;
        // End in an empty list gives a target of -1, which the test below refuses; the key still
        // counts as handled.
        const int32_t target = key.code == UKeyCode::kHome ? 0 : countRows() - 1;
        GTreeRow row(target);
        if (target >= 0 && findRow(row) && row.entry != currentEntry)
            selectRow(row, true);
        return true;
    }
    case UKeyCode::kReturn:
        // With this option Return goes to the window as its default button and the row is not
        // activated. The answer is false even though the button was pressed.
        if (options & kDefaultButton) {
            if (UWindow* w = getWindow()) {
                UValue press;
                press.setTag(1);
                press.setValue(1);
                w->update(&press, kChanged);
            }
            return false;
        }
        return currentEntry ? (activateCurrent(), true) : false;
    case UKeyCode::kEscape:
        if (UWindow* w = getWindow(); w && w->isTypeOf("UPopupWindow")) {
            w->destroy();
            return true;
        }
        return false;
    case UKeyCode::kUp:
    case UKeyCode::kDown:
    case UKeyCode::kPageUp:
    case UKeyCode::kPageDown:
        break;
    default:
        return false;
    }
    const bool shift = (key.modifiers & 1) != 0;
    if (!plain && !(shift && (options & kMultiSelect)))
        return false;
    // Ending an edit also leaves the edit control.
    if (editControl) {
        // The change is committed at this point, so a typed name takes effect before the selection
        // moves on.
        setEditControl(nullptr);
    }
    if (!currentEntry)
        return selectRow(GTreeRow(0), true);
    const int32_t rows = countRows();
    URect visible;
    getVisibleRect(visible);
    // A page is the number of whole rows in view, at least 1: a height of 200 gives 200 / 16 = 12.
    // From row 5, Page Up gives max(0, -7) = 0, and Page Down gives row 17 or the last row if that
    // comes first.
    const int32_t page = std::max(1, visible.getHeight() / kRowHeight);
    if (!shift) {
        const int32_t current = rowOfEntry(currentEntry);
        if (current < 0)
            return true;
        int32_t target = current;
        switch (key.code) {
        case UKeyCode::kUp: target = current - 1; break;
        case UKeyCode::kDown: target = current + 1; break;
        case UKeyCode::kPageUp: target = std::max(0, current - page); break;
        default: target = std::min(rows - 1, current + page); break;
        }
        // At either end the target falls outside the rows or equals the current one. The key is
        // then used up without selecting or drawing again.
        if (target < 0 || target >= rows || target == current)
            return true;
        selectRow(GTreeRow(target), true);
        return true;
    }
    GTreeSelection* s = treeSelection();
    if (!s || s->getEntries().count() == 0)
        return true;
    // The order in the selection carries meaning here: the first entry is the fixed end of the
    // range and the last one the moving end.
    auto* anchor = static_cast<GTreeEntry*>(s->getEntries().at(0));
    auto* last = static_cast<GTreeEntry*>(s->getEntries().at(s->getEntries().count() - 1));
    const int32_t a = rowOfEntry(anchor), l = rowOfEntry(last);
    if (l < 0)
        return true;
    int32_t changed = l;
    URect r;
    if (key.code == UKeyCode::kUp) {
        // Moving away from the anchor adds a row, moving towards it removes the last one. With the
        // anchor on row 3 and the moving end on 5, Up deselects row 5 and Down adds row 6. With
        // the anchor on 5 and the end on 3, Up adds row 2.
        if (a >= l || last == anchor) {
            if (l == 0)
                return true;
            GTreeRow row(l - 1);
            if (getRowRectOf(row, r) || row.entry)
                selectRowState(row, r, false);
            changed = l - 1;
        } else {
            GTreeRow row(last);
            getRowRectOf(row, r);
            deselectRowState(row, r);
        }
    } else if (key.code == UKeyCode::kDown) {
        if (a <= l) {
            if (l + 1 >= rows)
                return true;
            GTreeRow row(l + 1);
            if (getRowRectOf(row, r) || row.entry)
                selectRowState(row, r, false);
            changed = l + 1;
        } else {
            GTreeRow row(last);
            getRowRectOf(row, r);
            deselectRowState(row, r);
        }
    } else {
        s->add(last);
    }
    scrollRowIntoView(changed);
    return true;
}

// ---- Typed selection ----

const char* GTreeViewerBase::first(int32_t& index, void*& context)
{
    // Starts a typed search at the current entry and answers the first title to compare. The
    // iterator created here becomes the search context. It passes from call to call through next()
    // and is deleted in select(), so a search that got a context has to end there, or the iterator
    // leaks.
    GTree* tree = getTree();
    GTreeIterator* it = newRowIterator();
    index = 0;
    // The selector drops an empty search without asking to select.
    if (!it || it->isDone() || !tree) {
        delete it;
        context = nullptr;
        return nullptr;
    }
    context = it;
    if (currentEntry) {
        for (int32_t i = 0; !it->isDone(); ++i) {
            if (it->getCurrent() == currentEntry) {
                index = i;
                return tree->getEntryTitle(currentEntry);
            }
            it->next();
        }
        // The current entry was not among the rows, so the search restarts at the top. first()
        // goes back to the root itself, which has to be skipped once more when it is hidden.
        it->first();
        if (options & kHideRoot)
            it->next();
    }
    return tree->getEntryTitle(it->getCurrent());
}

// Steps the search on and wraps around: after the last row it goes back to the first and sets the
// index to 0. As long as there is a row at all it finds a further title, so the caller has to
// notice when the circle is complete.
const char* GTreeViewerBase::next(int32_t& index, void* context)
{
    auto* it = static_cast<GTreeIterator*>(context);
    GTree* tree = getTree();
    if (!it || !tree)
        return nullptr;
    it->next();
    ++index;
    if (it->isDone()) {
        it->first();
        if (options & kHideRoot)
            it->next();
        index = 0;
        if (it->isDone())
            return nullptr;
    }
    return tree->getEntryTitle(it->getCurrent());
}

// Ends a search. The row comes from the position of the iterator, and the index merely tells
// whether something was found: a negative one selects nothing. The iterator is deleted in either
// case, and a null context does no harm.
void GTreeViewerBase::select(int32_t index, void* context)
{
    auto* it = static_cast<GTreeIterator*>(context);
    if (index >= 0 && it && !it->isDone())
        selectRow(GTreeRow(it->getCurrent()), true);
    delete it;
}

// ---- Drawing ----

bool GTreeViewerBase::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    // A transparent viewer cannot paint by itself, because what lies behind it has to be painted
    // first. It marks the area and lets the window redraw. A viewer drawn offscreen marks the area
    // and leaves the redraw to whoever ends that state.
    if (isOffscreenDrawn() || (options & kTransparent)) {
        invalidateRect(r);
        if (!isOffscreenDrawn())
            if (UWindow* w = getWindow())
                w->redraw(false);
        return true;
    }
    drawRectBuffered(r);
    return true;
}

void GTreeViewerBase::fillBackground(UDrawPort& port, const URect& r)
{
    port.setBrush(informer ? informer->getStyle().getBackgroundBrush() : getBackground());
    port.fillRect(r);
}

void GTreeViewerBase::drawFolderSymbol(UDrawPort& port, const UPoint& p, bool open)
{
    if (UIconCache* cache = UIconCache::getInstance()) {
        UBitmap* image = open ? cache->getOpenFolderIcon() : cache->getClosedFolderIcon();
        if (image) {
            const URect box(p.x, p.y, p.x + kIconCell, p.y + kRowHeight);
            // An image larger than the cell is cut to its top left 16 by 16 pixels, set 2 pixels
            // in: (20 - 16) / 2 = 2. Smaller images are fitted into the whole cell.
            if (image->getWidth() > kIconCell || image->getHeight() > kRowHeight)
                port.drawBitmap(image, URect(0, 0, 16, 16), URect(p.x + 2, p.y, p.x + 18, p.y + 16), 0);
            else
                drawBitmapFitted(&port, image, box, false);
            return;
        }
    }
    // Without a cached image the folder is drawn by hand. The numbers are offsets from the corner
    // of the icon cell, and the outlines end on their first point so that the frame closes. An
    // open folder gets a second, slanted polygon over the body; a closed one gets light edges at
    // the top and left instead.
    const UBrush fill(informer ? informer->getStyle().folderColor : UColor::standard(24));
    UPolygon body;
    for (auto [x, y] : {std::pair{3, 14}, {17, 14}, {17, 5}, {8, 5}, {8, 2}, {3, 2}, {3, 14}})
        body.addPoint(p.x + x, p.y + y);
    port.setBrush(fill);
    port.setPen(UPen(10));
    port.fillPolygon(body);
    port.framePolygon(body);
    if (!open) {
        port.setPen(UPen(1));
        port.moveTo(UPoint(p.x + 17, p.y + 6));
        port.lineTo(UPoint(p.x + 4, p.y + 6));
        port.lineTo(UPoint(p.x + 4, p.y + 12));
    }
    port.setPen(UPen(0));
    port.moveTo(UPoint(p.x + 3, p.y + 13));
    port.lineTo(UPoint(p.x + 16, p.y + 13));
    port.lineTo(UPoint(p.x + 16, p.y + 6));
    if (open) {
        UPolygon flap;
        for (auto [x, y] : {std::pair{3, 14}, {0, 8}, {14, 8}, {17, 14}, {3, 14}})
            flap.addPoint(p.x + x, p.y + y);
        port.setBrush(fill);
        port.setPen(UPen(10));
        port.fillPolygon(flap);
        port.framePolygon(flap);
    }
}

// Looks for an icon in a fixed order: the data object's, the entry's, the folder icons of the
// informer's style, and at last the drawn folder symbol. An answer of -1 from getIcon() also
// suppresses the symbol. False means that the icon cell stays empty, while switched-off icons
// count as success.
bool GTreeViewerBase::drawEntryIcon(UDrawPort& port, const UPoint& p, GTreeEntry* entry)
{
    if (options & kNoIcons)
        return true;
    if (!entry || !informer)
        return false;
    // With kAllExpanded folders are shown closed whatever their state, since being open tells
    // nothing there.
    const bool open = entry->isOpened() && !(options & kAllExpanded);
    UBitmap* bitmap = nullptr;
    int32_t answer = 0;
    if (entry->getDataObject())
        answer = informer->getIcon(entry->getDataObject(), open, bitmap);
    // The condition also does work: getEntryIcon() fills bitmap on the way through. The style's
    // folder icons are taken when that gave no bitmap and the entry has no data object; entries
    // with an object go on to the symbol below.
    if (answer == 0 && (!informer->getEntryIcon(entry, open, bitmap) || !bitmap) && !entry->getDataObject()) {
        const GTreeInformerStyle& style = informer->getStyle();
        bitmap = open && style.openFolderIcon ? style.openFolderIcon : style.folderIcon;
    }
    if (bitmap) {
        drawBitmapFitted(&port, bitmap, URect(p.x, p.y, p.x + kIconCell, p.y + kRowHeight), false);
        return true;
    }
    if (answer != -1 && (entry->hasChildEntries() || entry->mayHaveChildren())) {
        drawFolderSymbol(port, p, open);
        return true;
    }
    return false;
}

// Draws icon, title, selection background and focus frame of one row and answers the width used.
// The answer counts 4 pixels behind the text: an icon cell of 20 and a title of 50 give 74. With
// plain set, neither the selection nor the drop target is marked.
int32_t GTreeViewerBase::drawRowContents(UDrawPort& port, const URect& cell, GTreeEntry* entry, bool plain,
                                         bool focusAllowed)
{
    GTree* tree = getTree();
    if (!tree || !entry || !informer)
        return 0;
    const char* title = tree->getEntryTitle(entry);
    const int32_t c = iconCellWidth(entry);
    int32_t d = 0;
    int32_t left = cell.left;
    const GTreeInformerStyle& style = informer->getStyle();
    if (title) {
        d = titleWidth(title);
        const bool target = entry == getDropTarget();
        // The drop target wins over the selection, so that the folder under the pointer stays
        // recognisable when it is selected too. The filled area begins after the icon cell and
        // ends 5 pixels behind the text.
        if (!plain && (target || isSelected(entry))) {
            port.setBrush(UBrush(target ? style.dragColor : style.selectBackColor));
            port.fillRect(URect(left + c, cell.top, left + c + d + 5, cell.bottom));
            GTreeInformer::setDrawingSelectedRow(true);
        } else {
            GTreeInformer::setDrawingSelectedRow(false);
        }
    }
    drawEntryIcon(port, UPoint(left, cell.top), entry);
    left += c;
    const int32_t textWidth = d;
    if (title) {
        // The default font takes its text colour from the selected-row switch set above, so it has
        // to be fetched after that. The switch is shared by all informers and is cleared right
        // after the title, or the next text drawn elsewhere would get the selected colour.
        port.setFont(informer->getDefaultFont());
        port.drawStringAligned(title, URect(left, cell.top, cell.right, cell.bottom), 1, 3);
        d += 4;
    }
    GTreeInformer::setDrawingSelectedRow(false);
    const int32_t width = title ? d + c : c;
    // The frame goes around the title, not the icon, and appears while this viewer has the focus.
    // focusOut() relies on the comparison with currentEntry to draw a row without it.
    if (focusAllowed && entry == currentEntry && width > 0 && isFocusView()) {
        port.setPen(UPen(style.focusColor));
        port.frameRect(URect(left, cell.top, left + textWidth + 5, cell.bottom));
    }
    return width;
}

void GTreeViewerBase::drawRowLines(UDrawPort& port, const URect& update)
{
    if (!(options & kRowLines) || !informer)
        return;
    port.setPen(UPen(informer->getStyle().columnLineColor));
    const int32_t rows = countRows();
    for (int32_t r = 0; r < rows; ++r) {
        // The top of row r + 1 is the line under row r. Lines above the update area are skipped,
        // and the first one below it ends the loop.
        const int32_t y = rowToY(r + 1);
        if (y >= update.top) {
            port.moveTo(UPoint(update.right, y));
            port.lineTo(UPoint(update.left, y));
        }
        if (y > update.bottom)
            break;
    }
}

void GTreeViewerBase::drawColumnLines(UDrawPort& port, const URect& update)
{
    if (!(options & kColumnLines) || !columns || !informer || columns->countVisibleColumns() < 2)
        return;
    port.setPen(UPen(informer->getStyle().columnLineColor));
    int32_t right = 0;
    const int32_t n = columns->countVisibleColumns();
    for (int32_t i = 0; i < n; ++i) {
        // A line takes the last pixel inside its column, at right - 1, and draw() keeps the cell
        // contents clear of it. The last column gets one under kLastColumnLine only, and a viewer
        // with a single visible column has none at all.
        right = addToEdge(right, columns->getVisibleColumn(i)->getWidth());
        if (i == n - 1 && !(options & kLastColumnLine))
            break;
        if (right >= update.left) {
            port.moveTo(UPoint(right - 1, update.top));
            port.lineTo(UPoint(right - 1, update.bottom));
        }
        if (right > update.right)
            break;
    }
}

// ===========================================================================
// GTreeViewer

GTreeViewer::GTreeViewer() = default;

GTreeViewer::GTreeViewer(const URect& size, GTreeInformer* info, uint32_t flags) : GTreeViewerBase(size, info, false)
{
    // The caller's flag works the other way round from the stored option: leaves are shown unless
    // the bit is passed in. Flags of 0 turn kShowLeaves on.
    options = flags ^ kShowLeaves;
    // The line above copied the bit alone; this call creates the selector that belongs to it.
    setKeySelection((options & kKeySelection) != 0);
    if ((options & kColumnLines) && (options & kRowLines))
        setMargins(0, 0);
    // Without kAllExpanded the root is expanded and nothing else is touched, so the first level is
    // visible from the start.
    if (GTree* tree = getTree()) {
        if (options & kAllExpanded)
            tree->expandAll(true);
        else
            tree->setExpanded(tree->getRoot(), true);
    }
}

GTreeViewer::GTreeViewer(const GTreeViewer& other) : GTreeViewerBase(other), openedEntry(other.openedEntry) {}

GTreeViewer::~GTreeViewer() = default;

// The caller owns the iterator. A hidden root is stepped over but remains on the iterator's parent
// stack, so its children keep depth 1 and their indent. Without a tree the answer is null, which
// callers have to allow for.
GTreeIterator* GTreeViewer::newRowIterator()
{
    GTree* tree = getTree();
    if (!tree)
        return nullptr;
    auto* it = new GTreeIterator(tree, rowFlags());
    if (options & kHideRoot)
        it->next();
    return it;
}

int32_t GTreeViewerBase::countRows()
{
    std::unique_ptr<GTreeIterator> it(newRowIterator());
    int32_t n = 0;
    for (; it && !it->isDone(); it->next())
        ++n;
    return n;
}

// Gives the rectangle of the label, meaning icon cell and title plus 4 pixels, not the whole line.
// Code that wants the line takes the top and bottom from here and sets left and right itself. The
// left edge moves with the depth and with the position of the tree column.
bool GTreeViewer::getRowRect(GTreeRow row, URect& out)
{
    GTree* tree = getTree();
    if (!tree || !findRow(row))
        return false;
    const char* title = tree->getEntryTitle(row.entry);
    if (!title)
        return false;
    const int32_t left = indentOf(row.depth) + treeColumnLeft();
    const int32_t top = rowToY(row.index);
    out = URect(left, top, left + iconCellWidth(row.entry) + titleWidth(title) + 4, top + kRowHeight);
    return true;
}

// Measures the rows and, with two or more columns, also adjusts the tree column, so calling it can
// change the column list.
bool GTreeViewer::measureContent(URect& out)
{
    GTree* tree = getTree();
    int32_t width = 0, rows = 0;
    if (tree) {
        for (GTreeIterator it(tree, rowFlags()); !it.isDone(); it.next()) {
            GTreeEntry* e = it.getCurrent();
            int32_t x = indentOf(it.getDepth()) + iconCellWidth(e);
            if (const char* title = tree->getEntryTitle(e))
                x += titleWidth(title) + 4;
            width = std::max(width, x);
            ++rows;
        }
    }
    // The walk above includes the root even when it is hidden, so one row is taken off again. Five
    // entries with a hidden root give 80 - 16 = 64 pixels plus both margins.
    int32_t height = 2 * topMargin + kRowHeight * rows - ((options & kHideRoot) && rows ? kRowHeight : 0);
    if (columns && columns->getColumnCount() >= 2 && informer) {
        if (UColumn* c = columns->findColumnById(informer->getTreeColumn())) {
            // The tree column may not become narrower than its widest row and grows to that width
            // when needed; it is not made smaller when the rows get shorter. The overall width is
            // then the sum of the columns, not that of the titles.
            c->setMinWidth(width + leftMargin);
            if (c->getWidth() < width + leftMargin)
                c->setWidth(width + leftMargin);
        }
        width = columns->getTotalWidth();
    }
    out = URect(0, 0, width, height);
    return true;
}

GTreeEntry* GTreeViewer::getDropTarget() { return informer ? informer->getDropTarget() : nullptr; }

// The length of the vertical line, counted in rows, is kept in the entry, where -1 stands for not
// yet counted. Counting walks the branch, so repeated drawing uses the stored number. The field
// has 16 bits, hence the cap at 0x7fff.
int32_t GTreeViewer::lineCount(GTreeEntry* entry)
{
    if (entry->getRowCount() == -1)
        entry->setRowCount(int16_t(std::min(countVisibleDescendants(entry, true), 0x7fff)));
    return entry->getRowCount();
}

void GTreeViewer::drawExpandMark(UDrawPort& port, const UPoint& p, bool expanded)
{
    // The box is 9 pixels wide, so offset 4 is its middle. The bar runs from 2 to 6, leaving the
    // same space on both sides, and a collapsed entry gets the upright bar that turns the minus
    // into a plus.
    const URect box = getExpandMarkRect(p);
    const GTreeInformerStyle& style = informer->getStyle();
    port.setBrush(UBrush(style.expansionBoxColor));
    port.fillRect(box);
    port.setPen(UPen(style.lineColor));
    port.frameRect(box);
    port.setPen(UPen(0));
    port.moveTo(UPoint(box.left + 2, box.top + 4));
    port.lineTo(UPoint(box.right - 3, box.top + 4));
    if (!expanded) {
        port.moveTo(UPoint(box.left + 4, box.top + 2));
        port.lineTo(UPoint(box.left + 4, box.bottom - 3));
    }
}

// Draws one column from top to bottom. It starts at the first entry even when the update area lies
// far below, because the connecting line of a folder above can run through the area. Rows that end
// above the area draw nothing else.
void GTreeViewer::drawColumnRows(UDrawPort& port, const URect& band, const URect& update, int32_t column)
{
    GTree* tree = getTree();
    if (!tree || !informer)
        return;
    const bool hideRoot = (options & kHideRoot) != 0;
    // With fewer than two visible columns the single column is the tree column, whatever number it
    // has.
    const bool treeColumn = column == informer->getTreeColumn() || !columns || columns->countVisibleColumns() < 2;
    UPen linePen(informer->getStyle().lineColor);
    linePen.dotted = 10;
    // A hidden root is still walked, since the line that joins its children belongs to it. It is
    // placed one row above the top, so its first child lands on the margin: with a margin of 2, h
    // is -14 for the root and 2 for the child.
    int32_t h = topMargin - (hideRoot ? kRowHeight : 0);
    int32_t position = 0;
    for (GTreeIterator it(tree, rowFlags()); !it.isDone(); it.next(), h += kRowHeight, ++position) {
        GTreeEntry* e = it.getCurrent();
        const int32_t depth = it.getDepth();
        const bool hiddenRoot = hideRoot && e == tree->getRoot();
        const int32_t bottom = h + kRowHeight;
        int32_t g = band.left;
        if (treeColumn) {
            g = depth * kIndent + leftMargin + band.left;
            if (bottom > update.top && depth > 0) {
                const int32_t mid = h + 8;
                port.setPen(linePen);
                // The start moves by one pixel with the parity of the row's middle, so that the
                // dots meet those of the vertical line.
                port.moveTo(UPoint((mid % 2 == 0) ? g - 15 : g - 14, mid));
                port.lineTo(UPoint(g - 1, mid));
            }
            if (canExpand(e)) {
                const int32_t count = lineCount(e);
                if (count > 0) {
                    // The line starts under the folder's own row, or at the top of the hidden
                    // root's, and is cut to the update area. It ends at the middle of the last
                    // child: with h at 0 and 3 rows, 48 + 7 = 55 becomes 54. Both ends are made
                    // even, so a partial redraw puts the dots on the same pixels.
                    const int32_t from = evenBelow(std::max(hiddenRoot ? h : bottom, update.top));
                    const int32_t to = evenBelow(h + kRowHeight * count + 8 - 1);
                    port.setPen(linePen);
                    port.moveTo(UPoint(g + 10, from));
                    port.lineTo(UPoint(g + 10, to));
                }
                // Drawn after the lines, so that the filled box covers the crossing. Rows at depth
                // 0 have no mark, and hitExpandMark() refuses the same rows.
                if (bottom > update.top && depth > 0 && !(options & kAllExpanded))
                    drawExpandMark(port, UPoint(g, h), e->isExpanded());
            }
        }
        if (bottom > update.top && !hiddenRoot) {
            URect cellRect(g, h + ((options & kRowLines) ? 1 : 0), band.right, bottom);
            // With row lines the clip area starts one pixel lower, which keeps the contents off
            // the line above. The old clip area is cut with the new one and put back afterwards,
            // so a cell cannot draw outside the update area or into the next column.
            URect oldClip;
            port.getClipRect(oldClip);
            URect clip = cellRect;
            clip.intersect(oldClip);
            port.setClipRect(clip);
            if (!treeColumn)
                informer->drawCell(e, port, URect(g, h, band.right, bottom), column, position);
            else
                drawRowContents(port, URect(g, h, band.right, bottom), e, false, true);
            port.setClipRect(oldClip);
        }
        if (h > update.bottom + kRowHeight)
            break;
    }
}

// Background and lines go first, then the cells on top of them, column by column. The base class
// draws last, after the rows are complete.
bool GTreeViewer::draw(const URect& update)
{
    UDrawPort port(this);
    if (informer)
        port.setFont(informer->getDefaultFont());
    if (!(options & kTransparent))
        fillBackground(port, update);
    drawColumnLines(port, update);
    drawRowLines(port, update);
    if (columns && columns->countVisibleColumns() >= 2) {
        int32_t left = 0;
        for (int32_t i = 0, n = columns->countVisibleColumns(); i < n; ++i) {
            UColumn* c = columns->getVisibleColumn(i);
            const int32_t right = addToEdge(left, c->getWidth());
            // With column lines the band is one pixel narrower, so that contents do not run over
            // the line at right - 1.
            const URect band(left, update.top, (options & kColumnLines) ? right - 1 : right, update.bottom);
            if (right >= update.left)
                drawColumnRows(port, band, update, c->getNumber());
            if (right > getWidth() || right > update.right)
                break;
            left = right;
        }
    } else {
        drawColumnRows(port, URect(0, update.top, getWidth(), update.bottom), update,
                       informer ? informer->getTreeColumn() : 0);
    }
    return UView::draw(update);
}

// Redraws the full visible width of a row, not just its label, so changes in other columns show as
// well. noUpdate leaves out the immediate window redraw for a transparent viewer; the area is then
// marked and nothing more.
bool GTreeViewer::redrawRow(GTreeRow row, bool, bool noUpdate)
{
    if (!findRow(row))
        return false;
    URect visible;
    getVisibleRect(visible);
    const int32_t top = rowToY(row.index);
    const URect band(visible.left, top, visible.right, top + kRowHeight);
    if (isOffscreenDrawn() || (options & kTransparent)) {
        invalidateRect(band);
        if (!isOffscreenDrawn() && !noUpdate)
            if (UWindow* w = getWindow())
                w->redraw(false);
        return true;
    }
    return drawRect(band);
}

// Draws the label of one entry at once, in the tree column alone. Where direct drawing is not
// possible, it marks a rectangle one pixel larger on each side and goes through the window. The
// port argument is not used; the method opens its own.
bool GTreeViewer::drawEntryRow(UDrawPort*, GTreeEntry* entry, bool erase, bool plain)
{
    GTreeRow row(entry);
    URect label;
    if (!entry || !getRowRectOf(row, label))
        return false;
    if (isOffscreenDrawn() || (options & kTransparent)) {
        URect grown = label;
        grown.inset(-1);
        invalidateRect(grown);
        if (!isOffscreenDrawn())
            if (UWindow* w = getWindow())
                w->redraw(false);
        return true;
    }
    UDrawPort port(this);
    if (erase) {
        URect r = label;
        // The selection fill and the focus frame end 5 pixels behind the text, while the label
        // ends at 4. Without the extra pixel a strip of the old marking would remain.
        r.right += 1;
        fillBackground(port, r);
        drawColumnLines(port, r);
        drawRowLines(port, r);
    }
    drawRowContents(port, URect(label.left, label.top, label.right, label.bottom), entry, plain, true);
    return true;
}

void GTreeViewer::focusIn()
{
    if (currentEntry && !(options & kQuietEdit) && !isOffscreenDrawn())
        drawEntryRow(nullptr, currentEntry, true, false);
    GViewer::focusIn();
}

void GTreeViewer::focusOut()
{
    if (currentEntry && !(options & kQuietEdit) && isVisible()) {
        // currentEntry is blanked while the row is drawn, because drawRowContents() frames the
        // entry that equals it. Afterwards it is put back, so the current row survives the loss of
        // focus.
        GTreeEntry* keep = currentEntry;
        currentEntry = nullptr;
        drawEntryRow(nullptr, keep, true, false);
        currentEntry = keep;
    }
    GViewer::focusOut();
}

// ---- Current entry, opened folder ----

void GTreeViewer::setOpened(GTreeEntry* entry)
{
    GTree* tree = getTree();
    if (!tree)
        return;
    // One entry at a time is open in this viewer, so the former one is closed first. Passing the
    // entry that is open already tells the tree to open it again. The wait cursor covers the time
    // the tree needs for opening.
    if (openedEntry && openedEntry != entry)
        tree->setOpened(openedEntry, false);
    openedEntry = entry;
    if (entry) {
        UController* controller = UController::getInstance();
        if (controller)
            controller->setWaitCursor(true);
        tree->setOpened(entry, true);
        if (controller)
            controller->setWaitCursor(false);
    }
}

void GTreeViewer::collapseAncestors(GTreeEntry* entry)
{
    GTree* tree = getTree();
    if (!tree || !entry)
        return;
    // The root is left out, since collapsing it would hide everything.
    for (GTreeEntry* p = entry->getParentEntry(); p && p != tree->getRoot(); p = p->getParentEntry())
        tree->setExpanded(p, false);
}

void GTreeViewer::expandAncestors(GTreeEntry* entry)
{
    GTree* tree = getTree();
    if (!tree || !entry)
        return;
    // The parents are collected from the inside out and expanded from the outside in, so an entry
    // is expanded when everything above it is expanded already.
    std::vector<GTreeEntry*> chain;
    for (GTreeEntry* p = entry->getParentEntry(); p; p = p->getParentEntry())
        chain.push_back(p);
    for (auto i = chain.rbegin(); i != chain.rend(); ++i)
        tree->setExpanded(*i, true);
}

// Makes an entry the current one and the whole selection, opens its nearest folder and expands the
// branch it is in. With collapse, the branch of the previous current entry is folded up first,
// which has to happen before currentEntry is overwritten. Null closes the opened folder if it was
// the current entry, and leaves the selection alone.
bool GTreeViewer::setCurrentEntry(GTreeEntry* entry, bool collapse, bool scroll)
{
    if (entry == currentEntry)
        return true;
    GTree* tree = getTree();
    if (!entry) {
        if (openedEntry == currentEntry)
            setOpened(nullptr);
        currentEntry = nullptr;
        return true;
    }
    if (!tree)
        return false;
    if (openedEntry)
        tree->setOpened(openedEntry, false);
    if (collapse && !(options & kAllExpanded))
        collapseAncestors(currentEntry);
    currentEntry = entry;
    GTreeEntry* folder = entry;
    // A leaf cannot be opened, so its closest ancestor that may have children is opened in its
    // place; a folder opens itself.
    while (folder && !folder->mayHaveChildren())
        folder = folder->getParentEntry();
    // The old folder was closed above already. Clearing the member keeps setOpened() from closing
    // it a second time.
    openedEntry = nullptr;
    setOpened(folder);
    expandAncestors(entry);
    // The selection changes in silence and one deferred report follows, so dependents are not
    // called between the removal and the addition.
    setSelectionNotifying(false);
    getSelection()->removeAll();
    getSelection()->add(entry);
    setSelectionNotifying(true);
    deferChanged(kChanged);
    if (isAttached() && scroll) {
        // Expanding may have added rows, so the viewer gets its new size before the row is
        // scrolled to.
        recalcSize(true, true);
        scrollRowIntoView(rowOfEntry(entry));
        drawNow();
    }
    return true;
}

// Works like setCurrentEntry(), but the entry itself is opened, not its nearest folder, and the
// branch of the folder opened before is collapsed. With force the same entry can be opened again,
// and other branches stay as they are.
bool GTreeViewer::openEntry(GTreeEntry* entry, bool force)
{
    GTree* tree = getTree();
    if (!entry || !tree || (entry == openedEntry && !force))
        return false;
    if (!force && openedEntry) {
        tree->setOpened(openedEntry, false);
        collapseAncestors(openedEntry);
    }
    openedEntry = nullptr;
    setOpened(entry);
    expandAncestors(entry);
    currentEntry = entry;
    setSelectionNotifying(false);
    getSelection()->removeAll();
    getSelection()->add(entry);
    setSelectionNotifying(true);
    deferChanged(kChanged);
    if (isAttached()) {
        recalcSize(true, true);
        scrollRowIntoView(rowOfEntry(entry));
        drawNow();
    }
    return true;
}

bool GTreeViewer::toggleCurrent()
{
    GTree* tree = getTree();
    if ((options & kAllExpanded) || !tree || !currentEntry || currentEntry == tree->getRoot())
        return false;
    // The tree may refuse the change; then nothing is measured or drawn and the answer is false.
    // The root is excluded above, so this way cannot collapse it.
    if (!tree->setExpanded(currentEntry, !currentEntry->isExpanded()))
        return false;
    recalcSize(true, true);
    drawNow();
    return true;
}

bool GTreeViewer::selectParent()
{
    GTreeEntry* parent = currentEntry ? currentEntry->getParentEntry() : nullptr;
    // A missing parent and a hidden root both give -1, so at the top level the selection stays
    // where it is.
    const int32_t row = rowOfEntry(parent);
    if (row < 0)
        return false;
    scrollRowIntoView(row);
    GTreeRow r(parent);
    URect rect;
    getRowRectOf(r, rect);
    return selectRowState(r, rect, true);
}

// Left collapses an expanded entry and otherwise moves to its parent. Right expands a collapsed
// one and otherwise acts like a plain Down key, which leads into the first child of an expanded
// folder. An edit in progress is ended first.
bool GTreeViewer::horizontalKey(bool left)
{
    if (editControl) {
        setEditControl(nullptr);
    }
    if (!currentEntry)
        return false;
    if (left) {
        if (currentEntry->isExpanded() && !(options & kAllExpanded))
            return toggleCurrent();
        selectParent();
        return true;
    }
    if (!currentEntry->isExpanded() && canExpand(currentEntry))
        return toggleCurrent();
    return onKeyDown(UKeyCode(0, UKeyCode::kDown, 0));
}

bool GTreeViewer::hitExpandMark(const UPoint& p, GTreeRow row)
{
    GTree* tree = getTree();
    if (!tree || !findRow(row) || row.depth < 1 || (options & kAllExpanded) || !canExpand(row.entry))
        return false;
    URect hit = getExpandMarkRect(UPoint(indentOf(row.depth), rowToY(row.index)));
    // The clickable area is 2 pixels larger on each side than the drawn box, 13 by 13 instead of 9
    // by 9.
    hit.inset(-2);
    hit.offset(treeColumnLeft(), 0);
    if (!hit.contains(p))
        return false;
    GTreeEntry* e = row.entry;
    // The informer may deal with the click itself, in which case nothing is expanded or collapsed
    // here.
    if (informer->expandMarkClicked(e))
        return true;
    // Collapsing would hide the current entry, so the folder takes its place as current, opened
    // and selected entry before its children disappear.
    if (e->isExpanded() && e->containsEntry(currentEntry, true)) {
        getSelection()->removeAll();
        currentEntry = e;
        setOpened(e);
        getSelection()->add(e);
        changed(kChanged);
    }
    UController* controller = UController::getInstance();
    // Has to be worked out before the expansion. An entry that is collapsed and has no children
    // yet may have to build them, which can take time.
    const bool wait = !e->isExpanded() && e->countChildren(false) == 0 && controller;
    if (wait)
        controller->setWaitCursor(true);
    tree->setExpanded(e, !e->isExpanded());
    if (wait)
        controller->setWaitCursor(false);
    recalcSize(true, true);
    drawNow();
    return true;
}

bool GTreeViewer::hitExpandMarkAt(const UPoint& p)
{
    const int32_t index = yToRow(p.y);
    return index >= 0 && hitExpandMark(p, GTreeRow(index));
}

// ---- Selection state ----

bool GTreeViewer::selectRowState(GTreeRow row, const URect& rect, bool exclusive)
{
    if (!findRow(row) || !row.entry)
        return false;
    GTreeEntry* e = row.entry;
    GSelection* s = getSelection();
    if (currentEntry && informer && !informer->allowsMultiLevelSelection() &&
        e->getParent() != currentEntry->getParent())
        exclusive = true;
    if (!exclusive && currentEntry) {
        s->add(e);
        if (!rect.isEmpty() && isAttached())
            drawEntryRow(nullptr, e, true, false);
        return true;
    }
    // The row is current and selected already: with others selected beside it, the selection
    // shrinks to this row; if it stands alone, nothing is drawn or reported.
    if (e == currentEntry && s->contains(e)) {
        if (s->count() == 1)
            return true;
        s->removeAll();
        s->add(e);
        drawNow();
        return true;
    }
    UWindow* window = getWindow();
    const bool wasOffscreen = window && window->isOffscreenDrawn();
    // The window draws offscreen while the folder opens and the viewer repaints, then shows
    // everything in one redraw, which avoids flicker. A window that was in this state before stays
    // in it, and its redraw is left to the caller that set it.
    if (window)
        window->setOffscreenDrawn(true);
    setSelectionNotifying(false);
    s->removeAll();
    // Cleared before the folder is opened, so that reports arriving during that call do not find
    // the previous entry as the current one.
    currentEntry = nullptr;
    if (e->mayHaveChildren())
        setOpened(e);
    currentEntry = e;
    s->add(e);
    drawNow();
    setSelectionNotifying(true);
    if (window) {
        window->setOffscreenDrawn(wasOffscreen);
        if (!wasOffscreen)
            window->redraw(false);
    }
    return true;
}

// Takes one row out of the selection. currentEntry stays as it is, even when it is the row taken
// out. The row is redrawn if it was selected and has a rectangle.
bool GTreeViewer::deselectRowState(GTreeRow row, const URect& rect)
{
    if (!findRow(row) || !row.entry || !selection)
        return false;
    const bool was = selection->contains(row.entry);
    selection->remove(row.entry);
    if (was && !rect.isEmpty())
        drawEntryRow(nullptr, row.entry, true, false);
    return true;
}

// Without multi-level selection, "all" means one level. If the first selected entry has a data
// object, its siblings are selected; if it is a folder without one, its children are, and the
// folder is expanded for that. With nothing selected there is no level to choose, and the answer
// is false.
bool GTreeViewer::selectAllRows(bool select)
{
    if (!informer || informer->allowsMultiLevelSelection() || !select)
        return GTreeViewerBase::selectAllRows(select);
    GTreeSelection* s = treeSelection();
    if (!s || s->getEntries().count() == 0)
        return false;
    auto* anchor = static_cast<GTreeEntry*>(s->getEntries().at(0));
    GTree* tree = getTree();
    GTreeEntry* parent = nullptr;
    if (anchor->getDataObject()) {
        parent = anchor->getParentEntry();
        if (!parent)
            return false;
    } else if (anchor->hasChildren()) {
        currentEntry = nullptr;
        s->removeAll();
        if (!anchor->isExpanded()) {
            tree->setExpanded(anchor, true);
            recalcSize(true, true);
        }
        parent = anchor;
    } else {
        return false;
    }
    // kIterRecursive is missing on purpose here: without it the walk stays on the direct children
    // of parent.
    const int32_t flags = kIterFiltered | kIterExpandedOnly | ((options & kShowLeaves) ? kIterAll : kIterFolders);
    for (GTreeIterator it(tree, parent, flags); !it.isDone();) {
        GTreeEntry* child = it.next();
        s->add(child);
        if (!currentEntry)
            currentEntry = child;
    }
    drawNow();
    return true;
}


// ---- Changes ----

void GTreeViewer::update(CmObject* sender, int32_t code)
{
    if (sender && sender == selection) {
        if (informer)
            informer->selectionChanged(this, code, 0);
        // The informer hears of the new selection before the viewer's own dependents do.
        changed(kChanged);
        return;
    }
    if (sender && sender == getTree()) {
        GTree* tree = getTree();
        if (openedEntry) {
            bool found = false;
            // The opened entry is searched for by address, since it may be gone and must not be
            // read.
            for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone() && !found; it.next())
                found = it.getCurrent() == openedEntry;
            if (!found)
                openedEntry = nullptr;
        }
        // Has to come before the lines below: it clears a current entry that left the tree, and
        // the loop that follows reads the parents of currentEntry.
        GTreeViewerBase::update(sender, code);
        if (currentEntry) {
            // A current entry inside a collapsed branch moves up to the row above it.
            GTreeEntry* visible = nullptr;
            // The loop goes on to the root and keeps the last hit, the outermost collapsed
            // ancestor. An inner one would itself be hidden.
            for (GTreeEntry* p = currentEntry->getParentEntry(); p; p = p->getParentEntry())
                if (!p->isExpanded())
                    visible = p;
            if (visible)
                setCurrentEntry(visible, false, true);
        }
        return;
    }
    if (auto* entry = cmCast<GTreeEntry>(sender)) {
        entryChanged(entry, code);
        return;
    }
    GTreeViewerBase::update(sender, code);
}

// Works in two stages. While the entry is rebuilding, its children are about to be replaced, so
// pointers to them are dropped. A later report after the rebuild restores the current entry and
// brings size and drawing up to date. Bit 0x200 in code leads to measuring if the children are
// built on demand, bit 0x100 to drawing.
void GTreeViewer::entryChanged(GTreeEntry* entry, int32_t code)
{
    GTree* tree = getTree();
    if (!tree)
        return;
    if (entry->isRebuilding()) {
        setEditControl(nullptr);
        // If the opened entry lies in the branch being rebuilt, the branch's top entry is noted,
        // which outlives its children. The note is taken up by the next report that comes outside
        // a rebuild.
        if (openedEntry && entry->containsEntry(openedEntry, true))
            pendingCurrent = entry;
        if (currentEntry && entry->containsEntry(currentEntry, true))
            currentEntry = nullptr;
        // Goes backwards, since removing an entry moves those behind it forward.
        if (GTreeSelection* s = treeSelection())
            for (int32_t i = s->getEntries().count() - 1; i >= 0; --i) {
                auto* e = static_cast<GTreeEntry*>(s->getEntries().at(i));
                if (entry->containsEntry(e, true))
                    s->remove(e);
            }
        return;
    }
    if (pendingCurrent) {
        GTreeEntry* e = pendingCurrent;
        pendingCurrent = nullptr;
        getSelection()->removeAll();
        getSelection()->add(e);
        currentEntry = e;
        // Cleared first, because the old opened entry may have gone with the rebuild and
        // setOpened() would otherwise pass it to the tree.
        openedEntry = nullptr;
        setOpened(e);
    }
    // A hidden root has no row, so the test below would drop its report, although its children are
    // what the viewer shows.
    if ((options & kHideRoot) && entry == tree->getRoot()) {
        recalcSize(true, true);
        if (code & 0x100)
            drawNow();
        return;
    }
    if (rowOfEntry(entry) < 0)
        return;
    if (entry->childrenBuilt() && (code & 0x200))
        recalcSize(true, true);
    if (code & 0x100) {
        // A changed set of children or a moved entry shifts other rows, so the whole viewer is
        // drawn. Otherwise the entry's own row is enough.
        if ((entry->childrenBuilt() && (code & 0x200)) || entry->isMoved())
            drawNow();
        else
            redrawRow(GTreeRow(entry), false, false);
    }
}

// ===========================================================================
// Mouse

namespace {

// The stop flag of selection tracking: other code sets it to end the loop.
bool trackingStopped = false;

// The tag counter of edit controls.
int32_t nextEditTag = -1000;

// The re-entry guard of setEditControl.
bool settingEditControl = false;

// The rectangle of the last rename (the edit rectangle points at it).
URect renameRect;

int32_t modifiersNow()
{
    UController* c = UController::getInstance();
    return c ? c->getModifiers() : 0;
}

bool buttonHeld()
{
    UController* c = UController::getInstance();
    return c && c->getMouseButtonsNow() != 0;
}

bool isDoubleClick()
{
    UController* c = UController::getInstance();
    return c && c->isDoubleClick();
}

} // namespace

// Decides what a press means, in this order: a sub view, a selection with modifiers, the empty
// area, an expand mark, selecting and dragging, the default button, a delayed rename, and last an
// edit of the cell.
bool GTreeViewer::onMouseDown(const UPoint& p)
{
    // Keeps the viewer alive until the method returns. The calls below run foreign code, such as a
    // drag or a button press, that may close the window.
    releaseObjectPointer hold(cmHold(static_cast<CmObject*>(this)));
    cancelRenameLater();
    if (UView::onMouseDown(p))
        return true;
    setEditControl(nullptr);
    const int32_t modifiers = modifiersNow();
    if ((options & kMultiSelect) && (modifiers & (1 | 4 | 8))) {
        trackSelection(p);
        return true;
    }
    GTreeEntry* entry = nullptr;
    int32_t index = -1;
    if (!rowAtPoint(p, entry, index)) {
        // A press below the rows clears both the current entry and the selection.
        setCurrentEntry(nullptr, false, false);
        selectAllRows(false);
        return false;
    }
    GTreeRow row(entry);
    URect label;
    getRowRectOf(row, label);
    if (hitExpandMark(p, row))
        return true;
    const int32_t column = columnAt(p.x);
    URect text = label;
    text.left += iconCellWidth(entry);
    // Noted before the press changes the selection: a rename by click needs a row that was
    // selected beforehand.
    const bool wasSelected = isSelected(entry);
    // A row of a selectable column is selected first, on a double click's
    // second press too: each way below selects it.
    if (!wasSelected && informer && informer->isColumnSelectable(column))
        selectRowState(row, label, true);
    const bool doubleClick = isDoubleClick();
    const int32_t treeColumn = informer ? informer->getTreeColumn() : 0;
    if (informer && informer->isColumnSelectable(column)) {
        URect band(0, label.top, getWidth(), label.bottom);
        if (entry->isMovable() && !informer->isMoveForbidden() &&
            ((options & kWideDrag) ? band.contains(p) : label.contains(p))) {
            if (!isSelected(entry))
                selectRowState(row, label, true);
            UController* c = UController::getInstance();
            if (c && c->waitForDrag()) {
                // The drag takes over the mouse until it ends, so the press is not interpreted any
                // further.
                dragSelection();
                return true;
            }
        }
        // True means that the pointer finished on another row, so the press was a sweep over
        // several rows and not a click.
        if (!wasSelected && trackSelection(p))
            return true;
        if ((options & kDefaultButton) && doubleClick) {
            pressDefaultButton();
            return true;
        }
        GTreeEntry* parent = entry->getParentEntry();
        // Tracking lets other events run, and children built on demand may have been replaced
        // meanwhile. The row is therefore fetched again by its index before entry is used further.
        if (parent && parent->childrenBuilt()) {
            GTreeRow again(index);
            if (!findRow(again) || !again.entry)
                return true;
            entry = again.entry;
            row = again;
        }
        // The second press of a double click goes on to open the row.
        if (!doubleClick && wasSelected && isSelected(entry) && !informer->isRenameForbidden() && text.contains(p)) {
            // A click on the title of a selected row starts a rename, but after a delay, since it
            // may be the first press of a double click. The next press cancels it at the top of
            // this method.
            renameLater(entry, index);
            return true;
        }
    }
    if (informer && informer->isOpenEditForbidden()) {
        // With cell edits forbidden, a double click in the tree column still expands or collapses.
        if (doubleClick && entry == currentEntry && column == treeColumn)
            toggleCurrent();
    } else if (informer && (column != treeColumn || doubleClick)) {
        URect cell = label;
        if (columns)
            columns->getColumnRangeById(column, cell.left, cell.right);
        editedEntry = entry;
        editColumn = column;
        editMode = kInformerEdit;
        // Another column is edited on a single click, the tree column on a double click. If the
        // informer declines the edit, a double click on the current entry in the tree column
        // toggles the branch instead.
        if (!informer->editCell(entry, cell, column, this, doubleClick ? 1 : 0) && doubleClick &&
            entry == currentEntry && column == treeColumn)
            toggleCurrent();
        return true;
    }
    if (informer && informer->isColumnSelectable(column) && (options & kMultiSelect))
        selectRowState(row, label, true);
    return true;
}

// Follows the mouse from a press to the release and keeps the selection in step. The answer tells
// whether the pointer ended on another row than it was pressed on; a press that hits no row, or
// one that toggled a row, answers true as well. With modifier bit 4 or 8 the row under the pointer
// is switched on or off and no tracking takes place.
bool GTreeViewerBase::trackSelection(const UPoint& p)
{
    GTreeEntry* entry = nullptr;
    int32_t pressed = -1;
    if (!rowAtPoint(p, entry, pressed))
        return true;
    GTreeRow row(entry);
    URect label;
    if (!getRowRectOf(row, label))
        return true;
    editColumn = columnAt(p.x);
    const int32_t modifiers = modifiersNow();
    if ((options & kMultiSelect) && (modifiers & (4 | 8))) {
        if (isSelected(entry))
            deselectRowState(row, label);
        else {
            selectRowState(row, label, false);
            if ((viewerFlags & kSendsEntrySelected) && getWindow()) {
                FMessage message("Entry Selected");
                message.setObjectAttribute("Viewer", this, false);
                message.setObjectAttribute("Entry", entry, false);
                getWindow()->notify(message);
            }
        }
        return true;
    }
    GTreeSelection* s = treeSelection();
    if (!s)
        return true;
    std::unique_ptr<URubberBand> band;
    if (options & kRubberSelect)
        band.reset(new URubberBand(this, URect(p.x, p.y, p.x, p.y), p, int16_t(0x8028)));
    trackingStopped = false;
    const bool crossLevel = informer && informer->allowsMultiLevelSelection();
    // Without multi-level selection a sweep selects rows with the depth of the pressed one and
    // passes over the others.
    const int32_t pressedDepth = row.depth;
    int32_t anchor = pressed, previous = -1, m = pressed;
    int32_t lastColumn = editColumn;
    std::vector<bool> before;
    UPoint pointer = p;
    for (bool firstStep = true; !trackingStopped; firstStep = false) {
        // Work is done when the pointer reaches a new row, not on each pass of the loop. previous
        // starts at -1, so the first pass does work.
        if (m != previous) {
            if (band && band->isShown())
                band->hide();
            if (options & kMultiSelect) {
                const int32_t rows = countRows();
                if (firstStep && (modifiers & 1)) {
                    if (s->getEntries().count() > 0) {
                        // Holding Shift extends from the first selected entry, if it is still a
                        // row, and not from the row pressed.
                        const int32_t first = rowOfEntry(static_cast<GTreeEntry*>(s->getEntries().at(0)));
                        if (first >= 0)
                            anchor = first;
                    }
                }
                if (firstStep && !(modifiers & 1)) {
                    GTreeRow r(m);
                    URect rr;
                    getRowRectOf(r, rr);
                    selectRowState(r, rr, true);
                    // An empty snapshot would be filled from the selection on the next step. A
                    // plain press replaces the selection, so nothing needs to be kept and the
                    // snapshot is filled with false.
                    before.assign(size_t(std::max(rows, 0)), false);
                } else {
                    if (before.empty()) {
                        before.assign(size_t(std::max(rows, 0)), false);
                        for (int32_t i = 0; i < rows; ++i) {
                            GTreeRow r(i);
                            before[size_t(i)] = findRow(r) && isSelected(r.entry);
                        }
                    }
                    // The range runs between the anchor and the pointer in either direction. With
                    // the anchor on row 2, moving to row 5 selects 2 to 5, and moving back to 4
                    // takes row 5 out again.
                    const int32_t low = std::min(anchor, m), high = std::max(anchor, m);
                    for (int32_t i = 0; i < rows; ++i) {
                        GTreeRow r(i);
                        if (!findRow(r))
                            continue;
                        URect rr;
                        getRowRect(r, rr);
                        const bool inside = i >= low && i <= high && (crossLevel || r.depth == pressedDepth);
                        // Rows that were selected when the sweep began survive outside the range,
                        // as recorded in the snapshot. On the first pass this does not apply, so a
                        // Shift press reduces the selection to the range.
                        const bool keep = firstStep ? false : before[size_t(i)];
                        if (!inside && isSelected(r.entry) && !keep)
                            deselectRowState(r, rr);
                        else if (inside && !isSelected(r.entry))
                            selectRowState(r, rr, false);
                    }
                }
            } else {
                GTreeRow r(m);
                URect rr;
                if (findRow(r)) {
                    getRowRect(r, rr);
                    selectRowState(r, rr, true);
                }
            }
            previous = m;
        } else if (editColumn != lastColumn && currentEntry && rowOfEntry(currentEntry) == m) {
            redrawRow(GTreeRow(m), false, false);
        }
        lastColumn = editColumn;
        // The button is tested after the first pass, so a quick click whose button is already up
        // still selects its row. kNoTracking ends after that pass too.
        if (!buttonHeld() || (options & kNoTracking))
            break;
        UController* c = UController::getInstance();
        if (!c || !c->yield())
            break;
        getMousePosition(pointer);
        // The pointer may be above or below the rows; the nearest existing row is taken. With 10
        // rows, a position for row 14 becomes 9, and a negative one becomes 0.
        m = std::max(0, std::min(yToRow(pointer.y), countRows() - 1));
        editColumn = columnAt(pointer.x);
        URect visible;
        getVisibleRect(visible);
        if (band) {
            if (visible.contains(pointer))
                band->track(pointer);
            else {
                // Outside the visible part the view scrolls along with the pointer; the band is
                // then shown again over the moved contents.
                makePointVisible(pointer, true);
                band->show();
            }
        }
    }
    if (band && band->isShown())
        band->hide();
    return m != pressed;
}

bool GTreeViewerBase::onMouseMove(const UPoint& p)
{
    if (options & kHoverReport)
        if (informer) {
            GTreeEntry* entry = nullptr;
            int32_t index = -1;
            rowAtPoint(p, entry, index);
            // The row number comes from the position alone, so it can be past the last row while
            // entry is null. Without columns the column is reported as -1.
            informer->mouseOver(entry, yToRow(p.y), columns ? columnAt(p.x) : -1);
        }
    return !editControl;
}

bool GTreeViewerBase::onMouseEnter(const UPoint&) { return !editControl; }

bool GTreeViewerBase::onMouseExit()
{
    if ((options & kHoverReport) && informer)
        informer->mouseOver(nullptr, -1, -1);
    return true;
}

void GTreeViewerBase::pressDefaultButton()
{
    if (UWindow* w = getWindow()) {
        // Tells the window what a control with tag 1 and value 1 would report, without needing the
        // button itself.
        UValue press;
        press.setTag(1);
        press.setValue(1);
        w->update(&press, kChanged);
    }
}

// ===========================================================================
// In-place editing

UValue* GTreeViewerBase::editValue() const
{
    auto* control = cmCast<UControl>(editControl);
    return control ? control->getValue() : nullptr;
}

// Ends the present edit and installs the given control; null just ends it. The old value is
// committed before anything is taken apart, so editedEntry, editColumn and editRect must still
// describe the old edit at that moment. The viewer keeps the caller's reference to the new control
// and releases it on the way out.
void GTreeViewerBase::setEditControl(UView* control)
{
    // The commit below can change the tree, and a rebuild reported to entryChanged() calls this
    // method again. The nested call must not take the same control apart a second time.
    if (settingEditControl)
        return;
    settingEditControl = true;
    FDependencies* dependencies = FDependencies::getInstance();
    if (UView* old = editControl) {
        UValue* value = editValue();
        // A disabled value stands for a cancelled edit and is discarded without asking the
        // informer.
        if (value && value->isEnabled()) {
            FMessage sync("SyncValue");
            old->notify(sync);
            if (informer && editRect)
                informer->commitCellEdit(editedEntry, editColumn, value, *editRect);
            else if (informer)
                informer->commitCellEdit(editedEntry, editColumn, value, URect());
        }
        // Cleared before the control is detached, so that reports it sends while being removed are
        // no longer taken for those of the active editor. Its target is cut and its deferred
        // reports are cancelled for the same reason.
        editControl = nullptr;
        const URect at = old->getSize();
        if (value) {
            value->setTarget(nullptr, 0, false);
            if (dependencies)
                dependencies->cancelDeferred(value);
        }
        old->removeDependent(this);
        removeView(old);
        old->release();
        // The strip begins at x 0, not at the left edge of the control, so the icon and lines
        // beside the field are drawn again as well.
        invalidateRect(URect(0, at.top, at.right, at.bottom));
        setFocusable(true);
        if (UController* c = UController::getInstance())
            c->setFocusView(this);
    }
    if (control) {
        auto* text = cmCast<UTextDisplay>(control);
        UValue* value = cmCast<UControl>(control) ? static_cast<UControl*>(control)->getValue() : nullptr;
        if (value && dependencies)
            dependencies->cancelDeferred(value);
        if (text && informer) {
            if (text->getTextAlignment() == 0)
                text->setTextAlignment(1);
            text->setBrush(informer->getStyle().getBackgroundBrush());
            text->setFont(informer->getDefaultFont());
        }
        editControl = control;
        addView(control);
        editTag = nextEditTag;
        // Tags count down from -1000 and start over after -10000, so editors that follow one
        // another have different tags. A reset message still under way can therefore not close the
        // editor that came after.
        nextEditTag = nextEditTag <= -10000 ? -1000 : nextEditTag - 1;
        if (value)
            value->setTarget(this, editTag, false);
        control->addDependent(this);
        if (UController* c = UController::getInstance())
            c->setFocusView(control);
        // The focus belongs to the control while it is there, so the viewer stops taking it; it
        // becomes focusable again when the edit ends.
        setFocusable(false);
    }
    settingEditControl = false;
}

void GTreeViewerBase::startCellEdit(UView* control, const URect& rect, int32_t mode)
{
    // The former edit is ended before renameRect and editRect change, since its commit passes the
    // old rectangle to the informer.
    setEditControl(nullptr);
    renameRect = rect;
    editRect = &renameRect;
    editMode = mode;
    setEditControl(control);
}

// Places a text field over the title. An entry without a data object needs to be movable; one with
// an object also needs the informer's consent. Entries without a title are refused, as there is
// nothing to put into the field.
bool GTreeViewerBase::startRename(GTreeEntry* entry, const URect& labelRect)
{
    renameRect = labelRect;
    GTree* tree = getTree();
    if (!tree || !entry || !informer || !entry->isMovable())
        return false;
    if (entry->getDataObject() && !informer->canRename(entry->getDataObject()))
        return false;
    const char* title = tree->getEntryTitle(entry);
    if (!title)
        return false;
    editedEntry = entry;
    editColumn = informer->getTreeColumn();
    editMode = kInformerEdit;
    URect r = labelRect;
    // The field starts 2 pixels before the text, so that the letters inside it stand about where
    // the title was.
    r.left += iconCellWidth(entry) - 2;
    if (isTypeOf("GTreeViewer")) {
        // In the tree the field reaches at least 5 pixels past the label and is at least 60 wide.
        // With several columns it extends to the edge of column 0, and with a single one to the
        // edge of the visible area. A label from 40 to 120 with an icon cell of 20 gives a field
        // from 58 to 125 when there are no columns.
        int32_t right = labelRect.right + 5;
        int32_t columnLeft = 0, columnRight = 0;
        if (columns && columns->countVisibleColumns() >= 2 && columns->getColumnRangeById(0, columnLeft, columnRight))
            right = std::max(right, columnRight);
        else if (columns) {
            URect visible;
            getVisibleRect(visible);
            right = std::max(right, visible.right);
        }
        r.right = std::max(right, r.left + 60);
    }
    r.top -= 2;
    r.bottom += 2;
    auto* edit = new UTextEdit(r, 3, title, FString(), -1);
    edit->setTextAlignment(1);
    setEditControl(nullptr);
    editRect = &renameRect;
    editMode = kRenameEdit;
    setEditControl(edit);
    return true;
}

// Starts a timer of one double-click interval. The entry and its index are both kept, so that
// renameNow() can check that the same entry is still on the same row. A rename that was waiting
// before is dropped.
void GTreeViewerBase::renameLater(GTreeEntry* entry, int32_t index)
{
    cancelRenameLater();
    UController* c = UController::getInstance();
    if (!c)
        return;
    renameEntry = entry;
    renameIndex = index;
    renameTimer = c->startTimer(this, 0, int32_t(platform::doubleClickTime()));
}

void GTreeViewerBase::renameNow()
{
    // Copied first, because cancelRenameLater() clears both members.
    GTreeEntry* entry = renameEntry;
    const int32_t index = renameIndex;
    cancelRenameLater();
    // Only the row still there, still selected, and while nothing else is edited.
    GTreeRow row(index);
    // The remembered pointer may be out of date, so it is compared with the entry found on the row
    // before anything is read through it.
    if (!entry || editControl || !isAttached() || !findRow(row) || row.entry != entry || !isSelected(entry))
        return;
    URect label;
    if (getRowRect(row, label))
        startRename(entry, label);
}

void GTreeViewerBase::cancelRenameLater()
{
    renameEntry = nullptr;
    renameIndex = -1;
    UTimer::stopHeld(renameTimer);
}

bool GTreeViewerBase::startRenameOf(GTreeEntry* entry)
{
    GTreeRow row(entry);
    URect label;
    return getRowRectOf(row, label) && startRename(entry, label);
}

void GTreeViewerBase::commitRename(UValue* value)
{
    GTree* tree = getTree();
    GTreeEntry* entry = editedEntry;
    if (!tree || !entry || !informer || editColumn != informer->getTreeColumn())
        return;
    FString text;
    value->toString(text);
    // Set before the entry is changed, so that reports triggered by the change do not start a
    // second rename.
    editMode = kInformerEdit;
    const char* old = tree->getEntryTitle(entry);
    // Empty text and an unchanged title leave the entry as it is, so pressing Return without
    // typing causes no change.
    if (text.isEmpty() || (old && text.equals(old)))
        return;
    // An entry with a data object is renamed by the informer, which may refuse; then nothing is
    // sorted or drawn. A plain folder carries its own title.
    if (entry->getDataObject()) {
        if (!informer->renameEntry(entry, text.text()))
            return;
    } else {
        entry->setTitle(text.text());
    }
    bool resorted = false;
    GTreeEntry* parent = entry->getParentEntry();
    if (tree->isSorted() && parent) {
        // In a sorted tree the new name can change the position among the siblings. That shifts
        // rows in all viewers of the informer, so all of them are drawn at once.
        parent->resortChild(tree, entry);
        resorted = true;
        for (int32_t i = 0; i < informer->countViewers(); ++i)
            if (auto* v = cmCast<UView>(informer->getViewerAt(i)))
                v->drawNow();
    }
    recalcSize(true, true);
    if (entry->childrenBuilt()) {
        for (int32_t i = 0; i < informer->countViewers(); ++i)
            if (auto* v = cmCast<UView>(informer->getViewerAt(i)))
                v->invalidate();
    } else if (!resorted) {
        // Nothing moved, so this viewer needs the strip of the edited row alone. The other viewers
        // show the entry in places unknown here and are invalidated as a whole.
        if (editRect)
            invalidateRect(URect(0, editRect->top, getWidth(), editRect->bottom));
        for (int32_t i = 0; i < informer->countViewers(); ++i)
            if (auto* v = cmCast<UView>(informer->getViewerAt(i)); v && v != this)
                v->invalidate();
    }
}

// ===========================================================================
// Commands

int32_t GTreeViewerBase::notify(FMessage& message)
{
    if (message.isNamed("Timer") && renameTimer && message.getObjectAttribute("Timer") == renameTimer) {
        renameNow();
        return 1;
    }
    if (message.isNamed("ResetEditControl")) {
        // The message was posted earlier, and the editor may have gone or been replaced since. It
        // is used up in either case.
        if (!editControl || message.getIntAttribute("Tag") != editTag)
            return 1;
        if (message.getIntAttribute("Canceled") > 0)
            if (UValue* value = editValue())
                value->setEnabled(false);
        setEditControl(nullptr);
        if (!buttonHeld())
            editRow = -1;
        return 1;
    }
    if (message.isNamed("ContextMenu")) {
        if (UController::getLastMouseButtons() == 4) {
            if (UController* c = UController::getInstance())
                c->setFocusView(this);
            if (auto* where = cmCast<UPoint>(message.getObjectAttribute("Where"))) {
                GTreeEntry* entry = nullptr;
                int32_t row = -1;
                // A right click on an unselected row selects it, so that the menu refers to what
                // was clicked. On a selected row the selection stays, and the menu applies to all
                // of it. The answer of 0 leaves the message open for others.
                if (rowAtPoint(*where, entry, row) && !isSelected(entry))
                    trackSelection(*where);
            }
        }
        return 0;
    }
    const bool interpret = message.isNamed("Interpret");
    if (!interpret && !message.isNamed("CanInterpret"))
        return GViewer::notify(message);
    auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
    if (!action || !action->getCategory().equals("Edit"))
        return GViewer::notify(message);
    const FString& name = action->getName();
    GTree* tree = getTree();
    if (name.equals("Delete")) {
        if (!selection || selection->count() == 0)
            return 0;
        return interpret ? (deleteSelection(action, false), 1) : 1;
    }
    if (name.equals("Select All")) {
        if (!(options & kMultiSelect))
            return 0;
        return interpret ? (selectAllRows(true), 2) : 1;
    }
    if (name.equals("Select None")) {
        if (!interpret)
            return selection && selection->count() > 0 ? 1 : 0;
        selectAllRows(false);
        return 1;
    }
    if (name.equals("Copy")) {
        // -1 tells that the command does not apply to this viewer, as opposed to 0, with which it
        // applies but has nothing to work on at present.
        if (!selection || !informer || !informer->servesClipboard())
            return -1;
        if (selection->count() == 0)
            return 0;
        if (!interpret)
            return 1;
        UDataPackage& clipboard = getClipboardPackage();
        // The old contents are removed just before the new ones go in; with an empty selection the
        // clipboard was left untouched above.
        clipboard.removeAll();
        CmIterator* it = selection->newIterator();
        for (it->first(); !it->done();)
            if (CmObject* object = it->next())
                clipboard.add(object);
        delete it;
        return 1;
    }
    if (name.equals("Paste")) {
        if (!selection || !informer || !informer->servesClipboard() || !currentEntry || !tree)
            return -1;
        UDataPackage& clipboard = getClipboardPackage();
        CmLinkedList candidates;
        candidates.setOwnership(CmContainer::kShared);
        // The objects that the tree would let drop on the current entry are collected for the
        // question and for the execution alike. The question is answered from their number, before
        // the informer is asked to take them over.
        for (int32_t i = clipboard.count() - 1; i >= 0; --i)
            if (CmObject* object = clipboard.get(i, nullptr); object && tree->canDrop(currentEntry, object))
                candidates.add(object);
        if (!interpret)
            return candidates.count() > 0 ? 1 : 0;
        CmLinkedList taken;
        taken.setOwnership(CmContainer::kShared);
        if (!informer->takeDroppedObjects(candidates, taken) || taken.count() == 0)
            return 0;
        insertObjects(currentEntry, taken, "Insert");
        return 1;
    }
    if (name.equals("Open")) {
        if (!currentEntry || !informer || informer->isOpenEditForbidden())
            return 0;
        if (!interpret)
            return 1;
        GTreeRow row(currentEntry);
        URect cell;
        // The row supplies the top and bottom of the cell, the column list its left and right.
        // Without columns the rectangle of the label is used.
        getRowRectOf(row, cell);
        if (columns)
            columns->getColumnRangeById(informer->getTreeColumn(), cell.left, cell.right);
        editedEntry = currentEntry;
        editColumn = informer->getTreeColumn();
        editMode = kInformerEdit;
        informer->editCell(currentEntry, cell, editColumn, this, 4);
        return 1;
    }
    return interpret ? 0 : 0;
}

void GTreeViewerBase::performCommand(GTreeCommand* command, GAction* action, const char* description)
{
    // Through the processor of the edit controller, which keeps the step for
    // Undo; without edit unit the command keeps the default processor it was
    // made with (none where no application made one).
    (void)action;
    GEditController* edit = editUnit ? editUnit->getEditController() : nullptr;
    command->perform(translateText(description), edit ? edit->getActionProcessor() : nullptr);
}

// Children built on demand are changed through the tree, followed by a deferred report and without
// a command. Otherwise each object gets an insert command, and a macro joins them into one step.
void GTreeViewerBase::insertObjects(GTreeEntry* target, CmContainer& objects, const char* description)
{
    GTree* tree = getTree();
    if (!tree || !target)
        return;
    if (target->childrenBuilt()) {
        tree->dropObjects(target, objects);
        tree->deferChanged(kChanged);
        return;
    }
    auto* macro = new GTreeMacroCommand(tree);
    for (int32_t i = 0, n = objects.count(); i < n; ++i)
        macro->getCommands().add(new GTreeInsertCommand(tree, target, objects.at(i), nullptr, false));
    performCommand(macro, nullptr, description);
    macro->release();
}

// Removes the selected entries and then selects the row that moves into their place. checkOnly
// answers whether there is something to delete, without looking at whether the entries may be
// removed.
int32_t GTreeViewerBase::deleteSelection(GAction* action, bool checkOnly)
{
    GTreeSelection* s = treeSelection();
    GTree* tree = getTree();
    if (!s || s->getEntries().count() == 0 || !tree || !informer)
        return 0;
    if (checkOnly)
        return 1;
    int32_t firstRow = -1;
    for (int32_t i = 0, n = s->getEntries().count(); i < n; ++i) {
        const int32_t r = rowOfEntry(static_cast<GTreeEntry*>(s->getEntries().at(i)));
        // The topmost selected row is noted while the entries are still there. Rows that are
        // hidden have no number and are passed over.
        if (r >= 0 && (firstRow < 0 || r < firstRow))
            firstRow = r;
    }
    CmLinkedList entries;
    entries.setOwnership(CmContainer::kShared);
    GTreeEntry* commonParent = nullptr;
    bool stopped = false;
    for (int32_t i = 0, n = s->getEntries().count(); i < n && !stopped; ++i) {
        auto* e = static_cast<GTreeEntry*>(s->getEntries().at(i));
        if (e == tree->getRoot())
            continue;
        GTreeEntry* parent = e->getParentEntry();
        // Entries with different parents can go together as long as none of the two parents has
        // its children built on demand, since that kind is removed in one call to the tree. A
        // mixture stops the whole deletion, and nothing is removed. The root is skipped above.
        if (commonParent && parent != commonParent &&
            ((parent && parent->childrenBuilt()) || commonParent->childrenBuilt()))
            stopped = true;
        else {
            if (!commonParent)
                commonParent = parent;
            entries.add(e);
        }
    }
    if (entries.count() == 0 || stopped)
        return 1;
    // The informer may do the work itself: 1 means that it has, 0 that the removal is left to the
    // code below, and any other answer ends the command here.
    const int32_t answer = informer->deleteEntries(entries);
    if (answer != 0 && answer != 1)
        return 1;
    if (answer == 0) {
        CmLinkedList removable;
        removable.setOwnership(CmContainer::kShared);
        for (int32_t i = 0, n = entries.count(); i < n; ++i)
            if (auto* e = static_cast<GTreeEntry*>(entries.at(i)); tree->canRemoveEntry(e, false))
                removable.add(e);
        if (removable.count() == 0)
            return 1;
        if (commonParent && commonParent->childrenBuilt()) {
            if (!tree->removeEntries(removable))
                return 1;
            tree->deferChanged(kChanged);
        } else {
            auto* macro = new GTreeMacroCommand(tree);
            for (int32_t i = 0, n = removable.count(); i < n; ++i)
                macro->getCommands().add(
                    new GTreeRemoveCommand(tree, static_cast<GTreeEntry*>(removable.at(i)), false));
            performCommand(macro, action, "Remove");
            macro->release();
        }
    }
    // Deferred reports are delivered now, so that the expansion, the size and the rows are up to
    // date before the rows are counted.
    if (FDependencies* d = FDependencies::getInstance())
        d->flushDeferred();
    setSelectionNotifying(false);
    if (selection)
        selection->removeAll();
    currentEntry = nullptr;
    const int32_t rows = countRows();
    // With rows 4 and 6 of 10 deleted, row 4 of the remaining 8 is selected. After the last row,
    // 9, was deleted, min(9, 8) gives the new last one.
    if (rows > 0 && firstRow >= 0)
        selectRow(GTreeRow(std::min(firstRow, rows - 1)), true);
    setSelectionNotifying(true);
    return 1;
}

bool GTreeViewerBase::createFolder(GTreeEntry* parent)
{
    GTree* tree = getTree();
    if (!tree || !parent)
        return false;
    auto* command = new GTreeInsertCommand(tree, parent, nullptr, translateText("New Folder"), false);
    performCommand(command, nullptr, "Create Folder");
    // Read before the release, because the command may go with its last reference. It is null when
    // no entry was made.
    GTreeEntry* created = command->getEntry();
    command->release();
    if (!created)
        return false;
    // The viewers hear of the new entry before it is selected and its title is opened for editing.
    if (FDependencies* d = FDependencies::getInstance())
        d->flushDeferred();
    selectRow(GTreeRow(created), true);
    startRenameOf(created);
    return true;
}

// Selects the entries the predicate accepts and shows them in a tree that is otherwise collapsed.
// When none is found, the tree, the selection and the current entry stay unchanged. The first hit
// becomes the current entry and is scrolled to.
bool GTreeViewerBase::selectMatching(bool (*predicate)(GTreeEntry* entry, void* user), void* user)
{
    GTree* tree = getTree();
    if (!tree)
        return false;
    CmLinkedList found;
    if (!tree->collectEntries(predicate, user, found) || found.count() == 0)
        return false;
    // Everything is collapsed after the search and before the loop, which then opens the branches
    // that lead to a hit.
    tree->expandAll(false);
    getSelection()->removeAll();
    for (int32_t i = 0, n = found.count(); i < n; ++i) {
        auto* e = static_cast<GTreeEntry*>(found.at(i));
        getSelection()->add(e);
        std::vector<GTreeEntry*> chain;
        for (GTreeEntry* p = e->getParentEntry(); p; p = p->getParentEntry())
            chain.push_back(p);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            tree->setExpanded(*it, true);
    }
    recalcSize(true, true);
    currentEntry = static_cast<GTreeEntry*>(found.at(0));
    drawNow();
    scrollRowIntoView(rowOfEntry(currentEntry));
    return true;
}

// Tries three things in turn: an edit by the informer, a rename, and at last expanding or
// collapsing. With cell edits forbidden the first two are left out.
bool GTreeViewer::activateCurrent()
{
    if (!currentEntry || !informer)
        return false;
    if (!informer->isOpenEditForbidden()) {
        GTreeRow row(currentEntry);
        URect cell;
        getRowRectOf(row, cell);
        if (columns)
            columns->getColumnRangeById(0, cell.left, cell.right);
        editedEntry = currentEntry;
        editColumn = 0;
        editMode = kInformerEdit;
        if (informer->editCell(currentEntry, cell, 0, this, 0))
            return true;
        if (!informer->isRenameForbidden() && startRenameOf(currentEntry))
            return true;
    }
    toggleCurrent();
    return true;
}

// ===========================================================================
// Drag and drop

bool GTreeViewerBase::getSelectionRect(GSelection* s, URect& out)
{
    out = URect(0, 0, 0, 0);
    auto* ts = s && s->isTypeOf("GTreeSelection") ? static_cast<GTreeSelection*>(s) : nullptr;
    if (!ts)
        return true;
    bool any = false;
    for (int32_t i = 0, n = ts->getEntries().count(); i < n; ++i) {
        GTreeRow row(static_cast<GTreeEntry*>(ts->getEntries().at(i)));
        URect r;
        if (!getRowRectOf(row, r))
            continue;
        // The first rectangle is copied, not joined, or the origin would be part of every result.
        if (!any)
            out = r;
        else
            out.join(r);
        any = true;
    }
    return true;
}

void GTreeViewerBase::dragSelection()
{
    auto* pack = new UDragPack(getSelection(), this, 0);
    URect r;
    getSelectionRect(selection, r);
    URect visible;
    getVisibleRect(visible);
    // The outline of the drag is limited to the part of the selection that can be seen.
    r.intersect(visible);
    pack->setDragRect(r);
    pack->doDragDrop();
    pack->release();
    // The drag is over by now, whether something was dropped or not, so the mark for the drop
    // target must not remain.
    if (informer)
        informer->setDropTarget(nullptr);
}

// Finds out what is being dragged. For a drag that began here it is this viewer's selection, for
// one from another selection the contents of that, and otherwise the objects in the package
// itself. Those are added from the last to the first.
void GTreeViewerBase::collectDragged(UDragPack* pack, CmContainer& out)
{
    if (pack->isSourceView(this)) {
        if (CmIterator* it = selection ? selection->newIterator() : nullptr) {
            for (it->first(); !it->done();)
                if (CmObject* object = it->next())
                    out.add(object);
            delete it;
        }
        return;
    }
    if (GSelection* dragged = findPackageSelection(pack)) {
        if (CmIterator* it = dragged->newIterator()) {
            for (it->first(); !it->done();)
                if (CmObject* object = it->next())
                    out.add(object);
            delete it;
        }
        return;
    }
    for (int32_t i = pack->count() - 1; i >= 0; --i)
        if (CmObject* object = pack->get(i, nullptr))
            out.add(object);
}

// Asks twice: first with a null object, whether the target takes anything at all, then object by
// object until one is accepted with the answer 1. One suitable object is enough; onDrop() sorts
// out the others. A folder without a data object stands for itself as the target.
bool GTreeViewerBase::acceptsDrop(GTreeEntry* candidate, CmContainer& dragged)
{
    if (!candidate || !informer || (!candidate->hasChildEntries() && !candidate->getDataObject() &&
                                    !candidate->mayHaveChildren()))
        return false;
    CmObject* target = candidate->getDataObject() ? candidate->getDataObject() : candidate;
    if (!informer->canDrop(nullptr, target))
        return false;
    for (int32_t i = 0, n = dragged.count(); i < n; ++i)
        if (informer->canDrop(dragged.at(i), target) == 1)
            return true;
    return false;
}

GTreeEntry* GTreeViewerBase::findDropTarget(const UPoint& p, CmContainer& dragged, bool& onRow)
{
    GTree* tree = getTree();
    onRow = false;
    if (!tree || countRows() == 0)
        return nullptr;
    GTreeEntry* entry = nullptr;
    int32_t index = -1;
    // Below the rows the root is the one possible target. onRow stays false there, which lets the
    // caller tell this case apart.
    if (!rowAtPoint(p, entry, index))
        return acceptsDrop(tree->getRoot(), dragged) ? tree->getRoot() : nullptr;
    onRow = true;
    // From the row under the pointer the search goes up row by row to the first that accepts. If
    // the pointer is on leaf 6 and rows 6 and 5 refuse, the folder on row 4 is taken. With
    // kExactDrop the pointed row is the sole candidate.
    for (int32_t i = index; i >= 0; --i) {
        GTreeRow row(i);
        if (findRow(row) && acceptsDrop(row.entry, dragged))
            return row.entry;
        if (options & kExactDrop)
            break;
    }
    return nullptr;
}

void GTreeViewerBase::clearDropTarget()
{
    if (!informer)
        return;
    GTreeEntry* old = informer->getDropTarget();
    // The member is cleared before the row is drawn, because drawRowContents() colours the entry
    // that the informer names as the target.
    informer->setDropTarget(nullptr);
    if (old)
        drawEntryRow(nullptr, old, true, false);
}

// Besides answering, it moves the highlight: the target is kept in the informer, where drawing and
// onDrop() find it. The answer is false over the empty area even when the root would take the
// drop; the target is noted nonetheless.
bool GTreeViewerBase::canAcceptDrop(const UPoint& p, UDragPack* pack)
{
    if (!pack || !informer || countRows() == 0)
        return false;
    CmLinkedList dragged;
    dragged.setOwnership(CmContainer::kShared);
    collectDragged(pack, dragged);
    bool onRow = false;
    GTreeEntry* target = findDropTarget(p, dragged, onRow);
    if (target != informer->getDropTarget()) {
        const bool own = pack->isSourceView(this);
        // For a drag from this viewer the drag picture is hidden while the rows beneath it are
        // drawn, so that it leaves no traces.
        if (own)
            pack->hideFeedback();
        clearDropTarget();
        informer->setDropTarget(target);
        if (target)
            drawEntryRow(nullptr, target, true, false);
        if (own)
            pack->showFeedback();
    }
    return onRow && target;
}

bool GTreeViewerBase::onDragLeave(const UPoint& p, UDragPack* pack)
{
    GViewer::onDragLeave(p, pack);
    clearDropTarget();
    return true;
}

// Answers 0 when nothing was dropped, 1 for a move within this viewer and 2 for objects inserted
// from outside.
int32_t GTreeViewerBase::onDrop(const UPoint& p, UDragPack* pack)
{
    GTree* tree = getTree();
    if (!pack || !informer || !tree)
        return 0;
    // Fetched before clearDropTarget() empties it. If no target was noted while dragging, it is
    // looked for again at the point of the drop.
    GTreeEntry* target = informer->getDropTarget();
    if (!target) {
        CmLinkedList dragged;
        dragged.setOwnership(CmContainer::kShared);
        collectDragged(pack, dragged);
        bool onRow = false;
        target = findDropTarget(p, dragged, onRow);
    }
    clearDropTarget();
    if (!target)
        return 0;
    informer->setDropTarget(nullptr);
    if (pack->isSourceView(this)) {
        GTreeSelection* s = treeSelection();
        if (!s)
            return 0;
        CmLinkedList moving;
        moving.setOwnership(CmContainer::kShared);
        bool builtSeen = false, builtParents = false;
        for (int32_t i = 0, n = s->getEntries().count(); i < n; ++i) {
            auto* e = static_cast<GTreeEntry*>(s->getEntries().at(i));
            GTreeEntry* parent = e->getParentEntry();
            // The root has no parent and cannot be moved; with it in the selection, the whole drop
            // is refused.
            if (!parent)
                return 0;
            if (parent->childrenBuilt())
                builtSeen = builtParents = true;
            else if (builtSeen)
                return 0;
            if (tree->canMoveEntry(e, target))
                moving.add(e);
        }
        if (moving.count() == 0)
            return 0;
        // The informer may carry out the move itself. Otherwise children built on demand are moved
        // through the tree with a deferred report, and ordinary entries through a macro that forms
        // one step.
        if (!informer->moveEntries(moving, target)) {
            if (builtParents) {
                tree->moveEntries(moving, target);
                tree->deferChanged(kChanged);
            } else {
                auto* macro = new GTreeMacroCommand(tree);
                for (int32_t i = 0, n = moving.count(); i < n; ++i)
                    macro->getCommands().add(
                        new GTreeMoveCommand(tree, static_cast<GTreeEntry*>(moving.at(i)), target, false));
                performCommand(macro, nullptr, "Move");
                macro->release();
            }
        }
        return 1;
    }
    CmLinkedList dropped;
    dropped.setOwnership(CmContainer::kShared);
    collectDragged(pack, dropped);
    CmLinkedList candidates;
    candidates.setOwnership(CmContainer::kShared);
    // acceptsDrop() was content with one suitable object, so the tree is asked about each object
    // here and the unsuitable ones are left out.
    for (int32_t i = 0, n = dropped.count(); i < n; ++i)
        if (tree->canDrop(target, dropped.at(i)))
            candidates.add(dropped.at(i));
    CmLinkedList taken;
    taken.setOwnership(CmContainer::kShared);
    if (!informer->takeDroppedObjects(candidates, taken) || taken.count() == 0)
        return 0;
    insertObjects(target, taken, "Insert");
    return 2;
}
