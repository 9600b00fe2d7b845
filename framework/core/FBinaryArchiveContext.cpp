/*
 * Writes an attribute set to a stream in a binary form and reads it back, nested sets, lists and
 * objects included. On the way out, the set writer hands object values to helpers that recurse
 * into it again; a table of objects already written turns later appearances into ids. Reading
 * mirrors this with one dispatcher per value kind, and object records come back as wrappers
 * holding a stored set, not as live objects. The read shares a table of finished records and a
 * list of unresolved references, which is checked once at the end. Each set and each object record
 * takes a depth level from the context.
 */
#include "framework/core/FBinaryArchiveContext.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmHashTable.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttrBuffer.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FStream.h"
#include "framework/core/FXmlInstance.h"
#include "framework/core/FXmlObject.h"

namespace {

// A starting size, not a limit: both tables made with it are told to grow.
constexpr int32_t kTableBuckets = 50;

// Holds one nesting level for the scope.
class DepthScope
{
public:
    // Whoever makes a scope must test ok() before going on, because a refused level still leaves a
    // live scope object behind.
    explicit DepthScope(FBinaryArchiveContext& context) : context(context), entered(context.enter()) {}
    // Runs for a refused level too. That balances because enter() raises the depth even when it
    // answers false.
    ~DepthScope() { context.leave(); }
    bool ok() const { return entered; }

private:
    FBinaryArchiveContext& context;
    bool entered;
};

// Counts and sizes read from the stream are never checked against its size:
// not every stream can tell it (a compressing stream answers a seek to the
// end with its own position). Lists are filled item by item and blocks grow
// as their bytes arrive, so a false count fails at the first short read and
// costs no more than the bytes that are really there.

// Passes over `count` bytes; true only when they all exist.
bool skipBytes(FStream& stream, int64_t count)
{
    // Zero or less counts as already passed, so callers need no test for an empty block.
    if (count <= 0)
        return true;
    uint8_t last = 0;
    const int64_t at = stream.tell();
    // Seeks to the last byte and reads it, since a seek alone may go past the end without
    // complaint. At position 100 with count 10 the seek must land on 109, and reading one byte
    // there proves that all ten exist. The comparison with INT64_MAX - at keeps that sum from
    // overflowing.
    if (at >= 0 && count - 1 <= INT64_MAX - at)
        return stream.seek(count - 1, FStreamer::kSeekCurrent) == at + count - 1 && stream.read(&last, 1) == 1;
    // Without a usable position the bytes are read and thrown away. Short reads are fine here;
    // only a read that yields nothing ends the loop as a failure.
    uint8_t scrap[4096];
    while (count > 0) {
        const int64_t got = stream.read(scrap, std::min<int64_t>(count, int64_t(sizeof scrap)));
        if (got <= 0)
            return false;
        count -= got;
    }
    return true;
}

// `size` bytes as a new memory stream (one reference), or null when they
// fall short.
FMemoryStream* readBlock(FStream& stream, int32_t size)
{
    auto* memory = new (std::nothrow) FMemoryStream;
    if (!memory)
        return nullptr;
    // The size is only a claim until the bytes arrive, so memory grows piece by piece. A size of
    // 20000 is taken as 8192, 8192 and 3616 bytes; a size of 0 gives an empty stream, not null.
    uint8_t piece[8192];
    int64_t left = size;
    while (left > 0) {
        const int64_t n = std::min<int64_t>(left, int64_t(sizeof piece));
        if (stream.read(piece, n) != n || memory->write(piece, n) != n) {
            memory->removeReference();
            return nullptr;
        }
        left -= n;
    }
    return memory;
}

// A counted list of 8-byte numbers; the count must fit in what the stream holds.
template <class T, class Read, class Append>
bool readNumberList(FStream& stream, Read read, Append append)
{
    int32_t n = 0;
    if (!stream.readInt32(&n) || n < 0)
        return false;
    // Each number is appended as soon as it is read, so a list that breaks off leaves its first
    // numbers with the receiver although the answer is false. A count of 0 appends nothing.
    for (int32_t i = 0; i < n; ++i) {
        T value{};
        if (!read(&value))
            return false;
        append(value);
    }
    return true;
}

// The tag, the count and the numbers of a list of 8-byte numbers.
template <class Items, class Write>
bool writeNumberList(FStream& stream, uint16_t tag, const Items& items, int32_t n, Write write)
{
    // The layout must match what readNumberList expects after the tag: the count, then the bare
    // numbers with nothing between them.
    if (!stream.writeUInt16(tag) || !stream.writeInt32(n))
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (!write(*items.at(i)))
            return false;
    return true;
}

// The archive id of an object: a wrapper's stored id, else the address.
int64_t idOf(CmObject* object)
{
    // Must give the same number that the object's record carries, or a reference to it finds
    // nothing on reading. Live objects use their address, which identifies them only as long as
    // they exist.
    if (FXmlObject* wrapper = cmCast<FXmlObject>(object))
        return wrapper->getId();
    return int64_t(reinterpret_cast<intptr_t>(object));
}

// A reference with a target stands for the target.
CmObject* standIn(CmObject* object)
{
    // Lets the target's record be written where a reference to it comes first. A reference without
    // target is returned unchanged and is then written as an id.
    if (FXmlReference* reference = cmCast<FXmlReference>(object))
        if (FXmlObject* target = reference->getTarget())
            return target;
    return object;
}

// Such a reference has no content to make a record from, so writeObjectItem can only store its id.
bool isTargetlessReference(CmObject* object)
{
    FXmlReference* reference = cmCast<FXmlReference>(object);
    return reference && !reference->getTarget();
}

// Writes the byte count without a terminator, then the bytes. Null and empty texts both become a
// count of 0 and cannot be told apart afterwards.
bool writeRawText(FStream& stream, const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    if (length > size_t(INT32_MAX))
        return false;
    if (!stream.writeInt32(int32_t(length)))
        return false;
    return length == 0 || stream.write(text, int64_t(length)) == int64_t(length);
}

// Names use the string class's own stream form, not the raw or length-string form used for values;
// readNameString is the counterpart.
bool writeName(FStream& stream, const FString& name)
{
    return name.writeToStream(stream);
}

// An object written in full (20 and its record) or as its id (21).
bool writeObjectItem(FBinaryArchiveContext& context, CmObject* object, CmHashTable& written)
{
    FStream& stream = *context.getStream();
    CmObject* item = standIn(object);
    if (isTargetlessReference(item) || written.containsIdentical(item))
        return stream.writeUInt16(FBinaryArchiveContext::kObjectReference) && stream.writeInt64(idOf(item));
    return stream.writeUInt16(FBinaryArchiveContext::kObjectRecord) && writeBinaryObject(context, item, written);
}

// Writes a list's tag, count and items according to its kind. Lists are not entered in the written
// table, so a list stored under two names is written out twice; only the objects inside are shared
// by id.
bool writeList(FBinaryArchiveContext& context, FAttrList& list, CmHashTable& written)
{
    FStream& stream = *context.getStream();
    // Puts the list's read cursor back to the start; the loops below go by index and do not depend
    // on it.
    list.resetCursor();
    const int32_t n = list.count();
    if (list.isA(FObjectList::kClassName)) {
        auto& objects = static_cast<FObjectList&>(list);
        if (!stream.writeUInt16(FBinaryArchiveContext::kObjectList) || !stream.writeInt32(n))
            return false;
        for (int32_t i = 0; i < n; ++i)
            if (!writeObjectItem(context, objects.at(i), written))
                return false;
        return true;
    }
    if (list.isA(FSubList::kClassName)) {
        auto& sets = static_cast<FSubList&>(list);
        if (!stream.writeUInt16(FBinaryArchiveContext::kSubList) || !stream.writeInt32(n))
            return false;
        for (int32_t i = 0; i < n; ++i) {
            FAttributes* set = sets.at(i);
            // The count is already in the stream, so a missing set cannot be left out without
            // putting the reader out of step; the write fails instead.
            if (!set)
                return false;
            // The guard gives back the reference added on the next line, on every way out. It
            // keeps the set alive while its contents are written.
            releaseObjectPointer hold(set);
            set->addReference();
            if (!writeBinaryAttributes(context, *set, written))
                return false;
        }
        return true;
    }
    if (list.isA(FIntList::kClassName))
        return writeNumberList(stream, FBinaryArchiveContext::kIntList, static_cast<FIntList&>(list).getArray(), n,
                               [&](int64_t v) { return stream.writeInt64(v); });
    if (list.isA(FFloatList::kClassName))
        return writeNumberList(stream, FBinaryArchiveContext::kFloatList, static_cast<FFloatList&>(list).getArray(), n,
                               [&](double v) { return stream.writeDouble(v); });
    if (list.isA(FStringList::kClassName)) {
        auto& texts = static_cast<FStringList&>(list);
        if (!stream.writeUInt16(FBinaryArchiveContext::kStringList) || !stream.writeInt32(n))
            return false;
        for (int32_t i = 0; i < n; ++i)
            if (!stream.writeLengthString(texts.at(i)))
                return false;
        return true;
    }
    // A list kind without stored form: nothing follows, so readers stay in step.
    return stream.writeUInt16(FBinaryArchiveContext::kNullObject);
}

// Three holder classes share one stored form, a size and the bytes, so the kind of holder is lost:
// reading makes a memory stream in each case. The last branch casts without a test and relies on
// writeObjectValue letting nothing else in.
bool writeBinaryValue(FBinaryArchiveContext& context, CmObject* object)
{
    FStream& stream = *context.getStream();
    const void* data = nullptr;
    int64_t size = 0;
    if (object->isA(CmBuffer::kClassName)) {
        auto* buffer = static_cast<CmBuffer*>(object);
        data = buffer->getData();
        size = data ? buffer->getSize() : 0;
    } else if (object->isA(FAttrBuffer::kClassName)) {
        auto* buffer = static_cast<FAttrBuffer*>(object);
        data = buffer->getData();
        size = data && buffer->getSize() > 0 ? buffer->getSize() : 0;
    } else {
        auto* memory = static_cast<FMemoryStream*>(object);
        data = memory->getData();
        size = data ? memory->getSize() : 0;
    }
    // The size field is a signed 32-bit number, so a larger block is refused before its tag is
    // written.
    if (size > INT32_MAX)
        return false;
    if (!stream.writeUInt16(FBinaryArchiveContext::kBinary) || !stream.writeInt32(int32_t(size)))
        return false;
    return size == 0 || stream.write(data, size) == size;
}

// Chooses the stored form by class. Sets, lists and byte holders are written in place without an
// id; whatever is left goes out as an object record or a reference. The order matters, because the
// last line would treat a set or list as an ordinary object.
bool writeObjectValue(FBinaryArchiveContext& context, CmObject* object, CmHashTable& written)
{
    FStream& stream = *context.getStream();
    // An object value without object: a sub-kind with nothing after it.
    if (!object)
        return stream.writeUInt16(FBinaryArchiveContext::kNullObject);
    // The set is written in full wherever it appears, so one that contains itself is stopped only
    // by the depth limit in enter().
    if (object->isA(FAttributes::kClassName)) {
        releaseObjectPointer hold(object);
        object->addReference();
        return stream.writeUInt16(FBinaryArchiveContext::kNestedSet) &&
               writeBinaryAttributes(context, *static_cast<FAttributes*>(object), written);
    }
    if (FAttrList* list = cmCast<FAttrList>(object))
        return writeList(context, *list, written);
    if (object->isA(CmBuffer::kClassName) || object->isA(FAttrBuffer::kClassName) ||
        object->isA(FMemoryStream::kClassName))
        return writeBinaryValue(context, object);
    return writeObjectItem(context, object, written);
}

// ---- Reading ----

bool readNameString(FStream& stream, FString& name)
{
    // The name is cleared on failure so that the caller, which reuses one string for all entries,
    // does not store a value under the previous entry's name.
    if (!name.readFromStream(stream)) {
        name.assign(nullptr);
        return false;
    }
    return true;
}

// A raw text of `length` bytes; false when the bytes fall short.
bool readRawText(FStream& stream, int32_t length, FString& text)
{
    FString raw;
    // Room for the whole length is taken before any byte is read, so callers must limit the length
    // first, as both do. The text passed in stays unchanged until all bytes have arrived.
    if (!raw.resize(length))
        return false;
    char* buffer = raw.getBuffer();
    if (stream.read(buffer, length) != length)
        return false;
    buffer[length] = 0;
    text.fromUTF8(buffer);
    return true;
}

// Separates an item that is merely dropped from a stream that can no longer be followed. Only the
// second has to end the read.
enum class TextRead
{
    kText,
    kNone,   // a null text, or one too long to take (passed over)
    kBroken, // the stream ends inside it
};

// A length string from outside.
TextRead readLengthText(FStream& stream, FString& text)
{
    int32_t length = 0;
    // A negative length gives no way to find where the next item starts, so it counts as broken
    // and not as an absent text.
    if (!stream.readInt32(&length) || length < 0)
        return TextRead::kBroken;
    if (length == 0)
        return TextRead::kNone;
    if (length > FStream::kMaxLengthString) {
        // Passed over, so the entries after it are read from their own start.
        return skipBytes(stream, length) ? TextRead::kNone : TextRead::kBroken;
    }
    return readRawText(stream, length, text) ? TextRead::kText : TextRead::kBroken;
}

bool readObjectList(FBinaryArchiveContext& context, FAttributes& set, const FString& name, CmHashTable& ids,
                    CmLinkedList& pending);

// A reference takes its target when it is read, and only a record that has
// ended before it: a writer puts an object's record at its first appearance,
// so references only ever look back. Taking no other keeps references from
// closing a loop of ownership (a record holding a reference to itself, or two
// records referring to each other), which nothing would ever free. A record
// still open or still to come leaves the reference without target; an id
// that no record has is checked when the read is over (pending).
FXmlReference* makeReference(int64_t id, CmHashTable& ids, CmLinkedList& pending)
{
    auto* reference = new (std::nothrow) FXmlReference(id);
    if (!reference)
        return nullptr;
    // The table is searched by an equal id, so a temporary reference carrying the id serves as the
    // key. The cast then accepts nothing but a finished record.
    FXmlReference probe(id);
    if (auto* target = cmCast<FXmlInstance>(ids.find(&probe))) {
        // A reference resolved here is not put on the pending list. One that is pending has a
        // reference held by the list and another that goes to the caller.
        reference->setTarget(target);
    } else if (!pending.add(reference)) {
        reference->removeReference();
        return nullptr;
    }
    return reference;
}

// Returns a set with one reference for the caller, or null. Null may mean short data, no memory or
// too much depth, and callers that want to go on ask hasFailed() to recognise the last.
FAttributes* readNestedSet(FBinaryArchiveContext& context, CmHashTable& ids, CmLinkedList& pending)
{
    auto* nested = new (std::nothrow) FAttributes;
    if (!nested)
        return nullptr;
    if (!readBinaryAttributes(context, *nested, ids, pending)) {
        nested->removeReference();
        return nullptr;
    }
    return nested;
}

// An object made by class name and restored from a set read here; null when
// the class is unknown or the object refuses the set.
bool readClassObject(FBinaryArchiveContext& context, CmHashTable& ids, CmLinkedList& pending, CmObject*& made)
{
    made = nullptr;
    FStream& stream = *context.getStream();
    FString className;
    if (!readNameString(stream, className))
        return false;
    // The set is read before the class is looked up, so the stream stands behind it even when the
    // class turns out to be unknown.
    FAttributes* stored = readNestedSet(context, ids, pending);
    // True with nothing made tells the caller to leave this object out; false ends the read.
    if (!stored)
        return !context.hasFailed();
    releaseObjectPointer hold(stored);
    const CmClassRegistry* registry = CmClassRegistry::getInstance();
    CmObject* object = registry ? registry->createObject(className.text()) : nullptr;
    if (object && !object->restoreAttributes(*stored)) {
        object->removeReference();
        object = nullptr;
    }
    made = object;
    return true;
}

// Objects in the binary object archive's own form, until `count` have been had.
bool readArchiveObjects(FBinaryArchiveContext& context, FObjectList& list, int32_t count)
{
    FArchive* archive = context.getArchive();
    FStream& stream = *context.getStream();
    int32_t appended = 0;
    // Counts only objects that entered the list. With a count of 3 and one object that fails to
    // load, a fourth is read to fill the place. The progress test below needs the archive to read
    // from the same stream as the context.
    while (appended < count) {
        const int64_t before = stream.tell();
        CmObject* object = archive->readObjectEx(nullptr, true);
        if (object) {
            if (list.add(object))
                ++appended;
            else
                object->removeReference();
        } else {
            const int32_t status = archive->getStatus();
            // A null without one of these two errors ends the list as a failure; with the binary
            // archive a stored null object does this, as it leaves the status at kOk.
            if (status != FArchive::kReadError && status != FArchive::kLoadFailed)
                return false;
            // The status has to be cleared, since it would otherwise still show the old error
            // after the next object.
            archive->setStatus(FArchive::kOk);
        }
        // A read that takes nothing would take nothing again.
        if (stream.tell() <= before)
            return false;
    }
    return true;
}

// Reads the sub-kind and then the value belonging to it. False means the stream position is lost
// and the whole read must end; true may also mean that the value was dropped and the set has no
// entry for it. Finished objects are stored as owned, which hands the set the reference made here.
bool readObjectValue(FBinaryArchiveContext& context, FAttributes& set, const FString& name, CmHashTable& ids,
                     CmLinkedList& pending)
{
    FStream& stream = *context.getStream();
    const char* key = name.text();
    uint16_t subKind = 0;
    if (!stream.readUInt16(&subKind))
        return false;
    switch (subKind) {
    case FBinaryArchiveContext::kArchiveObjectList: {
        if (!context.getArchive())
            return false;
        int32_t n = 0;
        if (!stream.readInt32(&n))
            return false;
        if (n < 0)
            return false;
        auto* list = new (std::nothrow) FObjectList(true);
        if (!list)
            return false;
        if (!readArchiveObjects(context, *list, n)) {
            list->removeReference();
            return false;
        }
        set.setObject(key, list, true);
        return true;
    }
    case FBinaryArchiveContext::kIntList:
        // Numbers go straight into the set, unlike the other lists, which are built first and
        // stored when complete. An empty number list therefore makes no entry, and a second one
        // under the same name adds to the first.
        return readNumberList<int64_t>(stream, [&](int64_t* v) { return stream.readInt64(v); },
                                       [&](int64_t v) { set.appendInt(key, v); });
    case FBinaryArchiveContext::kFloatList:
        return readNumberList<double>(stream, [&](double* v) { return stream.readDouble(v); },
                                      [&](double v) { set.appendFloat(key, v); });
    case FBinaryArchiveContext::kStringList: {
        int32_t n = 0;
        if (!stream.readInt32(&n))
            return false;
        if (n < 0)
            return false;
        // Made even for a count of 0, so an empty text list comes back as an entry.
        auto* list = new (std::nothrow) FStringList(true);
        if (!list)
            return false;
        FString text;
        for (int32_t i = 0; i < n; ++i) {
            const TextRead got = readLengthText(stream, text);
            if (got == TextRead::kBroken) {
                list->removeReference();
                return false;
            }
            // Null and overlong texts are left out, so the list can end up shorter than its stored
            // count. Five texts with one of length 0 give four.
            if (got == TextRead::kText)
                list->add(text.text());
        }
        set.setObject(key, list, true);
        return true;
    }
    case FBinaryArchiveContext::kSubList: {
        int32_t n = 0;
        if (!stream.readInt32(&n))
            return false;
        if (n < 0)
            return false;
        auto* list = new (std::nothrow) FSubList;
        if (!list)
            return false;
        for (int32_t i = 0; i < n; ++i) {
            FAttributes* nested = readNestedSet(context, ids, pending);
            // Stricter than a single nested set: one unreadable set discards the whole list and
            // ends the read.
            if (!nested || !list->add(nested)) {
                if (nested)
                    nested->removeReference();
                list->removeReference();
                return false;
            }
        }
        set.setObject(key, list, true);
        return true;
    }
    case FBinaryArchiveContext::kNestedSet: {
        // A nested set that cannot be read is dropped and reading goes on.
        if (FAttributes* nested = readNestedSet(context, ids, pending))
            set.setObject(key, nested, true);
        return !context.hasFailed();
    }
    case FBinaryArchiveContext::kBinary: {
        int32_t size = 0;
        if (!stream.readInt32(&size))
            return false;
        if (size < 0)
            return false;
        FMemoryStream* memory = readBlock(stream, size);
        if (!memory)
            return false;
        set.setObject(key, memory, true);
        return true;
    }
    case FBinaryArchiveContext::kArchiveObject: {
        FArchive* archive = context.getArchive();
        if (!archive)
            return false;
        // A failed load is cleared and skipped so that the remaining entries can be read; the name
        // then has no value. Other statuses are left for whoever looks at the archive later.
        if (CmObject* object = archive->readObjectEx(nullptr, true)) {
            set.setObject(key, object, true);
        } else {
            const int32_t status = archive->getStatus();
            if (status == FArchive::kReadError || status == FArchive::kLoadFailed)
                archive->setStatus(FArchive::kOk);
        }
        return true;
    }
    case FBinaryArchiveContext::kObjectRecord: {
        // A record that cannot be read leaves the entry out. Reading goes on unless the depth
        // limit was hit, because that failure stays set in the context.
        if (FXmlInstance* instance = readBinaryObject(context, ids, pending))
            set.setObject(key, instance, true);
        return !context.hasFailed();
    }
    case FBinaryArchiveContext::kObjectReference: {
        int64_t id = 0;
        if (!stream.readInt64(&id))
            return false;
        FXmlReference* reference = makeReference(id, ids, pending);
        if (!reference)
            return false;
        set.setObject(key, reference, true);
        return true;
    }
    case FBinaryArchiveContext::kClassObjectList: {
        int32_t n = 0;
        if (!stream.readInt32(&n))
            return false;
        if (n < 0)
            return false;
        auto* list = new (std::nothrow) FObjectList(true);
        if (!list)
            return false;
        for (int32_t i = 0; i < n; ++i) {
            CmObject* made = nullptr;
            if (!readClassObject(context, ids, pending, made)) {
                list->removeReference();
                return false;
            }
            // Objects of unknown classes, or those that refused their set, arrive as null and are
            // left out without ending the list.
            if (made && !list->add(made))
                made->removeReference();
        }
        set.setObject(key, list, true);
        return true;
    }
    case FBinaryArchiveContext::kClassObject: {
        CmObject* made = nullptr;
        if (!readClassObject(context, ids, pending, made))
            return false;
        if (made)
            set.setObject(key, made, true);
        return true;
    }
    case FBinaryArchiveContext::kObjectList:
        return readObjectList(context, set, name, ids, pending);
    // A null object written by writeObjectValue also ends up here. It has no bytes after its
    // sub-kind, so the next entry starts right away and the name gets no value.
    default:
        // Unknown sub-kinds carry nothing we can follow.
        return true;
    }
}

// Reads the items that writeObjectItem stores, each with its own kind in front. The list is given
// to the set only when complete, so any failure releases the list together with the items it
// already owns.
bool readObjectList(FBinaryArchiveContext& context, FAttributes& set, const FString& name, CmHashTable& ids,
                    CmLinkedList& pending)
{
    FStream& stream = *context.getStream();
    int32_t n = 0;
    if (!stream.readInt32(&n))
        return false;
    if (n < 0)
        return false;
    auto* list = new (std::nothrow) FObjectList(true);
    if (!list)
        return false;
    for (int32_t i = 0; i < n; ++i) {
        uint16_t itemKind = 0;
        if (!stream.readUInt16(&itemKind)) {
            list->removeReference();
            return false;
        }
        CmObject* item = nullptr;
        if (itemKind == FBinaryArchiveContext::kObjectRecord) {
            item = readBinaryObject(context, ids, pending);
            // Unlike a single object value, a bad record inside a list fails the whole read.
            if (!item) {
                list->removeReference();
                return false;
            }
        } else if (itemKind == FBinaryArchiveContext::kObjectReference) {
            int64_t id = 0;
            FXmlReference* reference = stream.readInt64(&id) ? makeReference(id, ids, pending) : nullptr;
            if (!reference) {
                list->removeReference();
                return false;
            }
            item = reference;
        } else {
            // An item of another kind uses up one of the count but adds nothing; no bytes are
            // taken for it beyond the kind.
            continue;
        }
        if (!list->add(item)) {
            item->removeReference();
            list->removeReference();
            return false;
        }
    }
    set.setObject(name.text(), list, true);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

bool FBinaryArchiveContext::enter()
{
    // The refused level is counted as well, because DepthScope leaves it regardless. The failure
    // is sticky: from then on every enter() answers false, even after the depth has dropped again.
    if (depth >= kMaxDepth) {
        failed = true;
        ++depth;
        return false;
    }
    ++depth;
    return !failed;
}

// Gives the name stored in an object's record: the class record's archive name if it has one,
// otherwise the class name. The record counts only when its name matches the object's own class,
// or a derived object would be stored under its base's name.
const char* archiveClassNameOf(const CmObject* object)
{
    if (!object)
        return nullptr;
    const char* className = object->getClassName();
    const CmClassRecord* record = object->getClassRecord();
    // Classes without a record of their own answer their base's.
    if (record && cmNameEquals(record->getName(), className) && record->getArchiveName())
        return record->getArchiveName();
    return className;
}

// Writes the entry count and then name, kind and value of each entry. The count goes first, so the
// set must not change while it is being written. False can leave a partly written record in the
// stream.
bool writeBinaryAttributes(FBinaryArchiveContext& context, FAttributes& attributes, CmHashTable& written)
{
    FStream* stream = context.getStream();
    if (!stream)
        return false;
    // An object record takes one level and its set another. Top set, object, its set, inner object
    // and its set make five levels, while a set nested directly in a set adds just one.
    DepthScope level(context);
    if (!level.ok())
        return false;
    const int32_t n = attributes.countValues();
    if (!stream->writeInt32(n))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        FStringIDAttribute* entry = attributes.valueAt(i);
        if (!entry)
            return false;
        const uint16_t kind = entry->getKind();
        if (!writeName(*stream, entry->getName()) || !stream->writeUInt16(kind))
            return false;
        bool done = true;
        switch (kind) {
        case FBinaryArchiveContext::kKindInteger:
            done = stream->writeInt64(entry->getInt());
            break;
        case FBinaryArchiveContext::kKindFloat:
            done = stream->writeDouble(entry->getFloat());
            break;
        case FBinaryArchiveContext::kKindText:
            done = writeRawText(*stream, entry->getString());
            break;
        case FBinaryArchiveContext::kKindObject:
            done = writeObjectValue(context, entry->getObject(), written);
            break;
        default:
            // Empty, interface and pointer values are names and kinds only.
            break;
        }
        if (!done)
            return false;
    }
    return true;
}

// Writes class name, id and attribute set, in the order readBinaryObject takes them. Wrappers that
// hold a stored set pass on their own name and id; others are replaced by the live object behind
// them, which is asked for its state.
bool writeBinaryObject(FBinaryArchiveContext& context, CmObject* object, CmHashTable& written)
{
    FStream* stream = context.getStream();
    if (!object || !stream)
        return false;
    DepthScope level(context);
    if (!level.ok())
        return false;
    // Entered before the contents are written, so an object that reaches itself through its own
    // values meets its entry and becomes an id instead of recursing.
    if (!written.add(object))
        return false;

    if (FXmlInstance* instance = cmCast<FXmlInstance>(object)) {
        if (FAttributes* stored = instance->getAttributes()) {
            releaseObjectPointer hold(stored);
            stored->addReference();
            return stream->writeLengthString(instance->getArchiveClassName().text()) &&
                   stream->writeInt64(instance->getId()) && writeBinaryAttributes(context, *stored, written);
        }
        object = instance->getObject();
        if (!object)
            return false;
    }

    auto* stored = new (std::nothrow) FAttributes;
    if (!stored)
        return false;
    releaseObjectPointer hold(stored);
    // The object fills a temporary set first, so one that refuses leaves no half-written record
    // behind; the guard above releases the set.
    if (!object->storeAttributes(*stored))
        return false;
    return stream->writeLengthString(archiveClassNameOf(object)) &&
           stream->writeInt64(int64_t(reinterpret_cast<intptr_t>(object))) &&
           writeBinaryAttributes(context, *stored, written);
}

// Starts with a fresh table, so ids only stand for objects written within the same call. The
// matching read likewise knows only the records of its own call.
bool writeBinaryAttributesTop(FBinaryArchiveContext& context, FAttributes& attributes)
{
    CmHashTable written(kTableBuckets, CmHashGrowth::grow);
    return writeBinaryAttributes(context, attributes, written);
}

// Adds the stored entries to the given set. The set keeps one entry per key, so a repeated name
// replaces the earlier value, apart from number lists, which are appended. On false the entries
// read so far remain in it.
bool readBinaryAttributes(FBinaryArchiveContext& context, FAttributes& attributes, CmHashTable& ids,
                          CmLinkedList& pending)
{
    FStream* stream = context.getStream();
    if (!stream)
        return false;
    DepthScope level(context);
    if (!level.ok())
        return false;
    int32_t n = 0;
    if (!stream->readInt32(&n))
        return false;
    // An empty set is a valid result, and a negative count is treated the same way.
    if (n < 1)
        return true;
    FString name;
    for (int32_t i = 0; i < n; ++i) {
        // An overlong name is passed over and left empty; the entry still counts.
        readNameString(*stream, name);
        // A record cut off before its entries end is a failure, not a shorter set.
        uint16_t kind = 0;
        if (!stream->readUInt16(&kind))
            return false;
        switch (kind) {
        case FBinaryArchiveContext::kKindInteger: {
            int64_t value = 0;
            if (!stream->readInt64(&value))
                return false;
            attributes.setInt(name.text(), value);
            break;
        }
        case FBinaryArchiveContext::kKindFloat: {
            double value = 0.0;
            if (!stream->readDouble(&value))
                return false;
            attributes.setFloat(name.text(), value);
            break;
        }
        case FBinaryArchiveContext::kKindText: {
            int32_t length = 0;
            if (!stream->readInt32(&length))
                return false;
            // The limit is tested before readRawText takes memory for the text. A longer text ends
            // the read; it is not passed over as an overlong length string is.
            if (length < 0 || length > FBinaryArchiveContext::kMaxTextLength)
                return false;
            // An empty text makes no entry, so a name stored with a null or empty text is absent
            // after reading.
            if (length == 0)
                break;
            FString text;
            if (!readRawText(*stream, length, text))
                return false;
            attributes.setString(name.text(), text.text(), true);
            break;
        }
        case FBinaryArchiveContext::kKindObject:
            if (!readObjectValue(context, attributes, name, ids, pending))
                return false;
            break;
        // The writer stores no value for these kinds, so the name and kind are used up and nothing
        // is set.
        default:
            break;
        }
        if (context.hasFailed())
            return false;
    }
    return true;
}

// Returns a wrapper with the stored class name, id and set, with one reference for the caller. No
// instance of the named class is made, so a record of an unknown class can be read as well.
FXmlInstance* readBinaryObject(FBinaryArchiveContext& context, CmHashTable& ids, CmLinkedList& pending)
{
    FStream* stream = context.getStream();
    if (!stream)
        return nullptr;
    DepthScope level(context);
    if (!level.ok())
        return nullptr;
    FString className;
    int64_t id = 0;
    if (readLengthText(*stream, className) != TextRead::kText || !stream->readInt64(&id))
        return nullptr;
    FAttributes* stored = readNestedSet(context, ids, pending);
    if (!stored)
        return nullptr;
    // The new wrapper takes over the reference on the set, which is why the set is released here
    // only when no wrapper could be made.
    auto* instance = new (std::nothrow) FXmlInstance(id, className.text(), stored);
    if (!instance) {
        stored->removeReference();
        return nullptr;
    }
    // Entered only after its set has been read. While the record is open, a reference inside it to
    // its own id finds nothing and stays without target, which is what keeps ownership free of
    // loops.
    if (!ids.add(instance)) {
        instance->removeReference();
        return nullptr;
    }
    return instance;
}

// Reads a whole set and then checks that each pending reference names a record that was read. The
// check comes last and undoes nothing, so false can leave the set filled.
bool readBinaryAttributesTop(FBinaryArchiveContext& context, FAttributes& attributes)
{
    // Both tables hold a reference on what they list until the read is over:
    // a value replaced later in the same record must not leave them a
    // dangling entry.
    CmHashTable ids(kTableBuckets, CmHashGrowth::grow);
    ids.setOwnership(CmContainer::kShared);
    CmLinkedList pending;
    pending.setOwnership(CmContainer::kShared);
    if (!readBinaryAttributes(context, attributes, ids, pending))
        return false;
    CmIterator* iterator = pending.newIterator();
    if (!iterator)
        return false;
    bool resolved = true;
    while (resolved && !iterator->done()) {
        auto* reference = static_cast<FXmlReference*>(iterator->next());
        FXmlReference probe(reference->getId());
        // Only tests that the record exists; no target is set now. A record with id 7 holding a
        // reference to 7 passes and the reference keeps no target, while a reference to an id
        // without any record makes the read answer false.
        resolved = cmCast<FXmlInstance>(ids.find(&probe)) != nullptr;
    }
    delete iterator;
    return resolved;
}
