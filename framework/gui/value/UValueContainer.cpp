/*
 * Keeps one list of name and object pairs and answers searches over it by name, tag, index or
 * identity. The add methods funnel through registerValue, which takes over the object's reference,
 * drops the tag index and binds the value to its target; addObject does the same without binding.
 * Accessors by tag go through getValueByTag, which builds a sorted index once list and tags have
 * settled, those by name through lookup, and both hand the work to the value found. The storing
 * methods walk the same list with names as keys, and removeAll gives the references back.
 */
#include "framework/gui/value/UValueContainer.h"

#include <algorithm>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/value/GCommandValue.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "platform/IdlePath.h"

UValueContainer::~UValueContainer()
{
    // The list holds counted references as plain pointers, so destroying the vector alone would
    // leak the objects.
    removeAll();
}

// Common end of the add methods. A null value, as from a proxy class that could not be created,
// returns before the list is touched. With the same check in addObject, no entry is ever null, and
// the loops below rely on that.
UValue* UValueContainer::registerValue(UValue* value, CmObject* target, int32_t tag, const char* name)
{
    if (!value)
        return nullptr;
    // A null name is stored as empty text: the entry can still be found by index or tag, but
    // getValue and the storing methods pass over it.
    entries.emplace_back(FString(name ? name : ""), value);
    // An index made earlier lacks the new entry and would report its tag as missing.
    byTagValid = byTagPending = false;
    // The entry is already in the list here, so a target that looks the value up by name while
    // being bound can find it.
    if (target)
        value->setTarget(target, tag, false);
    else
        value->setTag(tag);
    return value;
}

UValue* UValueContainer::addValue(CmObject* target, int32_t tag, const char* name)
{
    return registerValue(new UValue, target, tag, name);
}

UValue* UValueContainer::addStringValue(CmObject* target, int32_t tag, const char* name)
{
    return registerValue(new UStringValue, target, tag, name);
}

UValue* UValueContainer::addStringListValue(CmObject* target, int32_t tag, const char* name)
{
    return registerValue(new UStringListValue, target, tag, name);
}

namespace {

// Classes of the layers above, made by name so that this layer needs no link to them.
UValue* createValueNamed(const char* className)
{
    // A null result passes through to registerValue, which then adds nothing and answers null.
    CmClassRegistry* registry = CmClassRegistry::getInstance();
    CmObject* made = registry ? registry->createObject(className) : nullptr;
    // The static_cast below checks nothing, so the class is tested first. An object of another
    // class is released here, since creating it left its reference with this function.
    if (made && !made->isTypeOf(UValue::kClassName)) {
        made->removeReference();
        return nullptr;
    }
    return static_cast<UValue*>(made);
}

} // namespace

UValue* UValueContainer::addValueProxy(CmObject* target, int32_t tag, const char* name)
{
    return registerValue(createValueNamed("UValueProxy"), target, tag, name);
}

UValue* UValueContainer::addValueProxy2(CmObject* target, int32_t tag, const char* name)
{
    return registerValue(createValueNamed("UAliasValue"), target, tag, name);
}

UValue* UValueContainer::addIntValue(CmObject* target, int32_t tag, const char* name, int32_t minimum,
                                     int32_t maximum)
{
    // The range goes in through the constructor, so it is set before registerValue makes the value
    // known to the target.
    return registerValue(new UIntValue(minimum, maximum), target, tag, name);
}

UValue* UValueContainer::addIntDefValue(CmObject* target, int32_t tag, const char* name, int32_t minimum,
                                        int32_t maximum, int32_t defaultValue)
{
    return registerValue(new UIntDefValue(minimum, maximum, defaultValue), target, tag, name);
}

UValue* UValueContainer::addFloatRangeValue(CmObject* target, int32_t tag, const char* name, float minimum,
                                            float maximum)
{
    return registerValue(new UFloatValue(minimum, maximum), target, tag, name);
}

UValue* UValueContainer::addFloatValue(CmObject* target, int32_t tag, const char* name, float minimum, float maximum,
                                       float defaultValue)
{
    return registerValue(new UFloatDefValue(minimum, maximum, defaultValue), target, tag, name);
}

UValue* UValueContainer::addExistingValue(CmObject* target, int32_t tag, const char* name, UValue* value)
{
    // removeAll releases once per entry, so registering the same object twice takes two
    // references.
    return registerValue(value, target, tag, name);
}

void UValueContainer::addObject(CmObject* object, const char* name)
{
    if (object) {
        // No tag is set, even if the object is a UValue; such a value is found under the tag it
        // already carries.
        entries.emplace_back(FString(name ? name : ""), object);
        byTagValid = byTagPending = false;
    }
}

