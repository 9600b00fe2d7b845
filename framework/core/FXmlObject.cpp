#include "framework/core/FXmlObject.h"

bool FXmlObject::isEqual(const CmObject* other) const
{
    if (const FXmlObject* object = cmCast<FXmlObject>(other))
        return id == object->id;
    return false;
}

int32_t FXmlObject::compare(const CmObject* other) const
{
    if (const FXmlObject* object = cmCast<FXmlObject>(other))
        return int32_t(uint32_t(id) - uint32_t(object->id));
    return CmObject::compare(other);
}

uint32_t FXmlObject::hash(uint32_t tableSize) const
{
    if (tableSize == 0)
        return 0;
    return uint32_t((uint64_t(id) >> 4) % tableSize);
}

// ---------------------------------------------------------------------------

FXmlReference::FXmlReference(const FXmlReference& other) : FXmlObject(other), target(other.target)
{
    if (target)
        target->addReference();
}

FXmlReference::~FXmlReference()
{
    if (target)
        target->removeReference();
}

CmObject* FXmlReference::getObject()
{
    return target ? target->getObject() : nullptr;
}

FAttributes* FXmlReference::getAttributes()
{
    return target ? target->getAttributes() : nullptr;
}

bool FXmlReference::setTarget(FXmlObject* newTarget)
{
    // A loop of references would make every lookup through it endless.
    for (FXmlObject* step = newTarget; step;) {
        if (step == this)
            return false;
        const FXmlReference* reference = cmCast<FXmlReference>(step);
        step = reference ? reference->target : nullptr;
    }
    if (newTarget)
        newTarget->addReference();
    if (target)
        target->removeReference();
    target = newTarget;
    return true;
}
