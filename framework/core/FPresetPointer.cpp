/*
 * Lets several holders point at one preset and follow it when another takes its place. A pointer
 * enters a process-wide registry when it gets a preset and leaves when it is emptied; the registry
 * is a dependent of each such preset and passes its change notices to the pointers' owners.
 * Multi-presets are such owners: they hold one pointer per part, collect the notices and announce
 * a deferred change, while a copied multi-preset holds cloned parts directly. Since these objects
 * can refer to each other, the walks over them carry guards against rings.
 */
#include "framework/core/FPresetPointer.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FDependencies.h"
#include "framework/core/FPreset.h"
#include "framework/core/FStream.h"

CM_REGISTER_CLASS(FPresetPointer);
CM_REGISTER_CLASS(FPresetPointerList);
CM_REGISTER_CLASS(FMultiPreset);

namespace {

constexpr const char* kPointerKeyPreset = "Preset";
constexpr const char* kMultiKeyIsCopy = "IsCopy";
constexpr const char* kMultiKeyObjects = "Objects";

// The elements of a list, taken before a walk whose calls may change it.
std::vector<CmObject*> presetElementsOf(const CmLinkedList& list)
{
    std::vector<CmObject*> out;
    std::unique_ptr<CmIterator> it(list.newIterator());
    while (it && !it->done())
        out.push_back(it->next());
    return out;
}

// Depth-first search along the links between presets: a preset's object, a pointer's preset, a
// multi-preset's parts, a list's presets and sub-lists. Objects of other classes end the path.
// Each object is expanded only once, so a ring that does not contain the target still ends.
bool presetGraphWalk(const CmObject* from, const CmObject* target, std::unordered_set<const CmObject*>& seen,
                     int32_t depth)
{
    if (!from)
        return false;
    if (from == target)
        return true;
    // Deeper than any archive reads: taken as reaching, so it is refused.
    if (depth > FObjectArchive::kMaxDepth)
        return true;
    if (!seen.insert(from).second)
        return false;
    std::vector<const CmObject*> next;
    if (auto* preset = cmCast<FPreset>(from)) {
        next.push_back(preset->getObject());
    } else if (auto* pointer = cmCast<FPresetPointer>(from)) {
        next.push_back(pointer->getPreset());
    } else if (auto* multi = cmCast<FMultiPreset>(from)) {
        for (int32_t i = 0; i < multi->getEntryCount(); ++i)
            next.push_back(multi->getEntryPreset(i));
    } else if (auto* list = cmCast<FPresetList>(from)) {
        for (const CmArray* array : {&list->heldPresets(), &list->heldSubLists()})
            for (int32_t i = 0; i < array->count(); ++i)
                next.push_back(array->at(i));
    }
    for (const CmObject* object : next)
        if (presetGraphWalk(object, target, seen, depth + 1))
            return true;
    return false;
}

} // namespace

// True also when both are the same object. takeEntry() asks with the new part as `from` and the
// multi-preset as `target`: if the part leads back, adding it would close a ring of references.
bool presetGraphReaches(const CmObject* from, const CmObject* target)
{
    std::unordered_set<const CmObject*> seen;
    return presetGraphWalk(from, target, seen, 0);
}

// ---- FPresetPointer ----------------------------------------------------------------------------

FPresetPointer::FPresetPointer(CmObject* preset, CmObject* owner) : owner(owner)
{
    setPreset(preset);
}

// The copy starts empty and goes through setPreset(), so it gets its own reference and its own
// place in the registry. It keeps the original's owner until setOwner() changes that.
FPresetPointer::FPresetPointer(const FPresetPointer& other) : CmObject(), owner(other.owner)
{
    setPreset(other.preset);
}

FPresetPointer::~FPresetPointer()
{
    // The registry holds no references, so a pointer that did not leave it here would remain as a
    // dangling address.
    setPreset(nullptr);
}

// Keeps three things in step: the reference on the preset, this pointer's place in the registry,
// and the registry's one dependency per preset. The dependency comes with the first pointer and
// goes with the last: with A and B at one preset, emptying A leaves it and emptying B removes it.
// No owner is told from here.
void FPresetPointer::setPreset(CmObject* newPreset)
{
    if (newPreset == preset)
        return;
    FPresetPointerList& registry = FPresetPointerList::getGlobal();
    if (!preset) {
        if (!registry.isPointedAt(newPreset, this))
            newPreset->addDependent(&registry);
        preset = newPreset;
        preset->addReference();
        if (!registry.isRegistered(this))
            registry.append(this);
        return;
    }
    CmObject* old = preset;
    if (!newPreset) {
        // removePointer() may already have taken this pointer out and given up the dependency, so
        // the state is read before removeElement() and the dependency is dropped only for a
        // pointer that was still registered.
        const bool registered = registry.isRegistered(this);
        registry.removeElement(this);
        if (registered && !registry.isPointedAt(old, this))
            old->removeDependent(&registry);
        preset = nullptr;
        old->removeReference();
        return;
    }
    if (!registry.isPointedAt(old, this))
        old->removeDependent(&registry);
    preset = newPreset;
    preset->addReference();
    if (!registry.isPointedAt(preset, this))
        preset->addDependent(&registry);
    if (!registry.isRegistered(this))
        registry.append(this);
    // This may destroy the old preset, so it comes last: code run by the destruction finds this
    // pointer already at the new one.
    old->removeReference();
}

