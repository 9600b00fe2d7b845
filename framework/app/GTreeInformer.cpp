#include "framework/app/GTreeInformer.h"

#include "framework/app/GModel.h"

#include <algorithm>
#include <memory>

#include "framework/app/GSelection.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeIterator.h"
#include "framework/core/CmContainer.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"
#include "platform/Text.h"

namespace {

bool drawingSelectedRow = false;

UColor informerSchemeColor(UScheme* scheme, const char* name)
{
    return scheme ? scheme->getColor(UScheme::findColorIndex(name)) : UColor::standard(0);
}

} // namespace

// ---- GTreeInformerStyle ----

GTreeInformerStyle::GTreeInformerStyle()
{
    reset();
}

GTreeInformerStyle::GTreeInformerStyle(const GTreeInformerStyle& other)
{
    *this = other;
}

GTreeInformerStyle& GTreeInformerStyle::operator=(const GTreeInformerStyle& other)
{
    if (&other == this)
        return *this;
    releaseOwned();
    focusColor = other.focusColor;
    selectBackColor = other.selectBackColor;
    expansionBoxColor = other.expansionBoxColor;
    dragColor = other.dragColor;
    folderColor = other.folderColor;
    lineColor = other.lineColor;
    lineHighColor = other.lineHighColor;
    columnLineColor = other.columnLineColor;
    selectTextColor = other.selectTextColor;
    folderIcon = other.folderIcon;
    openFolderIcon = other.openFolderIcon;
    scheme = other.scheme;
    copyOwned(other);
    return *this;
}

GTreeInformerStyle::~GTreeInformerStyle()
{
    releaseOwned();
}

void GTreeInformerStyle::releaseOwned()
{
    cmDrop(backgroundBrush);
    backgroundBrush = nullptr;
    cmDrop(font);
    font = nullptr;
}

void GTreeInformerStyle::copyOwned(const GTreeInformerStyle& other)
{
    if (other.backgroundBrush)
        backgroundBrush = new (std::nothrow) UBrush(*other.backgroundBrush);
    if (other.font)
        font = new (std::nothrow) UFont(*other.font);
}

void GTreeInformerStyle::reset()
{
    releaseOwned();
    scheme = UScheme::getCurrent();
    focusColor = informerSchemeColor(scheme, "focus");
    selectBackColor = informerSchemeColor(scheme, "listselect");
    if (focusColor == selectBackColor)
        focusColor = UColor::standard(12);
    expansionBoxColor = UColor::standard(1);
    dragColor = UColor::standard(9);
    folderColor = UColor::standard(24);
    lineColor = UColor::standard(9);
    lineHighColor = UColor::standard(1);
    columnLineColor = UColor::standard(7);
    selectTextColor = informerSchemeColor(scheme, "listselecttext");
    folderIcon = nullptr;
    openFolderIcon = nullptr;
}

void GTreeInformerStyle::setBackgroundBrush(const UBrush& brush)
{
    cmDrop(backgroundBrush);
    backgroundBrush = new (std::nothrow) UBrush(brush);
}

void GTreeInformerStyle::setBackgroundColor(int32_t standardIndex)
{
    cmDrop(backgroundBrush);
    backgroundBrush = new (std::nothrow) UBrush(standardIndex);
}

const UBrush& GTreeInformerStyle::getBackgroundBrush() const
{
    static const UBrush fallback;
    if (backgroundBrush)
        return *backgroundBrush;
    return scheme ? scheme->getBrush(UScheme::findColorIndex("listback")) : fallback;
}

void GTreeInformerStyle::setFont(const UFont& value)
{
    cmDrop(font);
    font = new (std::nothrow) UFont(value);
}

void GTreeInformerStyle::setIcons(UBitmap* closed, UBitmap* open)
{
    folderIcon = closed;
    openFolderIcon = open;
}

// ---- GTreeInformer: construction ----

GTreeInformer::GTreeInformer()
{
    viewers.setOwnership(CmContainer::kNotOwned);
}

GTreeInformer::GTreeInformer(GTree* tree, int32_t flags) : tree(tree), flags(flags)
{
    viewers.setOwnership(CmContainer::kNotOwned);
    if (tree) {
        if (!tree->getInformer())
            tree->setInformer(this);
        tree->addReference();
    }
}

GTreeInformer::GTreeInformer(const GTreeInformer& other)
    : CmObject(), tree(other.tree), dropTarget(other.dropTarget), flags(other.flags), style(other.style)
{
    viewers.setOwnership(CmContainer::kNotOwned);
    viewers.addAll(other.viewers);
    if (tree)
        tree->addReference();
}

