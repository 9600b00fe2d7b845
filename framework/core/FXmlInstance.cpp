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
    if (object || !attributes)
        return object;
    const CmClassRegistry* registry = CmClassRegistry::getInstance();
    CmObject* made = registry ? registry->createObject(className.text()) : nullptr;
    if (made && !made->restoreAttributes(*attributes)) {
        made->removeReference();
        made = nullptr;
    }
    object = made;
    // Only one try: the attributes go whatever came of it.
    FAttributes* done = attributes;
    attributes = nullptr;
    done->removeReference();
    return object;
}
