#include "framework/gui/value/UStringValue.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmContainer.h"
#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"

#include <memory>

CM_REGISTER_CLASS(UStringValue);
CM_REGISTER_CLASS(UStringListValue);
CM_REGISTER_CLASS(URecentStringListValue);

// ---- UStringValue ----

UStringValue::UStringValue(const char* initial)
{
    setKind(kKindPlain);
    if (initial)
        text.assign(initial);
}

bool UStringValue::load(FArchive& archive)
{
    if (!archive.stream || !text.readFromArchive(archive))
        return false;
    if (target)
        target->update(this, kChanged);
    changed(kChanged);
    return archive.getStatus() == FArchive::kOk;
}

bool UStringValue::save(FArchive& archive)
{
    return text.writeToArchive(archive) && archive.getStatus() == FArchive::kOk;
}

bool UStringValue::storeAttributes(FAttributes& attributes)
{
    attributes.setString("String", text.text());
    return true;
}

bool UStringValue::restoreAttributes(FAttributes& attributes)
{
    const bool present = attributes.contains("String");
    if (present) {
        FString stored;
        if (attributes.getFString("String", stored))
            text = stored;
    }
    changed(kChanged);
    return present;
}

void UStringValue::assign(UValue* other)
{
    if (auto* string = cmCast<UStringValue>(other))
        setText(FString(string->text).text());
}

void UStringValue::setText(const char* newText)
{
    setString(newText);
    if (target)
        target->update(this, kChanged);
}

void UStringValue::setString(const char* newText)
{
    if (!textDiffers(newText ? newText : "", text))
        return;
    text.assign(newText ? newText : "");
    changed(kChanged);
}

void UStringValue::setStringAndNotify(const char* newText)
{
    setText(newText);
}

// ---- UStringListValue ----

UStringListValue::UStringListValue(const char* const* texts) : UIntDefValue(-1, -1, 0)
{
    setKind(kKindList);
    strings.setOwnership(CmContainer::kOwned);
    appendList(texts);
}

UStringListValue::UStringListValue(const UStringListValue& other) : UIntDefValue(other)
{
    strings.setOwnership(CmContainer::kOwned);
    for (int32_t i = 0; i < other.strings.getSize(); ++i)
        if (CmObject* element = other.strings.at(i))
            if (CmObject* copy = element->clone())
                strings.add(copy);
}

tresult UStringListValue::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IStringList::kIID) {
        addReference();
        *object = static_cast<IStringList*>(&listFace);
        return kResultOk;
    }
    return UIntDefValue::queryInterface(iid, object);
}