GTreeInformer::~GTreeInformer()
{
    if (tree) {
        if (tree->getInformer() == this)
            tree->setInformer(nullptr);
        tree->removeReference();
        tree = nullptr;
    }
    viewers.removeAll();
}

// ---- Viewers and changes ----

bool GTreeInformer::addViewer(CmObject* viewer)
{
    return viewer && !viewers.containsIdentical(viewer) && viewers.append(viewer);
}

bool GTreeInformer::removeViewer(CmObject* viewer)
{
    return viewer && viewers.removeElement(viewer);
}

CmObject* GTreeInformer::getViewerAt(int32_t index) const
{
    return index >= 0 && index < viewers.count() ? viewers.at(index) : nullptr;
}

namespace {

std::vector<CmObject*> informerElementsOf(const CmContainer& list)
{
    std::vector<CmObject*> all;
    CmIterator* it = list.newIterator();
    while (it && !it->done())
        all.push_back(it->next());
    delete it;
    return all;
}

} // namespace

void GTreeInformer::notifyEntryChanged(CmObject* object, bool redraw, bool structure)
{
    if (!object || !tree)
        return;
    GTreeEntry* entry = cmCast<GTreeEntry>(object);
    if (!entry)
        entry = tree->findEntryOf(object);
    if (!entry)
        return;
    // Viewers may let go of the entry while they are told.
    releaseObjectPointer hold(entry);
    entry->addReference();
    const std::vector<CmObject*> told = informerElementsOf(viewers);
    if (structure && entry->childrenBuilt()) {
        entry->setRebuilding(true);
        for (CmObject* viewer : told)
            viewer->update(entry, 0);
        entry->setRebuilding(false);
        tree->rebuildChildren(entry);
        if (entry == tree->getRoot() && !entry->isExpanded())
            tree->setExpanded(entry, true);
    } else if (tree->isSorted()) {
        GTreeEntry* parent = entry->getParentEntry();
        if (parent && parent->isSorted() && entry->isInParent()) {
            GTreeEntry* before = entry->getPreviousSibling();
            GTreeEntry* after = entry->getNextSibling();
            parent->resortChild(tree, entry);
            if (entry->getPreviousSibling() != before || entry->getNextSibling() != after)
                entry->setMoved(true);
        }
    }
    const int32_t code = (structure ? 0x200 : 0) | (redraw ? 0x100 : 0);
    UWindow* window = nullptr;
    bool marked = false;
    if (redraw) {
        for (CmObject* viewer : told) {
            UView* view = cmCast<UView>(viewer);
            if (view && (window = view->getWindow()) != nullptr)
                break;
        }
        if (window) {
            marked = window->isOffscreenDrawn();
            window->setOffscreenDrawn(true);
        }
    }
    for (CmObject* viewer : told)
        viewer->update(entry, code);
    if (window && !marked) {
        window->setOffscreenDrawn(false);
        window->redraw(false);
    }
    entry->setMoved(false);
}

bool GTreeInformer::collectSelectedObjects(CmContainer& list, bool objectsOnly, CmObject* viewer)
{
    bool grew = false;
    for (CmObject* v : informerElementsOf(viewers)) {
        if (viewer && v != viewer)
            continue;
        GSelection* selection = GSelection::selectionOfViewer ? GSelection::selectionOfViewer(v) : nullptr;
        if (!selection || selection->isEmpty())
            continue;
        CmIterator* it = objectsOnly ? selection->newIterator() : selection->newElementIterator();
        while (it && !it->done()) {
            CmObject* element = it->next();
            if (!element || (objectsOnly && element->isTypeOf(GTreeEntry::kClassName)))
                continue;
            if (!list.containsIdentical(element) && list.add(element))
                grew = true;
        }
        delete it;
    }
    return grew;
}

CmObject* GTreeInformer::findAncestorObject(GTreeEntry* entry, const char* className) const
{
    if (!className)
        return nullptr;
    for (GTreeEntry* e = entry; e; e = e->getParentEntry())
        if (e->getDataObject() && e->getDataObject()->isTypeOf(className))
            return e->getDataObject();
    return nullptr;
}

CmObject* GTreeInformer::findAncestorObjectOf(CmObject* object, const char* className) const
{
    if (!tree)
        return nullptr;
    GTreeEntry* entry = tree->findEntryByEqualData(object);
    return entry ? findAncestorObject(entry->getParentEntry(), className) : nullptr;
}

UFont& GTreeInformer::getDefaultFont()
{
    static UFont font;
    if (style.font)
        font = *style.font;
    else if (style.scheme)
        font = style.scheme->getFont(UScheme::findFontIndex("list"));
    if (drawingSelectedRow)
        font.setColor(style.selectTextColor);
    return font;
}

