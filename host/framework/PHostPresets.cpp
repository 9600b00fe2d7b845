/*
 * Keeps a tree of preset banks in step with a list from the global preset pool and its sub-lists.
 * The top bank finds its list through the bank ID on first use, while a sub-bank is handed its
 * parent's sub-list and borrows it, so sub-banks have to be gone before the top bank gives the
 * list back. Storing and replacing turn a device node into a snapshot object that is filed in the
 * list; applying reads that object and restores it into a node. Successful edits end in a change
 * notice from the topmost bank, and both restore paths set the ID first and then rebuild the
 * sub-banks.
 */
#include "host/framework/PHostPresets.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FPreset.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FPresetPool.h"
#include "host/framework/FAttribPreset.h"
#include "host/framework/PDeviceNode.h"

CM_REGISTER_CLASS(PHostPresets);

namespace {

// The position of the preset of that name other than `except`, or -1.
int32_t findPresetNamed(FPresetList* list, const char* name, int32_t except)
{
    for (int32_t i = 0, n = list->getPresetCount(); i < n; ++i) {
        const char* existing = list->getPresetName(i);
        if (i != except && existing && std::strcmp(existing, name) == 0)
            return i;
    }
    return -1;
}

// The bytes of an object written through a binary object archive.
bool writeObjectBytes(CmObject* object, FMemoryStream& stream)
{
    // The status is checked as well as the write result, so a stream that failed partway does not
    // count as a complete image of the object.
    FObjectArchive archive(&stream, true);
    return archive.writeObjectEx(object, false) && archive.getStatus() == FArchive::kOk;
}

} // namespace

PHostPresets::PHostPresets(FPresetList* list, PHostPresets* parent)
    : PPresetBank(list ? list->getName().text() : nullptr, parent), presetList(list)
{
    // A sub-bank takes over its parent's ID and storage type, but ownsList stays false: the list
    // belongs to the parent's list, and releasing it here would give back something this bank
    // never fetched.
    if (parent) {
        storageType = parent->storageType;
        bankID = parent->bankID;
    }
}

PHostPresets::PHostPresets(const PHostPresets& other)
    : PPresetBank(other), storageType(other.storageType), bankID(other.bankID), presetList(other.presetList),
      ownsList(other.ownsList), pendingTitle(other.pendingTitle)
{
    // Both copies will call releaseList when they are dropped, so an owning copy takes its own
    // hold on the list. A copy of a sub-bank borrows the list just as its source does.
    if (ownsList && presetList)
        presetList->retainList();
}

PHostPresets::~PHostPresets()
{
    // The sub-banks point into the list: they go before it is given back.
    removeAllChildren();
    dropList();
}

void PHostPresets::dropList()
{
    if (ownsList && presetList)
        presetList->releaseList();
    presetList = nullptr;
    ownsList = false;
}

// Changing the ID only forgets the old list; the new one is fetched by the next getPresetList
// call. The children go first because they point into the list being dropped. Callers that want
// sub-banks for the new ID must run buildSubBanks afterwards.
void PHostPresets::setBankID(const char* id)
{
    removeAllChildren();
    dropList();
    bankID = id ? id : "";
}

FPresetList* PHostPresets::getPresetList()
{
    // Only a bank without a parent bank may go to the pool. A sub-bank carries the same ID as its
    // parent, so a lookup from there would return the top list instead of its own sub-list. A
    // failed fetch leaves the pointer null and is tried again on the next call.
    if (!presetList && !cmCast<PPresetBank>(getParent()) && !bankID.isEmpty()) {
        presetList = FPresetPool::getGlobal().getList(bankID.text(), 2);
        ownsList = presetList != nullptr;
    }
    return presetList;
}

// Besides testing the index, this loads the list when needed. After it returns true, callers use
// presetList directly without a null check.
bool PHostPresets::inRange(int32_t index)
{
    FPresetList* list = getPresetList();
    return list && index >= 0 && index < list->getPresetCount();
}

int32_t PHostPresets::countPresets()
{
    FPresetList* list = getPresetList();
    return list ? list->getPresetCount() : 0;
}

const char* PHostPresets::getPresetNameOf(CmObject* preset)
{
    int32_t index = indexOfPreset(preset);
    return index >= 0 ? getPresetName(index) : nullptr;
}

const char* PHostPresets::getPresetName(int32_t index)
{
    return inRange(index) ? presetList->getPresetName(index) : nullptr;
}

// The caller owns one reference to the result and must release it, whichever kind of list it came
// from.
CmObject* PHostPresets::getPresetData(int32_t index)
{
    if (!inRange(index))
        return nullptr;
    CmObject* object = presetList->getPresetObject(index);
    if (!object)
        return nullptr;
    // A folder list reads a new object; the others lend theirs.
    if (presetList->getStorageKind() != FPresetList::kFolder)
        object->addRef();
    // By this point one reference is held in both cases, so a single release balances an object
    // that is not an attribute set.
    if (!cmCast<FAttributes>(object)) {
        object->release();
        return nullptr;
    }
    return object;
}