UValue* UValueContainer::addCommandValue(const char* category, const char* command, const char* name)
{
    return registerValue(new UValue, findCommand(category, command), 0, name);
}

UValue* UValueContainer::getValue(const char* name) const
{
    if (!name)
        return nullptr;
    // The cast is part of the match: if a plain object and a later value are both named "a", the
    // object is passed over and the value is returned.
    for (const auto& [entryName, object] : entries)
        if (!entryName.isEmpty() && std::strcmp(entryName.text(), name) == 0)
            if (UValue* value = cmCast<UValue>(object))
                return value;
    return nullptr;
}

// Moves between three states: nothing known, pending after one plain scan, and valid with a sorted
// index. Three look-ups with no change between them run a scan, then a sort with a binary search,
// then a binary search alone. A change to the list clears both flags and a tag change shows as a
// different count; either starts the cycle again.
TESSEL_IDLE_PATH UValue* UValueContainer::getValueByTag(int32_t tag)
{
    const uint32_t tags = UValue::tagChangeCount();
    if (byTagValid && byTagAsOf == tags) {
        // lower_bound stops at the first tag not below the one sought, so the tag must still be
        // compared. With tags 3, 7, 7 in the index, 7 gives the first of its two values, while 5
        // stops at the same place and gives null.
        const auto found = std::lower_bound(byTag.begin(), byTag.end(), tag,
                                            [](const std::pair<int32_t, UValue*>& e, int32_t t) { return e.first < t; });
        return found != byTag.end() && found->first == tag ? found->second : nullptr;
    }
    // Right after a change, more changes often follow (a page being built):
    // scan once, and sort only when the next look-up finds nothing changed.
    if (!byTagPending || byTagAsOf != tags) {
        // After a tag change this flag can still be true. Since byTagAsOf is brought up to date
        // below, leaving it set would let the next look-up trust the old order.
        byTagValid = false;
        byTagPending = true;
        byTagAsOf = tags;
        for (const auto& entry : entries)
            if (UValue* value = cmCast<UValue>(entry.second); value && value->getTag() == tag)
                return value;
        return nullptr;
    }
    byTag.clear();
    for (const auto& entry : entries)
        if (UValue* value = cmCast<UValue>(entry.second))
            byTag.emplace_back(value->getTag(), value);
    // Stability keeps values with equal tags in registration order, so the index gives the same
    // value as the scan above.
    std::stable_sort(byTag.begin(), byTag.end(),
                     [](const std::pair<int32_t, UValue*>& a, const std::pair<int32_t, UValue*>& b) {
                         return a.first < b.first;
                     });
    byTagValid = true;
    byTagPending = false;
    // byTagAsOf still equals the count from the pending scan, so this call takes the index branch
    // and goes no deeper.
    return getValueByTag(tag);
}

// Judges just the first value with the tag: if that is no proxy the answer is null, even when a
// proxy with the same tag was registered later.
UValue* UValueContainer::getValueProxy(int32_t tag)
{
    UValue* value = getValueByTag(tag);
    return value && value->isTypeOf("UValueProxy") ? value : nullptr;
}

CmObject* UValueContainer::getValueAt(int32_t index) const
{
    // Plain objects count as well, so the result may not be a UValue and callers have to cast it.
    return index >= 0 && index < countValues() ? entries[size_t(index)].second : nullptr;
}

int32_t UValueContainer::indexOfValue(const CmObject* value) const
{
    // The match is made by isEqual and not by comparing pointers, so the entry's class decides
    // what counts as the same object.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].second->isEqual(value))
            return int32_t(i);
    return -1;
}

const char* UValueContainer::getNameAt(int32_t index) const
{
    if (index < 0 || index >= countValues() || entries[size_t(index)].first.isEmpty())
        return nullptr;
    // This points into the stored name and must not be kept beyond the entry's life.
    return entries[size_t(index)].first.text();
}

const char* UValueContainer::getNameOf(const CmObject* value) const
{
    const int32_t index = indexOfValue(value);
    return index < 0 ? nullptr : entries[size_t(index)].first.text();
}

const char* UValueContainer::getNameOfTag(int32_t tag)
{
    // The tag index holds no names, so the list itself is scanned, in the same registration order.
    for (const auto& entry : entries)
        if (UValue* value = cmCast<UValue>(entry.second); value && value->getTag() == tag)
            return entry.first.text();
    return nullptr;
}