void GTreeInformer::setDrawingSelectedRow(bool state)
{
    drawingSelectedRow = state;
}

// ---- Defaults ----

const char* GTreeInformer::modelTitle(CmObject* object)
{
    auto* model = cmCast<GModel>(object);
    return model ? model->getName().text() : nullptr;
}

int32_t GTreeInformer::modelIcon(CmObject*, bool, UBitmap*& bitmap)
{
    bitmap = nullptr;
    return 0;
}

const char* GTreeInformer::getTitle(CmObject* object)
{
    return modelTitle(object);
}

bool GTreeInformer::renameEntry(GTreeEntry*, const char*) { return false; }

int32_t GTreeInformer::getIcon(CmObject* object, bool open, UBitmap*& bitmap)
{
    return modelIcon(object, open, bitmap);
}

bool GTreeInformer::getEntryIcon(GTreeEntry*, bool, UBitmap*& bitmap)
{
    bitmap = nullptr;
    return false;
}

bool GTreeInformer::drawCell(GTreeEntry*, UDrawPort&, const URect&, int32_t, int32_t) { return false; }
bool GTreeInformer::setupColumns(CmObject*, UColumnList&, bool) { return false; }
bool GTreeInformer::isColumnSelectable(int32_t) { return true; }
bool GTreeInformer::editCell(GTreeEntry*, const URect&, int32_t, CmObject*, int32_t) { return false; }
bool GTreeInformer::commitCellEdit(GTreeEntry*, int32_t, CmObject*, const URect&) { return false; }
bool GTreeInformer::mayHaveChildren(CmObject*, GTreeEntry*) { return false; }
bool GTreeInformer::isEntryVisible(GTreeEntry*) { return true; }
bool GTreeInformer::getChildObjects(CmObject*, CmContainer&, int32_t&) { return false; }
bool GTreeInformer::getChildEntries(GTreeEntry*, CmContainer&, int32_t&) { return false; }
int32_t GTreeInformer::countChildObjects(CmObject*, bool) { return -1; }
bool GTreeInformer::insertObjects(CmContainer&, GTreeEntry*) { return false; }
bool GTreeInformer::removeObjects(CmContainer&, CmObject*) { return true; }
bool GTreeInformer::moveObjects(CmContainer&, CmObject*, CmObject*) { return true; }
int32_t GTreeInformer::deleteEntries(CmContainer&) { return 0; }
bool GTreeInformer::moveEntries(CmContainer&, GTreeEntry*) { return false; }

bool GTreeInformer::takeDroppedObjects(CmContainer& dropped, CmContainer& out)
{
    for (CmObject* object : informerElementsOf(dropped))
        out.add(object);
    return true;
}

int32_t GTreeInformer::canDrop(CmObject*, CmObject*) { return 1; }
bool GTreeInformer::canRemove(CmObject*, bool) { return true; }
bool GTreeInformer::canRename(CmObject*) { return true; }
int32_t GTreeInformer::getTreeColumn() { return 0; }
bool GTreeInformer::expandMarkClicked(GTreeEntry*) { return false; }

int32_t GTreeInformer::compareEntries(GTreeEntry* a, GTreeEntry* b)
{
    if (!a || !b)
        return 0;
    const bool aFolder = a->hasChildren();
    const bool bFolder = b->hasChildren();
    if (aFolder != bFolder)
        return aFolder ? -1 : 1;
    const char* ta = a->getDataObject() ? getTitle(a->getDataObject()) : nullptr;
    const char* tb = b->getDataObject() ? getTitle(b->getDataObject()) : nullptr;
    // The platform's fold, not the C library's: a host's locale must not
    // change the order of a stored tree.
    return platform::compareNoCase(ta ? ta : "", tb ? tb : "");
}

void GTreeInformer::saveSelection(CmObject*, CmContainer&) {}
CmObject* GTreeInformer::saveFocus(GTreeEntry*) { return nullptr; }
GTreeEntry* GTreeInformer::restoreFocus(GTreeEntry*, CmObject*) { return nullptr; }
void GTreeInformer::restoreSelection(GTreeEntry*, CmObject*, CmContainer&) {}
void GTreeInformer::mouseOver(GTreeEntry*, int32_t, int32_t) {}
CmObject* GTreeInformer::mapSelectedObject(CmObject* object) { return object; }
GTree* GTreeInformer::getTree() { return tree; }
void GTreeInformer::selectionChanged(CmObject*, int32_t, intptr_t) {}

// ---- GTreeObjectsInformer ----

