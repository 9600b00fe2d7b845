#pragma once
// The root of every framework and sampler object: a reference count, class
// names answered by the object itself, identity order, dependents and the
// persistence hooks. FUnknown is the root of every COM-style interface.

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>

#include "framework/core/FUID.h"

struct CmClassRecord;
class FArchive;
class FAttributes;
class FMessage;

using tresult = int32_t;

// Interface results in the manner of COM.
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001);
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002);
inline constexpr tresult kUnexpected = static_cast<tresult>(0x8000FFFF);
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057);

// The id of the interface root itself (the COM IUnknown id).
inline constexpr FUID kFUnknownIID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
inline constexpr FUID kNullIID;

class FUnknown
{
public:
    virtual tresult queryInterface(const FUID& iid, void** object) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;

protected:
    ~FUnknown() = default;
};

// Change codes passed to changed/deferChanged and received by update.
inline constexpr int32_t kChanged = 1;
inline constexpr int32_t kDestroyed = 2;

// Exact name comparison of the class-name group: all bytes, case-sensitive.
bool cmNameEquals(const char* a, const char* b);

// Declares the class-name group of a class with a name of its own. A class
// that also registers a record uses CM_DECLARE_REGISTERED_CLASS and one of the
// CM_REGISTER_* macros in its .cpp.
#define CM_DECLARE_CLASS(Class, Base)                                                         \
public:                                                                                        \
    using CmBaseClass = Base;                                                                  \
    static constexpr const char* kClassName = #Class;                                          \
    bool isA(const char* name) const override { return ::cmNameEquals(name, kClassName); }     \
    const char* getClassName() const override { return kClassName; }                           \
    bool isTypeOf(const char* name) const override                                             \
    {                                                                                          \
        return ::cmNameEquals(name, kClassName) || Base::isTypeOf(name);                       \
    }                                                                                          \
    ::CmObject* clone() const override { return ::cmCloneObject<Class>(this); }               \
                                                                                               \
private:

#define CM_DECLARE_REGISTERED_CLASS(Class, Base)                                              \
    CM_DECLARE_CLASS(Class, Base)                                                              \
public:                                                                                        \
    static ::CmClassRecord classRecord;                                                        \
    const ::CmClassRecord* getClassRecord() const override { return &classRecord; }            \
                                                                                               \
private:

// The static record of a registered class; the base record is the nearest
// registered ancestor's. CM_REGISTER_CLASS gives the class a factory.
#define CM_REGISTER_CLASS_VERSION(Class, version)                                             \
    ::CmClassRecord Class::classRecord(#Class, &Class::CmBaseClass::classRecord,               \
                                       ::cmFactoryOf<Class>(), ::cmRecordSize(sizeof(Class)), version)
#define CM_REGISTER_CLASS(Class) CM_REGISTER_CLASS_VERSION(Class, 0)
#define CM_REGISTER_ABSTRACT_CLASS(Class)                                                      \
    ::CmClassRecord Class::classRecord(#Class, &Class::CmBaseClass::classRecord, nullptr,      \
                                       ::cmRecordSize(sizeof(Class)), 0)

class CmObject : public FUnknown
{
public:
    static constexpr const char* kClassName = "CmObject";
    static CmClassRecord classRecord;

    CmObject() noexcept : refCount(1) {}
    // A copy is a new object: it starts with its own count of 1.
    CmObject(const CmObject&) noexcept : FUnknown(), refCount(1) {}
    CmObject& operator=(const CmObject&) noexcept { return *this; }
    virtual ~CmObject();

