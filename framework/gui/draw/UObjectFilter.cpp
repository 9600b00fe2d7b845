#include "framework/gui/draw/UObjectFilter.h"

#include <algorithm>

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"

bool UPathUrlFilter::canConvert(CmObject* object)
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
