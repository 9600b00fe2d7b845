#pragma once
// Keyed value lists: the container of keyed attribute values that a holder
// carries, null until the first value is stored. A text-keyed list either
// keeps its entries in insertion order (the list behind an attribute set) or
// sorted by key (the lists that browser nodes and messages embed), with
// binary-search lookups; the integer-keyed list is always sorted. There is at
// most one entry per key; keys compare byte by byte, case-sensitive.
//
// FAttributeListObject wraps a sorted text-keyed list in a counted object
// with the IAttributeList face, which other modules create by class id.

#include <cstdint>

#include "framework/core/CmObject.h"

class CmContainer;
class FAttributeValue;
class FIntIDAttribute;
class FStringIDAttribute;

// Ownership types of the setObject operations.
inline constexpr int32_t kAttributeBorrowed = 0;
inline constexpr int32_t kAttributeOwned = 1;  // the entry takes over the caller's reference
inline constexpr int32_t kAttributeShared = 2; // the entry takes a reference of its own

class FAttributeList
{
public:
    enum Order
    {
        kSorted,         // a CmOrderedArray in key order
        kInsertionOrder, // a CmArray, new keys appended
    };

    explicit FAttributeList(Order order = kSorted) : order(order) {}
    // Gives up the container reference, which releases the entries it owns.
    ~FAttributeList();
    FAttributeList(const FAttributeList&) = delete;
    FAttributeList& operator=(const FAttributeList&) = delete;

    Order getOrder() const { return order; }

    // The container of FStringIDAttribute entries, null until the first store.
    CmContainer* getContainer() const { return entries; }
    // Makes the owning container when there is none; null when memory runs out.
    CmContainer* makeContainer();
    // Shares another list's container (a reference is taken on it); the old one is given up.
    void shareContainer(CmContainer* container);
    // Gives up the container: the list is absent again.
    void dropContainer();

    int32_t count() const;
    // The entry at the index, null out of range.
    FStringIDAttribute* at(int32_t index) const;
    FStringIDAttribute* findAttributeValue(const char* name) const;
    // -1 when absent.
    int32_t indexOf(const char* name) const;
    bool contains(const char* name) const { return indexOf(name) >= 0; }
    bool hasAttribute(const char* name) const { return contains(name); }
    // Removes and releases the entry; false when absent.
    bool remove(const char* name);
    void removeAll();

    // Replace the value under the key, or add a new entry with the caller's
    // two extra flag bits. False only when memory runs out.
    bool setInt(const char* name, int64_t value, int32_t extraFlags = 0);
    bool setFloat(const char* name, double value, int32_t extraFlags = 0);
    // Copies the text unless bit 0 of `borrow` is set; a borrowed text must
    // outlive its entry.
    bool setString(const char* name, const char* text, int32_t borrow = 0, int32_t extraFlags = 0);
    // A null object removes an existing entry and adds nothing.
    bool setObject(const char* name, CmObject* object, int32_t type, int32_t extraFlags = 0);

    // The object under the name (an object value, or an interface that
    // answers the null id with a framework object), when it is of the class
    // (any class for null); no reference added.
    CmObject* findObject(const char* name, const char* className = nullptr) const;
    // The entry's getFloat; false when absent.
    bool getFloatAttribute(const char* name, double& value) const;

    // Appends clones of the other list's entries, leaving out those marked
    // not to be copied; for an empty list becoming a copy of another.
    bool copyEntriesFrom(const FAttributeList& other);

private:
    // The entry under the key, made (with the extra flags) when absent.
    FStringIDAttribute* obtain(const char* name, int32_t extraFlags);

    CmContainer* entries = nullptr;
    Order order;
};

// The integer-keyed list: FIntIDAttribute entries in ascending unsigned key order.
class FIntIDAttributes
{
public:
    FIntIDAttributes() = default;
    ~FIntIDAttributes();
    FIntIDAttributes(const FIntIDAttributes&) = delete;
    FIntIDAttributes& operator=(const FIntIDAttributes&) = delete;

