#pragma once
// The attribute set: named, typed values (integers, doubles, texts, objects,
// binary blocks, lists of values and nested sets) in which objects store
// their state (storeAttributes / restoreAttributes). Entries keep insertion
// order and there is at most one per key (exact bytes, case-sensitive).
// Components outside the framework reach a set through its IAttributes face.

#include <cstdint>

#include "framework/core/CmObject.h"

class CmArray;
class CmHashTable;
class FAttributeList;
class FIntIDAttributes;
class FString;
class FStringIDAttribute;
class FAttributeTable;
struct AttributeVariant;

// The attribute face of a set. Slot order is fixed and there is no virtual
// destructor, so its table matches across modules. Results: 0 done, 1 not done.
class IAttributes : public FUnknown
{
public:
    static constexpr FUID kIID{0xFA1E32F9, 0xCA6D46F5, 0xA982F956, 0xB1191B58};

    virtual tresult set(const char* name, AttributeVariant& value) = 0;
    virtual tresult queue(const char* name, AttributeVariant& value) = 0;
    virtual tresult setBinary(const char* name, const void* data, uint32_t size, bool copy) = 0;
    virtual tresult get(const char* name, AttributeVariant& value) = 0;
    virtual tresult unqueue(const char* name, AttributeVariant& value) = 0;
    virtual int32_t getQueueItemCount(const char* name) = 0;
    virtual tresult resetQueue(const char* name) = 0;
    virtual tresult resetAllQueues() = 0;
    virtual tresult copyBinary(const char* name, void* destination, uint32_t size) = 0;
    virtual int32_t getBinarySize(const char* name) = 0;

protected:
    ~IAttributes() = default;
};

class FAttributes : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FAttributes, CmObject)

