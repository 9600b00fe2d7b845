#include "framework/core/FArchive.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmTHashTable.h"
#include "framework/core/FStream.h"

int32_t FArchive::getStatus()
{
    if (status == kOk && stream && !stream->isOk())
        status = kStreamError;
    return status;
}

// ---------------------------------------------------------------------------

namespace {

constexpr int32_t kNullTag = 0;
constexpr int32_t kClassTag = -1;
constexpr int32_t kBaseClassTag = -2;
constexpr uint32_t kClassSeenFlag = 0x80000000u;

// What was written and where: address of an object or class record -> relative position.
using FArchiveMark = CmTHashPair<const void*, int32_t>;

struct FArchiveObjectEntry
{
    int64_t position = 0; // of the object's body-length field
    CmObject* object = nullptr;
    int32_t holds = 0; // references handed over through retainObject
    // The object's load is still running: a reference to it from inside
    // would close a ring of references that nobody could release.
    bool reading = false;
};

// Each listed object carries one reference of the table itself, so a later
// reference in the data can never reach an object its reader already dropped.
void releaseEntry(FArchiveObjectEntry& entry)
{
    if (!entry.object)
        return;
    for (; entry.holds > 0; --entry.holds)
        entry.object->removeReference();
    entry.object->removeReference();
    entry.object = nullptr;
}

struct FArchiveClassEntry
{
    int64_t position = 0; // of the entry's tag
    const CmClassRecord* record = nullptr;
    int16_t version = 0;
};

template <class Entry>
struct PositionOrder
{
    static bool equal(const Entry& a, const Entry& b) { return a.position == b.position; }
    static int32_t compare(const Entry& a, const Entry& b)
    {
        auto x = uint64_t(a.position);
        auto y = uint64_t(b.position);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
};

// A read table sorted by position. Entries normally arrive in ascending
// order and are appended; the storage doubles when full so that reading
// many objects stays linear.
template <class Entry>
class PositionTable : public CmTSortedArray<Entry, PositionOrder<Entry>>
{
    using Base = CmTSortedArray<Entry, PositionOrder<Entry>>;

public:
    PositionTable(int32_t storage, int32_t growthStep) : Base(storage, growthStep) {}

    bool insert(const Entry& entry)
    {
        int32_t capacity = this->getSize();
        if (this->count() == capacity && capacity > 0 && capacity <= INT32_MAX / 2)
            this->resize(capacity * 2); // on failure add still tries its own step
        return this->add(entry);
    }

    // The index of the first entry at or after the position.
    int32_t lowerBound(int64_t position) const
    {
        int32_t lo = 0;
        int32_t hi = this->count();
        while (lo < hi) {
            int32_t mid = lo + (hi - lo) / 2;
            if (uint64_t(this->block[mid].position) < uint64_t(position))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    // The first entry at exactly that position, or -1.
    int32_t firstAt(int64_t position) const
    {
        int32_t index = lowerBound(position);
        return index < this->count() && this->block[index].position == position ? index : -1;
    }

    Entry& entry(int32_t index) { return this->block[index]; }
};

} // namespace

class FObjectArchive::WrittenTable : public CmTHashDictionary<const void*, int32_t>
{
public:
    // The address hash over 1000 buckets to begin with; the table grows, so
    // lookups stay short in large archives (nobody sees its order).
    WrittenTable() : CmTHashDictionary(1000, CmHashGrowth::grow) { setHashFunction(&cmAddressKeyHash<FArchiveMark>); }

