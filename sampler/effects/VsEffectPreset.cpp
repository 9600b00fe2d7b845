#include "sampler/effects/VsEffectPreset.h"

#include "sampler/effects/VsEffect.h"
#include "sampler/files/VstFileStream.h"

#include <cmath>
#include <cstring>

VsEffectPreset::VsEffectPreset(const char* name, int32_t n)
{
    setEffectName(name);
    setCount(n);
}

VsEffectPreset::~VsEffectPreset() = default;

void VsEffectPreset::setEffectName(const char* name)
{
    std::strncpy(effectName, name ? name : "", sizeof effectName - 1);
    effectName[sizeof effectName - 1] = 0;
}

float VsEffectPreset::clampValue(float v)
{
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
    for (int32_t i = 0; i < preset.getCount(); ++i)
        preset.setValue(i, getParameter(i));
}

bool VsEffect::applyPreset(const VsEffectPreset& preset)
{
    if (std::strcmp(preset.getEffectName(), getName()) != 0)
        return false;
    if (preset.getCount() != getNumParameters())
        return false;
    for (int32_t i = 0; i < preset.getCount(); ++i)
        setParameter(i, VsEffectPreset::clampValue(preset.getValue(i)));
    if (listener)
        listener->effectChanged(this, kPresetApplied);
    return true;
}