public:
    static constexpr const char* kAdditionalAttributes = "Additional Attributes";

    FAttributes() = default;
    // A new list holding clones of every entry not marked "not copied".
    FAttributes(const FAttributes& other);
    FAttributes& operator=(const FAttributes&) = delete;
    ~FAttributes() override;

    // The IAttributes id answers the face with a reference added.
    tresult queryInterface(const FUID& iid, void** object) override;
    IAttributes* getIAttributes() { return &face; }

    // ---- Integers ----
    bool setInt(const char* name, int64_t value);
    // Integer as it is, float truncated toward zero, text read in base 10.
    // False (destination untouched) when absent, for a null text and for
    // object, interface and pointer values.
    bool getInt64(const char* name, int64_t& value) const;
    bool getInt8(const char* name, int8_t& value) const;
    bool getUInt8(const char* name, uint8_t& value) const;
    bool getInt16(const char* name, int16_t& value) const;
    bool getUInt16(const char* name, uint16_t& value) const;
    bool getInt32(const char* name, int32_t& value) const;
    bool getUInt32(const char* name, uint32_t& value) const;
    // True when the value is greater than 0.
    bool getBool(const char* name, bool& value) const;
    int64_t getInt64Value(const char* name) const;

    // ---- Floats ----
    bool setFloat(const char* name, double value);
    // Float as it is, integer converted, text scanned (true when a number was).
    bool getDouble(const char* name, double& value) const;
    bool getFloat(const char* name, float& value) const;
    double getDoubleValue(const char* name) const;

    // ---- Texts ----
    // Without `copy` the set keeps the caller's pointer, which must outlive the entry.
    bool setString(const char* name, const char* text, bool copy = true);
    bool setFString(const char* name, const FString& text, bool copy = true);
    // Owned or borrowed text, or a CmString object's text; null otherwise.
    const char* getCString(const char* name) const;
    // False (string untouched) when absent or the text is null.
    bool getFString(const char* name, FString& text) const;

    // ---- Objects ----
    // A null object changes nothing. `owned`: the set takes over the caller's
    // reference; otherwise the object is borrowed and never released.
    bool setObject(const char* name, CmObject* object, bool owned);
    // As setObject, but a null object removes the entry.
    bool putObject(const char* name, CmObject* object, bool owned);
    // The object (an archive wrapper replaced by the object it stands for)
    // with a reference added for the caller; null when absent, not an object
    // or not of the class named.
    CmObject* getObject(const char* name, const char* className = nullptr) const;
    // The nested set, no reference added.
    FAttributes* getAttributes(const char* name) const;
    bool storeMember(const char* name, CmObject* object);
    bool restoreMember(const char* name, CmObject* object);

    // ---- Binary values ----
    // With `copy` a CmBuffer holding a copy, else a buffer pointing at the
    // caller's bytes; either stored owned.
    bool setBinary(const char* name, const void* data, uint32_t size, bool copy);
    // A memory stream, CmBuffer or borrowed buffer under the name.
    const void* getBinaryData(const char* name) const;
    int32_t getBinarySize(const char* name) const;
    // Copies `length` bytes when the value holds at least that many.
    bool getBinary(const char* name, void* destination, uint32_t length) const;

    // ---- Lists (each has a read cursor) ----
    // An append replaces whatever is under the name by a new list when it
    // holds no list of that kind.
    bool appendInt(const char* name, int64_t value);
    bool appendFloat(const char* name, double value);
    // Refuses a null text and a list whose copy flag differs.
    bool appendString(const char* name, const char* text, bool copy = true);
    // Refuses a list whose owned flag differs.
    bool addToObjectList(const char* name, CmObject* object, bool owned);
    // Takes over the caller's reference on the set.
    bool addToSubList(const char* name, FAttributes* attributes);
    bool storeToSubList(const char* name, CmObject* object, bool selfContained = false);
    // At the end of a list (or without one) false or null; the end resets the cursor.
    bool nextInt(const char* name, int64_t& value);
    bool nextInt(const char* name, int32_t& value);
    bool nextInt(const char* name, int16_t& value);
    bool nextFloat(const char* name, double& value);
    bool nextString(const char* name, FString& text);
    // With a reference for the caller.
    CmObject* nextFromObjectList(const char* name, const char* className = nullptr);
    FAttributes* nextFromSubList(const char* name);
    bool restoreNextFromSubList(const char* name, CmObject* object);
    int32_t countListItems(const char* name) const;
    bool resetListCursor(const char* name);

    // ---- Whole set ----
    bool contains(const char* name) const;
    bool remove(const char* name);
    bool removeAll();
    void resetAllCursors();
    // The entries in order; null outside 0 .. countValues() - 1.
    int32_t countValues() const;
    FStringIDAttribute* valueAt(int32_t index) const;
    // The entry of a key, or null.
    FStringIDAttribute* lookup(const char* name) const;

    // The other set shares this set's entries.
    bool storeAttributes(FAttributes& other) override;
    // This set shares the other set's entries.
    bool restoreAttributes(FAttributes& other) override;

    // The binary attribute form on the archive's stream.
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;

    // Replaces the live objects the set reaches by archive wrappers, so the
    // set refers to no live object any more. `table` collects the wrappers
    // made, so an object met twice becomes one wrapper and a reference.
    bool makeSelfContained(CmHashTable& table);
    bool makeSelfContained();
    static CmObject* makeArchiveWrapper(CmObject* object, CmHashTable& table);

    // ---- Attribute lists ("Additional Attributes") ----
    // The entries of a list as a nested set under the name (null: the default
    // name), stored when the list holds an entry that is neither transient
    // nor a pointer. Integer keys become texts of their four bytes, lowest
    // first. Texts and objects are borrowed from the list.
    bool storeAdditionalAttributes(const FIntIDAttributes& list, const char* name = nullptr);
    bool storeAdditionalAttributes(const FAttributeList& list, const char* name = nullptr);
    // Sets the nested set's values in the list (texts copied, objects with a
    // reference of their own); false without a nested set under the name.
    bool restoreAdditionalAttributes(FIntIDAttributes& list, const char* name = nullptr,
                                     bool keepExisting = false) const;
    bool restoreAdditionalAttributes(FAttributeList& list, const char* name = nullptr,
                                     bool keepExisting = false) const;

    // ---- Path lookups ('|' separates the levels) ----
    FAttributes* findAttributes(const char* path) const;
    bool findValue(const char* path, AttributeVariant& value) const;

private:
    class Face : public IAttributes
    {
    public:
        explicit Face(FAttributes* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }

        tresult set(const char* name, AttributeVariant& value) override;
        tresult queue(const char* name, AttributeVariant& value) override;
        tresult setBinary(const char* name, const void* data, uint32_t size, bool copy) override;
        tresult get(const char* name, AttributeVariant& value) override;
        tresult unqueue(const char* name, AttributeVariant& value) override;
        int32_t getQueueItemCount(const char* name) override;
        tresult resetQueue(const char* name) override;
        tresult resetAllQueues() override;
        tresult copyBinary(const char* name, void* destination, uint32_t size) override;
        int32_t getBinarySize(const char* name) override;

    private:
        FAttributes* owner;
    };

    // The entry of a key, made (and the list with it) when absent.
    FStringIDAttribute* obtain(const char* name);
    FAttributeTable* obtainList();
    // The object under the name when it is of the class named.
    CmObject* findTyped(const char* name, const char* className) const;

    Face face{this};
    // Shared between sets by storeAttributes/restoreAttributes.
    FAttributeTable* values = nullptr;
};