void FPresetPointer::setOwnerAndPreset(CmObject* newOwner, CmObject* newPreset)
{
    owner = newOwner;
    setPreset(newPreset);
}

void FPresetPointer::replacePreset(CmObject* newPreset, CmObject* except)
{
    if (!preset)
        return;
    // A multi-preset is changed in place: its parts are replaced pairwise and this pointer stays
    // on the same object. A single preset is exchanged in each registered pointer at it.
    if (auto* multi = cmCast<FMultiPreset>(preset))
        multi->replaceAll(newPreset, except);
    else
        FPresetPointerList::getGlobal().replacePreset(preset, newPreset, except);
}

bool FPresetPointer::storeAttributes(FAttributes& attributes)
{
    if (preset)
        attributes.setObject(kPointerKeyPreset, preset, false);
    return true;
}

bool FPresetPointer::restoreAttributes(FAttributes& attributes)
{
    // getObject() hands over a reference, dropped below once setPreset() has taken its own; the
    // other order could free the object in between. A pointer restored onto itself is refused, as
    // its own reference would keep it alive for good.
    CmObject* restored = attributes.getObject(kPointerKeyPreset, CmObject::kClassName);
    if (restored != this)
        setPreset(restored);
    if (restored)
        restored->removeReference();
    return true;
}

// ---- FPresetPointerList ------------------------------------------------------------------------

FPresetPointerList& FPresetPointerList::getGlobal()
{
    // Never destroyed: pointers held by other statics may still leave it at exit.
    static FPresetPointerList* registry = new FPresetPointerList;
    return *registry;
}

// The basis of the rule of one dependency per preset: a caller changing a pointer passes it as
// `skip` and learns whether another one still needs the dependency. Each call scans the whole
// registry.
bool FPresetPointerList::isPointedAt(const CmObject* preset, const FPresetPointer* skip) const
{
    std::unique_ptr<CmIterator> it(newIterator());
    while (it && !it->done()) {
        auto* pointer = static_cast<FPresetPointer*>(it->next());
        if (pointer != skip && pointer->preset == preset)
            return true;
    }
    return false;
}

bool FPresetPointerList::isRegistered(const FPresetPointer* pointer) const
{
    return containsIdentical(const_cast<FPresetPointer*>(pointer));
}

void FPresetPointerList::collectPointersAt(const CmObject* preset, CmLinkedList& found) const
{
    for (CmObject* element : presetElementsOf(*this))
        if (static_cast<FPresetPointer*>(element)->preset == preset)
            found.append(element);
}

// The owners are collected before the first is called, because their update() may set or remove
// pointers and so change the registry. An owner with two pointers at the sender is called twice.
void FPresetPointerList::update(CmObject* sender, int32_t code)
{
    std::vector<CmObject*> owners;
    for (CmObject* element : presetElementsOf(*this)) {
        auto* pointer = static_cast<FPresetPointer*>(element);
        if (pointer->preset == sender && pointer->owner)
            owners.push_back(pointer->owner);
    }
    for (CmObject* owner : owners)
        owner->update(sender, code);
}

// Moves the fields directly, since setPreset() would redo the dependency check for each pointer.
// With three pointers going from A to B, three references move, but the dependency on A is dropped
// once and the one on B added once, if B had no pointer before.
void FPresetPointerList::replacePreset(CmObject* oldPreset, CmObject* newPreset, CmObject* except)
{
    if (!oldPreset || oldPreset == newPreset)
        return;
    // The pointers may hold the last references on the old preset.
    oldPreset->addReference();
    releaseObjectPointer holdOld(oldPreset);
    const bool newWasPointedAt = newPreset && isPointedAt(newPreset, nullptr);
    oldPreset->removeDependent(this);
    std::vector<CmObject*> noted;
    bool moved = false;
    for (CmObject* element : presetElementsOf(*this)) {
        auto* pointer = static_cast<FPresetPointer*>(element);
        if (pointer->preset != oldPreset)
            continue;
        pointer->preset = newPreset;
        if (newPreset) {
            newPreset->addReference();
            moved = true;
        } else {
            // An empty pointer is not registered: it would never leave.
            removeElement(pointer);
        }
        oldPreset->removeReference();
        // Owners are called only after the loop, when the pointers already agree on the new
        // preset. If there is none, they are not called at all.
        if (pointer->owner && pointer->owner != except)
            noted.push_back(pointer->owner);
    }
    if (!newPreset)
        return;
    for (CmObject* owner : noted)
        owner->update(newPreset, kChanged);
    if (moved && !newWasPointedAt)
        newPreset->addDependent(this);
}

