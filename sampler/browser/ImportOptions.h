#pragma once
// The settings of one import: where the items go, how the new zones are laid
// onto the keys, and what the drop target already decided.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class VstSampler;
class VstSamplerPatch;

// Key low, key high, velocity low, velocity high.
struct ZoneRange
{
    int32_t keyLow = 36;
    int32_t keyHigh = 36;
    int32_t velocityLow = 0;
    int32_t velocityHigh = 127;
};

class ImportOptions : public CmObject
{
    CM_DECLARE_CLASS(ImportOptions, CmObject)

public:
    enum MappingMode : int32_t
    {
        kMapNone = -1,
        kMapChromatic = 0,
        kMapByNoteName = 1, // laid out by the editor's file loader
        kMapByNumber = 2,   // laid out by the editor's file loader
        kMapWhiteKeys = 3,
        kMapBlackKeys = 4,
        kMapOverlapping = 5,
        kMapVelocity = 6,
    };

    explicit ImportOptions(VstSampler* sampler = nullptr) : sampler(sampler) {}
    ImportOptions(const ImportOptions& other) = default;
    ImportOptions& operator=(const ImportOptions&) = delete;

    // The target when set; else the sampler's current program, or its first
    // selected child when the program itself is not selected.
    VstSamplerPatch* resolveTarget() const;
    // The drop tool-tip: the first key and the mapping.
    void getDescription(FString& text) const;
    static const char* getMappingName(int32_t mode);

    VstSamplerPatch* getTarget() const { return target; }
    void setTarget(VstSamplerPatch* patch) { target = patch; }
    int32_t getMappingMode() const { return mappingMode; }
    void setMappingMode(int32_t mode) { mappingMode = mode; }
    int32_t getKeysPerSample() const { return keysPerSample; }
    void setKeysPerSample(int32_t count) { keysPerSample = count; }
    bool getUseRootKey() const { return useRootKey; }
    void setUseRootKey(bool on) { useRootKey = on; }
    bool getMerge() const { return merge; }
    void setMerge(bool on) { merge = on; }
    bool getCopyZones() const { return copyZones; }
    void setCopyZones(bool on) { copyZones = on; }
    bool isSettled() const { return settled; }
    void setSettled(bool on) { settled = on; }
    // A drop onto the keyboard or the map: one Undo takes the whole import back.
    bool isUndoable() const { return undoable; }
    void setUndoable(bool on) { undoable = on; }
    bool getCreateFolders() const { return createFolders; }
    void setCreateFolders(bool on) { createFolders = on; }
    const ZoneRange& getRange() const { return range; }
    void setRange(const ZoneRange& value) { range = value; }
    VstSampler* getSampler() const { return sampler; }
    void setSampler(VstSampler* value) { sampler = value; }

private:
    VstSamplerPatch* target = nullptr;
    int32_t mappingMode = kMapNone;
    int32_t keysPerSample = 1;
    bool useRootKey = true;
    bool merge = true;
    bool copyZones = true;
    bool settled = false;
    bool undoable = false;
    bool createFolders = false;
    ZoneRange range;
    VstSampler* sampler;
};
