/*
 * Holds settings as named, versioned groups of typed values, and moves them to and from a file
 * through two installed functions and in from an older registry tree. A pool owns its groups, and
 * one recursive lock shared by the module guards group and pool operations. Registered objects,
 * the auto savers, keep their state next to the groups: restoring a pool parks those states, and
 * load() hands them out later, once the savers have been added. A registry import has to come
 * before load(), which reads the savers' records under the number the import remembered. Saving is
 * refused until load() has run. The faces at the end offer the same operations through interfaces.
 */
#include "framework/foundation/FDefaults.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#include "framework/core/CmTContainer.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FRegistry.h"
#include "platform/Registry.h"

namespace {

using CallbackList = CmTArray<FDefaultsCallback>;

// Both lists belong to the module and not to one pool. They are made when the first callback is
// added and deleted with the module's pool.
CallbackList* loadCallbacks = nullptr;
CallbackList* saveCallbacks = nullptr;
// While these are null, loading and saving files answer false.
FDefaultsFileFunction fileLoader = nullptr;
FDefaultsFileFunction fileSaver = nullptr;
// The module's own pool, whose end also ends the callback lists.
const FDefaultPool* modulePool = nullptr;

// Guards every group and pool of the module: the GUI thread changes settings
// while workers (the URL handlers) read them. Recursive, as pool operations
// run group operations.
std::recursive_mutex& defaultsLock()
{
    // Made on first use, so code that runs during static initialisation can already lock it.
    static std::recursive_mutex lock;
    return lock;
}

using DefaultsGuard = std::lock_guard<std::recursive_mutex>;

// Read by the legacy import only; made on first use, so they can be set from
// static initialisers too.
FString& registryCompany()
{
    static FString company("Quillmark");
    return company;
}

FString& registryApplication()
{
    static FString application;
    return application;
}

// The list is passed by reference because the first callback creates it. A null callback is
// refused.
bool addCallback(CallbackList*& list, FDefaultsCallback callback)
{
    if (!callback)
        return false;
    if (!list)
        list = new (std::nothrow) CallbackList(0, 10);
    return list && list->add(callback);
}

// Calls in index order; callbacks added meanwhile run too.
void runCallbacks(CallbackList* const& list)
{
    // The list pointer and its count are read again each round, so callbacks may add others while
    // the loop runs.
    for (int32_t i = 0; list && i < list->count(); ++i)
        if (FDefaultsCallback callback = *list->at(i))
            callback();
}

// A value as an integer: floats truncated toward zero (clamped to the range),
// texts parsed.
int64_t integerOf(const FAttributeValue& value)
{
    if (value.getKind() != FAttributeValue::kFloat)
        return value.getInt();
    const double number = value.getFloat();
    // Must come before the range tests: comparisons with NaN are false, and converting NaN to an
    // integer is undefined.
    if (std::isnan(number))
        return 0;
    // The constant rounds up to 2^63 as a double, one more than int64_t can hold. Hence the test
    // is >= and the limit itself is clamped, not converted.
    if (number >= 9223372036854775807.0)
        return INT64_MAX;
    if (number <= -9223372036854775808.0)
        return INT64_MIN;
    return int64_t(number);
}

double floatOf(const FAttributeValue& value)
{
    // Integers beyond 2^53 may lose their low digits here, as a double cannot hold them all.
    if (value.getKind() == FAttributeValue::kInteger)
        return double(value.getInt());
    return value.getFloat();
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647, not a negative number.
int32_t narrow(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}

// "%ld" of the stored text: leading blanks, a sign and the digits that follow.
bool parseLong(const char* text, int32_t& value)
{
    if (!text)
        return false;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (*text < '0' || *text > '9')
        return false;
    int64_t number = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (number <= int64_t(INT32_MAX) + 1)
            number = number * 10 + (*text - '0');
    value = narrow(negative ? -number : number);
    return true;
}

// A registry string value's text: up to its first 0, never past its bytes.
FString registryText(const std::vector<uint8_t>& data)
{
    // The stored bytes need not end in a 0, so the length is bounded by the data itself. Empty
    // data gives length 0 and no byte is read.
    const char* bytes = reinterpret_cast<const char*>(data.data());
    size_t length = 0;
    while (length < data.size() && bytes[length] != 0)
        ++length;
    return FString(bytes, int32_t(length));
}

// Names of keys and values longer than this are not imported.
constexpr uint32_t kNameBuffer = 128;
// Nesting of group keys the import follows.
constexpr int32_t kMaxGroupDepth = 32;

// The object of a typed value record, with a reference for the caller; null
// for the other kinds and for records that do not read cleanly.
CmObject* decodeValueRecord(std::vector<uint8_t>& bytes)
{
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX))
        return nullptr;
    auto* stream = new (std::nothrow) FMemoryStream(bytes.data(), int32_t(bytes.size()));
    if (!stream)
        return nullptr;
    // Declared before the archive, so the archive, which works on the stream, is destroyed first.
    releaseObjectPointer holdStream(stream);
    FObjectArchive archive(stream, false);
    FString name;
    int32_t kind = -1;
    // A record starts with a name and a kind, and the object follows when the kind is 1. The name
    // is read just to get past it; the caller knows the value's name from the registry.
    if (!name.readFromArchive(archive) || !stream->readInt32(&kind) || kind != 1)
        return nullptr;
    CmObject* object = archive.readObject(CmObject::kClassName);
    // An object can come back even though the archive ran into an error; a half-read one is given
    // up here and not stored.
    if (object && archive.getStatus() != FArchive::kOk) {
        object->removeReference();
        return nullptr;
    }
    return object;
}

