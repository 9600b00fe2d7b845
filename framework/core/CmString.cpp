#include "framework/core/CmString.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmContainer.h"
#include "framework/core/FAttributes.h"

#include "platform/Text.h"

#include <new>
#include <string_view>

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

bool CmString::load(FArchive& archive)
{
    return readFromArchive(archive);
}

bool CmString::save(FArchive& archive)
{
    return writeToArchive(archive);
}

bool CmString::storeAttributes(FAttributes& attributes)
{
    return attributes.setFString("s", *this, true);
}

bool CmString::restoreAttributes(FAttributes& attributes)
{
    return attributes.getFString("s", *this);
}

int32_t splitStringToList(const char* text, CmContainer& list, char separator, bool trim)
{
    list.setOwnership(CmContainer::kOwned);
    const FString whole(text);
    const auto addPiece = [&](int32_t position, int32_t count) {
        CmString* piece = new (std::nothrow) CmString(whole.text() + position, count);
        if (!piece)
            return;
        if (trim)
            piece->trim();
        if (piece->isEmpty() || !list.add(piece))
            piece->removeReference();
    };
    // The separator as findChar matches it in mode 0: a character of one byte.
    const std::string_view view(whole.text(), size_t(whole.length()));
    const bool exact = isCaseSensitiveMode(kCompareDefault);
    const char wanted = exact ? separator : charToUpper(separator);
    size_t start = 0;
    for (size_t p = 0; separator && p < view.size();) {
        const size_t next = platform::nextCharBoundary(view, p);
        if (next == p + 1 && (exact ? view[p] : charToUpper(view[p])) == wanted) {
            addPiece(int32_t(start), int32_t(p - start));
            start = next;
        }
        p = next;
    }
    addPiece(int32_t(start), int32_t(view.size() - start));
    return list.count();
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
