/*
 * Stores what is selected in a viewer and keeps the inherited size field in step with the list
 * behind it. A successful add or remove adjusts the list first, then size, then calls announce,
 * which queues a deferred notice unless the selection is quiet. Switching notification back on
 * sends one immediate notice for the whole batch, and onChanged passes changes to the owner's
 * update. The tree variant stores entries but maps each one to its data object, or the informer's
 * replacement, as the iterator reads it.
 */
#include "framework/app/GSelection.h"

#include "framework/app/GTree.h"
#include "framework/app/GTreeInformer.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/FDependencies.h"

CM_REGISTER_ABSTRACT_CLASS(GSelection);
CM_REGISTER_CLASS(GSelectionList);

GSelection* (*GSelection::selectionOfViewer)(CmObject*) = nullptr;
GTreeInformer* (*GSelection::informerOfViewer)(CmObject*) = nullptr;

// ---- GSelection ----

GSelection::GSelection(CmObject* owner) : owner(owner) {}

GSelection::GSelection(const GSelection& other) : CmContainer(other), owner(other.owner), flags(other.flags)
{
    // The copy also takes over the flags, so copying a quiet selection gives a quiet copy.
    setOwnership(other.getOwnership());
}

GSelection::~GSelection()
{
    // A deferred notice still queued for this object must be dropped, or it would be delivered to
    // a destroyed selection. The manager may be absent, hence the test.
    if (FDependencies* manager = FDependencies::getInstance())
        manager->cancelDeferred(this);
}

bool GSelection::removeAt(int32_t)
{
    return false;
}

void GSelection::setNotifying(bool state)
{
    // Switching on notifies at once and unconditionally, even if nothing changed while quiet or
    // the flag was already set. Switching off sends nothing.
    if (state) {
        flags |= kNotifying;
        changed(kChanged);
    } else {
        flags &= ~kNotifying;
    }
}

void GSelection::announce()
{
    if (isNotifying())
        deferChanged(kChanged);
}

void GSelection::onChanged()
{
    if (owner)
        owner->update(this, kChanged);
}

// ---- GSelectionList ----

GSelectionList::GSelectionList(CmObject* owner) : GSelection(owner)
{
    objects.setOwnership(kNotOwned);
}

GSelectionList::GSelectionList(const GSelectionList& other) : GSelection(other), objects(other.objects)
{
    size = objects.count();
}

bool GSelectionList::add(CmObject* object)
{
    // A duplicate leaves before announce, so it causes no notice.
    if (object && objects.containsIdentical(object))
        return false;
    const bool added = objects.append(object);
    if (added)
        ++size;
    announce();
    return added;
}

bool GSelectionList::removeCurrent(CmIterator* iterator)
{
    const bool removed = objects.removeCurrent(iterator);
    if (removed)
        --size;
    // Announced whether or not an element was removed.
    announce();
    return removed;
}

bool GSelectionList::remove(CmObject* object)
{
    const bool removed = object && objects.removeElement(object);
    if (removed)
        --size;
    announce();
    return removed;
}

void GSelectionList::removeAll()
{
    objects.removeAll();
    size = 0;
    announce();
}

bool GSelectionList::contains(CmObject* object) const
{
    return object && objects.containsIdentical(object);
}

CmIterator* GSelectionList::newIterator() const
{
    return objects.newIterator();
}

// ---- GTreeSelection ----

GTreeSelection::GTreeSelection(CmObject* owner) : GSelection(owner)
{
    entries.setOwnership(kNotOwned);
}

GTreeSelection::GTreeSelection(const GTreeSelection& other) : GSelection(other), entries(other.entries)
{
    size = entries.count();
}

bool GTreeSelection::add(CmObject* object)
{
    GTreeEntry* entry = cmCast<GTreeEntry>(object);
    // The duplicate scan runs only while notifying. During a quiet bulk change the caller must
    // avoid duplicates itself.
    if (!entry || (isNotifying() && contains(entry)))
        return false;
    if (!entries.append(entry))
        return false;
    ++size;
    announce();
    return true;
}

bool GTreeSelection::removeCurrent(CmIterator* iterator)
{
    // Accepts both kinds of iterator handed out here: the mapping one, which is unwrapped first,
    // and the plain one from newElementIterator. One that walks another container is refused.
    auto* own = dynamic_cast<GTreeSelectionIterator*>(iterator);
    CmIterator* inner = own ? own->getInner() : iterator;
    if (!inner || inner->getContainer() != &entries || !entries.removeCurrent(inner))
        return false;
    --size;
    announce();
    return true;
}

bool GTreeSelection::remove(CmObject* object)
{
    if (!object || !entries.removeElement(object))
        return false;
    --size;
    announce();
    return true;
}

void GTreeSelection::removeAll()
{
    // Clearing an empty selection sends no notice.
    if (entries.isEmpty())
        return;
    entries.removeAll();
    size = 0;
    announce();
}

bool GTreeSelection::contains(CmObject* object) const
{
    // Without this test a null argument would need care below, because entries may have no data
    // object.
    if (!object)
        return false;
    CmIterator* it = entries.newIterator();
    bool found = false;
    while (!found && !it->done()) {
        GTreeEntry* entry = static_cast<GTreeEntry*>(it->next());
        // Matches either the entry itself or the object it shows, before any mapping by the
        // informer.
        found = entry == object || (entry->getDataObject() && entry->getDataObject() == object);
    }
    delete it;
    return found;
}

CmIterator* GTreeSelection::newIterator() const
{
    return new (std::nothrow) GTreeSelectionIterator(this);
}

CmIterator* GTreeSelection::newElementIterator() const
{
    return entries.newIterator();
}

CmObject* GTreeSelection::mapEntry(GTreeEntry* entry) const
{
    if (!entry)
        return nullptr;
    // For example, an entry without data yields itself, and an entry with data D yields the
    // informer's replacement for D if there is one, otherwise D.
    CmObject* object = entry->getDataObject();
    if (!object)
        return entry;
    // The hook is called only for owners that are tree viewers.
    GTreeInformer* informer = owner && owner->isTypeOf("GTreeViewerBase") && informerOfViewer
                                  ? informerOfViewer(owner)
                                  : nullptr;
    if (informer)
        if (CmObject* mapped = informer->mapSelectedObject(object))
            return mapped;
    return object;
}

// ---- GTreeSelectionIterator ----

GTreeSelectionIterator::GTreeSelectionIterator(const GTreeSelection* selection)
    : CmIterator(const_cast<GTreeSelection*>(selection)), selection(selection),
      inner(selection->getEntries().newIterator())
{
}

GTreeSelectionIterator::~GTreeSelectionIterator()
{
    delete inner;
}

CmObject* GTreeSelectionIterator::next()
{
    // Read before the inner iterator moves, so the caller gets the element being left.
    CmObject* answer = current();
    inner->next();
    return answer;
}

CmObject* GTreeSelectionIterator::previous()
{
    CmObject* answer = current();
    inner->previous();
    return answer;
}

CmObject* GTreeSelectionIterator::current() const
{
    return selection->mapEntry(static_cast<GTreeEntry*>(inner->current()));
}