FUnknown* createGlobalDefaultsFace()
{
    return getDefaultPool()->getIDefaults();
}

// Makes a new pool for each request, unlike the global face, so files loaded through it do not
// touch the module's settings.
FUnknown* createDefaultsFileFace()
{
    auto* pool = new (std::nothrow) FDefaultPoolObject;
    return pool ? pool->getIDefaultsFile() : nullptr;
}

void registerDefaultsHostClasses()
{
    registerHostClass(IDefaults::kIID, &createGlobalDefaultsFace);
    registerHostClass(IDefaults::kIID2, &createGlobalDefaultsFace);
    registerHostClass(IDefaultsFile::kIID, &createDefaultsFileFace);
}

// Exists for its initialiser, which makes the registration call during static initialisation;
// nothing needs to read the constant.
[[maybe_unused]] const char* const hostClassesRegistered =
    registerInitFunction("FDefaultPool", &registerDefaultsHostClasses);

} // namespace

// ---------------------------------------------------------------------------
// Value-list helpers

bool isAttributeListEmpty(const FAttributeList& holder)
{
    return holder.count() == 0;
}

bool hasAttribute(const FAttributeList& holder, const char* name)
{
    return holder.contains(name);
}

// When the name is missing, value stays untouched. The getters rely on this: they set a default
// first and ignore the answer.
bool findInt64Attribute(const FAttributeList& holder, const char* name, int64_t& value)
{
    const FStringIDAttribute* entry = holder.findAttributeValue(name);
    if (!entry)
        return false;
    value = integerOf(*entry);
    return true;
}

bool getFloatAttribute(const FAttributeList& holder, const char* name, double& value)
{
    const FStringIDAttribute* entry = holder.findAttributeValue(name);
    if (!entry)
        return false;
    value = floatOf(*entry);
    return true;
}

// Stores an interface under a name, replacing the value of an entry already there. A null
// interface removes the entry and counts as success, even when there was none. extraFlags matter
// only when the entry is created here.
bool setInterfaceAttribute(FAttributeList& holder, const char* name, FUnknown* unknown, int32_t ownership,
                           int32_t extraFlags)
{
    if (!holder.makeContainer())
        return false;
    FStringIDAttribute* entry = holder.findAttributeValue(name);
    if (!unknown) {
        if (entry)
            holder.remove(name);
        return true;
    }
    bool added = false;
    if (!entry) {
        entry = new (std::nothrow) FStringIDAttribute(name, extraFlags);
        if (!entry)
            return false;
        added = true;
    }
    // Shared: a reference of the entry's own. Owned: the caller's reference,
    // which the entry gives back like a shared one.
    entry->setInterface(unknown, ownership == kAttributeOwned || ownership == kAttributeShared
                                     ? FAttributeValue::kShared
                                     : FAttributeValue::kBorrowed);
    // The entry took its own reference just above. Releasing the caller's before that could have
    // destroyed the object.
    if (ownership == kAttributeOwned)
        unknown->release();
    // A new entry joins the container last, with its value set. If that fails, dropping the entry
    // also gives back the reference it holds.
    if (added && !holder.getContainer()->add(entry)) {
        entry->removeReference();
        return false;
    }
    return true;
}

// Framework objects and plain interfaces are stored as different kinds; both come back as
// FUnknown, without a reference added here. Numbers and texts give null.
FUnknown* findInterfaceAttribute(const FAttributeList& holder, const char* name)
{
    const FStringIDAttribute* entry = holder.findAttributeValue(name);
    if (!entry)
        return nullptr;
    if (entry->getKind() == FAttributeValue::kInterface)
        return entry->getInterface();
    if (entry->getKind() == FAttributeValue::kObject)
        return entry->getObject();
    return nullptr;
}

