/*
 * Moves effect settings between a live effect, the XML form and the binary stream, and finds
 * stored ones in the registry's preset row. A VsEffect fills or applies a preset through its
 * virtual parameter calls, with the effect name deciding whether the two belong together. The
 * iterator reads table and row from the registry on every call, so it finds nothing until
 * setPresetRow has supplied them. Its walking and indexed lookups share one matching test, which
 * keeps their numbering in step.
 */
#include "sampler/effects/VsEffectPreset.h"

#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "platform/Text.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/VstFileStream.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

VsEffectPreset::VsEffectPreset(const char* name, int32_t n)
{
    setEffectName(name);
    setCount(n);
}

VsEffectPreset::~VsEffectPreset() = default;

CPresetObject* VsEffectPreset::create(const char*)
{
    return new (std::nothrow) VsEffectPreset();
}

bool VsEffectPreset::restore(IPresetRestoreCallback& element)
{
    const int32_t position = element.getIndex();
    // The element at position 0 starts a new preset, so values counted for an earlier one are
    // forgotten.
    if (position == 0)
        count = 0;
    const char* name = element.getName();
    if (!name)
        return true;
    if (std::strcmp(name, "Param") == 0) {
        // Position 0 belongs to the "Effect" element, so the parameter at position 1 lands in
        // values[0].
        if (position < 1 || position > 31)
            return false;
        float v = 0;
        if (const char* text = element.findValue("value")) {
            double parsed = 0;
            platform::parseDouble(text, parsed);
            v = clampValue(float(parsed));
        }
        values[position - 1] = v;
        // A "Param" without a "value" text still counts, as 0, so the count keeps agreeing with
        // the effect's number of parameters.
        if (count < kMaxValues)
            ++count;
        return true;
    }
    if (std::strcmp(name, "Effect") == 0) {
        if (const char* text = element.findValue("name"))
            setEffectName(text);
        return true;
    }
    return true;
}

bool VsEffectPreset::store(IPresetStoreCallback& writer)
{
    const char* nameKey[1] = {"name"};
    const char* nameValue[1] = {effectName};
    writer.writeElement("Effect", 1, nameKey, nameValue);
    const char* valueKey[1] = {"value"};
    for (int32_t i = 0; i < count; ++i) {
        const std::string formatted = platform::formatText("%f", double(values[i]));
        const char* valueText[1] = {formatted.c_str()};
        writer.writeElement("Param", 1, valueKey, valueText);
    }
    return true;
}

void VsEffectPreset::setEffectName(const char* name)
{
    // strncpy writes no terminator when the source fills the space, so the last byte is set by
    // hand; names are cut at 127 characters.
    std::strncpy(effectName, name ? name : "", sizeof effectName - 1);
    effectName[sizeof effectName - 1] = 0;
}

