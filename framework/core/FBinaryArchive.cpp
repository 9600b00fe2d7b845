#include "framework/core/FBinaryArchive.h"

#include <climits>
#include <cstdlib>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmTContainer.h"
#include "framework/core/CmTHashTable.h"
#include "framework/core/FStream.h"

namespace {

constexpr int32_t kBinaryNullTag = 0;
constexpr int32_t kBinaryClassTag = -1;
constexpr uint32_t kClassNumberFlag = 0x80000000u;

// What number n stands for: a class record with its stored version, or an object.
struct FArchiveNumberEntry
{
    int16_t version = 0;
    const void* pointer = nullptr;
    bool isObject = false;
    // The object's load is still running: a reference to it from inside
    // would close a ring of references that nobody could release.
    bool reading = false;

    bool operator==(const FArchiveNumberEntry& other) const { return pointer == other.pointer; }
    bool operator<(const FArchiveNumberEntry& other) const
    {
        return reinterpret_cast<uintptr_t>(pointer) < reinterpret_cast<uintptr_t>(other.pointer);
    }
};

// The read table holds a reference on each object it lists, so a later
// reference in the data can never reach an object its reader already dropped.
void releaseBinaryEntry(FArchiveNumberEntry& entry)
{
    if (entry.isObject && entry.pointer) {
        static_cast<CmObject*>(const_cast<void*>(entry.pointer))->removeReference();
        entry.pointer = nullptr;
    }
}

using FArchiveNumberMark = CmTHashPair<const void*, int32_t>;

} // namespace

// The number given to each class record and object written. A hash table of
// addresses that grows with its content: only lookups are made, so nobody
// sees its order, and writing many objects stays cheap and linear.
class FBinaryArchive::WrittenTable : public CmTHashDictionary<const void*, int32_t>
{
public:
    WrittenTable() : CmTHashDictionary(1024, CmHashGrowth::grow)
    {
        setHashFunction(&cmAddressKeyHash<FArchiveNumberMark>);
    }

    // The number of an address, or 0.
    int32_t lookup(const void* address) const
    {
        const FArchiveNumberMark* mark = find(FArchiveNumberMark{address, 0});
        return mark->key == address && address ? mark->value : 0;
    }
};

// Entry n is what number n stands for; entry 0 stands for nothing. The
// storage doubles when full so that reading many objects stays linear.
class FBinaryArchive::ReadTable : public CmTArray<FArchiveNumberEntry>
{
public:
    ReadTable() : CmTArray(4096, 4096) { add(FArchiveNumberEntry{}); }

    bool append(const FArchiveNumberEntry& entry)
    {
        int32_t capacity = getSize();
        if (count() == capacity && capacity > 0 && capacity <= INT32_MAX / 2)
            resize(capacity * 2);
        return add(entry);
    }

    FArchiveNumberEntry& entry(int32_t index) { return block[index]; }
};

FBinaryArchive::FBinaryArchive(FStream* stream, bool writeMode) : FArchive(stream, writeMode)
{
    if (writeMode) {
        writtenTable = new (std::nothrow) WrittenTable;
    } else {
        readTable = new (std::nothrow) ReadTable;
    }
}

FBinaryArchive::~FBinaryArchive()
{
    delete writtenTable;
    if (readTable) {
        for (int32_t i = readTable->count() - 1; i >= 0; --i)
            releaseBinaryEntry(readTable->entry(i));
        delete readTable;
    }
}


bool FBinaryArchive::put(int32_t value)
{
    if (stream->writeInt32(value))
        return true;
    status = kReadError;
    return false;
}

int32_t FBinaryArchive::numberOf(const void* address) const
{
    return writtenTable->lookup(address);
}

bool FBinaryArchive::enterWritten(const void* address)
{
    // Numbers must stay positive int32 values with the top bit free.
    if (nextNumber < INT32_MAX && writtenTable->add(FArchiveNumberMark{address, nextNumber})) {
        ++nextNumber;
        return true;
    }
    status = kReadError;
    return false;
}

bool FBinaryArchive::writeClassReference(const CmClassRecord* record)
{
    if (!record) {
        status = kReadError;
        return false;
    }
    if (int32_t number = numberOf(record))
        return put(int32_t(kClassNumberFlag | uint32_t(number)));
    if (!put(kBinaryClassTag) || !stream->writeLengthString(record->name) || !stream->writeInt16(record->version)) {
        status = kReadError;
        return false;
    }
    return enterWritten(record);
}