bool UStringListValue::load(FArchive& archive)
{
    int32_t count = 0;
    if (!archive.stream || !archive.stream->readInt32(&count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        auto* string = new CmString;
        if (!string->readFromArchive(archive)) {
            string->removeReference();
            return false;
        }
        strings.add(string);
    }
    setMax(count - 1);
    if (target)
        target->update(this, kChanged);
    changed(kChanged);
    return archive.getStatus() == FArchive::kOk;
}

bool UStringListValue::save(FArchive& archive)
{
    if (!archive.stream || !archive.stream->writeInt32(getCount()))
        return false;
    for (int32_t i = 0; i < getCount(); ++i) {
        auto* string = static_cast<CmString*>(strings.at(i));
        if (!string->writeToArchive(archive))
            return false;
    }
    return archive.getStatus() == FArchive::kOk;
}

bool UStringListValue::storeAttributes(FAttributes& attributes)
{
    attributes.setInt("Value", getValue());
    attributes.setInt("Min", getMin());
    attributes.setInt("Max", getMax());
    attributes.setObject("Strings", &strings, false);
    return true;
}

bool UStringListValue::restoreAttributes(FAttributes& attributes)
{
    UValue::restoreAttributes(attributes);
    CmObject* stored = attributes.getObject("Strings");
    releaseObjectPointer hold(stored);
    auto* container = cmCast<CmContainer>(stored);
    if (container && container != &strings) {
        strings.removeAll();
        for (int32_t i = 0; i < container->getSize(); ++i)
            if (CmObject* element = container->at(i))
                if (CmObject* copy = element->clone())
                    strings.add(copy);
    }
    return true;
}

void UStringListValue::toString(FString& out) const
{
    out.assign("");
    if (value < minimum)
        return;
    if (const char* text = getString(value - minimum))
        out.assign(text);
}

void UStringListValue::setText(const char* text)
{
    if (maximum == -1 || !text)
        return;
    for (int32_t i = minimum; i <= maximum; ++i) {
        const char* string = getString(i - minimum);
        if (string && FString(string).compare(text) == 0) {
            updateValue(i);
            return;
        }
    }
}

void UStringListValue::renewRange()
{
    setMin(0);
    setMax(getCount() - 1);
}

void UStringListValue::addSorted(const char* text)
{
    auto* string = new CmString(text ? text : "");
    if (maximum == -1) {
        strings.append(string);
    } else {
        int32_t position = -1;
        for (int32_t i = 0; i < getCount(); ++i) {
            auto* other = static_cast<CmString*>(strings.at(i));
            if (static_cast<const FString&>(*other).compare(string->text()) > 0) {
                position = i;
                break;
            }
        }
        if (position < 0)
            strings.append(string);
        else
            strings.insertAt(position, string);
    }
    renewRange();
    changed(kChanged);
}

void UStringListValue::prepend(const char* text)
{
    const bool wasEmpty = getCount() == 0;
    strings.prepend(new CmString(text ? text : ""));
    renewRange();
    // The selection stays on the string it was on; in a list that was empty
    // the new string is the one selected.
    if (!wasEmpty && value < INT32_MAX)
        ++value;
    changed(kChanged);
}

bool UStringListValue::insertAt(int32_t index, const char* text)
{
    if (index < 0 || index > getCount())
        return false;
    auto* string = new CmString(text ? text : "");
    if (index == getCount())
        strings.append(string);
    else
        strings.insertAt(index, string);
    renewRange();
    changed(kChanged);
    return true;
}

void UStringListValue::removeAll()
{
    strings.removeAll();
    setMin(-1);
    setMax(-1);
    changed(kChanged);
}

bool UStringListValue::removeAt(int32_t index)
{
    if (index < 0 || index >= getCount())
        return false;
    strings.removeAt(index);
    setMax(getCount() - 1);
    return true;
}

void UStringListValue::append(const char* text)
{
    strings.append(new CmString(text ? text : ""));
    renewRange();
    changed(kChanged);
}

void UStringListValue::appendList(const char* const* texts)
{
    if (!texts)
        return;
    for (; *texts; ++texts)
        append(*texts);
}

bool UStringListValue::setString(int32_t index, const char* text)
{
    if (index < 0 || index >= getCount())
        return false;
    auto* string = static_cast<CmString*>(strings.at(index));
    if (textDiffers(text ? text : "", *string)) {
        string->assign(text ? text : "");
        changed(kChanged);
    }
    return true;
}

const char* UStringListValue::getString(int32_t index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    return static_cast<CmString*>(strings.at(index))->text();
}

int32_t UStringListValue::indexOf(const char* text) const
{
    for (int32_t i = 0; i < getCount(); ++i)
        if (!textDiffers(text ? text : "", *static_cast<CmString*>(strings.at(i))))
            return i;
    return -1;
}

void UStringListValue::copyStrings(CmContainer& destination) const
{
    const bool owned = destination.getOwnership() == CmContainer::kOwned;
    for (int32_t i = 0; i < getCount(); ++i) {
        CmObject* string = strings.at(i);
        destination.add(owned ? string->clone() : string);
    }
}

// ---- URecentStringListValue ----

URecentStringListValue::URecentStringListValue(int32_t maxRecent) : UStringListValue(nullptr), maxRecent(maxRecent) {}

bool URecentStringListValue::storeAttributes(FAttributes& attributes)
{
    UStringListValue::storeAttributes(attributes);
    attributes.setInt("Max Recent", maxRecent);
    return true;
}

bool URecentStringListValue::restoreAttributes(FAttributes& attributes)
{
    UStringListValue::restoreAttributes(attributes);
    int32_t stored = 0;
    if (attributes.getInt32("Max Recent", stored))
        maxRecent = stored;
    return true;
}

void URecentStringListValue::append(const char* text)
{
    const int32_t existing = indexOf(text);
    if (existing >= 0)
        removeAt(existing);
    if (maxRecent > 0 && getCount() >= maxRecent)
        removeAt(getCount() - 1);
    insertAt(0, text);
}

void URecentStringListValue::setMaxRecent(int32_t maximum)
{
    while (getCount() > std::max(maximum, 0))
        removeAt(getCount() - 1);
    maxRecent = maximum;
}
