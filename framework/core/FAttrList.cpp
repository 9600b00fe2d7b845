#include "framework/core/FAttrList.h"

#include "framework/core/FAttributes.h"
#include "framework/core/FString.h"

#include <cstdlib>
#include <cstring>

namespace {

char* copyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

int32_t FAttrList::advanceCursor()
{
    if (cursor < 0 || cursor >= count()) {
        cursor = 0;
        return -1;
    }
    return cursor++;
}

// ---------------------------------------------------------------------------

bool FIntList::next(int64_t& value)
{
    const int32_t index = advanceCursor();
    if (index < 0)
        return false;
    value = *items.at(index);
    return true;
}

bool FIntList::next(int32_t& value)
{
    int64_t wide = 0;
    if (!next(wide))
        return false;
    value = int32_t(wide);
    return true;
}

bool FIntList::next(int16_t& value)
{
    int64_t wide = 0;
    if (!next(wide))
        return false;
    value = int16_t(wide);
    return true;
}

bool FFloatList::next(double& value)
{
    const int32_t index = advanceCursor();
    if (index < 0)
        return false;
    value = *items.at(index);
    return true;
}

// ---------------------------------------------------------------------------

FStringList::FStringList(const FStringList& other)
    : FAttrList(other), items(other.items.getSize(), other.items.getGrowthStep()), ownsTexts(other.ownsTexts)
{
    // Each owning list frees its own texts, so the copy takes copies.
    for (int32_t i = 0; i < other.items.count(); ++i) {
        char* text = *other.items.at(i);
        if (ownsTexts && text) {
            text = copyText(text);
            if (!text)
                continue;
        }
        if (!items.add(text) && ownsTexts)
            std::free(text);
    }
}

FStringList::~FStringList()
{
    freeTexts();
}

void FStringList::freeTexts()
{
    if (!ownsTexts)
        return;
    for (int32_t i = 0; i < items.count(); ++i)
        std::free(*items.at(i));
    items.removeAll();
}

bool FStringList::add(const char* text)
{
    if (!text)
        return false;
    makeRoomForItem(items);
    if (!ownsTexts)
        return items.add(const_cast<char*>(text));
    char* copy = copyText(text);
    if (!copy)
        return false;
    if (!items.add(copy)) {
        std::free(copy);
        return false;
    }
    return true;
}

bool FStringList::next(FString& text)
{
    const int32_t index = advanceCursor();
    if (index < 0)
        return false;
    text.assign(*items.at(index));
    return true;
}

const char* FStringList::next()
{
    const int32_t index = advanceCursor();
    return index < 0 ? nullptr : *items.at(index);
}

const char* FStringList::at(int32_t index) const
{
    return index >= 0 && index < items.count() ? *items.at(index) : nullptr;
}

bool FStringList::makeOwnCopies()
{
    if (ownsTexts)
        return true;
    // Copy everything first, so that a failure leaves the list as it was.
    const int32_t n = items.count();
    CmTArray<char*> copies(n, 10);
    for (int32_t i = 0; i < n; ++i) {
        const char* text = *items.at(i);
        char* copy = text ? copyText(text) : nullptr;
        if ((text && !copy) || !copies.add(copy)) {
            std::free(copy);
            for (int32_t j = 0; j < copies.count(); ++j)
                std::free(*copies.at(j));
            return false;
        }
    }
    for (int32_t i = 0; i < n; ++i)
        *items.at(i) = *copies.at(i);
    ownsTexts = true;
    return true;
}

// ---------------------------------------------------------------------------

FObjectList::FObjectList(bool owned)
{
    items.setOwnership(owned ? CmContainer::kOwned : CmContainer::kNotOwned);
}

CmObject* FObjectList::next()
{
    const int32_t index = advanceCursor();
    return index < 0 ? nullptr : items.at(index);
}

// ---------------------------------------------------------------------------

FSubList::FSubList()
{
    items.setOwnership(CmContainer::kOwned);
}

bool FSubList::add(FAttributes* attributes)
{
    makeRoomForItem(items);
    return items.add(attributes);
}

FAttributes* FSubList::next()
{
    const int32_t index = advanceCursor();
    return index < 0 ? nullptr : cmCast<FAttributes>(items.at(index));
}

FAttributes* FSubList::at(int32_t index) const
{
    return cmCast<FAttributes>(items.at(index));
}
