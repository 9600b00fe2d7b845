/*
 * Keeps an ordered list of named ranges and searches it from the front in both directions, so the
 * earlier of two matching ranges wins.
 */
#include "sampler/files/VSTValueType.h"

#include "platform/Text.h"
#include "sampler/files/VSTXmlNodes.h"

#include <cstring>

VSTValueType::VSTValueType(const char* name) : name(name), ranges(0, 10)
{
    // The array owns its ranges, so the destructor has nothing to release by hand.
    ranges.setOwnership(CmContainer::kOwned);
}

VSTValueType::~VSTValueType() = default;

tresult VSTValueType::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == Vst::IValueType::kIID) {
        addReference();
        *object = static_cast<Vst::IValueType*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

void VSTValueType::addRange(VSTValueRange* range)
{
    // If the array doesn't take the range, the reference handed over is dropped here instead of
    // leaking.
    if (range && !ranges.add(range))
        range->removeReference();
}

VSTValueRange* VSTValueType::getRange(int32_t index) const
{
    return static_cast<VSTValueRange*>(ranges.at(index));
}

void VSTValueType::fillUnsetRanges()
{
    const int32_t count = ranges.count();
    for (int32_t i = 0; i < count; ++i) {
        VSTValueRange* range = getRange(i);
        if (range->isSet())
            continue;
        // Shares count all ranges, including those already set: with four ranges, an unset one at
        // index 1 gets 0.25 to 0.5.
        range->low = float(i) / float(count);
        range->high = float(i + 1) / float(count);
        range->upperIncluded = i + 1 == count;
    }
}

bool VSTValueType::valueToString(float value, char* text, int32_t size)
{
    for (int32_t i = 0; i < ranges.count(); ++i) {
        const VSTValueRange* range = getRange(i);
        if (!range->contains(value))
            continue;
        // Without a buffer the call still tells whether a range holds the value.
        if (text && size > 0)
            platform::copyUtf8Field(text, size_t(size), range->name.text());
        return true;
    }
    return false;
}

bool VSTValueType::stringToValue(const char* text, float& value)
{
    for (int32_t i = 0; i < ranges.count(); ++i) {
        const VSTValueRange* range = getRange(i);
        // Null text is compared as empty text. Without a match, value is left untouched.
        if (range->name.compare(text ? text : "", kCompareDefault) == 0) {
            value = range->low;
            return true;
        }
    }
    return false;
}