void FPresetPointerList::addPointer(FPresetPointer* pointer)
{
    if (!pointer || !pointer->preset || isRegistered(pointer))
        return;
    if (!isPointedAt(pointer->preset, pointer))
        pointer->preset->addDependent(this);
    append(pointer);
}

// Ends the notices only: the pointer keeps its preset and its reference, and addPointer() can
// enter it again.
void FPresetPointerList::removePointer(FPresetPointer* pointer)
{
    if (!pointer || !isRegistered(pointer))
        return;
    removeElement(pointer);
    if (pointer->preset && !isPointedAt(pointer->preset, pointer))
        pointer->preset->removeDependent(this);
}

// ---- FMultiPreset ------------------------------------------------------------------------------

FMultiPreset::FMultiPreset()
{
    entries.setOwnership(CmContainer::kOwned);
}

// Clones the parts, so the result is a copy even if `other` is not. The flag on `other` stays set
// during the walk; a clone() that comes back to it through a ring gets an empty multi-preset
// instead of recursing without end. Parts that cannot be cloned are left out.
FMultiPreset::FMultiPreset(const FMultiPreset& other) : CmObject(), copy(true)
{
    entries.setOwnership(CmContainer::kOwned);
    if (other.walking)
        return;
    other.walking = true;
    for (CmObject* entry : presetElementsOf(other.entries)) {
        CmObject* part = other.partOf(entry);
        // A part that is being copied already stands in a ring: left out.
        if (auto* multi = cmCast<FMultiPreset>(part); multi && multi->walking)
            continue;
        if (CmObject* cloned = part ? part->clone() : nullptr)
            if (!entries.append(cloned))
                cloned->removeReference();
    }
    other.walking = false;
}

FMultiPreset::~FMultiPreset()
{
    // A change still queued would be delivered to a freed object.
    if (FDependencies* manager = FDependencies::getInstance()) {
        manager->cancelDeferred(this);
        manager->removeDependent(this, nullptr);
    }
}

CmObject* FMultiPreset::partOf(CmObject* entry) const
{
    if (copy)
        return entry;
    auto* pointer = cmCast<FPresetPointer>(entry);
    return pointer ? pointer->getPreset() : nullptr;
}

void FMultiPreset::addEntry(CmObject* preset)
{
    if (!preset)
        return;
    if (preset == this) {
        preset->removeReference();
        return;
    }
    // The pointer takes its own reference, so the caller's is dropped at the end even if the
    // allocation or the append fails.
    auto* pointer = new (std::nothrow) FPresetPointer(preset, this);
    if (pointer && !entries.append(pointer))
        pointer->removeReference();
    preset->removeReference();
}

CmObject* FMultiPreset::getEntryPreset(int32_t index) const
{
    CmObject* entry = entries.at(index);
    return entry ? partOf(entry) : nullptr;
}

bool FMultiPreset::getChangedObjects(CmContainer& container)
{
    if (changedPresets.isEmpty())
        return false;
    for (CmObject* element : presetElementsOf(changedPresets))
        container.add(element);
    return true;
}

// Reaches beyond this entry: pointers of other owners at the same preset move too. In a copy, out
// of range or at an empty entry nothing changes, and holdNew just releases the new preset.
void FMultiPreset::replaceEntry(int32_t index, CmObject* newPreset)
{
    releaseObjectPointer holdNew(newPreset);
    CmObject* entry = copy ? nullptr : entries.at(index);
    CmObject* current = entry ? partOf(entry) : nullptr;
    if (!current)
        return;
    if (auto* multi = cmCast<FMultiPreset>(current))
        multi->replaceAll(newPreset, nullptr);
    else
        FPresetPointerList::getGlobal().replacePreset(current, newPreset, nullptr);
    changed(kChanged);
}

