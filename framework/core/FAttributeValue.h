#pragma once
// One typed value of an attribute set or list: a 64-bit integer, a double, a
// text, a framework object, a foreign interface or an untyped pointer, with
// the rules that say who owns what the value holds. FStringIDAttribute adds a
// text key (the entries of attribute sets and text-keyed lists),
// FIntIDAttribute a 32-bit key (four-character codes).

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class CmString;
class FIntIDAttributes;

// Foreign interfaces (no framework object behind them) are kept and stored
// in a delegating wrapper object, which lives in a higher layer; that layer
// installs these when it is loaded.
// A new wrapper that takes over the caller's reference on `inner` (null: an
// empty wrapper that a load fills).
using FInterfaceWrapFunction = CmObject* (*)(FUnknown* inner);
// The interface a wrapper holds, no reference added; null for other objects.
using FWrappedInterfaceFunction = FUnknown* (*)(CmObject* wrapper);
void setInterfaceWrapperHooks(FInterfaceWrapFunction wrap, FWrappedInterfaceFunction inner);
// Null while no wrapper is installed or when memory runs out; the reference
// on `inner` is taken over only when a wrapper is made.
CmObject* wrapForeignInterface(FUnknown* inner);
FUnknown* wrappedInterfaceOf(CmObject* wrapper);

class FAttributeValue : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FAttributeValue, CmObject)

public:
    // Flag bits. Exactly one kind bit is set, or none for an empty value.
    static constexpr uint16_t kInteger = 0x001;
    static constexpr uint16_t kObject = 0x002;
    static constexpr uint16_t kFloat = 0x004;
    static constexpr uint16_t kString = 0x008;
    // Object: holds a reference of its own. Interface: the same with
    // addRef/release. Text: a borrowed C string that is never freed.
    static constexpr uint16_t kShared = 0x010;
    // Object only: took over the caller's reference; a copy holds a clone.
    static constexpr uint16_t kOwned = 0x020;
    // Left out when lists become a stored attribute set; every interface has it.
    static constexpr uint16_t kTransient = 0x040;
    // Left out when a whole value list is copied.
    static constexpr uint16_t kNotCopied = 0x080;
    static constexpr uint16_t kInterface = 0x100;
    static constexpr uint16_t kPointer = 0x200;

    static constexpr uint16_t kKindMask = 0x30F;   // the kind as list and set operations test it
    static constexpr uint16_t kCallerMask = 0x0C0; // kTransient | kNotCopied
    static constexpr uint16_t kBorrowedString = kString | kShared;

    // Ownership arguments of setObject and setInterface.
    static constexpr uint16_t kBorrowed = 0;

    // The two low bits of extraFlags become kTransient and kNotCopied.
    explicit FAttributeValue(int32_t extraFlags = 0);
    // By the copy rules: an owned object is cloned, a shared one referenced,
    // an owned text copied; the caller bits come along.
    FAttributeValue(const FAttributeValue& other);
    FAttributeValue& operator=(const FAttributeValue&) = delete;
    ~FAttributeValue() override;

    // Setters release what the value held first and keep the caller bits.
    void setInt(int64_t value);
    void setFloat(double value);
    // With `copy` the value holds its own CmString (a null text gives the
    // empty one); without it the caller's pointer, which must outlive the value.
    void setString(const char* text, bool copy);
    // ownership: kShared, kOwned or kBorrowed. Storing the object already held
    // changes nothing, ownership bits included.
    void setObject(CmObject* object, uint16_t ownership);
    // Always transient; with kShared the interface gets an addRef.
    void setInterface(FUnknown* unknown, uint16_t ownership);
    void setPointer(void* pointer);
    // An object value's object, handed over without releasing it (flags stay).
    CmObject* detachObject();
    // Releases what is held and nulls the value; the flags stay.
    void clear();

    // Integer as it is; a text (or CmString object) read as a base-10 number;
    // everything else 0 (floats included).
    int64_t getInt() const;
    // Float as it is; a text scanned as a number; everything else 0.0.
    double getFloat() const;
    // A borrowed text as stored, an owned text or CmString object's text;
    // null for every other kind.
    const char* getString() const;
    // An object value's object, or for an interface the framework object it
    // answers the null id with; null otherwise. No reference is added.
    CmObject* getObject() const;
    FUnknown* getInterface() const;
    void* getPointer() const;

    uint16_t getFlags() const { return flags; }
    uint16_t getKind() const { return uint16_t(flags & kKindMask); }
    bool isEmpty() const { return getKind() == 0; }
    bool isTransient() const { return (flags & kTransient) != 0; }
    bool isNotCopied() const { return (flags & kNotCopied) != 0; }

    // uint16 flags, then by kind an int64, a double or an object record; an
    // interface is stored by a delegating wrapper (its class id and state)
    // and read back as the interface of the component made again.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;

private:
    // Releases the held value by the release rules (does not null it).
    void releaseHeld();

    union {
        int64_t intValue;
        double floatValue;
        CmObject* object;
        CmString* string;
        const char* text;
        FUnknown* unknown;
        void* pointer;
    } value;
    uint16_t flags;
};

// The entry of attribute sets and text-keyed lists: the key is compared byte
// by byte, case-sensitive, and is fixed for the life of the entry.
class FStringIDAttribute : public FAttributeValue
{
    CM_DECLARE_REGISTERED_CLASS(FStringIDAttribute, FAttributeValue)

public:
    // A null name gives the empty key.
    explicit FStringIDAttribute(const char* name = nullptr, int32_t extraFlags = 0);
    FStringIDAttribute(const FStringIDAttribute& other) = default;

    const FString& getName() const { return name; }
    const char* getKey() const { return name.text(); }

    // Only the keys take part.
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;

    // The key as an archive string, then the value.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;

private:
    FString name;
};

// The entry of integer-keyed lists (four-character codes); keys order as
// unsigned numbers.
class FIntIDAttribute : public FAttributeValue
{
    CM_DECLARE_REGISTERED_CLASS(FIntIDAttribute, FAttributeValue)

public:
    explicit FIntIDAttribute(uint32_t key = 0, int32_t extraFlags = 0);
    FIntIDAttribute(const FIntIDAttribute& other) = default;

    uint32_t getKey() const { return key; }

    // Sets an object under the key in a sorted integer-keyed list (created
    // when absent): type 1 owned, 2 shared, else borrowed; a null object
    // removes the entry. Always true.
    static bool addTo(FIntIDAttributes& holder, uint32_t key, CmObject* object, int32_t type,
                      int32_t extraFlags = 0);
    // The object held under the key (an interface's object when it is a
    // CmObject), of the class when one is named; null otherwise. No reference.
    static CmObject* getObject(const FIntIDAttributes& holder, uint32_t key, const char* className = nullptr);
    using FAttributeValue::getObject;

    bool isEqual(const CmObject* other) const override;
    // 0 for equal keys, 1 when this key is greater (unsigned), else -1.
    int32_t compare(const CmObject* other) const override;

    // The key as uint32, then the value.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;

private:
    uint32_t key;
};
