#include "framework/core/CmAssociation.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"

#include <algorithm>
#include <vector>

CM_REGISTER_CLASS(CmAssociation);

CmAssociation::CmAssociation(const CmAssociation& other)
    : CmObject(other), key(other.key ? other.key->clone() : nullptr),
      value(other.value ? other.value->clone() : nullptr)
{
}

bool CmAssociation::isEqual(const CmObject* other) const
{
    const CmAssociation* association = cmCast<CmAssociation>(other);
    if (!association || !key)
        return false;
    return key->isEqual(association->key);
}

int32_t CmAssociation::compare(const CmObject* other) const
{
    const CmAssociation* association = cmCast<CmAssociation>(other);
    if (!association || !key)
        return -1;
    return key->compare(association->key);
}

uint32_t CmAssociation::hash(uint32_t tableSize) const
{
    return key ? key->hash(tableSize) : CmObject::hash(tableSize);
}

bool CmAssociation::save(FArchive& archive)
{
    bool keyWritten = archive.writeObject(key);
    bool valueWritten = archive.writeObject(value);
    return keyWritten && valueWritten;
}

bool CmAssociation::load(FArchive& archive)
{
    // Associations compare, hash and test equality through their keys. A key
    // that leads back to an association whose load is still running would
    // close a ring that those operations never leave; only such a reference
    // can close one, since finished objects cannot refer to later ones.
    // The loads running on this thread, innermost first, each on its own
    // frame (a thread-local object with a destructor would keep a plug-in's
    // module mapped after its host's dlclose).
    struct Loading
    {
        const CmAssociation* association;
        const Loading* outer;
    };
    static thread_local const Loading* loading = nullptr;
    const auto inRing = [](const CmObject* object) {
        for (const Loading* l = loading; l; l = l->outer)
            if (l->association == object)
                return true;
        return false;
    };
    const Loading frame{this, loading};
    loading = &frame;
    CmObject* readKey = archive.readObject("CmObject");
    CmObject* readValue = archive.readObject("CmObject");
    loading = frame.outer;
    // A dictionary may hold a null value, stored as a null entry; a null
    // that comes from a failed read shows in the status.
    if (!readKey || readKey == this || inRing(readKey) || (!readValue && archive.status != FArchive::kOk)) {
        if (readKey)
            readKey->removeReference();
        if (readValue)
            readValue->removeReference();
        return false;
    }
    key = readKey;
    value = readValue;
    holdsLoaded = true;
    return true;
}

CmAssociation::~CmAssociation()
{
    if (holdsLoaded)
        releaseKeyAndValue();
}

void CmAssociation::setValue(CmObject* newValue)
{
    if (holdsLoaded && newValue != value) {
        if (newValue)
            newValue->addReference();
        if (value)
            value->removeReference();
    }
    value = newValue;
}

void CmAssociation::releaseKeyAndValue()
{
    if (key)
        key->removeReference();
    if (value)
        value->removeReference();
    key = nullptr;
    value = nullptr;
    holdsLoaded = false;
}