bool FBinaryArchive::writeObjectEx(CmObject* object, bool allowReference)
{
    if (!writeMode || !stream || !writtenTable)
        return false;
    if (!object)
        return put(kBinaryNullTag);
    if (allowReference) {
        if (int32_t number = numberOf(object))
            return put(number);
    }
    if (!writeClassReference(object->getClassRecord()))
        return false;
    if (allowReference && !enterWritten(object))
        return false;
    if (!object->save(*this)) {
        status = kReadError;
        return false;
    }
    return true;
}

bool FBinaryArchive::writeClass(const CmClassRecord* record)
{
    if (!writeMode || !stream || !writtenTable)
        return false;
    return writeClassReference(record);
}

bool FBinaryArchive::readClassReference(int32_t& tag, const CmClassRecord*& record, int16_t& storedVersion)
{
    record = nullptr;
    storedVersion = 0;
    if (!stream->readInt32(&tag)) {
        status = kReadError;
        return false;
    }
    if (tag == kBinaryClassTag) {
        char* name = stream->readLengthString();
        if (!name)
            return true; // unresolved: the caller reports it
        CmClassRegistry* registry = CmClassRegistry::getInstance();
        const CmClassRecord* found = registry ? registry->findClass(name) : nullptr;
        std::free(name);
        if (!stream->readInt16(&storedVersion)) {
            status = kReadError;
            return false;
        }
        // Entered even when unknown, so the numbers stay in step with the writer's.
        readTable->append(FArchiveNumberEntry{storedVersion, found, false});
        record = found;
    } else if (tag < 0) {
        int32_t number = int32_t(uint32_t(tag) & ~kClassNumberFlag);
        if (number < readTable->count() && !readTable->entry(number).isObject) {
            record = static_cast<const CmClassRecord*>(readTable->entry(number).pointer);
            storedVersion = readTable->entry(number).version;
        }
    }
    return true;
}

bool FBinaryArchive::isAllowed(const CmClassRecord* record) const
{
    if (!allowedClasses)
        return true;
    for (const char* const* name = allowedClasses; *name; ++name) {
        if (record->name && cmNameEquals(record->name, *name))
            return true;
    }
    return false;
}

CmObject* FBinaryArchive::readObjectEx(const char* className, bool allowReference)
{
    lastObjectNew = false;
    if (writeMode || !stream || !readTable)
        return nullptr;
    int32_t tag = 0;
    const CmClassRecord* record = nullptr;
    int16_t storedVersion = 0;
    if (!readClassReference(tag, record, storedVersion))
        return nullptr;

    if (record) {
        if (depth >= kMaxDepth || !isAllowed(record)) {
            status = kReadError;
            return nullptr;
        }
        CmObject* instance = record->createInstance();
        int32_t entryIndex = readTable->count();
        if (allowReference) {
            readTable->append(FArchiveNumberEntry{0, instance, true, true});
            if (instance)
                instance->addReference();
        }
        if (!instance) {
            // Its body cannot be skipped: what follows is unreadable.
            status = kReadError;
            return nullptr;
        }
        int32_t outerVersion = version;
        version = storedVersion;
        ++depth;
        bool loaded = instance->load(*this);
        --depth;
        version = outerVersion;
        if (allowReference && entryIndex < readTable->count())
            readTable->entry(entryIndex).reading = false;

        bool mismatch = loaded && className && !instance->isTypeOf(className);
        if (!loaded || mismatch) {
            // Neither it nor what was read inside its body may be handed out again.
            for (int32_t i = entryIndex; i < readTable->count(); ++i)
                releaseBinaryEntry(readTable->entry(i));
            giveBackRefused(instance);
            status = loaded ? kClassMismatch : kLoadFailed;
            return nullptr;
        }
        lastObjectNew = true;
        return instance;
    }

    if (status != kOk || tag == kBinaryNullTag)
        return nullptr;
    if (tag > 0 && tag < readTable->count() && readTable->entry(tag).isObject && !readTable->entry(tag).reading) {
        auto* object = static_cast<CmObject*>(const_cast<void*>(readTable->entry(tag).pointer));
        if (object) {
            object->addReference();
            if (className && !object->isTypeOf(className)) {
                object->removeReference();
                status = kClassMismatch;
                return nullptr;
            }
            return object;
        }
    }
    status = kReadError;
    return nullptr;
}

const CmClassRecord* FBinaryArchive::readClass()
{
    if (writeMode || !stream || !readTable)
        return nullptr;
    int32_t tag = 0;
    const CmClassRecord* record = nullptr;
    int16_t storedVersion = 0;
    if (!readClassReference(tag, record, storedVersion))
        return nullptr;
    return record;
}
