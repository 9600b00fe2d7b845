#include "sampler/plugin/VstSamplerPatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Text.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/VstRandom.h"

namespace {

constexpr int32_t kMaxDepth = 64;

uint8_t gFiller[kFillerTableSize];

} // namespace

const uint8_t* refillFillerTable()
{
    VstRandom random;
    gFiller[0] = 255;
    for (int32_t i = 1; i < kFillerTableSize; ++i)
        gFiller[i] = uint8_t(random.next() * 255 / VstRandom::kMax);
    return gFiller;
}

bool writeFiller(VstFileStream& stream, int64_t untilPosition)
{
    const uint8_t* filler = refillFillerTable();
    int64_t missing = untilPosition - stream.tell();
    while (missing > 0) {
        const int64_t step = std::min<int64_t>(missing, kFillerTableSize);
        if (!stream.writeAll(filler, step))
            return false;
        missing -= step;
    }
    return true;
}

VstSamplerPatch::VstSamplerPatch(const char* text, VstSamplerPatch* parentPatch) : parent(parentPatch)
{
    resetSettings(text);
}

VstSamplerPatch::~VstSamplerPatch()
{
    for (VstSample* zone : zones)
        zone->removeReference();
}

VstSample* VstSamplerPatch::getSample(int32_t index) const
{
    return index >= 0 && index < getSampleCount() ? zones[size_t(index)] : nullptr;
}

bool VstSamplerPatch::addSample(VstSample* zone)
{
    if (!zone || getSampleCount() >= kMaxZones || std::find(zones.begin(), zones.end(), zone) != zones.end())
        return false;
    zones.push_back(zone);
    return true;
}

void VstSamplerPatch::resetSettings(const char* newName)
{
    for (VstSample* zone : zones)
        zone->removeReference();
    zones.clear();
    children.clear();
    setName(newName);
    category = subCategory = 0;
    loopSetSelector = 0;
    selected = alwaysPreload = false;
    std::memset(settingGroups, 0, sizeof settingGroups);
    std::fill(std::begin(polyphony), std::end(polyphony), 16);
    std::fill(std::begin(stealModes), std::end(stealModes), 1);
    viewFlags = 0;
    gain = 1.0f;
    userParams.reset();
    sendEffects.reset();
    insertEffects.reset();
}

void VstSamplerPatch::setName(const char* text)
{
    const std::string_view view = text ? text : "";
    name.assign(view.substr(0, platform::truncatedUtf8Length(view, kMaxNameLength)));
}

VstSamplerPatch* VstSamplerPatch::addChild(const char* childName)
{
    if (getChildCount() >= kMaxChildren)
        return nullptr;
    children.push_back(std::make_unique<VstSamplerPatch>(childName, this));
    return children.back().get();
}

VstSamplerPatch* VstSamplerPatch::getChild(int32_t index) const
{
    return index >= 0 && index < getChildCount() ? children[size_t(index)].get() : nullptr;
}

VsEffectSlots* VstSamplerPatch::getSendEffects(bool create)
{
    if (!sendEffects && create)
        sendEffects = std::make_unique<VsEffectSlots>(4, 0);
    return sendEffects.get();
}

VsEffectSlots* VstSamplerPatch::getInsertEffects(bool create)
{
    if (!insertEffects && create)
        insertEffects = std::make_unique<VsEffectSlots>(4, 4);
    return insertEffects.get();
}

bool VstSamplerPatch::writeToStream(VstFileStream& stream, int32_t ownProgramNumber)
{
    const int64_t start = stream.tell();
    VstStreamSizeField size(stream);
    if (!stream.writeUInt32(kTag) || !size.beginWrite())
        return false;
    bool ok = stream.writeInt32(kVersion) && stream.writeInt32(0) && stream.writeInt32(0) &&
              stream.writeInt32(getChildCount()) && stream.writeInt32(loopSetSelector) &&
              stream.writeInt32(selected ? 1 : 0) && stream.writeInt32(alwaysPreload ? 1 : 0) &&
              stream.writeInt16(kSettingGroups) && stream.writeInt16(kVoiceGroups) && stream.writeInt16(category) &&
              stream.writeInt16(subCategory) && stream.writeInt32(ownProgramNumber);
    for (const auto& group : settingGroups)
        for (double value : group)
            ok = ok && stream.writeDouble(value);
    for (int32_t limit : polyphony)
        ok = ok && stream.writeInt32(limit);
    char field[64] = {};
    std::memcpy(field, name.data(), std::min(name.size(), sizeof field - 1));
    ok = ok && stream.writeAll(field, sizeof field) && stream.writeInt32(viewFlags);
    ok = ok && writeFiller(stream, start + kHeaderSize);
    for (const auto& child : children)
        ok = ok && child->writeToStream(stream, 0);
    ok = ok && stream.writeInt16(0);
    for (int32_t mode : stealModes)
        ok = ok && stream.writeInt32(mode);
    ok = ok && stream.writeInt16(0); // no alternate
    ok = ok && getSendEffects(true)->save(stream) && getInsertEffects(true)->save(stream);
    ok = ok && userParams.writeToStream(stream) && stream.writeFloat(gain);
    return ok && size.endWrite() >= 0;
}