float VsEffectPreset::clampValue(float v)
{
    // The negated test also catches NaN, for which every comparison is false; a plain v < 0 would
    // let it through.
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

void VsEffectPreset::setValue(int32_t i, float v)
{
    if (i >= 0 && i < kMaxValues)
        values[i] = v;
}

bool VsEffectPreset::read(VstFileStream& stream)
{
    uint32_t tag = 0;
    if (!stream.readUInt32(&tag) || tag != kTag)
        return false;
    char name[128] = {};
    stream.readLine(name, sizeof name);
    setEffectName(name);
    int32_t n = 0;
    if (!stream.readInt32(&n))
        return false;
    // The kept count is clamped while the loop below runs on the raw n. With n = 40 the count is
    // 32; a negative n gives 0 and no loop. A later false return leaves the new name and count in
    // place.
    setCount(n);
    // Values past the 32 kept are read and dropped; the record ends where the stream says.
    for (int32_t i = 0; i < n; ++i) {
        float v = 0;
        if (!stream.readFloat(&v))
            return false;
        if (i < kMaxValues)
            values[i] = clampValue(v);
    }
    return true;
}

bool VsEffectPreset::write(VstFileStream& stream) const
{
    bool ok = stream.writeUInt32(kTag);
    // The call stands left of && so that it still runs after an earlier failure; the expected
    // result includes the terminator.
    ok = stream.writeString(effectName, true) == int64_t(std::strlen(effectName) + 1) && ok;
    ok = stream.writeInt32(count) && ok;
    for (int32_t i = 0; i < count; ++i)
        ok = stream.writeFloat(values[i]) && ok;
    return ok;
}

bool VsEffectPreset::equals(const VsEffectPreset& other) const
{
    if (std::strcmp(effectName, other.effectName) != 0 || count != other.count)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (values[i] != other.values[i])
            return false;
    return true;
}

void VsEffect::makePreset(VsEffectPreset& preset)
{
    preset.setEffectName(getName());
    const int32_t n = getNumParameters();
    preset.setCount(n);
    // Bounded by the preset's clamped count, not by n: an effect with 40 parameters would fill 32
    // values.
    for (int32_t i = 0; i < preset.getCount(); ++i)
        preset.setValue(i, getParameter(i));
}

bool VsEffect::applyPreset(const VsEffectPreset& preset)
{
    if (std::strcmp(preset.getEffectName(), getName()) != 0)
        return false;
    // Both checks come before the first setParameter, so a refused preset leaves the effect
    // untouched.
    if (preset.getCount() != getNumParameters())
        return false;
    // Clamped here as well because setValue stores what it is given.
    for (int32_t i = 0; i < preset.getCount(); ++i)
        setParameter(i, VsEffectPreset::clampValue(preset.getValue(i)));
    // Told once, after the last parameter, so the listener finds the complete setting.
    if (listener)
        listener->effectChanged(this, kPresetApplied);
    return true;
}

int32_t VsEffect::findMatchingPreset()
{
    VsEffectPreset current;
    makePreset(current);
    VsEffectPresetIterator it(getName());
    int32_t n = 0;
    while (PresetEntry* entry = it.next()) {
        CPresetObject* object = entry->getObject();
        if (object && std::strcmp(object->getClassName(), "VsEffectPreset") == 0 &&
            static_cast<VsEffectPreset*>(object)->equals(current))
            return n;
        // Counts matching entries, not table rows, so the result fits presetAt and entryAt. If
        // rows 2 and 5 match the name and row 5 equals the current values, the result is 1.
        ++n;
    }
    return -1;
}

// Keeps the pointer, not a copy: the text has to outlive the iterator.
VsEffectPresetIterator::VsEffectPresetIterator(const char* effectName) : name(effectName ? effectName : "") {}

bool VsEffectPresetIterator::matches(PresetEntry* entry) const
{
    CPresetObject* object = entry->getObject();
    // An entry without its object has no effect name to compare, so it matches for every effect.
    if (!object)
        return true;
    return std::strcmp(object->getClassName(), "VsEffectPreset") == 0 &&
           std::strcmp(static_cast<VsEffectPreset*>(object)->getEffectName(), name) == 0;
}

PresetEntry* VsEffectPresetIterator::next()
{
    PresetTable* table = VsEffectRegistry::getPresetTable();
    const int32_t row = VsEffectRegistry::getPresetRow();
    if (!table || row < 0)
        return nullptr;
    const int32_t count = table->getCount(row);
    // The position stays on the entry last returned, and starts at -1 so that the first step
    // reaches row entry 0.
    while (position + 1 < count) {
        ++position;
        PresetEntry* entry = table->getEntry(row, position);
        if (entry && matches(entry))
            return entry;
    }
    // Parks the position at the end, so further calls return null until reset().
    position = count;
    return nullptr;
}

VsEffectPreset* VsEffectPresetIterator::nextPreset()
{
    // Passes over entries without an object. The cast relies on matches() having checked the class
    // name.
    while (PresetEntry* entry = next())
        if (entry->getObject())
            return static_cast<VsEffectPreset*>(entry->getObject());
    return nullptr;
}

int32_t VsEffectPresetIterator::indexAt(int32_t n) const
{
    PresetTable* table = VsEffectRegistry::getPresetTable();
    const int32_t row = VsEffectRegistry::getPresetRow();
    if (!table || row < 0 || n < 0)
        return -1;
    const int32_t count = table->getCount(row);
    for (int32_t i = 0; i < count; ++i) {
        PresetEntry* entry = table->getEntry(row, i);
        // The short circuit lowers n on matches only. With n = 1 and matches at 2 and 5, entry 2
        // lowers it to 0 and entry 5 is returned.
        if (entry && matches(entry) && n-- == 0)
            return i;
    }
    return -1;
}

int32_t VsEffectPresetIterator::getCount() const
{
    PresetTable* table = VsEffectRegistry::getPresetTable();
    const int32_t row = VsEffectRegistry::getPresetRow();
    if (!table || row < 0)
        return 0;
    int32_t n = 0;
    const int32_t count = table->getCount(row);
    for (int32_t i = 0; i < count; ++i) {
        PresetEntry* entry = table->getEntry(row, i);
        if (entry && matches(entry))
            ++n;
    }
    return n;
}

PresetEntry* VsEffectPresetIterator::entryAt(int32_t n) const
{
    const int32_t index = indexAt(n);
    PresetTable* table = VsEffectRegistry::getPresetTable();
    // An index of 0 or more already implies a valid row, since indexAt returns -1 without one.
    return index >= 0 && table ? table->getEntry(VsEffectRegistry::getPresetRow(), index) : nullptr;
}

VsEffectPreset* VsEffectPresetIterator::presetAt(int32_t n) const
{
    // Null can mean that n is out of range or that the entry has no object; entryAt tells the two
    // apart.
    PresetEntry* entry = entryAt(n);
    return entry ? static_cast<VsEffectPreset*>(entry->getObject()) : nullptr;
}
