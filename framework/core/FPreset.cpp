/*
 * Keeps named settings in lists that nest, and moves them to and from archives and attribute sets.
 * A preset holds one counted reference on its object, and a list owns its presets and sub-lists
 * through arrays that release what they drop. An add therefore hands over the caller's reference,
 * and a failed add leaves the caller to release it. Whatever is read is tested with
 * presetGraphReaches before it is attached, so that no cycle of references forms. The binary form
 * leaves sub-lists out, while the attribute form stores them recursively.
 */
#include "framework/core/FPreset.h"

#include <cstdlib>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"

CM_REGISTER_CLASS(FPreset);
CM_REGISTER_CLASS(FPresetList);

namespace {

CmObject* makeOldPreset()
{
    return new (std::nothrow) FPreset;
}

CmObject* makeOldPresetList()
{
    return new (std::nothrow) FPresetList;
}

// Storing and restoring share these keys, so changing one makes attribute sets stored earlier lose
// that entry.
constexpr const char* kPresetKeyName = "Name";
constexpr const char* kPresetKeyObject = "Object";
constexpr const char* kPresetKeyNoModify = "No Modify";
constexpr const char* kPresetKeyUnrenamed = "Unrenamed";
constexpr const char* kPresetKeyId = "ID";
constexpr const char* kPresetKeyPresets = "Presets";
constexpr const char* kPresetKeySubLists = "SubLists";

// A length-prefixed text; false when the archive has none.
bool readPresetName(FArchive& archive, FString& out)
{
    // The text comes back as a buffer the caller must own; adopt hands it to the string, so
    // nothing is freed here.
    char* text = archive.stream ? archive.stream->readLengthString() : nullptr;
    if (!text)
        return false;
    out.adopt(text);
    return true;
}

} // namespace

// Older archives name the classes so; no base record, no size.
static CmClassRecord presetOldName("PPreset", nullptr, &makeOldPreset, 0, 0);
static CmClassRecord presetListOldName("PPresetList", nullptr, &makeOldPresetList, 0, 0);

// ---- FPreset -----------------------------------------------------------------------------------

FPreset::FPreset(const char* name, CmObject* object, uint32_t flags) : name(name), object(object), flags(flags) {}

FPreset::FPreset(const FPreset& other) : CmObject(), name(other.name), object(other.object), flags(other.flags)
{
    if (object)
        object->addReference();
}

// Gives back the one reference that the constructor took over or the copy constructor added.
FPreset::~FPreset()
{
    if (object)
        object->removeReference();
}

int32_t FPreset::compare(const CmObject* other) const
{
    // Anything that is not an FPreset gives -1, so this preset sorts before it.
    auto* preset = cmCast<FPreset>(other);
    return preset ? name.compareString(preset->name) : -1;
}

void FPreset::setName(const char* text)
{
    if (!isModifiable())
        return;
    name.assign(text);
    // A user preset with flags 0x1 ends at 0x3; a fixed one returned above with its name and flags
    // unchanged.
    flags |= kRenamed;
}

bool FPreset::save(FArchive& archive)
{
    // Name, object, flags: load reads in this same order, and the stream holds no tags to tell the
    // fields apart.
    if (!archive.stream || !archive.stream->writeLengthString(name.text()))
        return false;
    if (!archive.writeObject(object))
        return false;
    return archive.stream->writeUInt32(flags);
}

bool FPreset::load(FArchive& archive)
{
    // Reading into a local string keeps the present name when the read fails.
    FString read;
    if (!readPresetName(archive, read)) {
        archive.setStatus(FArchive::kReadError);
        return false;
    }
    name.take(read);
    CmObject* loaded = archive.readObject("CmObject");
    // The status decides, not the pointer: save also writes a preset without an object, so null
    // with kOk is a valid result.
    if (archive.getStatus() != FArchive::kOk) {
        if (loaded)
            loaded->removeReference();
        return false;
    }
    // A preset that held itself would never be freed.
    if (loaded && presetGraphReaches(loaded, this)) {
        // Only the object is refused. Loading goes on with null, because the flags still have to
        // be read for the stream to stand at the next item.
        loaded->removeReference();
        loaded = nullptr;
    }
    if (object)
        object->removeReference();
    // The reference that came with the loaded object passes to this preset, so none is added.
    object = loaded;
    uint32_t stored = 0;
    if (!archive.stream->readUInt32(&stored)) {
        archive.setStatus(FArchive::kReadError);
        return false;
    }
    flags = stored;
    return archive.getStatus() == FArchive::kOk;
}

