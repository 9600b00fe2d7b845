/*
 * Turns what a tree does with its data into short strings and counters that a test can compare. A
 * folder item carries the names of its children; when asked for them, the informer creates one
 * item per name, adds it to the tree's list and keeps a reference in built until its own
 * destructor. Requests to remove or move objects are written to the trace first and then accepted
 * or refused by flag. The walks join entry titles with spaces.
 */
#include "tests/framework/app/TreeTestSupport.h"

#include <cstdio>

#include "framework/app/GTreeIterator.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmContainer.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"

namespace treetest {

CM_REGISTER_CLASS(TreeItem);

TreeItem::~TreeItem()
{
    // Sent from the destructor's body, where name and the other members still exist.
    changed(kDestroyed);
    if (destroyed)
        ++*destroyed;
}

// Just the name is compared, so items that differ in folder or childNames are still equal. An
// object of another class is unequal.
bool TreeItem::isEqual(const CmObject* other) const
{
    const TreeItem* item = cmCast<TreeItem>(other);
    return item && item->name == name;
}

// Stores nothing but the name; load likewise leaves folder, childNames and destroyed as they were.
bool TreeItem::save(FArchive& archive)
{
    FString text(name.c_str());
    return text.writeToArchive(archive);
}

bool TreeItem::load(FArchive& archive)
{
    FString text;
    // Returns before the assignment, so a failed read keeps the old name.
    if (!text.readFromArchive(archive))
        return false;
    name = text.text();
    return true;
}

bool TreeItem::storeAttributes(FAttributes& attributes)
{
    attributes.setString("Item", name.c_str());
    return true;
}

bool TreeItem::restoreAttributes(FAttributes& attributes)
{
    FString text;
    attributes.getFString("Item", text);
    name = text.text();
    return true;
}

RecordingInformer::~RecordingInformer()
{
    for (CmObject* object : built)
        object->removeReference();
}

const char* RecordingInformer::getTitle(CmObject* object)
{
    TreeItem* item = cmCast<TreeItem>(object);
    return item ? item->name.c_str() : nullptr;
}

bool RecordingInformer::mayHaveChildren(CmObject* object, GTreeEntry*)
{
    TreeItem* item = cmCast<TreeItem>(object);
    return item && item->folder;
}

bool RecordingInformer::getChildObjects(CmObject* object, CmContainer& list, int32_t&)
{
    TreeItem* item = cmCast<TreeItem>(object);
    if (!item || !item->folder)
        return false;
    // Counts requests for folders, including those without child names; the early return above
    // keeps other requests out.
    ++builds;
    for (const std::string& name : item->childNames) {
        auto* child = new TreeItem(name.c_str());
        // An owning tree takes over the creator's reference; the informer keeps one of its own.
        if (tree->ownsObjects() && !tree->sharesObjects())
            child->addReference();
        // If the tree does not own its objects, or shares them, no reference was added above, and
        // the creation reference is the one built holds.
        built.push_back(child);
        list.add(child);
    }
    return true;
}

namespace {

std::string namesOf(CmContainer& objects)
{
    std::string names;
    CmIterator* it = objects.newIterator();
    // next() both fetches and advances, so objects of another class are skipped without stalling
    // the loop. The caller owns the iterator, hence the delete.
    while (!it->done())
        if (TreeItem* item = cmCast<TreeItem>(it->next()))
            names += (names.empty() ? "" : ",") + item->name;
    delete it;
    return names;
}

std::string nameOf(CmObject* object)
{
    TreeItem* item = cmCast<TreeItem>(object);
    return item ? item->name : "-";
}

} // namespace

bool RecordingInformer::removeObjects(CmContainer& objects, CmObject* parentObject)
{
    // Written before the flag is looked at, so a refused request shows up too, for example "remove
    // a,b from c; ".
    trace += "remove " + namesOf(objects) + " from " + nameOf(parentObject) + "; ";
    return !refuseRemove;
}

bool RecordingInformer::moveObjects(CmContainer& objects, CmObject* oldParent, CmObject* newParent)
{
    trace += "move " + namesOf(objects) + " " + nameOf(oldParent) + ">" + nameOf(newParent) + "; ";
    return !refuseMove;
}

void UpdateRecorder::update(CmObject* sender, int32_t code)
{
    GTreeEntry* entry = cmCast<GTreeEntry>(sender);
    const char* title = entry ? tree.getEntryTitle(entry) : nullptr;
    char hex[16];
    // The cast gives %x the unsigned value it expects; 16 bytes hold the eight digits of a 32-bit
    // code and the terminator. Code 18 for an entry titled a ends up as "a:12 ".
    std::snprintf(hex, sizeof hex, "%x", unsigned(code));
    trace += std::string(title ? title : "?") + ":" + hex + " ";
}

namespace {

std::string titleOf(GTree& tree, GTreeEntry* entry)
{
    const char* title = tree.getEntryTitle(entry);
    return title ? title : "?";
}

} // namespace

std::string walk(GTree& tree, int32_t flags)
{
    std::string text;
    for (GTreeIterator it(&tree, flags); !it.isDone();)
        text += (text.empty() ? "" : " ") + titleOf(tree, it.next());
    return text;
}

std::string walkBackwards(GTree& tree, int32_t flags)
{
    std::string text;
    GTreeIterator it(&tree, flags);
    // last() places the iterator at the far end, and isDone() then ends the backward walk as it
    // does the forward one.
    for (it.last(); !it.isDone();)
        text += (text.empty() ? "" : " ") + titleOf(tree, it.previous());
    return text;
}

std::string childTitles(GTree& tree, GTreeEntry* entry)
{
    std::string text;
    // Covers direct children and goes no deeper; a null entry gives an empty string.
    for (GTreeEntry* child = entry ? entry->getFirstChild() : nullptr; child; child = child->getNextSibling())
        text += (text.empty() ? "" : " ") + titleOf(tree, child);
    return text;
}

} // namespace treetest