void UValueContainer::removeAll()
{
    std::vector<std::pair<FString, CmObject*>> held;
    // The list is emptied before the first release, so an object that calls back into the
    // container while being destroyed finds no entries rather than half-released ones. The tag
    // index holds pointers without references and is cleared before the releases too.
    held.swap(entries);
    byTagValid = byTagPending = false;
    byTag.clear();
    for (auto& entry : held)
        entry.second->removeReference();
}

void UValueContainer::setAllEnabled(bool state)
{
    for (const auto& entry : entries)
        if (UValue* value = cmCast<UValue>(entry.second))
            value->getIValue2()->setEnabled(state);
}

// ---- Accessors ----

int32_t UValueContainer::getIntValueOf(int32_t tag)
{
    // getValueByTag and the getParameter behind lookup are virtual, so a subclass that overrides
    // them redirects these accessors as well.
    UValue* value = getValueByTag(tag);
    return value ? value->getValue() : 0;
}

int32_t UValueContainer::getValueNumber(const char* name)
{
    UValue* value = lookup(name);
    return value ? value->getValue() : 0;
}

TESSEL_IDLE_PATH void UValueContainer::setIntValueOf(int32_t tag, int32_t number)
{
    if (UValue* value = getValueByTag(tag))
        value->setValue(number);
}

void UValueContainer::setValueNumber(const char* name, int32_t number)
{
    if (UValue* value = lookup(name))
        value->setValue(number);
}

void UValueContainer::updateIntValueOf(int32_t tag, int32_t number)
{
    if (UValue* value = getValueByTag(tag))
        value->getIValue2()->setValue(number);
}

void UValueContainer::updateValueNumber(const char* name, int32_t number)
{
    if (UValue* value = lookup(name))
        value->getIValue2()->setValue(number);
}

float UValueContainer::getNormalizedOf(int32_t tag)
{
    UValue* value = getValueByTag(tag);
    return value ? value->getIValue2()->getNormalized() : 0.0f;
}

void UValueContainer::setNormalizedOf(int32_t tag, float x)
{
    if (UValue* value = getValueByTag(tag))
        value->setNormalized(x);
}

float UValueContainer::getFloatValueOf(int32_t tag)
{
    // The cast follows the look-up, so an integer value that comes first with this tag hides a
    // float value registered later, and the answer is -1.0.
    auto* value = cmCast<UFloatValue>(getValueByTag(tag));
    return value ? value->getFloat() : -1.0f;
}

float UValueContainer::getValueFloat(const char* name)
{
    auto* value = cmCast<UFloatValue>(lookup(name));
    return value ? value->getFloat() : 0.0f;
}

void UValueContainer::setFloatValueOf(int32_t tag, float number)
{
    if (auto* value = cmCast<UFloatValue>(getValueByTag(tag)))
        value->setFloat(number);
}

void UValueContainer::setValueFloat(const char* name, float number)
{
    if (auto* value = cmCast<UFloatValue>(lookup(name)))
        value->setFloat(number);
}

void UValueContainer::setStringValueOf(int32_t tag, const char* text)
{
    if (auto* value = cmCast<UStringValue>(getValueByTag(tag)))
        value->setString(text);
}

void UValueContainer::setValueString(const char* name, const char* text)
{
    if (auto* value = cmCast<UStringValue>(lookup(name)))
        value->setString(text);
}

void UValueContainer::setValueEnabled(int32_t tag, bool state)
{
    if (UValue* value = getValueByTag(tag))
        value->getIValue2()->setEnabled(state);
}

void UValueContainer::setValueEnabledByName(const char* name, bool state)
{
    if (UValue* value = lookup(name))
        value->getIValue2()->setEnabled(state);
}

void UValueContainer::getValueTextOf(int32_t tag, FString& out)
{
    // Without a value, out keeps its former text, so callers should set it beforehand.
    if (UValue* value = getValueByTag(tag))
        value->toString(out);
}

void UValueContainer::getValueText(const char* name, FString& out)
{
    if (UValue* value = lookup(name))
        value->toString(out);
}

void UValueContainer::setValueTextOf(int32_t tag, const char* text)
{
    if (UValue* value = getValueByTag(tag))
        value->getIValue2()->setText(text);
}

void UValueContainer::setValueText(const char* name, const char* text)
{
    if (UValue* value = lookup(name))
        value->getIValue2()->setText(text);
}

void UValueContainer::setValueTextNotifyOf(int32_t tag, const char* text, bool notify)
{
    if (UValue* value = getValueByTag(tag))
        value->getIValue2()->setTextNotify(text, notify);
}

