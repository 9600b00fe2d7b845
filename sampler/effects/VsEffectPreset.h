// A stored setting of one effect type: the effect's registry name and the
// normalised values of its parameters, in the presets file and as the "Prst"
// record inside a program's effect section.
#pragma once

#include <cstdint>

class VstFileStream;

class VsEffectPreset
{
public:
    static constexpr int32_t kMaxValues = 32;
    static constexpr uint32_t kTag = 0x50727374; // "Prst"

    explicit VsEffectPreset(const char* effectName = nullptr, int32_t count = 0);
    virtual ~VsEffectPreset();

    const char* getClassName() const { return "VsEffectPreset"; }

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