bool isStorableValue(const FAttributeValue& value)
{
    // Either flag alone is enough to keep a value out.
    return (value.getFlags() & (FAttributeValue::kTransient | FAttributeValue::kPointer)) == 0;
}

// ---------------------------------------------------------------------------
// FDefaults

FDefaults::FDefaults(const char* name, int32_t version) : name(name), version(version) {}

FDefaults::FDefaults(const FDefaults& other) : CmObject(other), name(other.name), version(other.version)
{
    // copyDefaults already holds this lock when it copies a group, which works because the lock is
    // recursive.
    DefaultsGuard guard(defaultsLock());
    values.copyEntriesFrom(other.values);
}

FDefaults::~FDefaults() = default;

bool FDefaults::isEqual(const CmObject* other) const
{
    const FDefaults* group = cmCast<FDefaults>(other);
    return group && name.compareString(group->name, kCompareNoCase) == 0;
}

// Orders groups by name without regard to case, matching isEqual. The version plays no part in
// either.
int32_t FDefaults::compare(const CmObject* other) const
{
    if (const FDefaults* group = cmCast<FDefaults>(other))
        return name.compareString(group->name, kCompareNoCase);
    return CmObject::compare(other);
}

bool FDefaults::storeAttributes(FAttributes& attributes)
{
    DefaultsGuard guard(defaultsLock());
    attributes.setFString(kGroup, name);
    // Version 0, the one the pool's shortcut methods ask for, is left out of the record.
    if (version != 0)
        attributes.setInt(kVersion, version);
    attributes.storeAdditionalAttributes(values, kValues);
    return true;
}

bool FDefaults::restoreAttributes(FAttributes& attributes)
{
    DefaultsGuard guard(defaultsLock());
    attributes.getFString(kGroup, name);
    attributes.getInt32(kVersion, version);
    attributes.restoreAdditionalAttributes(values, kValues);
    return true;
}

bool FDefaults::isEmpty() const
{
    DefaultsGuard guard(defaultsLock());
    return isAttributeListEmpty(values);
}

// Goes into the same integer value as setInt64, so a number stored through one can be read through
// the other.
bool FDefaults::setInt(const char* key, int32_t value)
{
    DefaultsGuard guard(defaultsLock());
    return values.setInt(key, value);
}

bool FDefaults::setInt64(const char* key, int64_t value)
{
    DefaultsGuard guard(defaultsLock());
    return values.setInt(key, value);
}

// A missing key reads as 0; findInt tells the two apart. A stored number too wide for 32 bits is
// clamped.
int32_t FDefaults::getInt(const char* key) const
{
    DefaultsGuard guard(defaultsLock());
    int64_t value = 0;
    findInt64Attribute(values, key, value);
    return narrow(value);
}

int64_t FDefaults::getInt64(const char* key) const
{
    DefaultsGuard guard(defaultsLock());
    int64_t value = 0;
    findInt64Attribute(values, key, value);
    return value;
}

bool FDefaults::findInt(const char* key, int32_t& value) const
{
    DefaultsGuard guard(defaultsLock());
    // A local takes the wide number, so the caller's value changes only when the key exists.
    int64_t wide = 0;
    if (!findInt64Attribute(values, key, wide))
        return false;
    value = narrow(wide);
    return true;
}

bool FDefaults::findInt64(const char* key, int64_t& value) const
{
    DefaultsGuard guard(defaultsLock());
    return findInt64Attribute(values, key, value);
}

// Sets a default without touching a value already there, and answers false in that case. The lock
// is held over both the test and the store, so no other thread can set the key in between; setInt
// locks again inside. The other init methods work the same way.
bool FDefaults::initInt(const char* key, int32_t value)
{
    DefaultsGuard guard(defaultsLock());
    return !hasAttribute(values, key) && setInt(key, value);
}

bool FDefaults::initInt64(const char* key, int64_t value)
{
    DefaultsGuard guard(defaultsLock());
    return !hasAttribute(values, key) && setInt64(key, value);
}

bool FDefaults::setFloat(const char* key, double value)
{
    DefaultsGuard guard(defaultsLock());
    return values.setFloat(key, value);
}

double FDefaults::getFloat(const char* key) const
{
    DefaultsGuard guard(defaultsLock());
    double value = 0.0;
    getFloatAttribute(values, key, value);
    return value;
}

bool FDefaults::findFloat(const char* key, double& value) const
{
    DefaultsGuard guard(defaultsLock());
    return getFloatAttribute(values, key, value);
}

bool FDefaults::initFloat(const char* key, double value)
{
    DefaultsGuard guard(defaultsLock());
    return !hasAttribute(values, key) && setFloat(key, value);
}