void UValueContainer::toggleValueOf(int32_t tag)
{
    // Any number other than 0 counts as on: 5 is set to 0, and 0 is set to 1.
    if (UValue* value = getValueByTag(tag))
        value->getIValue2()->setValue(value->getValue() == 0 ? 1 : 0);
}

void UValueContainer::toggleValue(const char* name)
{
    if (UValue* value = lookup(name))
        value->getIValue2()->setValue(value->getValue() == 0 ? 1 : 0);
}

// ---- Storing and restoring ----

namespace {

bool restoreFromDefaults(UValue* value, FDefaults& defaults, const char* key)
{
    // The value's kind picks the type that is read, and storeToDefaults must sort kinds the same
    // way for a stored value to come back. A missing key returns false before the value is
    // touched.
    if (value->isTypeOf(UStringValue::kClassName)) {
        const char* text = defaults.getString(key);
        if (!text)
            return false;
        value->setTextNotify(text, true);
        return true;
    }
    if (auto* floatValue = cmCast<UFloatValue>(value)) {
        double number = 0;
        if (!defaults.findFloat(key, number))
            return false;
        floatValue->setFloatNotify(float(number));
        return true;
    }
    int32_t number = 0;
    if (!defaults.findInt(key, number))
        return false;
    value->updateValue(number);
    return true;
}

void storeToDefaults(UValue* value, FDefaults& defaults, const char* key)
{
    if (auto* string = cmCast<UStringValue>(value))
        defaults.setString(key, string->getString().text());
    else if (auto* floatValue = cmCast<UFloatValue>(value))
        defaults.setFloat(key, floatValue->getFloat());
    else
        defaults.setInt(key, value->getValue());
}

} // namespace

bool UValueContainer::restoreValue(const char* name, FDefaults& defaults, const char* key)
{
    // Only a null key falls back to the name; an empty key is refused below, as is a name without
    // a value.
    if (!key)
        key = name;
    UValue* value = lookup(name);
    if (isEmptyText(key) || !value)
        return false;
    return restoreFromDefaults(value, defaults, key);
}

bool UValueContainer::restoreValues(FDefaults& defaults)
{
    for (const auto& entry : entries) {
        UValue* value = cmCast<UValue>(entry.second);
        if (!value || entry.first.isEmpty())
            continue;
        // With values a, b and c and no key for b, a is restored, b and c keep their state, and
        // the answer is false.
        if (!restoreFromDefaults(value, defaults, entry.first.text()))
            return false;
    }
    return true;
}

bool UValueContainer::storeValue(const char* name, FDefaults& defaults, const char* key)
{
    if (!key)
        key = name;
    UValue* value = lookup(name);
    if (isEmptyText(key) || !value)
        return false;
    storeToDefaults(value, defaults, key);
    return true;
}

bool UValueContainer::storeValues(FDefaults& defaults)
{
    // Two values with the same name write to the same key, the later one last.
    for (const auto& entry : entries)
        if (UValue* value = cmCast<UValue>(entry.second); value && !entry.first.isEmpty())
            storeToDefaults(value, defaults, entry.first.text());
    return true;
}

bool UValueContainer::restoreValuesFromAttributes(FAttributes& attributes)
{
    // Unlike restoreValues, a missing attribute leaves its value as it is and the walk goes on, so
    // the result is true even if nothing was found.
    for (const auto& entry : entries) {
        UValue* value = cmCast<UValue>(entry.second);
        const char* name = entry.first.text();
        if (!value || entry.first.isEmpty())
            continue;
        if (value->isTypeOf(UStringValue::kClassName)) {
            FString text;
            if (attributes.getFString(name, text))
                value->setTextNotify(text.text(), true);
        } else if (auto* floatValue = cmCast<UFloatValue>(value)) {
            double number = 0;
            if (attributes.getDouble(name, number))
                floatValue->setFloatNotify(float(number));
        } else {
            int32_t number = 0;
            if (attributes.getInt32(name, number))
                value->updateValue(number);
        }
    }
    return true;
}

bool UValueContainer::storeValuesToAttributes(FAttributes& attributes)
{
    for (const auto& entry : entries) {
        UValue* value = cmCast<UValue>(entry.second);
        const char* name = entry.first.text();
        if (!value || entry.first.isEmpty())
            continue;
        // The same split into text, float and integer as in restoreValuesFromAttributes, so each
        // attribute is read back as the type it was written in.
        if (auto* string = cmCast<UStringValue>(value))
            attributes.setString(name, string->getString().text());
        else if (auto* floatValue = cmCast<UFloatValue>(value))
            attributes.setFloat(name, floatValue->getFloat());
        else
            attributes.setInt(name, value->getValue());
    }
    return true;
}
