#include "framework/gui/draw/UObjectFilter.h"

#include <algorithm>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"

namespace {

std::vector<UObjectFilter*>& filters()
{
    static std::vector<UObjectFilter*> list;
    return list;
}

// The named class is the target, or a class whose record derives from the target.
bool targetMatches(const char* target, const char* wanted)
{
    if (cmNameEquals(target, wanted))
        return true;
    CmClassRegistry* registry = CmClassRegistry::getInstance();
    for (const CmClassRecord* r = registry ? registry->findClass(wanted) : nullptr; r; r = r->base)
        if (r->name && cmNameEquals(r->name, target))
            return true;
    return false;
}

} // namespace

void UObjectFilter::registerFilter(UObjectFilter* filter)
{
    if (!filter)
        return;
    filter->addReference();
    filters().push_back(filter);
}

void UObjectFilter::unregisterFilter(UObjectFilter* filter)
{
    auto& list = filters();
    auto it = std::find(list.begin(), list.end(), filter);
    if (it != list.end()) {
        list.erase(it);
        filter->removeReference();
    }
}

CmObject* convertWithObjectFilters(CmObject* object, const char* className)
{
    if (!object || !className)
        return nullptr;
    for (UObjectFilter* f : filters()) {
        if (!object->isTypeOf(f->getSourceClass()) || !targetMatches(f->getTargetClass(), className) ||
            !f->accept(object))
            continue;
        if (CmObject* converted = f->convert(object))
            return converted;
    }
    return nullptr;
}

bool UPathUrlFilter::accept(CmObject* object)
{
    return object && object->isA("FNPath");
}

CmObject* UPathUrlFilter::convert(CmObject* object)
{
    FNPath* path = object && object->isTypeOf("FNPath") ? static_cast<FNPath*>(object) : nullptr;
    if (!path)
        return nullptr;
    FString text = path->getFullPathText();
    std::string p(text.text() ? text.text() : "");
    std::replace(p.begin(), p.end(), '\\', '/');
    return new (std::nothrow) FUrl("file", "", p.c_str());
}