bool FPreset::storeAttributes(FAttributes& attributes)
{
    // The flags are stored as exceptions: a modifiable, renamed preset (0x3) writes neither flag
    // key, while a fixed, unrenamed one (0) writes both as 1.
    attributes.setString(kPresetKeyName, name.text());
    if (object)
        attributes.setObject(kPresetKeyObject, object, false);
    if (!isModifiable())
        attributes.setInt(kPresetKeyNoModify, 1);
    if (!isRenamed())
        attributes.setInt(kPresetKeyUnrenamed, 1);
    return true;
}

bool FPreset::restoreAttributes(FAttributes& attributes)
{
    FString text;
    if (attributes.getFString(kPresetKeyName, text))
        name.take(text);
    // Without a stored object, or with one that leads back here, the present object stays. An
    // accepted one brings its own reference.
    if (CmObject* restored = attributes.getObject(kPresetKeyObject, CmObject::kClassName)) {
        if (presetGraphReaches(restored, this)) {
            restored->removeReference();
        } else {
            if (object)
                object->removeReference();
            object = restored;
        }
    }
    int64_t value = 0;
    // An absent key counts as 0 and so sets the flag: a set with neither key gives flags 0x3.
    setModifiable(!(attributes.getInt64(kPresetKeyNoModify, value) && value != 0));
    value = 0;
    setRenamed(!(attributes.getInt64(kPresetKeyUnrenamed, value) && value != 0));
    return true;
}

// ---- FPresetList -------------------------------------------------------------------------------

FPresetList::FPresetList(const char* name) : name(name)
{
    // Owned arrays release their items on removal, which the add, remove and merge methods below
    // rely on.
    presets.setOwnership(CmContainer::kOwned);
    subLists.setOwnership(CmContainer::kOwned);
}

FPresetList::FPresetList(const FPresetList& other) : CmObject(), name(other.name), presets(other.presets),
                                                     subLists(other.subLists)
{
}

FPresetList::~FPresetList() = default;

FPreset* FPresetList::getPreset(int32_t index) const
{
    // The cast is unchecked, so presets may hold nothing but FPreset objects. Callers with an
    // outside index test the result for null.
    return static_cast<FPreset*>(presets.at(index));
}

int32_t FPresetList::getPresetCount()
{
    return presets.count();
}

const char* FPresetList::getPresetName(int32_t index)
{
    FPreset* preset = getPreset(index);
    return preset ? preset->getName().text() : nullptr;
}

CmObject* FPresetList::getPresetObject(int32_t index)
{
    FPreset* preset = getPreset(index);
    return preset ? preset->getObject() : nullptr;
}

bool FPresetList::renamePreset(int32_t index, const char* newName)
{
    FPreset* preset = getPreset(index);
    if (!preset || !preset->isModifiable())
        return false;
    preset->setName(newName);
    return true;
}

bool FPresetList::canModifyPreset(int32_t index)
{
    FPreset* preset = getPreset(index);
    return preset && preset->isModifiable();
}

bool FPresetList::isPresetRenamed(int32_t index)
{
    FPreset* preset = getPreset(index);
    return preset && preset->isRenamed();
}

void FPresetList::clearPresetRenamed(int32_t index)
{
    if (FPreset* preset = getPreset(index))
        preset->setRenamed(false);
}

