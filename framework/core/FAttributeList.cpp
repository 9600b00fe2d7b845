#include "framework/core/FAttributeList.h"

#include "framework/core/CmArray.h"
#include "framework/core/CmOrderedArray.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMemoryStream.h"
#include "platform/IdlePath.h"

#include <cstring>
#include <new>

namespace {

uint16_t ownershipBits(int32_t type)
{
    return type == kAttributeOwned    ? FAttributeValue::kOwned
           : type == kAttributeShared ? FAttributeValue::kShared
                                      : FAttributeValue::kBorrowed;
}

int32_t compareKeys(const FStringIDAttribute* entry, const char* name)
{
    return entry->getName().compare(name ? name : "", kCompareExact);
}

// The first index whose entry does not order before the key, in a table sorted by key.
template <class Entry, class Less>
int32_t lowerBound(CmObject* const* table, int32_t used, Less less)
{
    int32_t low = 0;
    int32_t high = used;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (less(static_cast<const Entry*>(table[middle])))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace

// ---------------------------------------------------------------------------
// FAttributeList

FAttributeList::~FAttributeList()
{
    dropContainer();
}

CmContainer* FAttributeList::makeContainer()
{
    if (entries)
        return entries;
    CmContainer* made = nullptr;
    if (order == kSorted)
        made = new (std::nothrow) CmOrderedArray(0, 10);
    else
        made = new (std::nothrow) CmArray(0, 10);
    if (made)
        made->setOwnership(CmContainer::kOwned);
    entries = made;
    return entries;
}

void FAttributeList::shareContainer(CmContainer* container)
{
    if (container == entries)
        return;
    if (container)
        container->addReference();
    dropContainer();
    entries = container;
}

void FAttributeList::dropContainer()
{
    CmContainer* old = entries;
    entries = nullptr;
    if (old)
        old->removeReference();
}

TESSEL_IDLE_PATH int32_t FAttributeList::count() const
{
    return entries ? entries->count() : 0;
}

TESSEL_IDLE_PATH FStringIDAttribute* FAttributeList::at(int32_t index) const
{
    if (!entries || index < 0 || index >= entries->count())
        return nullptr;
    return static_cast<FStringIDAttribute*>(entries->at(index));
}

TESSEL_IDLE_PATH int32_t FAttributeList::indexOf(const char* name) const
{
    if (!entries)
        return -1;
    if (const CmOrderedArray* sorted = cmCast<CmOrderedArray>(entries)) {
        CmObject* const* table = sorted->elements();
        const int32_t used = sorted->count();
        const int32_t index = lowerBound<FStringIDAttribute>(
            table, used, [name](const FStringIDAttribute* entry) { return compareKeys(entry, name) < 0; });
        if (index < used && compareKeys(static_cast<const FStringIDAttribute*>(table[index]), name) == 0)
            return index;
        return -1;
    }
    const int32_t used = entries->count();
    for (int32_t i = 0; i < used; ++i)
        if (compareKeys(static_cast<const FStringIDAttribute*>(entries->at(i)), name) == 0)
            return i;
    return -1;
}

FStringIDAttribute* FAttributeList::findAttributeValue(const char* name) const
{
    const int32_t index = indexOf(name);
    return index < 0 ? nullptr : at(index);
}

bool FAttributeList::remove(const char* name)
{
    const int32_t index = indexOf(name);
    return index >= 0 && entries->removeAt(index);
}

void FAttributeList::removeAll()
{
    if (entries)
        entries->removeAll();
}

TESSEL_IDLE_PATH FStringIDAttribute* FAttributeList::obtain(const char* name, int32_t extraFlags)
{
    if (FStringIDAttribute* entry = findAttributeValue(name))
        return entry;
    if (!makeContainer())
        return nullptr;
    FStringIDAttribute* entry = new (std::nothrow) FStringIDAttribute(name, extraFlags);
    if (!entry)
        return nullptr;
    if (!entries->add(entry)) {
        entry->removeReference();
        return nullptr;
    }
    return entry;
}

TESSEL_IDLE_PATH bool FAttributeList::setInt(const char* name, int64_t value, int32_t extraFlags)
{
    FStringIDAttribute* entry = obtain(name, extraFlags);
    if (!entry)
        return false;
    entry->setInt(value);
    return true;
}

bool FAttributeList::setFloat(const char* name, double value, int32_t extraFlags)
{
    FStringIDAttribute* entry = obtain(name, extraFlags);
    if (!entry)
        return false;
    entry->setFloat(value);
    return true;
}

bool FAttributeList::setString(const char* name, const char* text, int32_t borrow, int32_t extraFlags)
{
    FStringIDAttribute* entry = obtain(name, extraFlags);
    if (!entry)
        return false;
    entry->setString(text, (borrow & 1) == 0);
    return true;
}

bool FAttributeList::setObject(const char* name, CmObject* object, int32_t type, int32_t extraFlags)
{
    if (!object) {
        remove(name);
        return true;
    }
    FStringIDAttribute* entry = obtain(name, extraFlags);
    if (!entry)
        return false;
    entry->setObject(object, ownershipBits(type));
    return true;
}

CmObject* FAttributeList::findObject(const char* name, const char* className) const
{
    const FStringIDAttribute* entry = findAttributeValue(name);
    CmObject* object = entry ? entry->getObject() : nullptr;
    if (object && className && !object->isTypeOf(className))
        return nullptr;
    return object;
}

bool FAttributeList::getFloatAttribute(const char* name, double& value) const
{
    const FStringIDAttribute* entry = findAttributeValue(name);
    if (!entry)
        return false;
    value = entry->getFloat();
    return true;
}

bool FAttributeList::copyEntriesFrom(const FAttributeList& other)
{
    const int32_t n = other.count();
    if (n == 0)
        return true;
    if (!makeContainer())
        return false;
    bool complete = true;
    for (int32_t i = 0; i < n; ++i) {
        const FStringIDAttribute* source = other.at(i);
        if (source->isNotCopied())
            continue;
        FStringIDAttribute* copy = new (std::nothrow) FStringIDAttribute(*source);
        if (!copy || !entries->add(copy)) {
            if (copy)
                copy->removeReference();
            complete = false;
        }
    }
    return complete;
}

// ---------------------------------------------------------------------------
// FIntIDAttributes

FIntIDAttributes::~FIntIDAttributes()
{
    if (entries)
        entries->removeReference();
}

CmContainer* FIntIDAttributes::makeContainer()
{
    if (!entries) {
        entries = new (std::nothrow) CmOrderedArray(0, 10);
        if (entries)
            entries->setOwnership(CmContainer::kOwned);
    }
    return entries;
}

int32_t FIntIDAttributes::count() const
{
    return entries ? entries->count() : 0;
}

FIntIDAttribute* FIntIDAttributes::at(int32_t index) const
{
    if (!entries || index < 0 || index >= entries->count())
        return nullptr;
    return static_cast<FIntIDAttribute*>(entries->at(index));
}

int32_t FIntIDAttributes::indexOf(uint32_t key) const
{
    const CmOrderedArray* sorted = static_cast<const CmOrderedArray*>(entries);
    if (!sorted)
        return -1;
    CmObject* const* table = sorted->elements();
    const int32_t used = sorted->count();
    const int32_t index =
        lowerBound<FIntIDAttribute>(table, used, [key](const FIntIDAttribute* entry) { return entry->getKey() < key; });
    if (index < used && static_cast<const FIntIDAttribute*>(table[index])->getKey() == key)
        return index;
    return -1;
}

FIntIDAttribute* FIntIDAttributes::find(uint32_t key) const
{
    const int32_t index = indexOf(key);
    return index < 0 ? nullptr : at(index);
}

bool FIntIDAttributes::remove(uint32_t key)
{
    const int32_t index = indexOf(key);
    return index >= 0 && entries->removeAt(index);
}

void FIntIDAttributes::removeAll()
{
    if (entries)
        entries->removeAll();
}

FIntIDAttribute* FIntIDAttributes::obtain(uint32_t key, int32_t extraFlags)
{
    if (FIntIDAttribute* entry = find(key))
        return entry;
    if (!makeContainer())
        return nullptr;
    FIntIDAttribute* entry = new (std::nothrow) FIntIDAttribute(key, extraFlags);
    if (!entry)
        return nullptr;
    if (!entries->add(entry)) {
        entry->removeReference();
        return nullptr;
    }
    return entry;
}

bool FIntIDAttributes::setInt(uint32_t key, int64_t value, int32_t extraFlags)
{
    FIntIDAttribute* entry = obtain(key, extraFlags);
    if (!entry)
        return false;
    entry->setInt(value);
    return true;
}

bool FIntIDAttributes::setFloat(uint32_t key, double value, int32_t extraFlags)
{
    FIntIDAttribute* entry = obtain(key, extraFlags);
    if (!entry)
        return false;
    entry->setFloat(value);
    return true;
}

bool FIntIDAttributes::setString(uint32_t key, const char* text, int32_t borrow, int32_t extraFlags)
{
    FIntIDAttribute* entry = obtain(key, extraFlags);
    if (!entry)
        return false;
    entry->setString(text, (borrow & 1) == 0);
    return true;
}

bool FIntIDAttributes::setObject(uint32_t key, CmObject* object, int32_t type, int32_t extraFlags)
{
    if (!object) {
        remove(key);
        return true;
    }
    FIntIDAttribute* entry = obtain(key, extraFlags);
    if (!entry)
        return false;
    entry->setObject(object, ownershipBits(type));
    return true;
}

bool FIntIDAttribute::addTo(FIntIDAttributes& holder, uint32_t key, CmObject* object, int32_t type,
                            int32_t extraFlags)
{
    // The list exists afterwards even when nothing was set.
    holder.makeContainer();
    return holder.setObject(key, object, type, extraFlags);
}

CmObject* FIntIDAttribute::getObject(const FIntIDAttributes& holder, uint32_t key, const char* className)
{
    const FIntIDAttribute* entry = holder.find(key);
    CmObject* object = entry ? entry->FAttributeValue::getObject() : nullptr;
    if (!object || (className && !object->isTypeOf(className)))
        return nullptr;
    return object;
}

// ---------------------------------------------------------------------------
// FAttributeListObject

namespace {

void registerAttributeListObject()
{
    registerHostClass(IAttributeList::kIID, &FAttributeListObject::createHostInstance);
}

void registerAttributeListObjectAlternate()
{
    registerHostClass(IAttributeList::kIIDAlternate, &FAttributeListObject::createHostInstance);
}

[[maybe_unused]] const char* const attributeListObjectInit =
    registerInitFunction("FAttributeListObject", &registerAttributeListObject);
[[maybe_unused]] const char* const attributeListObjectAlternateInit =
    registerInitFunction("FAttributeListObject2", &registerAttributeListObjectAlternate);

// The CmBuffer an entry holds, directly or behind an interface.
CmBuffer* bufferOf(const FStringIDAttribute* entry)
{
    return entry ? cmCast<CmBuffer>(entry->getObject()) : nullptr;
}

} // namespace

FAttributeListObject::FAttributeListObject(FAttributeList* holder)
    : holder(holder), ownsHolder(holder == nullptr)
{
    if (ownsHolder)
        this->holder = new (std::nothrow) FAttributeList(FAttributeList::kSorted);
}

FAttributeListObject::~FAttributeListObject()
{
    if (ownsHolder)
        delete holder;
}

FUnknown* FAttributeListObject::createHostInstance()
{
    FAttributeListObject* object = new (std::nothrow) FAttributeListObject();
    if (!object)
        return nullptr;
    if (!object->holder) {
        object->removeReference();
        return nullptr;
    }
    return static_cast<IAttributeList*>(object);
}

tresult FAttributeListObject::queryInterface(const FUID& iid, void** object)
{
    if (object && (iid == IAttributeList::kIID || iid == IAttributeList::kIIDAlternate)) {
        addReference();
        *object = static_cast<IAttributeList*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

void FAttributeListObject::setInt(const char* name, int64_t value)
{
    holder->setInt(name, value);
}

bool FAttributeListObject::getInt(const char* name, int64_t* value)
{
    const FStringIDAttribute* entry = holder->findAttributeValue(name);
    if (!entry)
        return false;
    if (value)
        *value = entry->getInt();
    return true;
}

int64_t FAttributeListObject::getIntValue(const char* name)
{
    const FStringIDAttribute* entry = holder->findAttributeValue(name);
    return entry ? entry->getInt() : 0;
}

void FAttributeListObject::setFloat(const char* name, double value)
{
    holder->setFloat(name, value);
}

bool FAttributeListObject::getFloat(const char* name, double* value)
{
    double found = 0.0;
    if (!holder->getFloatAttribute(name, found))
        return false;
    if (value)
        *value = found;
    return true;
}

double FAttributeListObject::getFloatValue(const char* name)
{
    const FStringIDAttribute* entry = holder->findAttributeValue(name);
    return entry ? entry->getFloat() : 0.0;
}

void FAttributeListObject::setString(const char* name, const char* text)
{
    holder->setString(name, text, 0);
}

const char* FAttributeListObject::getString(const char* name)
{
    const FStringIDAttribute* entry = holder->findAttributeValue(name);
    return entry ? entry->getString() : nullptr;
}

bool FAttributeListObject::contains(const char* name)
{
    return holder->contains(name);
}

bool FAttributeListObject::remove(const char* name)
{
    return holder->remove(name);
}

bool FAttributeListObject::isEmpty()
{
    return holder->count() == 0;
}

void FAttributeListObject::copyTo(IAttributeList* other)
{
    if (!holder->makeContainer() || !other)
        return;
    for (int32_t i = 0; i < holder->count(); ++i) {
        const FStringIDAttribute* entry = holder->at(i);
        switch (entry->getKind()) {
        case FAttributeValue::kInteger:
            other->setInt(entry->getKey(), entry->getInt());
            break;
        case FAttributeValue::kFloat:
            other->setFloat(entry->getKey(), entry->getFloat());
            break;
        case FAttributeValue::kString:
            other->setString(entry->getKey(), entry->getString());
            break;
        default:
            break;
        }
    }
}

bool FAttributeListObject::setBinary(const char* name, const void* data, int32_t size)
{
    if (!name || !data || size <= 0)
        return false;
    CmBuffer* buffer = new (std::nothrow) CmBuffer(data, uint32_t(size));
    if (!buffer || buffer->getSize() != uint32_t(size)) {
        if (buffer)
            buffer->removeReference();
        return false;
    }
    if (!holder->setObject(name, buffer, kAttributeOwned)) {
        buffer->removeReference();
        return false;
    }
    return true;
}

const void* FAttributeListObject::getBinaryData(const char* name, int32_t minimumSize)
{
    const CmBuffer* buffer = bufferOf(holder->findAttributeValue(name));
    if (!buffer || int64_t(buffer->getSize()) < int64_t(minimumSize))
        return nullptr;
    return buffer->getData();
}

bool FAttributeListObject::getBinary(const char* name, const void** data, int32_t* size)
{
    if (!name || !data || !size)
        return false;
    const CmBuffer* buffer = bufferOf(holder->findAttributeValue(name));
    if (!buffer)
        return false;
    *data = buffer->getData();
    *size = int32_t(buffer->getSize());
    return true;
}

bool FAttributeListObject::setObject(const char* name, FUnknown* object)
{
    if (CmObject* framework = cmObjectOf(object))
        return holder->setObject(name, framework, kAttributeBorrowed);
    // A null interface names nothing a wrapper could stand for.
    if (!object)
        return false;
    // A foreign interface is kept in a delegating wrapper that the list owns;
    // the caller keeps its own reference.
    object->addRef();
    CmObject* wrapper = wrapForeignInterface(object);
    if (!wrapper) {
        // No wrapper to be had: the interface itself is kept, with a
        // reference of the entry's own.
        object->release();
        FStringIDAttribute* entry = nullptr;
        if (!holder->setInt(name, 0) || !(entry = holder->findAttributeValue(name)))
            return false;
        entry->setInterface(object, FAttributeValue::kShared);
        return true;
    }
    if (!holder->setObject(name, wrapper, kAttributeOwned)) {
        wrapper->removeReference();
        return false;
    }
    return true;
}

CmObject* FAttributeListObject::getObject(const char* name)
{
    const FStringIDAttribute* entry = holder->findAttributeValue(name);
    return entry ? entry->getObject() : nullptr;
}
