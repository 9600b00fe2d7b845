/*
 * Walks a tree's entries depth-first with an explicit stack of the parents it went down through,
 * so the stack height is the depth. stepForward() and stepBackward() move by one entry without
 * judging it; first(), last(), next() and previous() repeat them until accepts() agrees or current
 * becomes null, which ends the walk. startBelow separates a walk that includes the root from one
 * that begins at the first child of a given entry.
 */
#include "framework/app/GTreeIterator.h"

#include "framework/app/GTree.h"
#include "framework/app/GTreeInformer.h"

GTreeIterator::GTreeIterator(const GTree* tree, int32_t flags)
    : tree(tree), flags(flags), startBelow(false), start(tree ? tree->getRoot() : nullptr)
{
    // Popping must not release an entry: the stack borrows them.
    parents.setOwnership(CmContainer::kNotOwned);
    first();
}

GTreeIterator::GTreeIterator(const GTree* tree, GTreeEntry* start, int32_t flags)
    : tree(tree), flags(flags), startBelow(true), start(start)
{
    parents.setOwnership(CmContainer::kNotOwned);
    first();
}

GTreeIterator::~GTreeIterator() = default;

void GTreeIterator::push(GTreeEntry* entry)
{
    parents.push(entry);
}

GTreeEntry* GTreeIterator::pop()
{
    return static_cast<GTreeEntry*>(parents.pop());
}

bool GTreeIterator::accepts(GTreeEntry* entry) const
{
    if (!entry)
        return false;
    if ((flags & kIterFiltered) && tree && tree->getInformer() && !tree->getInformer()->isEntryVisible(entry))
        return false;
    if ((flags & kIterFolders) && !entry->mayHaveChildren())
        return false;
    if ((flags & kIterObjects) && !entry->getDataObject())
        return false;
    return true;
}

bool GTreeIterator::entersChildren(GTreeEntry* entry) const
{
    // Without kIterFiltered a refused entry is still entered, so a walk for objects can pass
    // through folders that have none. With it, a refused entry takes its whole subtree out of the
    // walk.
    return (flags & kIterRecursive) && ((flags & kIterExpandedOnly) == 0 || entry->isExpanded()) &&
           ((flags & kIterFiltered) == 0 || accepts(entry));
}

void GTreeIterator::stepForward()
{
    GTreeEntry* e = current;
    if (!e)
        return;
    if (e->hasChildEntries() && entersChildren(e)) {
        push(e);
        current = e->getFirstChild();
        return;
    }
    // The start entry of a walk from the root has no siblings to go to.
    if (parents.isEmpty() && !startBelow && e == start) {
        current = nullptr;
        return;
    }
    // Climbs until an entry has a next sibling. With A(a1(x)) before B, leaving x pops a1, then A,
    // and goes on to B.
    while (e && !e->getNextSibling()) {
        if (parents.isEmpty()) {
            current = nullptr;
            return;
        }
        e = pop();
        if (parents.isEmpty() && !startBelow && e == start) {
            current = nullptr;
            return;
        }
    }
    current = e ? e->getNextSibling() : nullptr;
}

void GTreeIterator::stepBackward()
{
    GTreeEntry* e = current;
    if (!e)
        return;
    // The first entry of the walk has no predecessor inside it.
    if (parents.isEmpty() && (!startBelow ? e == start : e == start->getFirstChild())) {
        current = nullptr;
        return;
    }
    if (GTreeEntry* p = e->getPreviousSibling()) {
        current = p;
        // Forward order reaches a sibling before its descendants, so going back lands on the
        // sibling's deepest last descendant.
        if ((flags & kIterRecursive) && p != start) {
            while (current->hasChildEntries() && ((flags & kIterExpandedOnly) == 0 || current->isExpanded())) {
                push(current);
                current = current->getLastChild();
            }
        }
        return;
    }
    current = parents.isEmpty() ? nullptr : pop();
}

void GTreeIterator::first()
{
    parents.removeAll();
    if (!start)
        current = nullptr;
    else
        current = startBelow ? start->getFirstChild() : start;
    while (current && !accepts(current))
        stepForward();
}

void GTreeIterator::last()
{
    parents.removeAll();
    if (!start)
        current = nullptr;
    else
        current = startBelow ? start->getLastChild() : start;
    while (current && current->hasChildEntries() &&
           ((flags & kIterExpandedOnly) == 0 || current->isExpanded())) {
        push(current);
        current = current->getLastChild();
    }
    while (current && !accepts(current))
        stepBackward();
}

GTreeEntry* GTreeIterator::next()
{
    // Answers the entry being left, not the one reached, so a loop on isDone() can fetch with
    // next().
    GTreeEntry* answer = current;
    if (!current)
        return nullptr;
    do
        stepForward();
    while (current && !accepts(current));
    return answer;
}

GTreeEntry* GTreeIterator::previous()
{
    GTreeEntry* answer = current;
    if (!current)
        return nullptr;
    do
        stepBackward();
    while (current && !accepts(current));
    return answer;
}
