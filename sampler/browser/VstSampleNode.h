#pragma once
// The node of one zone of a program inside a program, bank or sample-script
// file: its parent is the program node that reads the program, the node's
// name is the zone's. It shows the zone's sample information, auditions it,
// and offers to locate or search for its sample when that file is missing.
//
// fillSampleInfo and playZonePreview serve every node that stands for a
// zone (zone nodes, audio-file nodes, groove slices).

#include <cstdint>

#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/IImportItem.h"

class VstSample;
class VstSampler;

class VstSampleNode : public BrowserNode, public ISampleNode, public IImportItem
{
    CM_DECLARE_CLASS(VstSampleNode, BrowserNode)
    BROWSER_NODE_UNKNOWN(BrowserNode)

public:
    // The context menu's entries (shown for a zone whose file is missing).
    enum : int32_t
    {
        kLocate = 100,
        kSearchInDirectories = 101,
    };

    // `zoneIndex` is the zone's place in the program its parent loads.
    VstSampleNode(BrowserNode* parent, const char* name, int32_t zoneIndex);
    VstSampleNode(const VstSampleNode& other) = default;
    VstSampleNode& operator=(const VstSampleNode&) = delete;

    int32_t getZoneIndex() const { return zoneIndex; }
    void setZoneIndex(int32_t index) { zoneIndex = index; }
    // The zone of the parent's program at zoneIndex; null when the parent is
    // no program node, its program cannot be read or has no such zone.
    VstSample* getZone() const;

    // BrowserNode
    UBitmap* getIcon() override;
    const char* getTypeName() const override { return "Sample"; }
    void appendContextMenu(UContextMenu* menu) override;
    int32_t notify(FMessage& message) override;

    // ISampleNode: the zone belongs to the parent's program, so nothing is given back.
    bool getSampleInfo(SampleInfo& info) override;
    bool playPreview(VstSampler* sampler, float position, float volume, bool loop) override;
    void releaseSample(VstSampler* sampler) override {}

    // IImportItem
    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;

private:
    int32_t zoneIndex;
};

// Fills what the zone tells of its sample: the file's format, the zone's
// range, and the loop and root key from the file's own instrument record
// when `fileKeyInfo` is set and the file has one, else the zone's. Loop and
// sample ends are last frames (inclusive). Reads the file's header only;
// false without a zone.
bool fillSampleInfo(SampleInfo& info, VstSample* zone, bool fileKeyInfo);

// Starts the sampler's audition of the zone from `position` (a fraction of
// the file's length, clamped to 0..1; 1 and NaN start at frame 0) at the
// gain volume³ (volume clamped to 0..1); the zone keeps the new start.
// False without a zone, a sampler, or when nothing could be started.
bool playZonePreview(VstSample* zone, VstSampler* sampler, float position, float volume, bool loop);
// A preview's gain: the cube of the page's volume, taken within 0..1 (no number is silence).
float previewGain(float volume);
