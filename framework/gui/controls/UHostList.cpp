#include "framework/gui/controls/UHostList.h"

#include <new>

#include "framework/core/FHostClassEntry.h"

namespace {

[[maybe_unused]] const bool kHostListClass = registerHostClass(IHostList::kIID, &UHostList::create);

} // namespace

UHostList::UHostList(const UHostList& other) : CmObject(other), IHostList()
{
    entries.reserve(other.entries.capacity());
    for (FUnknown* entry : other.entries)
        if (entry) {
            entry->addRef();
            entries.push_back(entry);
        }
}

UHostList::~UHostList()
{
    for (FUnknown* entry : entries)
        if (entry)
            entry->release();
}

FUnknown* UHostList::create()
{
    auto* list = new (std::nothrow) UHostList;
    return list ? static_cast<IHostList*>(list) : nullptr;
}

tresult UHostList::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IHostList::kIID) {
        addRef();
        *object = static_cast<IHostList*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

FUnknown* UHostList::at(int32_t index)
{
    return index >= 0 && index < count() ? entries[size_t(index)] : nullptr;
}

tresult UHostList::add(FUnknown* object)
{
    if (!object)
        return kInvalidArgument;
    if (entries.size() == entries.capacity())
        entries.reserve(entries.capacity() + kGrowStep);
    object->addRef();
    entries.push_back(object);
    return kResultOk;
}

tresult UHostList::remove(FUnknown* object)
{
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (*it == object && object) {
            entries.erase(it);
            return tresult(object->release());
        }
    return kResultFalse;
}