// Presets are matched by content, not by address, because a folder list hands out a different
// object on each read. Each preset is written to bytes and compared with the bytes of `data`; with
// two identical presets the lower index wins.
int32_t PHostPresets::indexOfPreset(CmObject* data)
{
    FMemoryStream wanted;
    if (!data || !writeObjectBytes(data, wanted))
        return -1;
    for (int32_t i = 0, n = countPresets(); i < n; ++i) {
        CmObject* preset = getPresetData(i);
        if (!preset)
            continue;
        FMemoryStream bytes;
        // Sizes are compared before memcmp, which would otherwise read past the end of the shorter
        // buffer.
        bool same = writeObjectBytes(preset, bytes) && bytes.getSize() == wanted.getSize() &&
                    std::memcmp(bytes.getData(), wanted.getData(), size_t(wanted.getSize())) == 0;
        preset->release();
        if (same)
            return i;
    }
    return -1;
}

bool PHostPresets::applyPresetData(CmObject* data, PDeviceNode* node)
{
    auto* attributes = cmCast<FAttributes>(data);
    if (!attributes)
        return false;
    // All three steps run even if an earlier one fails, so beginApply is matched by endApply. The
    // call stands to the left of `&& ok` for that reason: the other way round, a failure would
    // skip it. The index -1 says that the data is not tied to a position in the bank.
    bool ok = beginApply(-1, node, attributes);
    ok = (node && node->restoreSnapshot(*attributes)) && ok;
    ok = endApply(-1, node, attributes) && ok;
    return ok;
}

bool PHostPresets::applyPreset(int32_t index, PDeviceNode* node)
{
    if (!node)
        return false;
    CmObject* data = getPresetData(index);
    if (!data)
        return false;
    bool applied = applyPresetData(data, node);
    data->release();
    // The base class is told of the index only once the snapshot has been restored.
    return applied && PPresetBank::applyPreset(index, node);
}

// In both successful cases the caller gets a reference to release: a new snapshot starts with one,
// and an attribute set passed in gains one.
CmObject* PHostPresets::makePresetData(CmObject* object)
{
    if (auto* node = cmCast<PDeviceNode>(object)) {
        auto* preset = new (std::nothrow) FAttribPreset;
        if (!preset)
            return nullptr;
        if (!node->storeSnapshot(*preset, nullptr, nullptr)) {
            preset->release();
            return nullptr;
        }
        return preset;
    }
    if (cmCast<FAttributes>(object)) {
        object->addRef();
        return object;
    }
    return nullptr;
}

bool PHostPresets::getPresetName(CmObject*, FString& name)
{
    // Without a pending title no name is supplied, which is the state outside storePreset.
    if (!pendingTitle)
        return false;
    name = pendingTitle;
    return true;
}

bool PHostPresets::storePreset(CmObject* target, const char* title)
{
    FPresetList* list = getPresetList();
    if (!target || !list)
        return false;
    // The value gets this bank as its owner, through which createPresetData can turn the target
    // into preset data.
    auto* value = new (std::nothrow) UPresetListValue(target, list, static_cast<IPresetListOwner*>(this));
    if (!value)
        return false;
    // Only the pointer is kept, so the caller's text must stay alive during the call. It is
    // cleared right after storing so that no later name request reads it.
    pendingTitle = title;
    if (title)
        value->setNameProvider(this);
    bool stored = value->storePreset(nullptr);
    pendingTitle = nullptr;
    value->release();
    if (stored)
        announceChange();
    return stored;
}

void PHostPresets::announceChange()
{
    // Browsers and choices watch the top bank: they number all its presets.
    PPresetBank* top = this;
    // The climb stops at the first parent that is not a bank, and after kMaxDepth steps at the
    // latest, the same constant that limits nesting in buildSubBanks.
    for (int32_t depth = 0; depth < kMaxDepth; ++depth) {
        auto* parent = cmCast<PPresetBank>(top->getParent());
        if (!parent)
            break;
        top = parent;
    }
    top->changed(kChanged);
}