int32_t FPresetList::addPreset(CmObject* object, const char* presetName, bool modifiable, int32_t index)
{
    auto* preset = new (std::nothrow) FPreset(presetName, object, modifiable ? FPreset::kModifiable : 0);
    if (!preset) {
        // No preset exists yet to own the object, so its reference is dropped here. After
        // construction, releasing the preset releases the object too.
        if (object)
            object->removeReference();
        return -1;
    }
    if (index < 0 || index >= presets.count()) {
        // With 3 presets, index -1 or 3 appends and returns 3, while index 5 is refused with -1.
        if (index > presets.count() || !presets.add(preset)) {
            preset->removeReference();
            return -1;
        }
        return presets.count() - 1;
    }
    if (!presets.insertAt(index, preset)) {
        preset->removeReference();
        return -1;
    }
    return index;
}

bool FPresetList::removePreset(int32_t index)
{
    FPreset* preset = getPreset(index);
    // The flag is tested before the removal, so a fixed preset stays; removeFixedPresets is the
    // way to drop those.
    return preset && preset->isModifiable() && presets.removeAt(index);
}

bool FPresetList::removeFixedPresets()
{
    bool removed = false;
    // Runs from the end because a removal shifts the later items down. The removal stands first in
    // the "or", so it still runs once removed is true.
    for (int32_t i = presets.count() - 1; i >= 0; --i)
        if (!getPreset(i)->isModifiable())
            removed = presets.removeAt(i) || removed;
    return removed;
}

bool FPresetList::collectPresetObjects(CmContainer& container)
{
    // Presets without an object are skipped. No reference is added for the container, so it should
    // be one that does not release its items.
    for (int32_t i = 0; i < presets.count(); ++i)
        if (CmObject* object = getPreset(i)->getObject())
            container.add(object);
    return true;
}

// Both hooks do nothing here: this class holds its presets in memory until they are removed.
void FPresetList::retainList() {}

void FPresetList::releaseList() {}

int32_t FPresetList::getSubListCount()
{
    return subLists.count();
}

FPresetList* FPresetList::getSubList(int32_t index)
{
    return static_cast<FPresetList*>(subLists.at(index));
}

FPresetList* FPresetList::findSubList(const char* listName)
{
    for (int32_t i = 0; i < subLists.count(); ++i) {
        auto* list = static_cast<FPresetList*>(subLists.at(i));
        // A null name is looked up as the empty name, and the first match wins.
        if (list->name.compare(listName ? listName : "") == 0)
            return list;
    }
    return nullptr;
}

FPresetList* FPresetList::addSubList(const char* listName)
{
    auto* list = new (std::nothrow) FPresetList(listName);
    if (!list)
        return nullptr;
    if (!subLists.add(list)) {
        list->removeReference();
        return nullptr;
    }
    // The array holds the only reference; the caller gets a borrowed pointer, valid while the list
    // stays in it.
    return list;
}

void FPresetList::removeAll()
{
    presets.removeAll();
    subLists.removeAll();
}

void FPresetList::mergeFrom(FPresetList& other)
{
    if (&other == this)
        return;
    // The presets move: the other array gives up its references with them.
    other.presets.setOwnership(CmContainer::kNotOwned);
    for (int32_t i = 0; i < other.presets.count(); ++i) {
        CmObject* preset = other.presets.at(i);
        if (!presets.add(preset))
            preset->removeReference();
    }
    // Must come before the ownership is restored: an owned array would release the presets that
    // now belong here.
    other.presets.removeAll();
    other.presets.setOwnership(CmContainer::kOwned);

    for (int32_t i = 0; i < other.subLists.count(); ++i) {
        auto* list = static_cast<FPresetList*>(other.subLists.at(i));
        if (FPresetList* same = findSubList(list->name.text())) {
            // Same names merge level by level, so a nested list "A" ends up once, with the presets
            // of both sides.
            same->mergeFrom(*list);
        } else {
            // The other array is still owned and releases its reference in the removeAll below, so
            // this list needs one of its own.
            list->addReference();
            if (!subLists.add(list))
                list->removeReference();
        }
    }
    other.subLists.removeAll();
}

void FPresetList::takeOver(FPresetList& other)
{
    if (&other == this)
        return;
    // mergeFrom leaves names alone, so the name is copied here. The other list needs a holder
    // besides this one, since removeAll would free a sub-list held only here.
    name = other.name;
    removeAll();
    mergeFrom(other);
}

