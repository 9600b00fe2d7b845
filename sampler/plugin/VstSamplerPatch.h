#pragma once
// A node of the program tree: the root, the 128 programs below it and their
// folders, with what a program owns (effect slots, user parameters, voice
// group settings) and its binary record "TePa". Limits are silent: a 129th
// child is not added.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sampler/effects/VsEffectSlots.h"
#include "sampler/plugin/VsUserParamSet.h"

class VstFileStream;
class VstSample;

class VstSamplerPatch
{
public:
    static constexpr int32_t kMaxChildren = 128;
    static constexpr std::size_t kMaxNameLength = 63;
    static constexpr int32_t kVoiceGroups = 16;
    static constexpr int32_t kSettingGroups = 8;
    static constexpr uint32_t kTag = 0x54655061; // "TePa"
    static constexpr int32_t kVersion = 4128;
    static constexpr int32_t kHeaderSize = 2048;

    explicit VstSamplerPatch(const char* name, VstSamplerPatch* parent = nullptr);
    ~VstSamplerPatch();

    const std::string& getName() const { return name; }
    void setName(const char* text);
    VstSamplerPatch* getParent() const { return parent; }

    // Adds a new child; null when the limit is reached.
    VstSamplerPatch* addChild(const char* childName);
    int32_t getChildCount() const { return int32_t(children.size()); }
    VstSamplerPatch* getChild(int32_t index) const;
    // Puts the patch in place of child `index` (which is deleted); the new child.
    VstSamplerPatch* replaceChild(int32_t index, std::unique_ptr<VstSamplerPatch> patch);
    // ---- Zones ----
    int32_t getSampleCount() const { return int32_t(zones.size()); }
    VstSample* getSample(int32_t index) const;
    // Appends a zone the patch then owns; false (the zone untouched) when null, already held or the patch is full.
    bool addSample(VstSample* zone);
    static constexpr int32_t kMaxZones = 2048;

    // Whether the patch holds zones or folders.
    bool isUsed() const { return !children.empty() || !zones.empty(); }
    // Back to a fresh patch of the given name: no folders, default settings.
    void resetSettings(const char* newName);

    bool writeToStream(VstFileStream& stream, int32_t ownProgramNumber);
    // Voice-group count that records of the oldest versions stand for.
    bool readFromStream(VstFileStream& stream, int32_t oldVoiceGroupCount = 16, int32_t depth = 0);

    int16_t category = 0;
    int16_t subCategory = 0;
    int32_t programNumber = 0;
    int32_t loopSetSelector = 0;
    bool selected = false;
    bool alwaysPreload = false;
    double settingGroups[kSettingGroups][4] = {};
    int32_t polyphony[kVoiceGroups];
    int32_t stealModes[kVoiceGroups];
    int32_t viewFlags = 0;
    float gain = 1.0f;
    VsUserParamSet userParams;

    VsEffectSlots* getSendEffects(bool create);
    VsEffectSlots* getInsertEffects(bool create);

private:
    std::string name;
    VstSamplerPatch* parent;
    std::vector<VstSample*> zones;
    std::vector<std::unique_ptr<VstSamplerPatch>> children;
    std::unique_ptr<VsEffectSlots> sendEffects;
    std::unique_ptr<VsEffectSlots> insertEffects;
};

// Process-wide filler of reserved areas: byte 0 is 255, the rest drawn from
// the classic generator, refilled before each use.
const uint8_t* refillFillerTable();
constexpr int32_t kFillerTableSize = 32760;
bool writeFiller(VstFileStream& stream, int64_t untilPosition);