bool FDefaults::setString(const char* key, const char* text)
{
    DefaultsGuard guard(defaultsLock());
    return values.setString(key, text);
}

// Null when the key is missing. The lock covers the lookup and not the caller's later use of the
// text; copyDefaults gives a caller a group of its own to read from.
const char* FDefaults::getString(const char* key) const
{
    DefaultsGuard guard(defaultsLock());
    const FStringIDAttribute* entry = values.findAttributeValue(key);
    return entry ? entry->getString() : nullptr;
}

bool FDefaults::initString(const char* key, const char* text)
{
    DefaultsGuard guard(defaultsLock());
    return !hasAttribute(values, key) && setString(key, text);
}

// Takes over the caller's reference whether it succeeds or not, so callers must not release the
// object after a failure.
bool FDefaults::setObject(const char* key, CmObject* object)
{
    DefaultsGuard guard(defaultsLock());
    if (values.setObject(key, object, kAttributeOwned))
        return true;
    // The reference was handed over: it must not leak.
    if (object)
        object->removeReference();
    return false;
}

CmObject* FDefaults::getObject(const char* key, const char* className) const
{
    DefaultsGuard guard(defaultsLock());
    return values.findObject(key, className);
}

bool FDefaults::removeValue(const char* key)
{
    DefaultsGuard guard(defaultsLock());
    return values.remove(key);
}

// ---------------------------------------------------------------------------
// FDefaultPool

void setDefaultsFileFunctions(FDefaultsFileFunction load, FDefaultsFileFunction save)
{
    fileLoader = load;
    fileSaver = save;
}

FDefaultPool::FDefaultPool()
{
    // The pool's groups live and die with this container. A group that could not be added is
    // therefore released by hand wherever one is created.
    groups.setOwnership(CmContainer::kOwned);
}

FDefaultPool::FDefaultPool(const FDefaultPool& other)
    : CmObject(other), groups(other.groups), autoSavers(other.autoSavers), pendingAutoSavers(other.pendingAutoSavers),
      loaded(other.loaded), closed(other.closed), registryNumber(other.registryNumber)
{
    DefaultsGuard guard(defaultsLock());
    // Both pools now point to the same parked states, and each destructor releases them once.
    if (pendingAutoSavers)
        pendingAutoSavers->addReference();
}

FDefaultPool::~FDefaultPool()
{
    if (pendingAutoSavers)
        pendingAutoSavers->removeReference();
    // Other pools come and go, but the callback lists are shared, so they end with the module's
    // pool alone.
    if (this == modulePool) {
        delete loadCallbacks;
        delete saveCallbacks;
        loadCallbacks = nullptr;
        saveCallbacks = nullptr;
        modulePool = nullptr;
    }
}

