#include "framework/core/CmString.h"

#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(CmString);

bool CmString::isEqual(const CmObject* other) const
{
    if (const CmString* string = cmCast<CmString>(other))
        return compareString(*string, kCompareDefault) == 0;
    return CmObject::isEqual(other);
}

int32_t CmString::compare(const CmObject* other) const
{
    if (const CmString* string = cmCast<CmString>(other))
        return compareString(*string, kCompareDefault);
    return CmObject::compare(other);
}

uint32_t CmString::hash(uint32_t tableSize) const
{
    if (tableSize == 0)
        return 0;
    uint64_t h = 0;
    for (const char* p = text(); *p; ++p)
        h = (h * 64 + static_cast<unsigned char>(*p)) % tableSize;
    return uint32_t(h);
}

FStringObject::FStringObject()
{
    incrementObjectCount();
}

FStringObject::~FStringObject()
{
    decrementObjectCount();
}

tresult FStringObject::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (iid == kFUnknownIID || iid == kIID) {
        addRef();
        *object = this;
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

uint32_t FStringObject::addRef()
{
    return uint32_t(count.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32_t FStringObject::release()
{
    const int32_t before = count.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1) {
        delete this;
        return 0;
    }
    return uint32_t(before - 1);
}

void FStringObject::setText(const char* text)
{
    string.assign(text);
}