bool VstSamplerPatch::readFromStream(VstFileStream& stream, int32_t oldVoiceGroupCount, int32_t depth)
{
    const int64_t start = stream.tell();
    resetSettings("Default");
    if (depth > kMaxDepth)
        return false;
    uint32_t tag = 0;
    if (!stream.readUInt32(&tag))
        return false;
    if (tag != kTag) {
        if (tag != __builtin_bswap32(kTag))
            return false;
        stream.setByteSwapped(!stream.isByteSwapped());
    }
    VstStreamSizeField size(stream);
    size.beginRead();
    int32_t version = 0, reserved = 0, zoneCount = 0, childCount = 0, value = 0;
    if (!stream.readInt32(&version) || version < 4105 || !stream.readInt32(&reserved) ||
        !stream.readInt32(&zoneCount) || !stream.readInt32(&childCount) || zoneCount < 0 || childCount < 0)
        return false;
    if (!stream.readInt32(&loopSetSelector))
        return false;
    loopSetSelector %= 4;
    if (!stream.readInt32(&value))
        return false;
    selected = value != 0;
    if (!stream.readInt32(&value))
        return false;
    alwaysPreload = value != 0;
    int32_t settingCount = 8, voiceCount = 16;
    if (version < 4108) {
        if (!stream.readInt32(&value))
            return false;
        voiceCount = oldVoiceGroupCount;
        settingCount = oldVoiceGroupCount == 16 ? 8 : 1;
    } else {
        int16_t groups = 0, voices = 0;
        if (!stream.readInt16(&groups) || !stream.readInt16(&voices))
            return false;
        settingCount = groups;
        voiceCount = voices;
    }
    // Counts are checked against the header they must fit in.
    if (settingCount < 0 || voiceCount < 0 || 48 + int64_t(settingCount) * 32 + int64_t(voiceCount) * 4 + 68 > kHeaderSize)
        return false;
    if (!stream.readInt16(&category) || !stream.readInt16(&subCategory) || !stream.readInt32(&programNumber))
        return false;
    for (int32_t g = 0; g < settingCount; ++g)
        for (int32_t v = 0; v < 4; ++v) {
            double number = 0;
            if (!stream.readInt64(&number))
                return false;
            if (g < kSettingGroups)
                settingGroups[g][v] = number;
        }
    for (int32_t g = 0; g < voiceCount; ++g) {
        if (!stream.readInt32(&value))
            return false;
        if (g < kVoiceGroups)
            polyphony[g] = std::clamp(value, 1, 128);
    }
    char field[65] = {};
    if (!stream.readAll(field, 64) || !stream.readInt32(&viewFlags))
        return false;
    setName(field[0] ? std::string(field, strnlen(field, 64)).c_str() : "Default");
    if (start + kHeaderSize > stream.getSize() || stream.seek(start + kHeaderSize, 0) != start + kHeaderSize)
        return false;

    // Zones arrive with the zone records; until then a record that holds
    // zones cannot be read whole.
    if (zoneCount > 0)
        return false;

    VstSamplerPatch scratch("", this);
    for (int32_t c = 0; c < childCount; ++c) {
        VstSamplerPatch* child = addChild("");
        if (!(child ? child : &scratch)->readFromStream(stream, oldVoiceGroupCount, depth + 1))
            return false;
    }
    if (version >= 4110 && version <= 4112)
        return false; // pitch-pattern blocks come with the zone engine
    if (version >= 4113) {
        int16_t former = 0;
        if (stream.readInt16(&former)) {
            for (int32_t g = 0; g < kVoiceGroups; ++g)
                if (!stream.readInt32(&stealModes[g]))
                    return false;
            const int64_t flagAt = stream.tell();
            int16_t alternate = 0;
            if (!stream.readInt16(&alternate))
                return false;
            if (alternate == 1)
                return false; // alternates come with the zone engine
            if (alternate != 0)
                stream.seek(flagAt, 0);
            if (!getSendEffects(true)->restore(stream) || !getInsertEffects(true)->restore(stream))
                return false;
            if (version >= 4115 && !userParams.readFromStream(stream))
                return false;
            if (version >= 4119) {
                float readGain = 1.0f;
                if (!stream.readFloat(&readGain))
                    return false;
                gain = std::isfinite(readGain) ? readGain : 1.0f;
            }
        }
    }
    if (version >= 4116 && !size.skipToEnd())
        return false;
    // A size field that points past the data marks a damaged record.
    if (stream.tell() > stream.getSize())
        return false;
    return true;
}

VstSamplerPatch* VstSamplerPatch::replaceChild(int32_t index, std::unique_ptr<VstSamplerPatch> patch)
{
    if (index < 0 || index >= getChildCount() || !patch)
        return getChild(index);
    patch->parent = this;
    children[size_t(index)] = std::move(patch);
    return children[size_t(index)].get();
}