tresult FDefaultPool::queryInterface(const FUID& iid, void** object)
{
    if (object && (iid == IDefaults::kIID || iid == IDefaults::kIID2)) {
        // The face is a part of the pool, so the reference is counted on the pool. Both interface
        // ids get the same face.
        addRef();
        *object = &face;
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

bool FDefaultPool::storeAttributes(FAttributes& attributes)
{
    DefaultsGuard guard(defaultsLock());
    for (int32_t i = 0; i < groups.count(); ++i) {
        auto* group = static_cast<FDefaults*>(groups.at(i));
        // Merely asking for a group can create it, so groups without values are common and are not
        // written.
        if (group->isEmpty())
            continue;
        auto* entry = new (std::nothrow) FAttributes;
        if (!entry)
            continue;
        group->storeAttributes(*entry);
        // The list takes over the entry's reference when it accepts it; otherwise it is still ours
        // to drop.
        if (!attributes.addToSubList(kEntries, entry))
            entry->removeReference();
    }
    if (autoSavers.count() > 0) {
        if (auto* savers = new (std::nothrow) FAttributes) {
            for (int32_t i = 0; i < autoSavers.count(); ++i) {
                CmObject* saver = autoSavers.at(i);
                auto* state = new (std::nothrow) FAttributes;
                if (!state)
                    continue;
                // Each state is filed under its saver's class name, the key by which load() finds
                // it again. A saver that declines to store is left out.
                if (!saver->storeAttributes(*state) || !savers->setObject(saver->getClassName(), state, true))
                    state->removeReference();
            }
            if (!attributes.setObject(kAutoSavers, savers, true))
                savers->removeReference();
        }
    }
    return true;
}

// Replaces all groups of the pool; nothing is merged with what it held before.
bool FDefaultPool::restoreAttributes(FAttributes& attributes)
{
    DefaultsGuard guard(defaultsLock());
    groups.removeAll();
    // Without the reset, a list that was read before would continue from where that reading
    // stopped.
    attributes.resetListCursor(kEntries);
    for (;;) {
        auto* group = new (std::nothrow) FDefaults;
        if (!group)
            break;
        // A group is made ahead of each attempt, so the last one, for which no entry is left, is
        // given back.
        if (!attributes.restoreNextFromSubList(kEntries, group)) {
            group->removeReference();
            break;
        }
        // A group without a name could never be asked for again.
        if (group->getName().isEmpty() || !groups.append(group))
            group->removeReference();
    }
    if (pendingAutoSavers)
        pendingAutoSavers->removeReference();
    // Parked, not applied: the savers may not have been added yet. The pool needs its own
    // reference because the attributes passed in may end before load() runs.
    pendingAutoSavers = attributes.getAttributes(kAutoSavers);
    if (pendingAutoSavers)
        pendingAutoSavers->addReference();
    return true;
}

// Finds a group by name or makes it. The group stays the pool's: callers do not release it, and
// the pointer holds until the group is removed or replaced. Null for an empty name, after clear(),
// and for a missing group when create is false.
FDefaults* FDefaultPool::getDefaults(const char* name, int32_t version, bool create)
{
    DefaultsGuard guard(defaultsLock());
    if (isEmptyText(name) || closed)
        return nullptr;
    for (int32_t i = 0; i < groups.count(); ++i) {
        auto* group = static_cast<FDefaults*>(groups.at(i));
        if (group->getName().compare(name, kCompareDefault) != 0)
            continue;
        // A group held as version 1 and asked for as version 2 is removed and, with create set,
        // replaced by an empty one. The removal happens without create too, so asking with the
        // wrong version loses the values.
        if (group->getVersion() == version)
            return group;
        // Another layout: what was stored under the old one is dropped.
        groups.removeElement(group);
        break;
    }
    if (!create)
        return nullptr;
    auto* group = new (std::nothrow) FDefaults(name, version);
    if (!group)
        return nullptr;
    // The container takes the reference on success; on failure the new group is still ours.
    if (!groups.addSorted(group)) {
        group->removeReference();
        return nullptr;
    }
    return group;
}

// Needs both name and version to match. A group of another version is left alone, in contrast to
// getDefaults.
bool FDefaultPool::removeDefaults(const char* name, int32_t version)
{
    DefaultsGuard guard(defaultsLock());
    if (isEmptyText(name))
        return false;
    for (int32_t i = 0; i < groups.count(); ++i) {
        auto* group = static_cast<FDefaults*>(groups.at(i));
        if (group->getName().compare(name, kCompareDefault) == 0 && group->getVersion() == version)
            return groups.removeElement(group);
    }
    return false;
}

bool FDefaultPool::setObject(const char* group, const char* key, CmObject* object, int32_t version)
{
    FDefaults* defaults = getDefaults(group, version, true);
    if (!defaults) {
        // The reference was handed over with the call, just as in the group's own setObject, so it
        // is dropped when no group takes the object.
        if (object)
            object->removeReference();
        return false;
    }
    return defaults->setObject(key, object);
}

// A missing group is created by the question itself and stays empty, which storeAttributes later
// skips.
CmObject* FDefaultPool::getObject(const char* group, const char* key, const char* className, int32_t version)
{
    FDefaults* defaults = getDefaults(group, version, true);
    return defaults ? defaults->getObject(key, className) : nullptr;
}

// This and the other shortcuts without a version argument work on version 0, so a group held under
// another version is replaced by an empty one.
bool FDefaultPool::findInt(const char* group, const char* key, int32_t& value)
{
    FDefaults* defaults = getDefaults(group, 0, true);
    return defaults && defaults->findInt(key, value);
}

bool FDefaultPool::setInt(const char* group, const char* key, int32_t value)
{
    FDefaults* defaults = getDefaults(group, 0, true);
    return defaults && defaults->setInt(key, value);
}

bool FDefaultPool::findInt64(const char* group, const char* key, int64_t& value)
{
    FDefaults* defaults = getDefaults(group, 0, true);
    return defaults && defaults->findInt64(key, value);
}

bool FDefaultPool::findFloat(const char* group, const char* key, double& value)
{
    FDefaults* defaults = getDefaults(group, 0, true);
    return defaults && defaults->findFloat(key, value);
}

// A saver has to be added before load() to receive its stored state, as load() drops the parked
// states once it has handed them out.
bool FDefaultPool::addAutoSaver(CmObject* object)
{
    DefaultsGuard guard(defaultsLock());
    return object && autoSavers.append(object);
}

// Registers for the whole module: the callback runs on the load() of whichever pool is loaded.
bool FDefaultPool::addLoadCallback(FDefaultsCallback callback)
{
    return addCallback(loadCallbacks, callback);
}

bool FDefaultPool::addSaveCallback(FDefaultsCallback callback)
{
    return addCallback(saveCallbacks, callback);
}

bool FDefaultPool::loadFromFile()
{
    return loadFromFile(kFileName, kRootName);
}

bool FDefaultPool::loadFromFile(const char* fileName, const char* rootName)
{
    // Success here does not mark the pool as loaded; load() does that, and save() depends on it.
    return fileLoader && !isEmptyText(fileName) && fileLoader(fileName, rootName, *this);
}

bool FDefaultPool::saveToFile(const char* fileName, const char* rootName)
{
    return fileSaver && !isEmptyText(fileName) && fileSaver(fileName, rootName, *this);
}

bool FDefaultPool::load()
{
    // A number other than -1 means importFromRegistry found a tree, whose saver records are read
    // here.
    if (registryNumber != -1) {
        platform::RegistryKey key;
        const FString path = registryTreeKey(registryNumber).append("\\AutoSavers");
        platform::RegistryKeyInfo info;
        if (platform::Registry::openKey(platform::RegistryRoot::CurrentUser, path.text(), platform::kKeyQueryValue,
                                        key)
                == platform::kRegSuccess
            && platform::Registry::queryInfo(key, info) == platform::kRegSuccess && info.maxValueDataLength > 0) {
            std::vector<uint8_t> bytes;
            for (int32_t i = 0; i < autoSavers.count(); ++i) {
                CmObject* saver = autoSavers.at(i);
                // The buffer fits the largest value of the key and is used for each saver in turn.
                // It is cleared and the size set back every round, because queryValue overwrites
                // both.
                bytes.assign(info.maxValueDataLength, 0);
                uint32_t type = 0;
                uint32_t size = info.maxValueDataLength;
                if (platform::Registry::queryValue(key, saver->getClassName(), &type, bytes.data(), &size)
                        != platform::kRegSuccess
                    || type != platform::kRegBinary || size == 0)
                    continue;
                auto* stream = new (std::nothrow) FMemoryStream(bytes.data(), int32_t(size));
                if (!stream)
                    continue;
                {
                    // The inner block ends the archive before the stream below it is released.
                    FObjectArchive archive(stream, false);
                    saver->load(archive);
                }
                stream->removeReference();
            }
        }
    }
    // Applied after the registry records, so where both hold a state for a saver, the one from the
    // file is restored last.
    if (pendingAutoSavers) {
        for (int32_t i = 0; i < autoSavers.count(); ++i) {
            CmObject* saver = autoSavers.at(i);
            if (FAttributes* state = pendingAutoSavers->getAttributes(saver->getClassName()))
                saver->restoreAttributes(*state);
        }
        pendingAutoSavers->removeReference();
        pendingAutoSavers = nullptr;
    }
    // The callbacks come after the savers, so they find restored state. The pool counts as loaded
    // only after them, so a save() from within a load callback answers false.
    runCallbacks(loadCallbacks);
    loaded = true;
    return true;
}

bool FDefaultPool::save(bool withCallbacks)
{
    // Keeps a save that comes too early from writing a pool that was not filled yet over the
    // stored settings.
    if (!loaded)
        return false;
    // Runs before the file is written, so values the callbacks set are part of it.
    if (withCallbacks)
        runCallbacks(saveCallbacks);
    // A failed write is reported: the caller must not take the settings as kept.
    return saveToFile(kFileName, kRootName);
}

void FDefaultPool::clear()
{
    DefaultsGuard guard(defaultsLock());
    groups.removeAll();
    autoSavers.removeAll();
    // From here on getDefaults answers null, so late calls through the pool or its faces fail
    // instead of filling it again.
    closed = true;
}

void FDefaultPool::setRegistryNames(const char* company, const char* application)
{
    // Both names are needed before importFromRegistry, which does nothing while either is empty.
    registryCompany().assign(company);
    registryApplication().assign(application);
}

// With company A and application B, number 0 gives Software\A\B\Defaults and number 2 gives
// Software\A\B\Defaults(2).
FString FDefaultPool::registryTreeKey(int32_t number) const
{
    FString key("Software\\");
    key.appendString(registryCompany()).append("\\").appendString(registryApplication()).append("\\Defaults");
    if (number > 0) {
        FString suffix;
        suffix.printf("(%d)", number);
        key.appendString(suffix);
    }
    return key;
}

bool FDefaultPool::importFromRegistry(int32_t number)
{
    // The answer tells whether any import has found a tree so far, so a call that finds nothing
    // still answers true after an earlier success.
    if (registryCompany().isEmpty() || registryApplication().isEmpty())
        return registryNumber != -1;
    const FString treeKey = registryTreeKey(number);
    FNPath treePath(treeKey.text(), kPathFolder);
    int32_t stored = -1;
    // A tree counts only if it holds the very number asked for; a key that merely exists is not
    // enough.
    if (!FRegistry::readRegistryIntText(1, &treePath, stored) || stored != number)
        return registryNumber != -1;
    // Remembered for load(), which rebuilds the tree's path from it to reach the savers' records.
    registryNumber = number;

    platform::RegistryKey key;
    if (platform::Registry::openKey(platform::RegistryRoot::CurrentUser, treeKey.text(),
                                    platform::kKeyEnumerateSubKeys, key)
        == platform::kRegSuccess) {
        FString prefix(treeKey);
        prefix.append("\\");
        char name[kNameBuffer];
        for (uint32_t index = 0;; ++index) {
            // Set again each round, since enumKey writes the length of the name it found into it.
            uint32_t nameSize = sizeof name;
            const int32_t result = platform::Registry::enumKey(key, index, name, &nameSize);
            // A name too long for the buffer is passed over, and the index still moves on to the
            // next key.
            if (result == platform::kRegMoreData)
                continue;
            if (result != platform::kRegSuccess)
                break;
            // This subkey holds the savers' records, not a group; load() reads it.
            if (FString(name).compare("AutoSavers", kCompareDefault) == 0)
                continue;
            importGroupKey(prefix, FString(name), 0);
        }
    }
    return registryNumber != -1;
}

// Imports one key as a group and then its subkeys as groups of their own. The prefix stays the
// same through the recursion while relativeName grows and serves as the group's name. Depths 0 to
// 32 are followed. False means this key was too deep or could not be opened.
bool FDefaultPool::importGroupKey(const FString& prefix, const FString& relativeName, int32_t depth)
{
    if (depth > kMaxGroupDepth)
        return false;
    FString path(prefix);
    path.appendString(relativeName);
    platform::RegistryKey key;
    if (platform::Registry::openKey(platform::RegistryRoot::CurrentUser, path.text(),
                                    platform::kKeyQueryValue | platform::kKeyEnumerateSubKeys, key)
        != platform::kRegSuccess)
        return false;

    int32_t version = 0;
    std::vector<uint8_t> data;
    uint32_t type = 0;
    // The key's unnamed value holds the group's version as text. If it is missing, of another type
    // or not a number, the version is 0.
    if (platform::Registry::queryValue(key, "", type, data) == platform::kRegSuccess && type == platform::kRegSz
        && !parseLong(registryText(data).text(), version))
        version = 0;

    FDefaults* group = nullptr;
    std::string valueName;
    for (uint32_t index = 0;; ++index) {
        const int32_t result = platform::Registry::enumValue(key, index, valueName, type, data);
        // A value reported as too large is skipped below; the end of the list or another error
        // stops the loop.
        if (result == platform::kRegNoMoreItems || (result != platform::kRegSuccess && result != platform::kRegMoreData))
            break;
        // The empty name is the version value read above and must not become a setting.
        if (result != platform::kRegSuccess || valueName.empty() || valueName.size() >= kNameBuffer)
            continue;
        if (type != platform::kRegSz && type != platform::kRegBinary)
            continue;
        // Made at the first usable value, so a key that has nothing but subkeys leaves no group
        // behind.
        if (!group)
            group = getDefaults(relativeName.text(), version, true);
        if (!group)
            break;
        if (type == platform::kRegSz) {
            // Texts are stored directly, while binary values go through the record decoder. The
            // group takes over the decoded object's reference; a record that does not decode is
            // left out.
            group->setString(valueName.c_str(), registryText(data).text());
        } else if (CmObject* object = decodeValueRecord(data)) {
            group->setObject(valueName.c_str(), object);
        }
    }

    char name[kNameBuffer];
    for (uint32_t index = 0;; ++index) {
        uint32_t nameSize = sizeof name;
        const int32_t result = platform::Registry::enumKey(key, index, name, &nameSize);
        if (result == platform::kRegMoreData)
            continue;
        if (result != platform::kRegSuccess)
            break;
        // For relativeName View and subkey Grid the nested group is named View\Grid. A subkey that
        // fails does not stop its siblings, as the result is not looked at.
        FString nested(relativeName);
        nested.append("\\").append(name);
        importGroupKey(prefix, nested, depth + 1);
    }
    return true;
}

// ---- Faces ----

tresult FDefaultPool::Face::setInt(const char* group, const char* key, int32_t value)
{
    FDefaults* defaults = owner->getDefaults(group, 0, true);
    return defaults && defaults->setInt(key, value) ? kResultOk : kResultFalse;
}

bool FDefaultPool::Face::findInt(const char* group, const char* key, int32_t* value)
{
    FDefaults* defaults = owner->getDefaults(group, 0, true);
    // A null value pointer answers false, but the group has been looked up, and created if
    // missing, by then.
    return value && defaults && defaults->findInt(key, *value);
}

tresult FDefaultPool::Face::setFloat(const char* group, const char* key, double value)
{
    FDefaults* defaults = owner->getDefaults(group, 0, true);
    return defaults && defaults->setFloat(key, value) ? kResultOk : kResultFalse;
}

bool FDefaultPool::Face::findFloat(const char* group, const char* key, double* value)
{
    FDefaults* defaults = owner->getDefaults(group, 0, true);
    return value && defaults && defaults->findFloat(key, *value);
}

tresult FDefaultPool::Face::setString(const char* group, const char* key, const char* text)
{
    FDefaults* defaults = owner->getDefaults(group, 0, true);
    return defaults && defaults->setString(key, text) ? kResultOk : kResultFalse;
}

const char* FDefaultPool::Face::getString(const char* group, const char* key)
{
    FDefaults* defaults = owner->getDefaults(group, 0, true);
    return defaults ? defaults->getString(key) : nullptr;
}

tresult FDefaultPool::Face::setObject(const char* group, const char* key, FUnknown* object)
{
    FDefaults* defaults = owner->getDefaults(group, 0, true);
    if (!defaults)
        return kResultFalse;
    // Storing null means removing the key, and it succeeds even when the key was not there.
    if (!object) {
        defaults->removeValue(key);
        return kResultOk;
    }
    if (CmObject* framework = cmObjectOf(object)) {
        // The group's setObject consumes a reference, whereas callers of the face keep theirs, so
        // one is added first. If storing fails, setObject drops just the added one.
        framework->addReference();
        return defaults->setObject(key, framework) ? kResultOk : kResultFalse;
    }
    // An object from outside the framework is kept as an interface with a reference of the entry's
    // own.
    return setInterfaceAttribute(defaults->getValues(), key, object, kAttributeShared, 0) ? kResultOk
                                                                                          : kResultFalse;
}

FUnknown* FDefaultPool::Face::getObject(const char* group, const char* key)
{
    FDefaults* defaults = owner->getDefaults(group, 0, true);
    // Finds both kinds that setObject stores, framework objects as well as interfaces, and adds no
    // reference.
    return defaults ? findInterfaceAttribute(defaults->getValues(), key) : nullptr;
}

// ---------------------------------------------------------------------------
// FDefaultPoolObject

tresult FDefaultPoolObject::queryInterface(const FUID& iid, void** object)
{
    // Other ids go on to the pool, so the settings of a loaded file are reached through IDefaults
    // on the same object.
    if (object && iid == IDefaultsFile::kIID) {
        addRef();
        *object = &fileFace;
        return kResultOk;
    }
    return FDefaultPool::queryInterface(iid, object);
}

tresult FDefaultPoolObject::FileFace::loadFile(const char* fileName, const char* rootName)
{
    return owner->loadFromFile(fileName, rootName) ? kResultOk : kResultFalse;
}

tresult FDefaultPoolObject::FileFace::saveFile(const char* fileName, const char* rootName)
{
    return owner->saveToFile(fileName, rootName) ? kResultOk : kResultFalse;
}

// ---------------------------------------------------------------------------
// The module's pool

FDefaultPool* getDefaultPool()
{
    // The pool is made on the first call, and only once even if threads race for it. modulePool is
    // set in the same step, so the destructor can recognise this pool.
    static FDefaultPool* pool = [] {
        static FDefaultPool made;
        modulePool = &made;
        return &made;
    }();
    return pool;
}

// Gives the caller a group of its own, or null when none of that name and version exists. The lock
// is held from the lookup to the end of the copy, so the group cannot be changed or removed in
// between. The caller has to release the copy.
FDefaults* FDefaultPool::copyDefaults(const char* name, int32_t version)
{
    DefaultsGuard guard(defaultsLock());
    FDefaults* group = getDefaults(name, version, false);
    return group ? new (std::nothrow) FDefaults(*group) : nullptr;
}

FDefaults* copyDefaults(const char* name, int32_t version)
{
    return getDefaultPool()->copyDefaults(name, version);
}

// Unlike the copy above, this is the pool's own group, which other threads may change and which
// the caller must not release.
FDefaults* getDefaults(const char* name, int32_t version, bool create)
{
    return getDefaultPool()->getDefaults(name, version, create);
}