GTreeObjectsInformer::GTreeObjectsInformer()
{
    informers.setOwnership(CmContainer::kOwned);
}

GTreeObjectsInformer::GTreeObjectsInformer(GTree* tree, int32_t flags) : GTreeInformer(tree, flags)
{
    informers.setOwnership(CmContainer::kOwned);
}

GTreeObjectsInformer::GTreeObjectsInformer(const GTreeObjectsInformer& other)
    : GTreeInformer(other), informers(other.informers)
{
}

GTreeObjectsInformer::~GTreeObjectsInformer()
{
    informers.removeAll();
}

bool GTreeObjectsInformer::addInformer(GTreeInformer* informer)
{
    return informer && informers.append(informer);
}

template <class Ask>
bool GTreeObjectsInformer::anyInformer(Ask ask) const
{
    for (CmObject* o : informerElementsOf(informers))
        if (ask(static_cast<GTreeInformer*>(o)))
            return true;
    return false;
}

const char* GTreeObjectsInformer::getTitle(CmObject* object)
{
    if (!object)
        return nullptr;
    const char* title = nullptr;
    anyInformer([&](GTreeInformer* i) { return (title = i->getTitle(object)) != nullptr; });
    return title ? title : modelTitle(object);
}

bool GTreeObjectsInformer::renameEntry(GTreeEntry* entry, const char* text)
{
    return entry && text && anyInformer([&](GTreeInformer* i) { return i->renameEntry(entry, text); });
}

int32_t GTreeObjectsInformer::getIcon(CmObject* object, bool open, UBitmap*& bitmap)
{
    bitmap = nullptr;
    if (!object)
        return 0;
    int32_t answer = 0;
    if (anyInformer([&](GTreeInformer* i) { return (answer = i->getIcon(object, open, bitmap)) > 0; }))
        return answer;
    return modelIcon(object, open, bitmap);
}

bool GTreeObjectsInformer::getEntryIcon(GTreeEntry* entry, bool open, UBitmap*& bitmap)
{
    if (anyInformer([&](GTreeInformer* i) { return i->getEntryIcon(entry, open, bitmap); }))
        return true;
    bitmap = nullptr;
    return false;
}

bool GTreeObjectsInformer::drawCell(GTreeEntry* entry, UDrawPort& port, const URect& rect, int32_t columnId,
                                    int32_t row)
{
    return entry && anyInformer([&](GTreeInformer* i) { return i->drawCell(entry, port, rect, columnId, row); });
}

bool GTreeObjectsInformer::setupColumns(CmObject* object, UColumnList& columns, bool forFolder)
{
    return anyInformer([&](GTreeInformer* i) { return i->setupColumns(object, columns, forFolder); });
}

bool GTreeObjectsInformer::editCell(GTreeEntry* entry, const URect& cell, int32_t columnId, CmObject* viewer,
                                    int32_t kind)
{
    return entry && viewer &&
           anyInformer([&](GTreeInformer* i) { return i->editCell(entry, cell, columnId, viewer, kind); });
}

bool GTreeObjectsInformer::commitCellEdit(GTreeEntry* entry, int32_t columnId, CmObject* value, const URect& cell)
{
    return entry && anyInformer([&](GTreeInformer* i) { return i->commitCellEdit(entry, columnId, value, cell); });
}

bool GTreeObjectsInformer::mayHaveChildren(CmObject* object, GTreeEntry* parent)
{
    return object && anyInformer([&](GTreeInformer* i) { return i->mayHaveChildren(object, parent); });
}

bool GTreeObjectsInformer::isEntryVisible(GTreeEntry*)
{
    return true;
}

bool GTreeObjectsInformer::getChildObjects(CmObject* object, CmContainer& list, int32_t& outFlags)
{
    if (!object)
        return false;
    bool any = false;
    for (CmObject* o : informerElementsOf(informers))
        if (static_cast<GTreeInformer*>(o)->getChildObjects(object, list, outFlags))
            any = true;
    return any;
}

int32_t GTreeObjectsInformer::countChildObjects(CmObject* object, bool foldersOnly)
{
    if (!object)
        return 0;
    bool any = false;
    for (CmObject* o : informerElementsOf(informers))
        if (static_cast<GTreeInformer*>(o)->countChildObjects(object, foldersOnly) > 0)
            any = true;
    return any ? 1 : 0;
}

bool GTreeObjectsInformer::canRename(CmObject* object)
{
    if (!object)
        return false;
    bool any = false;
    for (CmObject* o : informerElementsOf(informers))
        if (static_cast<GTreeInformer*>(o)->canRename(object))
            any = true;
    return any;
}
