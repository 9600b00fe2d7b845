#pragma once
// The archive that every object's load and save take: it sits on a stream,
// writes and reads whole objects with their class, and remembers what it has
// already seen so that objects and class names are stored once.
//
// Objects write and read their own fields directly through `stream` (its
// typed integer operations and its length-prefixed strings); an object whose
// load finds bad data sets the status through setStatus and answers false.

#include <cstdint>

class CmObject;
class FStream;
struct CmClassRecord;

class FArchive
{
public:
    // Status codes, read with getStatus.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kLoadFailed = -97;     // an object's load answered false
    static constexpr int32_t kReadError = -98;      // short read, unresolvable value, no instance, failed save
    static constexpr int32_t kStreamError = -99;    // the stream reports itself unusable
    static constexpr int32_t kClassMismatch = -100; // unreadable base class name, or object of the wrong class

    // The stream belongs to the caller and stays open after the archive.
    FArchive(FStream* stream, bool writeMode) : stream(stream), writeMode(writeMode) {}
    virtual ~FArchive() = default;

    // The result of a read comes with one reference for the caller; a null
    // className skips the class check.
    virtual CmObject* readObject(const char* className) { return readObjectEx(className, true); }
    virtual bool writeObject(CmObject* object) { return writeObjectEx(object, true); }
    virtual bool writeObjectEx(CmObject* object, bool allowReference) = 0;
    virtual CmObject* readObjectEx(const char* className, bool allowReference) = 0;

    // The stored version of the class whose load is running; 0 otherwise.
    virtual int32_t getVersion() { return version; }
    virtual int32_t getClassVersion(const char* className) { return 0; }
    // Hands one of the caller's references on a read object to the archive,
    // which gives it back when it is destroyed.
    virtual bool retainObject(CmObject* object) { return false; }
    virtual bool writeClass(const CmClassRecord* record) = 0;
    virtual const CmClassRecord* readClass() = 0;

    // The status; a still-clean archive over an unusable stream becomes kStreamError.
    int32_t getStatus();
    void setStatus(int32_t code) { status = code; }

    FStream* getStream() const { return stream; }
    bool isWriteMode() const { return writeMode; }
    // Whether the object the last read answered was made by that read, rather
    // than being a reference to one read before. Read objects are listed by the
    // archive (which holds a reference on each until it is destroyed, so a
    // reference in the data can never reach a dropped object); this tells a
    // reader whether what it got is its alone.
    bool wasLastObjectNew() const { return lastObjectNew; }

    FArchive(const FArchive&) = delete;
    FArchive& operator=(const FArchive&) = delete;

    FStream* stream;
    bool writeMode;
    int32_t status = kOk;
    int32_t version = 0;

protected:
    // Gives back an object this archive made and then refused, once the
    // table's references on it and on what was read inside its body are gone.
    // What still holds it can only have been read inside its own body (a ring
    // back to it), since it was never handed out: it is destroyed all the same.
    static void giveBackRefused(CmObject* instance);

    bool lastObjectNew = false;
};

// The archive for stored data. Every object is framed by the length of its
// body, so a reader skips objects of classes it does not know and whatever
// part of a body an object's load leaves unread. Positions in the format are
// relative to the stream position at which the archive was made.
class FObjectArchive : public FArchive
{
public:
    // Deepest nesting of objects inside objects that a read accepts.
    static constexpr int32_t kMaxDepth = 256;

    FObjectArchive(FStream* stream, bool writeMode);
    ~FObjectArchive() override;

    bool writeObjectEx(CmObject* object, bool allowReference) override;
    CmObject* readObjectEx(const char* className, bool allowReference) override;
    // The version stored with the first class entry of that name (read mode).
    int32_t getClassVersion(const char* className) override;
    bool retainObject(CmObject* object) override;
    bool writeClass(const CmClassRecord* record) override;
    const CmClassRecord* readClass() override;

private:
    class WrittenTable;
    class ObjectTable;
    class ClassTable;
    struct ClassReference;

    int64_t position() const;
    bool put(int32_t value);
    bool seekTo(int64_t relative);
    bool writeClassReference(const CmClassRecord* record);
    bool enterWritten(const void* address, int64_t relative);
    bool readClassReference(ClassReference& reference);
    bool readClassEntry(int32_t tag, int64_t at, bool readLength, int32_t* length);
    bool resolveClass(int64_t at, ClassReference& reference);
    bool skipBody(const ClassReference& reference);
    void dropObjectsFrom(int64_t from, int64_t to);
    // The object at that position has finished its load: references to it resolve from now on.
    void finishReading(int64_t position, const CmObject* object);

    int64_t start = 0;
    int32_t depth = 0;
    WrittenTable* written = nullptr;
    ObjectTable* objects = nullptr;
    ClassTable* classes = nullptr;
};
