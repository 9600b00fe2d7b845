#include "framework/gui/skin/UValueReferenceRegistry.h"

#include <cstring>
#include <limits>
#include <new>

#include "framework/core/CmArray.h"
#include "framework/core/CmString.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UValue.h"

namespace uvaluereferenceregistry {

int32_t pieceNumber(const CmArray& pieces, int32_t index)
{
    const int64_t number = static_cast<CmString*>(pieces.at(index))->getInt64();
    if (number < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (number > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return int32_t(number);
}

const CmString& piece(const CmArray& pieces, int32_t index)
{
    return *static_cast<CmString*>(pieces.at(index));
}

} // namespace uvaluereferenceregistry

UValue* parseValueReference(const char* text)
{
    using namespace uvaluereferenceregistry;
    if (!text)
        return nullptr;
    CmArray pieces;
    const int32_t count = splitStringToList(text, pieces, ':', true);
    if (count < 1 || (!piece(pieces, 0).equals("ctrl") && !piece(pieces, 0).equals("glob")))
        return nullptr;
    if (count < 2)
        return nullptr;
    const CmString& kind = piece(pieces, 1);
    if (kind.compare("bool", kCompareDefault) == 0) {
        auto* value = new (std::nothrow) UValue;
        if (value && count > 2)
            value->setValue(piece(pieces, 2).equals("true") ? 1 : 0);
        return value;
    }
    if (kind.compare("int", kCompareDefault) == 0) {
        auto* value = new (std::nothrow) UIntValue(0, 0);
        if (!value)
            return nullptr;
        if (count > 2)
            value->setMin(pieceNumber(pieces, 2));
        if (count > 3)
            value->setMax(pieceNumber(pieces, 3));
        if (count > 4)
            value->setValue(pieceNumber(pieces, 4));
        return value;
    }
    return nullptr;
}

UValue* getValueReference(const char* text, IController* controller)
{
    return UValueReferenceRegistry::instance().lookup(text, controller);
}

UValueReferenceRegistry& UValueReferenceRegistry::instance()
{
    static UValueReferenceRegistry registry;
    return registry;
}

UValueReferenceRegistry::~UValueReferenceRegistry()
{
    for (Entry& entry : controllerEntries)
        entry.value->removeDependent(this);
    for (Entry& entry : globalEntries)
        entry.value->release();
}

UValue* UValueReferenceRegistry::lookup(const char* text, IController* controller)
{
    if (!text)
        return nullptr;
    const bool local = std::strncmp(text, "ctrl:", 5) == 0;
    if (!local && std::strncmp(text, "glob:", 5) != 0)
        return nullptr;
    if (!local)
        controller = nullptr;
    std::vector<Entry>& entries = local ? controllerEntries : globalEntries;
    for (Entry& entry : entries) {
        if (entry.controller == controller && entry.text.compare(text, kCompareDefault) == 0) {
            entry.value->addReference();
            return entry.value;
        }
    }
    UValue* value = parseValueReference(text);
    if (!value)
        return nullptr;
    try {
        entries.push_back(Entry{FString(text), controller, value});
    } catch (const std::bad_alloc&) {
        // Unremembered, the value still serves this one use.
        return value;
    }
    if (local)
        value->addDependent(this);
    else
        value->addReference(); // the first reference stays with the registry
    return value;
}

void UValueReferenceRegistry::update(CmObject* sender, int32_t code)
{
    if (code != kDestroyed)
        return;
    for (auto it = controllerEntries.begin(); it != controllerEntries.end(); ++it) {
        if (it->value == sender) {
            sender->removeDependent(this);
            controllerEntries.erase(it);
            return;
        }
    }
}