bool FPresetList::storeAttributes(FAttributes& attributes)
{
    attributes.setString(kPresetKeyId, name.text());
    // Turns true once a preset has been stored. A list of two fixed presets and no sub-lists
    // returns false, although its "ID" is already set.
    bool kept = false;
    for (int32_t i = 0; i < presets.count(); ++i) {
        FPreset* preset = getPreset(i);
        if (preset->isModifiable() && preset->getObject())
            kept = attributes.storeToSubList(kPresetKeyPresets, preset) || kept;
    }
    for (int32_t i = 0; i < subLists.count(); ++i)
        attributes.storeToSubList(kPresetKeySubLists, subLists.at(i));
    return kept || subLists.count() > 0;
}

bool FPresetList::restoreAttributes(FAttributes& attributes)
{
    // The list is emptied before the "ID" is checked, so a false result leaves it empty under its
    // old name.
    removeAll();
    FString id;
    if (!attributes.getFString(kPresetKeyId, id) || id.isEmpty())
        return false;
    name.take(id);
    while (FAttributes* set = attributes.nextFromSubList(kPresetKeyPresets)) {
        // Releases the set at the end of each round, on the break as well.
        releaseObjectPointer holdSet(set);
        auto* preset = new (std::nothrow) FPreset;
        if (!preset)
            break;
        preset->restoreAttributes(*set);
        if (presetGraphReaches(preset, this) || !presets.add(preset))
            preset->removeReference();
    }
    while (FAttributes* set = attributes.nextFromSubList(kPresetKeySubLists)) {
        releaseObjectPointer holdSet(set);
        auto* list = new (std::nothrow) FPresetList;
        if (!list)
            break;
        if (!list->restoreAttributes(*set)) {
            list->removeReference();
            break;
        }
        if (presetGraphReaches(list, this) || !subLists.add(list))
            list->removeReference();
    }
    // Puts both cursors back, so that a later restore from the same attributes starts at the first
    // entry again.
    attributes.resetListCursor(kPresetKeyPresets);
    attributes.resetListCursor(kPresetKeySubLists);
    return true;
}

bool FPresetList::save(FArchive& archive)
{
    FStream* stream = archive.stream;
    if (!stream || !stream->writeLengthString(name.text()))
        return false;
    // The count goes ahead of the presets, so they are counted first, by the same test as in the
    // writing loop: 5 presets, 2 of them fixed, store 3.
    int32_t stored = 0;
    for (int32_t i = 0; i < presets.count(); ++i)
        if (getPreset(i)->isModifiable())
            ++stored;
    if (!stream->writeInt16(CmContainer::kOwned) || !stream->writeInt32(stored))
        return false;
    for (int32_t i = 0; i < presets.count(); ++i)
        if (getPreset(i)->isModifiable() && !archive.writeObject(getPreset(i)))
            return false;
    return true;
}

bool FPresetList::load(FArchive& archive)
{
    // Sub-lists go too and do not come back from the archive, since save leaves them out.
    removeAll();
    FString read;
    if (!readPresetName(archive, read)) {
        archive.setStatus(FArchive::kReadError);
        return false;
    }
    name.take(read);
    // Read only to get past it to the count; the arrays keep their own ownership mode.
    int16_t mode = 0;
    int32_t stored = 0;
    if (!archive.stream->readInt16(&mode) || !archive.stream->readInt32(&stored)) {
        archive.setStatus(FArchive::kReadError);
        return false;
    }
    // The count is only a bound: each preset must be read from the bytes, so
    // a false count ends with the data.
    for (int32_t i = 0; i < stored && archive.getStatus() == FArchive::kOk; ++i) {
        CmObject* object = archive.readObject(FPreset::kClassName);
        // A null object with the status still kOk is passed over; an error status ends the loop at
        // its next test.
        if (!object)
            continue;
        if (presetGraphReaches(object, this) || !presets.add(object))
            object->removeReference();
    }
    return archive.getStatus() == FArchive::kOk;
}
