#include "framework/gui/controls/UDataPackage.h"

#include "framework/gui/controls/UConverter.h"

namespace {
constexpr int32_t kShared = 2;
} // namespace

UDataPackage::UDataPackage() : objects(0, 10) { objects.setOwnership(kShared); }

UDataPackage::UDataPackage(const UDataPackage& other) : CmObject(other), objects(0, 10)
{
    objects.setOwnership(kShared);
    for (int32_t i = 0; i < other.objects.count(); ++i)
        objects.add(other.objects.at(i));
}

UDataPackage::~UDataPackage() { objects.removeAll(); }

void UDataPackage::removeAll() { objects.removeAll(); }

bool UDataPackage::add(CmObject* object) { return object && objects.add(object); }

int32_t UDataPackage::count() { return objects.count(); }

CmObject* UDataPackage::get(int32_t index, const char* className)
{
    if (index < 0 || index >= objects.count())
        return nullptr;
    CmObject* object = objects.at(index);
    if (className && object && !object->isTypeOf(className))
        return nullptr;
    return object;
}

CmObject* UDataPackage::getObject(int32_t index, const char* className)
{
    CmObject* object = get(index, nullptr);
    if (!object)
        return nullptr;
    if (!className || object->isTypeOf(className)) {
        object->addReference();
        return object;
    }
    UConverter* converter = UConverter::instance();
    return converter ? converter->convertWithObjectFilters(object, className) : nullptr;
}

bool UDataPackage::canGetObject(int32_t index, const char* className)
{
    CmObject* object = get(index, nullptr);
    if (!object)
        return false;
    if (!className || object->isTypeOf(className))
        return true;
    UConverter* converter = UConverter::instance();
    return converter && converter->canConvertWithObjectFilters(object, className);
}

void UDataPackage::convertPaths()
{
    UConverter* converter = UConverter::instance();
    if (!converter)
        return;
    for (int32_t i = 0; i < objects.count(); ++i) {
        CmObject* object = objects.at(i);
        if (!object || !object->isTypeOf("FPath"))
            continue;
        if (CmObject* converted = converter->convertWithObjectFilters(object, "CmObject")) {
            objects.replaceAt(i, converted); // the array references it
            converted->removeReference();
        }
    }
}
