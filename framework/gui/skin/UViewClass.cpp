#include "framework/gui/skin/UViewClass.h"

#include <new>

namespace uviewclass {

// Each registry is set up on its first use (static registrations come
// first) and empties itself at shut-down, releasing its entries.
struct Registry : CmILinkedList
{
    Registry() { setOwnership(CmContainer::kOwned); }
};

CmILinkedList& registry(int32_t which)
{
    static Registry lists[3];
    return lists[which];
}

constexpr int32_t kViews = 0, kControls = 1, kSchemes = 2;

template <class Entry>
bool append(int32_t which, Entry* entry)
{
    if (!entry)
        return false;
    if (registry(which).append(entry))
        return true;
    entry->release();
    return false;
}

template <class Entry>
Entry* find(int32_t which, const char* name)
{
    if (!name)
        return nullptr;
    for (auto* link = static_cast<CmILink*>(registry(which).at(0)); link; link = link->getNext()) {
        auto* entry = static_cast<Entry*>(link);
        if (entry->getName().compare(name, kCompareDefault) == 0)
            return entry;
    }
    return nullptr;
}

} // namespace uviewclass

bool UViewClass::registerClass(const char* name, UViewCreator creator)
{
    return uviewclass::append(uviewclass::kViews, new (std::nothrow) UViewClass(name, creator));
}

UViewClass* UViewClass::find(const char* name)
{
    return uviewclass::find<UViewClass>(uviewclass::kViews, name);
}

bool UControlClass::registerClass(const char* name, UControlCreator creator)
{
    return uviewclass::append(uviewclass::kControls, new (std::nothrow) UControlClass(name, creator));
}

UControlClass* UControlClass::find(const char* name)
{
    return uviewclass::find<UControlClass>(uviewclass::kControls, name);
}

bool USchemeClass::registerClass(const char* name, UScheme* scheme)
{
    return uviewclass::append(uviewclass::kSchemes, new (std::nothrow) USchemeClass(name, scheme));
}

USchemeClass* USchemeClass::find(const char* name)
{
    return uviewclass::find<USchemeClass>(uviewclass::kSchemes, name);
}
