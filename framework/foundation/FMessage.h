#pragma once
// The framework's message: a name plus named, typed attributes. A sender
// fills one and either hands it at once to an object's notify or posts it
// through the messenger. Code that works through interfaces sees the same
// object as IMessage.
//
// No lock: a message is used by one thread at a time; the sender fills it and
// then hands it over.

#include "framework/core/CmObject.h"
#include "framework/core/FAttributeList.h"
#include "framework/core/FString.h"

#include <cstdint>

class FStringIDAttribute;

// Results: 0 done, 1 not done.
class IMessage : public FUnknown
{
public:
    static constexpr FUID kIID{0x9B3554AA, 0x04E94449, 0x9034D05B, 0x61F454F0};

    virtual bool isNamed(const char* text) = 0;
    // "" when the message has no name.
    virtual const char* getName() = 0;
    virtual tresult setName(const char* text) = 0;
    virtual tresult setInt(const char* name, int64_t value) = 0;
    // 1 (and 0 in *value) when there is no such attribute.
    virtual tresult getInt(const char* name, int64_t* value) = 0;
    virtual tresult setFloat(const char* name, double value) = 0;
    virtual tresult getFloat(const char* name, double* value) = 0;
    virtual tresult setString(const char* name, const char* text) = 0;
    // Owned by the message; null when absent or not a text.
    virtual const char* getString(const char* name) = 0;

protected:
    ~IMessage() = default;
};

class FMessage : public CmObject, public IMessage
{
    CM_DECLARE_REGISTERED_CLASS(FMessage, CmObject)

public:
    // The name is copied; null gives a message without a name.
    explicit FMessage(const char* name = nullptr);
    // The name and a clone of every attribute not marked as left out of copies.
    FMessage(const FMessage& other);
    FMessage& operator=(const FMessage&) = delete;
    ~FMessage() override;

    // The IMessage id answers the interface part with a reference; the null id
    // the message itself without one, as for every CmObject.
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // The name equals the text in the default comparison mode.
    bool isNamed(const char* text) override;
    const FString& getNameString() const { return name; }

    // Setters answer false only when the value cannot be stored. Setting a
    // name twice leaves one entry with the last value.
    bool setIntAttribute(const char* attribute, int64_t value);
    bool setFloatAttribute(const char* attribute, double value);
    bool setStringAttribute(const char* attribute, const char* text);
    // With owned the message takes over one of the caller's references (a
    // copied message holds a clone); without it the object is only referred
    // to. A null object removes the attribute.
    bool setObjectAttribute(const char* attribute, CmObject* object, bool owned);
    // Stored without a reference and never written to archives: for handing
    // the receiver something to fill in.
    bool setPointerAttribute(const char* attribute, void* pointer);

    // Absent attributes answer 0, 0.0 or null.
    int64_t getIntAttribute(const char* attribute) const;
    double getFloatAttribute(const char* attribute) const;
    const char* getStringAttribute(const char* attribute) const;
    // An interface value answers the framework object behind it; no reference added.
    CmObject* getObjectAttribute(const char* attribute) const;
    void* getPointerAttribute(const char* attribute) const;
    bool hasAttribute(const char* attribute) const;
    bool removeAttribute(const char* attribute);

    const FAttributeList& getAttributes() const { return attributes; }

    // The name, a count, then that many keyed values; values that are
    // pointers or marked transient are not written.
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;

    // IMessage
    const char* getName() override { return name.text(); }
    tresult setName(const char* text) override;
    tresult setInt(const char* attribute, int64_t value) override;
    tresult getInt(const char* attribute, int64_t* value) override;
    tresult setFloat(const char* attribute, double value) override;
    tresult getFloat(const char* attribute, double* value) override;
    tresult setString(const char* attribute, const char* text) override;
    const char* getString(const char* attribute) override;

    // The host class factory: a new empty message, answered as its IMessage part.
    static FUnknown* createHostInstance();

private:
    FString name;
    FAttributeList attributes{FAttributeList::kSorted};
};

// Hands the message to the object's notify at once; its answer (non-zero
// when handled).
int32_t notifyObject(CmObject* object, FMessage& message);