bool PHostPresets::replacePreset(int32_t index, CmObject* target, const char* title)
{
    // The new preset is filed before the old one goes: a snapshot that
    // cannot be taken or filed leaves the user's preset as it was.
    if (!target || !inRange(index) || !presetList->canModifyPreset(index))
        return false;
    const char* oldName = presetList->getPresetName(index);
    // A null or empty title means the old name is kept. A name already used by another preset is
    // refused before anything is changed.
    const FString name(title && *title ? title : (oldName ? oldName : ""));
    if (name.isEmpty() || findPresetNamed(presetList, name.text(), index) >= 0)
        return false;
    CmObject* data = makePresetData(target);
    if (!data)
        return false;
    // Names are one per preset (a folder list holds one file per name): the
    // new preset goes in under a name of its own and takes the name once the
    // old one is gone.
    const FString oldText(oldName ? oldName : "");
    const bool sameName = std::strcmp(name.text(), oldText.text()) == 0;
    FString filedName(name);
    // Replacing "Lead" under its own name files the new preset as "Lead (new)"; if that is taken,
    // "Lead (new 2)" is tried, then "Lead (new 3)". With a different title the loop does not run
    // and the title is used directly.
    for (int32_t n = 1; sameName && n < 1000; ++n) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, n == 1 ? " (new)" : " (new %d)", int(n));
        filedName = name;
        filedName.append(suffix);
        if (findPresetNamed(presetList, filedName.text(), -1) < 0)
            break;
    }
    const bool keepsReference = presetList->getStorageKind() == FPresetList::kFolder;
    int32_t added = presetList->addPreset(data, filedName.text(), true, -1);
    if (keepsReference)
        data->release();
    if (added < 0)
        return false;
    // Positions may have shifted when the new preset was added, so the old one is looked up by
    // name instead of trusting `index`.
    int32_t old = findPresetNamed(presetList, oldText.text(), -1);
    if (old < 0 || !presetList->removePreset(old)) {
        // The old one stays: so does nothing else.
        int32_t fresh = findPresetNamed(presetList, filedName.text(), -1);
        if (fresh >= 0)
            presetList->removePreset(fresh);
        return false;
    }
    announceChange();
    if (!sameName)
        return true;
    int32_t fresh = findPresetNamed(presetList, filedName.text(), -1);
    return fresh >= 0 && presetList->renamePreset(fresh, name.text());
}

bool PHostPresets::removePreset(int32_t index)
{
    if (!inRange(index) || !presetList->removePreset(index))
        return false;
    announceChange();
    return true;
}

PPresetBank* PHostPresets::addSubBank(const char* name)
{
    FPresetList* list = getPresetList();
    FPresetList* subList = list && name ? list->addSubList(name) : nullptr;
    if (!subList)
        return nullptr;
    auto* bank = new (std::nothrow) PHostPresets(subList, this);
    if (!bank || !addChild(bank)) {
        if (bank)
            bank->release();
        return nullptr;
    }
    announceChange();
    return bank;
}

void PHostPresets::buildSubBanks(int32_t depth)
{
    // Existing children are removed first, so a repeated call does not leave two banks for one
    // sub-list.
    removeAllChildren();
    FPresetList* list = getPresetList();
    if (!list || depth >= kMaxDepth)
        return;
    for (int32_t i = 0, n = list->getSubListCount(); i < n; ++i) {
        FPresetList* subList = list->getSubList(i);
        if (!subList)
            continue;
        auto* bank = new (std::nothrow) PHostPresets(subList, this);
        if (!bank)
            return;
        if (!addChild(bank)) {
            bank->release();
            continue;
        }
        bank->buildSubBanks(depth + 1);
    }
}

bool PHostPresets::storeAttributes(FAttributes& attributes)
{
    // Each entry is written even when an earlier one failed; the result reports whether all
    // succeeded.
    bool ok = attributes.setString("Bank Name", getName().text());
    ok = attributes.setInt("Storage Type", storageType) && ok;
    ok = attributes.setString("Bank ID", bankID.text()) && ok;
    return ok;
}

bool PHostPresets::restoreAttributes(FAttributes& attributes)
{
    FString text;
    if (attributes.getFString("Bank Name", text))
        setName(text.text());
    int32_t type = 0;
    if (attributes.getInt32("Storage Type", type))
        storageType = type;
    FString id;
    // Name and type keep their present values when their entries are missing, but the ID is set in
    // any case, so the old list never outlives a restore.
    attributes.getFString("Bank ID", id);
    setBankID(id.text());
    buildSubBanks(0);
    return true;
}

bool PHostPresets::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    // The order is version, name, storage type, bank ID, and load must read the same sequence. The
    // chain stops at the first failed write.
    return stream && stream->writeInt32(kRecordVersion) && getName().writeToArchive(archive) &&
           stream->writeInt32(storageType) && bankID.writeToArchive(archive) &&
           archive.getStatus() == FArchive::kOk;
}

bool PHostPresets::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    int32_t version = 0;
    if (!stream || !stream->readInt32(&version) || version > kMaxRecordVersion)
        return false;
    FString name;
    FString id;
    int32_t type = 0;
    // Everything is read into locals first, so a record that breaks off leaves the bank unchanged.
    if (!name.readFromArchive(archive) || !stream->readInt32(&type) || !id.readFromArchive(archive))
        return false;
    setName(name.text());
    storageType = type;
    setBankID(id.text());
    buildSubBanks(0);
    return true;
}
