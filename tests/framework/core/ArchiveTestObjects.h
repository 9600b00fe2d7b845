#pragma once
// Small registered classes for the archive tests and fuzz targets. Exactly
// one source file of each program expands ARCHIVE_TEST_OBJECTS_REGISTER().

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FStream.h"

namespace archivetest {

inline int& liveObjects()
{
    static int count = 0;
    return count;
}

inline bool readFailed(FArchive& archive)
{
    archive.setStatus(FArchive::kReadError);
    return false;
}

} // namespace archivetest

// One int32 value.
class ArItem : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(ArItem, CmObject)

public:
    explicit ArItem(int32_t value = 0) : value(value) { ++archivetest::liveObjects(); }
    ArItem(const ArItem& other) : CmObject(other), value(other.value) { ++archivetest::liveObjects(); }
    ~ArItem() override { --archivetest::liveObjects(); }

    bool save(FArchive& archive) override { return archive.stream->writeInt32(value); }
    bool load(FArchive& archive) override
    {
        loadedVersion = archive.getVersion();
        return archive.stream->readInt32(&value) || archivetest::readFailed(archive);
    }

    int32_t value;
    int32_t loadedVersion = -1;
};

// An ArItem of class version 3.
class ArDerived : public ArItem
{
    CM_DECLARE_REGISTERED_CLASS(ArDerived, ArItem)

public:
    explicit ArDerived(int32_t value = 0) : ArItem(value) {}
};

// A value and one child object (or null) written with references allowed;
// a node whose value is kFailValue fails its load after reading the child.
class ArNode : public ArItem
{
    CM_DECLARE_REGISTERED_CLASS(ArNode, ArItem)

public:
    static constexpr int32_t kFailValue = -1;

    explicit ArNode(int32_t value = 0, CmObject* child = nullptr) : ArItem(value), child(child) {}
    ArNode(const ArNode& other) = delete;
    ~ArNode() override { setChild(nullptr); }

    // Takes over the caller's reference; a node never holds itself.
    void setChild(CmObject* object)
    {
        if (child && child != this)
            child->removeReference();
        child = object;
        if (child == this)
            removeReference();
    }

    bool save(FArchive& archive) override { return ArItem::save(archive) && archive.writeObject(child); }
    bool load(FArchive& archive) override
    {
        if (!ArItem::load(archive))
            return false;
        setChild(archive.readObject(nullptr));
        return value != kFailValue;
    }

    CmObject* child;
};

// Written like an ArNode; the reading tests rename it to a class nobody knows.
class ArHidden : public ArNode
{
    CM_DECLARE_REGISTERED_CLASS(ArHidden, ArNode)

public:
    explicit ArHidden(int32_t value = 0, CmObject* child = nullptr) : ArNode(value, child) {}
};

// Writes two values and reads only the first.
class ArShort : public ArItem
{
    CM_DECLARE_REGISTERED_CLASS(ArShort, ArItem)

public:
    explicit ArShort(int32_t value = 0) : ArItem(value) {}
    bool save(FArchive& archive) override { return ArItem::save(archive) && archive.stream->writeInt32(~value); }
};

// Writes one value and reads two.
class ArGreedy : public ArItem
{
    CM_DECLARE_REGISTERED_CLASS(ArGreedy, ArItem)

public:
    explicit ArGreedy(int32_t value = 0) : ArItem(value) {}
    bool load(FArchive& archive) override
    {
        int32_t extra = 0;
        return ArItem::load(archive) && (archive.stream->readInt32(&extra), true);
    }
};

// Refuses to be saved.
class ArUnsaveable : public ArItem
{
    CM_DECLARE_REGISTERED_CLASS(ArUnsaveable, ArItem)

public:
    bool save(FArchive&) override { return false; }
};

// A counted list of objects (nulls kept), each written with references allowed.
class ArList : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(ArList, CmObject)

public:
    ArList() = default;
    ArList(const ArList&) = delete;
    ~ArList() override { clear(); }

    // Takes over the caller's reference.
    void add(CmObject* object) { elements.push_back(object); }
    // Adds a reference of its own.
    void addShared(CmObject* object)
    {
        object->addReference();
        elements.push_back(object);
    }
    void clear()
    {
        for (CmObject* element : elements)
            if (element)
                element->removeReference();
        elements.clear();
    }

    bool save(FArchive& archive) override
    {
        if (!archive.stream->writeInt32(int32_t(elements.size())))
            return false;
        for (CmObject* element : elements)
            if (!archive.writeObject(element))
                return false;
        return true;
    }
    bool load(FArchive& archive) override
    {
        int32_t count = 0;
        if (!archive.stream->readInt32(&count) || count < 0)
            return archivetest::readFailed(archive);
        // Taken as they arrive: a false count ends at the first read that
        // finds nothing more.
        FStream& stream = *archive.stream;
        for (int32_t i = 0; i < count; ++i) {
            const int64_t before = stream.tell();
            elements.push_back(archive.readObject(nullptr));
            if (stream.tell() <= before)
                return archivetest::readFailed(archive);
        }
        return true;
    }

    std::vector<CmObject*> elements;
};

#define ARCHIVE_TEST_OBJECTS_REGISTER()            \
    CM_REGISTER_CLASS(ArItem);                     \
    CM_REGISTER_CLASS_VERSION(ArDerived, 3);       \
    CM_REGISTER_CLASS_VERSION(ArNode, 1);          \
    CM_REGISTER_CLASS(ArHidden);                   \
    CM_REGISTER_CLASS(ArShort);                    \
    CM_REGISTER_CLASS(ArGreedy);                   \
    CM_REGISTER_CLASS(ArUnsaveable);               \
    CM_REGISTER_CLASS(ArList)

namespace archivetest {

// Builds expected archive bytes (little-endian).
class Bytes
{
public:
    Bytes& i32(int32_t value) { return raw(&value, 4); }
    Bytes& u32(uint32_t value) { return raw(&value, 4); }
    Bytes& i16(int16_t value) { return raw(&value, 2); }
    // A length-prefixed string with its terminator.
    Bytes& str(const char* text)
    {
        i32(int32_t(std::strlen(text) + 1));
        return raw(text, std::strlen(text) + 1);
    }
    Bytes& raw(const void* data, size_t size)
    {
        text.append(static_cast<const char*>(data), size);
        return *this;
    }
    Bytes& append(const std::string& more)
    {
        text += more;
        return *this;
    }
    size_t size() const { return text.size(); }

    std::string text;
};

// Replaces every occurrence of a text of the same length.
inline std::string renamed(std::string bytes, const std::string& from, const std::string& to)
{
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
    return bytes;
}

} // namespace archivetest