    CmContainer* getContainer() const { return entries; }
    CmContainer* makeContainer();

    int32_t count() const;
    FIntIDAttribute* at(int32_t index) const;
    FIntIDAttribute* find(uint32_t key) const;
    int32_t indexOf(uint32_t key) const;
    bool contains(uint32_t key) const { return indexOf(key) >= 0; }
    bool remove(uint32_t key);
    void removeAll();

    bool setInt(uint32_t key, int64_t value, int32_t extraFlags = 0);
    bool setFloat(uint32_t key, double value, int32_t extraFlags = 0);
    bool setString(uint32_t key, const char* text, int32_t borrow = 0, int32_t extraFlags = 0);
    bool setObject(uint32_t key, CmObject* object, int32_t type, int32_t extraFlags = 0);

private:
    FIntIDAttribute* obtain(uint32_t key, int32_t extraFlags);

    CmContainer* entries = nullptr;
};

// The face through which other modules exchange typed values by name.
class IAttributeList : public FUnknown
{
public:
    static constexpr FUID kIID{0xEDBE024B, 0x94EB4191, 0x9A0CE1E3, 0x9E98018F};
    static constexpr FUID kIIDAlternate{0x7EB1E7D7, 0x6C6D41B4, 0xAD946475, 0x7465D5DC};

    virtual void setInt(const char* name, int64_t value) = 0;
    virtual bool getInt(const char* name, int64_t* value) = 0;
    virtual int64_t getIntValue(const char* name) = 0;
    virtual void setFloat(const char* name, double value) = 0;
    virtual bool getFloat(const char* name, double* value) = 0;
    virtual double getFloatValue(const char* name) = 0;
    virtual void setString(const char* name, const char* text) = 0;
    virtual const char* getString(const char* name) = 0;
    virtual bool contains(const char* name) = 0;
    virtual bool remove(const char* name) = 0;
    virtual bool isEmpty() = 0;
    virtual void copyTo(IAttributeList* other) = 0;
    virtual bool setBinary(const char* name, const void* data, int32_t size) = 0;
    virtual const void* getBinaryData(const char* name, int32_t minimumSize) = 0;
    virtual bool getBinary(const char* name, const void** data, int32_t* size) = 0;
    virtual bool setObject(const char* name, FUnknown* object) = 0;
    virtual CmObject* getObject(const char* name) = 0;

protected:
    ~IAttributeList() = default;
};

// Answers to the class-name operations as a plain CmObject.
class FAttributeListObject : public CmObject, public IAttributeList
{
public:
    // A given holder is served and never freed; without one the object makes
    // and owns an empty holder of its own.
    explicit FAttributeListObject(FAttributeList* holder = nullptr);
    FAttributeListObject(const FAttributeListObject&) = delete;
    FAttributeListObject& operator=(const FAttributeListObject&) = delete;
    ~FAttributeListObject() override;

    FAttributeList* getHolder() const { return holder; }

    // The host class factory: an object with its own holder, as its face.
    static FUnknown* createHostInstance();

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    void setInt(const char* name, int64_t value) override;
    bool getInt(const char* name, int64_t* value) override;
    int64_t getIntValue(const char* name) override;
    void setFloat(const char* name, double value) override;
    bool getFloat(const char* name, double* value) override;
    double getFloatValue(const char* name) override;
    void setString(const char* name, const char* text) override;
    const char* getString(const char* name) override;
    bool contains(const char* name) override;
    bool remove(const char* name) override;
    bool isEmpty() override;
    void copyTo(IAttributeList* other) override;
    bool setBinary(const char* name, const void* data, int32_t size) override;
    const void* getBinaryData(const char* name, int32_t minimumSize) override;
    bool getBinary(const char* name, const void** data, int32_t* size) override;
    bool setObject(const char* name, FUnknown* object) override;
    CmObject* getObject(const char* name) override;

private:
    FAttributeList* holder;
    bool ownsHolder;
};
