#pragma once
// A key/value pair of objects: the element of the dictionaries, which
// order and find associations by their keys.

#include "framework/core/CmObject.h"

class CmAssociation : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(CmAssociation, CmObject)

public:
    // Takes no reference on key or value; the destructor releases neither:
    // the container that holds the association decides their fate. A loaded
    // association is the exception until a container takes it over: it holds
    // what its load took, so one dropped on its own gives that back.
    explicit CmAssociation(CmObject* key = nullptr, CmObject* value = nullptr) : key(key), value(value) {}
    ~CmAssociation() override;
    // A copy holds clones of the key and the value (what clone answers).
    CmAssociation(const CmAssociation& other);
    CmAssociation& operator=(const CmAssociation&) = delete;

    CmObject* getKey() const { return key; }
    CmObject* getValue() const { return value; }
    // An association that holds its loaded value holds the new one instead.
    void setValue(CmObject* newValue);
    // Gives back one reference on the key and on the value, and forgets them.
    void releaseKeyAndValue();
    // A container takes over the references a load took on key and value.
    void handOverKeyAndValue() { holdsLoaded = false; }

    // By key, when the other object is an association and this one has a key.
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    uint32_t hash(uint32_t tableSize) const override;

    // The key, then the value, as archive objects.
    bool save(FArchive& archive) override;
    // Takes the references the archive hands over on key and value. A key
    // is required; a stored null value loads as null. On failure nothing is
    // kept: what was read is given back.
    bool load(FArchive& archive) override;

private:
    CmObject* key;
    CmObject* value;
    bool holdsLoaded = false;
};