// Pairs the parts by position: {A, B} against {C, D} sends the pointers at A to C, then those at B
// to D. Nothing happens if this is a copy or being walked, or if `other` is no multi-preset or has
// another entry count.
void FMultiPreset::replaceAll(CmObject* other, CmObject* except)
{
    auto* source = cmCast<FMultiPreset>(other);
    if (copy || !source || source == this || walking || source->entries.count() != entries.count())
        return;
    walking = true;
    std::vector<CmObject*> mine = presetElementsOf(entries);
    std::vector<CmObject*> theirs = presetElementsOf(source->entries);
    for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
        CmObject* current = partOf(mine[i]);
        CmObject* replacement = source->partOf(theirs[i]);
        if (!current)
            continue;
        // Passing `this` keeps our own update() from being called for each part; the owners of
        // pointers at this multi-preset are told directly after the loop.
        if (auto* multi = cmCast<FMultiPreset>(current))
            multi->replaceAll(replacement, this);
        else
            FPresetPointerList::getGlobal().replacePreset(current, replacement, this);
    }
    walking = false;
    CmLinkedList pointers;
    FPresetPointerList::getGlobal().collectPointersAt(this, pointers);
    for (CmObject* element : presetElementsOf(pointers)) {
        CmObject* owner = static_cast<FPresetPointer*>(element)->getOwner();
        if (owner && owner != except)
            owner->update(this, kChanged);
    }
}

// Compares parts, not entries, so a multi-preset can equal its copy although one holds pointers
// and the other the parts themselves. Order counts. Coming back here through a ring gives false,
// which ends the recursion.
bool FMultiPreset::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    auto* multi = cmCast<FMultiPreset>(other);
    if (!other || !other->isA(getClassName()) || !multi || multi->entries.count() != entries.count())
        return false;
    if (walking)
        return false;
    walking = true;
    std::vector<CmObject*> mine = presetElementsOf(entries);
    std::vector<CmObject*> theirs = presetElementsOf(multi->entries);
    bool equal = true;
    for (size_t i = 0; equal && i < mine.size() && i < theirs.size(); ++i) {
        CmObject* a = partOf(mine[i]);
        CmObject* b = multi->partOf(theirs[i]);
        equal = a ? a->isEqual(b) : b == nullptr;
    }
    walking = false;
    return equal;
}

// Each sender is noted once, however often it reports before the deferred change arrives.
// getChangedObjects() can hand the senders out until onChanged() empties the list.
void FMultiPreset::update(CmObject* sender, int32_t code)
{
    if (sender && !changedPresets.containsIdentical(sender))
        changedPresets.append(sender);
    deferChanged(kChanged);
}

void FMultiPreset::onChanged()
{
    changedPresets.removeAll();
}

// Writes the parts without the pointers around them; load() builds new entries according to the
// flag. An empty entry is counted and written as null.
bool FMultiPreset::save(FArchive& archive)
{
    FStream* stream = archive.stream;
    if (!stream || !stream->writeBool(copy) || !stream->writeInt32(entries.count()))
        return false;
    for (CmObject* entry : presetElementsOf(entries))
        if (!archive.writeObject(partOf(entry)))
            return false;
    return true;
}

void FMultiPreset::takeEntry(CmObject* object)
{
    // A multi-preset that held itself would never be freed.
    if (presetGraphReaches(object, this)) {
        object->removeReference();
        return;
    }
    if (copy) {
        if (!entries.append(object))
            object->removeReference();
        return;
    }
    addEntry(object);
}

bool FMultiPreset::load(FArchive& archive)
{
    entries.removeAll();
    changedPresets.removeAll();
    FStream* stream = archive.stream;
    bool stored = false;
    int32_t count = 0;
    if (!stream || !stream->readBool(&stored) || !stream->readInt32(&count)) {
        archive.setStatus(FArchive::kReadError);
        return false;
    }
    // Must be set before the first takeEntry(), which decides by it whether to keep the object
    // itself or a pointer at it.
    copy = stored;
    // The count is only a bound: every entry is read from the bytes, so a
    // false count ends with the data.
    for (int32_t i = 0; i < count && archive.getStatus() == FArchive::kOk; ++i)
        if (CmObject* object = archive.readObject(CmObject::kClassName))
            takeEntry(object);
    return archive.getStatus() == FArchive::kOk;
}

bool FMultiPreset::storeAttributes(FAttributes& attributes)
{
    attributes.setInt(kMultiKeyIsCopy, copy ? 1 : 0);
    for (CmObject* entry : presetElementsOf(entries))
        if (CmObject* part = partOf(entry))
            attributes.addToObjectList(kMultiKeyObjects, part, false);
    return true;
}

bool FMultiPreset::restoreAttributes(FAttributes& attributes)
{
    int64_t stored = 0;
    // Checked before anything is emptied, so without the key the present entries stay.
    if (!attributes.getInt64(kMultiKeyIsCopy, stored))
        return false;
    entries.removeAll();
    changedPresets.removeAll();
    copy = stored != 0;
    while (CmObject* object = attributes.nextFromObjectList(kMultiKeyObjects, CmObject::kClassName))
        takeEntry(object);
    return true;
}