    // The position of an address, or -1.
    int32_t lookup(const void* address) const
    {
        const FArchiveMark* mark = find(FArchiveMark{address, 0});
        return mark->key == address && address ? mark->value : -1;
    }
};

class FObjectArchive::ObjectTable : public PositionTable<FArchiveObjectEntry>
{
public:
    ObjectTable() : PositionTable(4096, 4096) {}
};

class FObjectArchive::ClassTable : public PositionTable<FArchiveClassEntry>
{
public:
    ClassTable() : PositionTable(100, 100) {}
};

struct FObjectArchive::ClassReference
{
    const CmClassRecord* record = nullptr;
    int16_t version = 0;
    int32_t tag = 0;
    int32_t length = 0;
    int64_t bodyStart = 0; // relative; valid once the length was read and checked
    bool hasBody = false;
};

FObjectArchive::FObjectArchive(FStream* stream, bool writeMode) : FArchive(stream, writeMode)
{
    if (stream) {
        start = stream->tell();
        if (start < 0)
            start = 0;
    }
    if (writeMode) {
        written = new (std::nothrow) WrittenTable;
    } else {
        objects = new (std::nothrow) ObjectTable;
        classes = new (std::nothrow) ClassTable;
    }
}

FObjectArchive::~FObjectArchive()
{
    delete written;
    if (objects) {
        for (int32_t i = objects->count() - 1; i >= 0; --i)
            releaseEntry(objects->entry(i));
        delete objects;
    }
    delete classes;
}

void FArchive::giveBackRefused(CmObject* instance)
{
    if (instance->getRefCount() == 1) {
        instance->removeReference();
        return;
    }
    // The reference kept here outlives the destructor, so the holders it
    // releases cannot destroy the object a second time.
    delete instance;
}

int64_t FObjectArchive::position() const
{
    return stream->tell() - start;
}

bool FObjectArchive::put(int32_t value)
{
    if (stream->writeInt32(value))
        return true;
    status = kReadError;
    return false;
}

// The stream's size is never taken from a seek to its end (a compressing
// stream cannot tell it, and a seek alone may pass the end unnoticed): a
// target counts as reached only when the byte before it can be read.
bool FObjectArchive::seekTo(int64_t relative)
{
    if (relative >= 0 && relative <= INT64_MAX - start) {
        const int64_t target = start + relative;
        if (target == stream->tell())
            return true;
        uint8_t before = 0;
        if (relative == 0 ? stream->seek(target, FStreamer::kSeekSet) == target
                          : stream->seek(target - 1, FStreamer::kSeekSet) == target - 1 && stream->read(&before, 1) == 1)
            return true;
        // Nothing after a target beyond the data can be read: the stream is
        // left at its end rather than somewhere past it.
        stream->seek(0, FStreamer::kSeekEnd);
    }
    status = kReadError;
    return false;
}

// ---------------------------------------------------------------------------
// Writing

bool FObjectArchive::enterWritten(const void* address, int64_t relative)
{
    // Positions are stored as int32 with the top bit reserved for class references.
    if (relative < 0 || relative > INT32_MAX || !written->add(FArchiveMark{address, int32_t(relative)})) {
        status = kReadError;
        return false;
    }
    return true;
}

bool FObjectArchive::writeClassReference(const CmClassRecord* record)
{
    if (!record) {
        status = kReadError;
        return false;
    }
    int32_t seen = written->lookup(record);
    if (seen >= 0)
        return put(int32_t(kClassSeenFlag | uint32_t(seen)));

    // Bases not written yet, nearest first; the first one already written
    // had its own ancestors written with it.
    for (const CmClassRecord* base = record->base; base && written->lookup(base) < 0; base = base->base) {
        int64_t at = position();
        if (!put(kBaseClassTag) || !stream->writeLengthString(base->name) || !stream->writeInt16(base->version)) {
            status = kReadError;
            return false;
        }
        if (!enterWritten(base, at))
            return false;
    }
    int64_t at = position();
    if (!put(kClassTag) || !stream->writeLengthString(record->name) || !stream->writeInt16(record->version)) {
        status = kReadError;
        return false;
    }
    return enterWritten(record, at);
}

bool FObjectArchive::writeObjectEx(CmObject* object, bool allowReference)
{
    if (status != kOk || !writeMode || !stream || !written)
        return false;
    if (!object)
        return put(kNullTag);
    if (allowReference) {
        int32_t at = written->lookup(object);
        if (at >= 0)
            return put(at);
    }
    if (!writeClassReference(object->getClassRecord()))
        return false;

    // The body length is patched in once the body is written.
    int64_t field = stream->tell();
    if (!put(0))
        return false;
    if (allowReference && !enterWritten(object, field - start))
        return false;
    if (!object->save(*this)) {
        status = kReadError;
        return false;
    }
    int64_t bodyEnd = stream->tell();
    int64_t length = bodyEnd - (field + 4);
    if (length < 0 || length > INT32_MAX || stream->seek(field, FStreamer::kSeekSet) != field
        || !stream->writeInt32(int32_t(length)) || stream->seek(bodyEnd, FStreamer::kSeekSet) != bodyEnd) {
        status = kReadError;
        return false;
    }
    return status == kOk;
}

bool FObjectArchive::writeClass(const CmClassRecord* record)
{
    if (status != kOk || !writeMode || !stream || !written)
        return false;
    return writeClassReference(record) && put(0);
}

// ---------------------------------------------------------------------------
// Reading

// Reads the rest of a class entry whose tag lies at `at`: the name, the
// version and, for an own entry, the body length. Registers the entry.
bool FObjectArchive::readClassEntry(int32_t tag, int64_t at, bool readLength, int32_t* length)
{
    char* name = stream->readLengthString();
    if (!name) {
        status = tag == kBaseClassTag ? kClassMismatch : kReadError;
        return false;
    }
    int16_t storedVersion = 0;
    bool complete = stream->readInt16(&storedVersion) && (!readLength || stream->readInt32(length));
    CmClassRegistry* registry = CmClassRegistry::getInstance();
    const CmClassRecord* record = registry ? registry->findClass(name) : nullptr;
    std::free(name);
    if (!complete) {
        status = kReadError;
        return false;
    }
    if (classes->firstAt(at) < 0)
        classes->insert(FArchiveClassEntry{at, record, record ? storedVersion : int16_t(-1)});
    return true;
}

// Reads the class entries at an earlier position that the reader skipped, then
// returns. Only entries are accepted there (no reference to a reference), the
// walk stays before the reference that asked and stops at entries already
// known, so a crafted archive can neither recurse nor make the reader re-read.
bool FObjectArchive::resolveClass(int64_t at, ClassReference& reference)
{
    int64_t back = stream->tell();
    int64_t referenceAt = back - start - 8; // its tag, before the length just read
    if (at >= referenceAt || !seekTo(at)) {
        status = kReadError;
        return false;
    }
    bool ok = true;
    for (int64_t entryAt = at;; entryAt = position()) {
        if (entryAt != at && classes->firstAt(entryAt) >= 0)
            break;
        int32_t tag = 0;
        if (entryAt >= referenceAt || !stream->readInt32(&tag) || (tag != kClassTag && tag != kBaseClassTag)) {
            status = kReadError;
            ok = false;
            break;
        }
        int32_t length = 0;
        if (!readClassEntry(tag, entryAt, tag == kClassTag, &length)) {
            ok = false;
            break;
        }
        if (tag == kClassTag)
            break;
    }
    if (stream->seek(back, FStreamer::kSeekSet) != back) {
        status = kReadError;
        return false;
    }
    return ok;
}

bool FObjectArchive::skipBody(const ClassReference& reference)
{
    return reference.hasBody && seekTo(reference.bodyStart + reference.length);
}

// Gives a class with a body (true), or none (false): a null object, a
// reference (tag > 0), a skipped object of an unknown class (tag 0) or an
// error (status set).
bool FObjectArchive::readClassReference(ClassReference& reference)
{
    reference = ClassReference{};
    int64_t at = position();
    int32_t tag = 0;
    if (!stream->readInt32(&tag)) {
        status = kReadError;
        return false;
    }
    while (tag == kBaseClassTag) {
        if (!readClassEntry(tag, at, false, nullptr))
            return false;
        at = position();
        if (!stream->readInt32(&tag)) {
            status = kReadError;
            return false;
        }
    }
    reference.tag = tag;
    if (tag >= 0)
        return false;

    int32_t length = 0;
    if (tag == kClassTag) {
        if (!readClassEntry(tag, at, true, &length))
            return false;
    } else if (!stream->readInt32(&length)) {
        status = kReadError;
        return false;
    }
    reference.length = length;
    reference.bodyStart = position();
    // A body longer than the data is found when it is read or skipped.
    if (length < 0) {
        status = kReadError;
        return false;
    }
    reference.hasBody = true;

    int64_t classAt = tag == kClassTag ? at : int64_t(uint32_t(tag) & ~kClassSeenFlag);
    int32_t index = classes->firstAt(classAt);
    if (index < 0 && tag != kClassTag && resolveClass(classAt, reference))
        index = classes->firstAt(classAt);
    if (index < 0 || !classes->entry(index).record) {
        // Unknown or unresolvable class: the object reads as null.
        reference.tag = kNullTag;
        skipBody(reference);
        return false;
    }
    reference.record = classes->entry(index).record;
    reference.version = classes->entry(index).version;
    return true;
}

// Forgets the objects read at positions from `from` on: those inside a
// failed body (up to `to`) stay as entries without an object, so a later
// reference to them reads as an error; those beyond it (read by a load that
// ran past its body) are removed, since the reader reads that part again.
void FObjectArchive::dropObjectsFrom(int64_t from, int64_t to)
{
    for (int32_t i = objects->count() - 1; i >= 0; --i) {
        FArchiveObjectEntry& entry = objects->entry(i);
        if (uint64_t(entry.position) < uint64_t(from))
            break;
        releaseEntry(entry);
        if (uint64_t(entry.position) >= uint64_t(to))
            objects->removeAt(i);
    }
    while (classes->count() > 0 && uint64_t(classes->entry(classes->count() - 1).position) >= uint64_t(to))
        classes->removeAt(classes->count() - 1);
}

void FObjectArchive::finishReading(int64_t position, const CmObject* object)
{
    for (int32_t i = objects->firstAt(position); i >= 0 && i < objects->count(); ++i) {
        FArchiveObjectEntry& entry = objects->entry(i);
        if (entry.position != position)
            break;
        if (entry.object == object)
            entry.reading = false;
    }
}

CmObject* FObjectArchive::readObjectEx(const char* className, bool allowReference)
{
    lastObjectNew = false;
    if (writeMode || !stream || !objects || !classes)
        return nullptr;

    ClassReference reference;
    if (readClassReference(reference)) {
        if (depth >= kMaxDepth) {
            status = kReadError;
            skipBody(reference);
            return nullptr;
        }
        CmObject* instance = reference.record->createInstance();
        if (!instance) {
            status = kReadError;
            skipBody(reference);
            return nullptr;
        }
        if (className && !instance->isTypeOf(className)) {
            instance->removeReference();
            status = kClassMismatch;
            return nullptr;
        }
        int64_t field = reference.bodyStart - 4;
        int64_t bodyEnd = reference.bodyStart + reference.length;
        // Entered before load runs, so the objects inside keep their numbers;
        // a reference to it from inside its own body is refused.
        if (allowReference && objects->insert(FArchiveObjectEntry{field, instance, 0, true}))
            instance->addReference();

        int32_t outerVersion = version;
        version = reference.version;
        ++depth;
        bool loaded = instance->load(*this);
        --depth;
        version = outerVersion;
        if (allowReference)
            finishReading(field, instance);

        if (!loaded) {
            dropObjectsFrom(field, bodyEnd);
            giveBackRefused(instance);
            status = kLoadFailed;
            seekTo(bodyEnd);
            return nullptr;
        }
        // An unread tail is skipped, a read beyond the body undone; a body
        // that ends beyond the data is a read error.
        if (position() != bodyEnd) {
            dropObjectsFrom(bodyEnd, bodyEnd);
            if (!seekTo(bodyEnd)) {
                dropObjectsFrom(field, bodyEnd);
                giveBackRefused(instance);
                return nullptr;
            }
        }
        lastObjectNew = true;
        return instance;
    }

    if (status != kOk || reference.tag == kNullTag)
        return nullptr;
    if (reference.tag > 0) {
        int32_t index = objects->firstAt(reference.tag);
        if (index >= 0) {
            const FArchiveObjectEntry& entry = objects->entry(index);
            if (CmObject* object = entry.reading ? nullptr : entry.object) {
                object->addReference();
                if (className && !object->isTypeOf(className)) {
                    object->removeReference();
                    status = kClassMismatch;
                    return nullptr;
                }
                return object;
            }
        }
    }
    status = kReadError;
    return nullptr;
}

const CmClassRecord* FObjectArchive::readClass()
{
    if (writeMode || !stream || !objects || !classes)
        return nullptr;
    ClassReference reference;
    if (!readClassReference(reference))
        return nullptr;
    version = reference.version;
    return reference.record;
}

int32_t FObjectArchive::getClassVersion(const char* className)
{
    if (!classes)
        return 0;
    for (int32_t i = 0; i < classes->count(); ++i) {
        const FArchiveClassEntry& entry = classes->entry(i);
        if (entry.record && entry.record->hasName(className))
            return entry.version;
    }
    return 0;
}

bool FObjectArchive::retainObject(CmObject* object)
{
    if (writeMode || !objects || !object)
        return false;
    for (int32_t i = objects->count() - 1; i >= 0; --i) {
        FArchiveObjectEntry& entry = objects->entry(i);
        if (entry.object == object) {
            ++entry.holds;
            return true;
        }
    }
    return false;
}
