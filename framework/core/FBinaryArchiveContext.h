#pragma once
// The binary attribute form: how an attribute set stores itself in a binary
// object archive. A set record is an int32 count and that many entries
// (name, uint16 kind, payload); objects the set reaches are written in full
// (class name, id, their stored set) where they are first met and as their id
// afterwards. Reading gives archive wrappers (FXmlInstance, FXmlReference)
// that make the objects by class name when first asked; references are
// resolved by id once the whole record has been read.
//
// Readers never ask the stream for its size (a compressing stream cannot
// tell it): lists and blocks grow as their bytes arrive and fail at the first
// short read. They limit how deep sets and objects nest, and fail instead of
// crashing or allocating beyond what the input holds.

#include <cstdint>

class CmHashTable;
class CmLinkedList;
class CmObject;
class FArchive;
class FAttributes;
class FStream;
class FXmlInstance;

class FBinaryArchiveContext
{
public:
    // Deepest nesting of sets and object records that is written or read.
    static constexpr int32_t kMaxDepth = 256;
    // Longest raw text value a reader accepts (bytes).
    static constexpr int32_t kMaxTextLength = 10000;

    // Entry kinds (the value flags' kind bits).
    static constexpr uint16_t kKindInteger = 1;
    static constexpr uint16_t kKindObject = 2;
    static constexpr uint16_t kKindFloat = 4;
    static constexpr uint16_t kKindText = 8;

    // Sub-kinds of object entries.
    static constexpr uint16_t kNullObject = 0; // an object value without object: nothing follows
    static constexpr uint16_t kArchiveObjectList = 1;
    static constexpr uint16_t kIntList = 2;
    static constexpr uint16_t kFloatList = 3;
    static constexpr uint16_t kStringList = 4;
    static constexpr uint16_t kSubList = 5;
    static constexpr uint16_t kNestedSet = 6;
    static constexpr uint16_t kBinary = 7;
    static constexpr uint16_t kArchiveObject = 8;
    static constexpr uint16_t kObjectRecord = 20;
    static constexpr uint16_t kObjectReference = 21;
    static constexpr uint16_t kClassObjectList = 101;
    static constexpr uint16_t kClassObject = 108;
    static constexpr uint16_t kObjectList = 201;

    // The stream and the archive are borrowed. The archive, when given, reads
    // the legacy sub-kinds that hold objects in the archive's own form.
    FBinaryArchiveContext(FStream* stream, bool writing, FArchive* archive = nullptr)
        : stream(stream), archive(archive), writing(writing)
    {
    }
    virtual ~FBinaryArchiveContext() = default;
    FBinaryArchiveContext(const FBinaryArchiveContext&) = delete;
    FBinaryArchiveContext& operator=(const FBinaryArchiveContext&) = delete;

    FStream* getStream() const { return stream; }
    FArchive* getArchive() const { return archive; }
    bool isWriting() const { return writing; }

    // Nesting bookkeeping of the readers and writers: enter answers false
    // (and marks the whole operation failed) past kMaxDepth.
    bool enter();
    void leave() { --depth; }
    bool hasFailed() const { return failed; }
    void fail() { failed = true; }

private:
    FStream* stream;
    FArchive* archive;
    bool writing;
    int32_t depth = 0;
    bool failed = false;
};

// One set record. `written` (no references held) lists every object written
// in full so far.
bool writeBinaryAttributes(FBinaryArchiveContext& context, FAttributes& attributes, CmHashTable& written);
// One object record: class name, id and the object's stored set.
bool writeBinaryObject(FBinaryArchiveContext& context, CmObject* object, CmHashTable& written);
// A set record with a fresh table of written objects.
bool writeBinaryAttributesTop(FBinaryArchiveContext& context, FAttributes& attributes);

// One set record into the set. `ids` holds a reference on every instance
// read; `pending` the references still to resolve. Entries read before a
// failure stay in the set.
bool readBinaryAttributes(FBinaryArchiveContext& context, FAttributes& attributes, CmHashTable& ids,
                          CmLinkedList& pending);
// One object record as a new instance (one reference for the caller), or null.
FXmlInstance* readBinaryObject(FBinaryArchiveContext& context, CmHashTable& ids, CmLinkedList& pending);
// A set record with fresh tables, then every reference resolved by id; false
// when the record fails or a reference names an id that no record gave.
bool readBinaryAttributesTop(FBinaryArchiveContext& context, FAttributes& attributes);

// The name under which an object record stores an object's class: the
// archive name of its class record, or its class name when it has no record
// of its own.
const char* archiveClassNameOf(const CmObject* object);
