#include "framework/core/FXmlInstance.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"

FXmlInstance::FXmlInstance(int64_t id, const char* className, FAttributes* attributes)
    : FXmlObject(id), attributes(attributes), className(className)
{
}

FXmlInstance::FXmlInstance(const FXmlInstance& other)
    : FXmlObject(other), object(other.object), attributes(other.attributes), className(other.className)
{
    if (object)
        object->addReference();
    if (attributes)
        attributes->addReference();
}

FXmlInstance::~FXmlInstance()
{
    if (attributes)
        attributes->removeReference();
    if (object)
        object->removeReference();
}

CmObject* FXmlInstance::getObject()
{
    if (object || !attributes || restoring)
        return object; // a stored set that leads back to itself gets null
    const CmClassRegistry* registry = CmClassRegistry::getInstance();
    CmObject* made = registry ? registry->createObject(className.text()) : nullptr;
    // Only one try: the attributes go whatever came of it, but not before the
    // restore that reads them has finished.
    FAttributes* source = attributes;
    restoring = true;
    if (made && !made->restoreAttributes(*source)) {
        made->removeReference();
        made = nullptr;
    }
    restoring = false;
    object = made;
    attributes = nullptr;
    source->removeReference();
    return object;
}
