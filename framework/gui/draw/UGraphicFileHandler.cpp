/*
 * Keeps one process-wide list that pairs file types with their handlers, and copies and stores the
 * meta information that goes with an image. Registration puts a private copy of the type beside
 * the handler it takes over. Lookups walk the list in registration order and lend the handler out
 * without adding a reference. The lookup with a fallback tries the generic image type second, so
 * that type needs a registered handler like any other.
 */
#include "framework/gui/draw/UGraphicFileHandler.h"

#include <new>
#include <utility>
#include <vector>

#include "framework/core/CmContainer.h"
#include "framework/foundation/FTranslationHook.h"

// ---- UGraphicFormat ----

const char* UGraphicFormat::getColorModelName(int32_t model)
{
    static const char* const names[] = {"Monochrome", "Palette", "R G B", "Grayscale", "C M Y K", "Y Cb Cr", "Y C C K"};
    // The model is the index into the table, so the names must keep the order of the constants: 2
    // gives "R G B" and kYCCK, 6, is the last.
    if (model < 0 || model > kYCCK)
        return translateText("(Unknown)");
    return translateText(names[model]);
}

// ---- UGraphicMetaInfo ----

UGraphicMetaInfo::UGraphicMetaInfo(const UGraphicMetaInfo& other) : CmObject()
{
    for (int32_t i = 0; i < other.list.count(); ++i) {
        FIntIDAttribute* value = other.list.at(i);
        if (!value || value->isNotCopied())
            continue;
        CmContainer* entries = list.makeContainer();
        auto* copy = static_cast<FIntIDAttribute*>(value->clone());
        // A clone that was not added is released here; the copy then stops and keeps the values
        // added so far.
        if (!entries || !copy || !entries->add(copy)) {
            if (copy)
                copy->release();
            break;
        }
    }
}

bool UGraphicMetaInfo::setFormat(UGraphicMetaInfo* info, const UGraphicFormat& format)
{
    if (!info)
        return false;
    auto* copy = new (std::nothrow) UGraphicFormat(format);
    // A failed allocation never reaches addTo, so a format stored earlier stays.
    return copy && FIntIDAttribute::addTo(info->list, kFormatId, copy, 1, 0);
}

UGraphicFormat* UGraphicMetaInfo::getFormat() const
{
    return static_cast<UGraphicFormat*>(FIntIDAttribute::getObject(list, kFormatId, "UGraphicFormat"));
}

// ---- The handler registry ----

namespace {

struct Registry
{
    std::vector<std::pair<FFileType*, UGraphicFileHandler*>> entries;
    ~Registry()
    {
        for (auto& e : entries) {
            e.first->release();
            e.second->release();
        }
    }
};

Registry& registry()
{
    // Built on first use, so registration does not depend on the order of static initialisation.
    static Registry r;
    return r;
}

} // namespace

bool UGraphicFileHandler::save(UDIBitmap*, FStream*, UGraphicMetaInfo*) { return false; }

bool UGraphicFileHandler::registerHandler(const FFileType& type, UGraphicFileHandler* handler)
{
    if (!handler)
        return false;
    Registry& r = registry();
    for (auto& e : r.entries)
        if (e.first->isEqual(&type)) {
            // The reference was handed over, so it is given up on refusal too.
            handler->release();
            return false;
        }
    auto* copy = new (std::nothrow) FFileType(type);
    if (!copy) {
        handler->release();
        return false;
    }
    r.entries.emplace_back(copy, handler);
    return true;
}

UGraphicFileHandler* UGraphicFileHandler::findHandler(const FFileType* type)
{
    if (!type)
        return nullptr;
    for (auto& e : registry().entries)
        if (e.first->isEqual(type))
            return e.second;
    return nullptr;
}

const FFileType& UGraphicFileHandler::getGenericImageType()
{
    static const FFileType generic("Meta Bitmap Importer", "****", "*", "*", "image/***");
    return generic;
}

UGraphicFileHandler* UGraphicFileHandler::findHandlerOrGeneric(const FFileType* type)
{
    if (UGraphicFileHandler* found = findHandler(type))
        return found;
    // A null type also gets here, because findHandler answers it with null.
    return findHandler(&getGenericImageType());
}

void UGraphicFileHandler::forEachHandler(void (*function)(const FFileType&, UGraphicFileHandler*, void*), void* data)
{
    for (auto& e : registry().entries)
        function(*e.first, e.second, data);
}