    // FUnknown: the null id answers the object without a reference.
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return uint32_t(addReference()); }
    uint32_t release() override { return uint32_t(removeReference()); }

    // Class-name group.
    virtual const CmClassRecord* getClassRecord() const;
    virtual bool isA(const char* name) const;
    virtual const char* getClassName() const;
    virtual bool isTypeOf(const char* name) const;
    virtual CmObject* clone() const;

    // Identity equality, order and hash; value classes override them.
    virtual bool isEqual(const CmObject* other) const;
    virtual int32_t compare(const CmObject* other) const;
    virtual uint32_t hash(uint32_t tableSize) const;

    int32_t addReference() { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    int32_t removeReference()
    {
        // Only the 1 -> 0 transition decided here may destroy the object.
        int32_t before = refCount.fetch_sub(1, std::memory_order_acq_rel);
        if (before == 1) {
            delete this;
            return 0;
        }
        return before - 1;
    }
    // Acquire: a holder that finds itself the last one (a streaming file
    // closing at its last release, on whichever thread lets go of it last)
    // sees what the other holders did before they let go.
    int32_t getRefCount() const { return refCount.load(std::memory_order_acquire); }

    // Dependents, kept by the library-wide dependents manager.
    virtual void addDependent(CmObject* dependent);
    virtual void removeDependent(CmObject* dependent);
    virtual void changed(int32_t code = kChanged);
    virtual void deferChanged(int32_t code = kChanged);
    virtual void onChanged();
    virtual void update(CmObject* sender, int32_t code);

    // Persistence hooks.
    virtual bool load(FArchive& archive);
    virtual bool save(FArchive& archive);
    virtual bool storeAttributes(FAttributes& attributes);
    virtual bool restoreAttributes(FAttributes& attributes);

    // Named messages; non-zero when handled.
    virtual int32_t notify(FMessage& message);

    static CmObject* newInstance();

private:
    friend class FDependencies;
    // Set by the dependents manager when the object gets a dependent: only
    // such an object asks the manager to forget it when it is destroyed.
    static constexpr uint32_t kWatchedFlag = 1;

    std::atomic<int32_t> refCount;
    // Sits in the padding after the count; a copy starts unwatched.
    std::atomic<uint32_t> objectFlags{0};
};

template <class T>
CmObject* cmCloneObject(const T* object)
{
    if constexpr (std::is_abstract_v<T> || !std::is_copy_constructible_v<T>)
        return nullptr;
    else
        return new (std::nothrow) T(*object);
}

using CmFactory = CmObject* (*)();

template <class T>
constexpr CmFactory cmFactoryOf()
{
    if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
        return nullptr;
    else
        return []() -> CmObject* { return new (std::nothrow) T(); };
}

constexpr int16_t cmRecordSize(size_t size)
{
    return size > 32767 ? int16_t(32767) : int16_t(size);
}

// The down-cast used throughout: the object when it is of the named class.
CmObject* castByClassName(const char* className, CmObject* object);
const CmObject* castByClassName(const char* className, const CmObject* object);

template <class T>
T* cmCast(CmObject* object)
{
    return object && object->isTypeOf(T::kClassName) ? static_cast<T*>(object) : nullptr;
}

template <class T>
const T* cmCast(const CmObject* object)
{
    return object && object->isTypeOf(T::kClassName) ? static_cast<const T*>(object) : nullptr;
}

// A reference of the caller's on an object that may be null; the object back.
template <class T>
T* cmHold(T* object)
{
    if (object)
        object->addRef();
    return object;
}

// Lets go of a reference on an object that may be null.
inline void cmDrop(CmObject* object)
{
    if (object)
        object->release();
}

// The object behind an interface, reached with the null id (no reference added).
CmObject* cmObjectOf(FUnknown* unknown);

bool isEmptyText(const char* text);

// Module-wide count of live objects of the counted classes.
void incrementObjectCount();
void decrementObjectCount();
int32_t getObjectCount();

// Scope holders: give back what they hold when the scope ends.
class releaseObjectPointer
{
public:
    explicit releaseObjectPointer(CmObject* object = nullptr) : object(object) {}
    ~releaseObjectPointer()
    {
        if (object)
            object->removeReference();
    }
    releaseObjectPointer(const releaseObjectPointer&) = delete;
    releaseObjectPointer& operator=(const releaseObjectPointer&) = delete;

    CmObject* get() const { return object; }
    void reset(CmObject* next = nullptr)
    {
        if (object)
            object->removeReference();
        object = next;
    }
    CmObject* detach()
    {
        CmObject* held = object;
        object = nullptr;
        return held;
    }

private:
    CmObject* object;
};
using releaseHeldObject = releaseObjectPointer;

class releaseInterfacePointer
{
public:
    explicit releaseInterfacePointer(FUnknown* unknown = nullptr) : unknown(unknown) {}
    ~releaseInterfacePointer()
    {
        if (unknown)
            unknown->release();
    }
    releaseInterfacePointer(const releaseInterfacePointer&) = delete;
    releaseInterfacePointer& operator=(const releaseInterfacePointer&) = delete;
    FUnknown* get() const { return unknown; }

private:
    FUnknown* unknown;
};

template <class T>
class deleteOwnedObject
{
public:
    explicit deleteOwnedObject(T* owned = nullptr) : owned(owned) {}
    ~deleteOwnedObject() { delete owned; }
    deleteOwnedObject(const deleteOwnedObject&) = delete;
    deleteOwnedObject& operator=(const deleteOwnedObject&) = delete;
    T* get() const { return owned; }
    T* operator->() const { return owned; }

private:
    T* owned;
};
