#include "framework/core/CmAssociation.h"

#include "framework/core/CmClassRecord.h"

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
