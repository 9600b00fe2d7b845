// A stored setting of one effect type: the effect's registry name and the
// normalised values of its parameters, in the presets file and as the "Prst"
// record inside a program's effect section.
#pragma once

#include "sampler/files/CPresetObject.h"

#include <cstdint>

class PresetEntry;
class VstFileStream;

class VsEffectPreset : public CPresetObject
{
public:
    static constexpr int32_t kMaxValues = 32;
    static constexpr uint32_t kTag = 0x50727374; // "Prst"

    explicit VsEffectPreset(const char* effectName = nullptr, int32_t count = 0);
    ~VsEffectPreset() override;

    // The effects row's factory: an empty preset for every element name.
    static CPresetObject* create(const char* elementName);

    const char* getClassName() const override { return "VsEffectPreset"; }
    // One element of the XML form: "Effect" with the name, then one "Param"
    // per value at positions 1 to 31. Values are kept within 0 .. 1.
    bool restore(IPresetRestoreCallback& element) override;
    bool store(IPresetStoreCallback& writer) override;

    // The stream form: tag, name with terminator, count, values. read fails on
    // another tag or when the stream ends inside the record.
    bool read(VstFileStream& stream);
    bool write(VstFileStream& stream) const;

    bool equals(const VsEffectPreset& other) const;

    int32_t getCount() const { return count; }
    void setCount(int32_t n) { count = n < 0 ? 0 : (n > kMaxValues ? kMaxValues : n); }
    const char* getEffectName() const { return effectName; }
    void setEffectName(const char* name);
    float getValue(int32_t i) const { return i >= 0 && i < kMaxValues ? values[i] : 0.0f; }
    void setValue(int32_t i, float v);

    // A value as read from outside: NaN becomes 0, the rest is clamped to 0 .. 1.
    static float clampValue(float v);

private:
    int32_t count = 0;
    char effectName[128] = {};
    float values[kMaxValues] = {};
};

// Walks the effect presets of one effect name in the registry's preset row,
// in table order.
class VsEffectPresetIterator
{
public:
    explicit VsEffectPresetIterator(const char* effectName);

    void reset() { position = -1; }
    // The next entry of this name (an entry without preset object counts too); null at the end.
    PresetEntry* next();
    VsEffectPreset* nextPreset();
    // Over the whole row, leaving the position alone.
    int32_t getCount() const;
    PresetEntry* entryAt(int32_t n) const;
    VsEffectPreset* presetAt(int32_t n) const;
    // The table index of the n-th matching entry, or -1.
    int32_t indexAt(int32_t n) const;

private:
    bool matches(PresetEntry* entry) const;

    const char* name;
    int32_t position = -1;
};
