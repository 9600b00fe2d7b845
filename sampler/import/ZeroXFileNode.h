#pragma once
// The browser's nodes of a Zero-X groove file: the file opens into one node
// per slice (from one marker to the next). A slice node is a sample: it shows
// its information and plays its frames as a preview. Dropping the file node
// imports every slice, dropping slice nodes imports those slices, as zones
// on consecutive keys.

#include <cstdint>

#include "sampler/browser/FileNode.h"
#include "sampler/browser/IImportItem.h"

class VstSample;
class ZeroXFile;

class ZeroXFileNode : public FileNode, public IImportItem
{
    CM_DECLARE_CLASS(ZeroXFileNode, FileNode)
    BROWSER_NODE_UNKNOWN(FileNode)

public:
    // Takes over the caller's reference to the path.
    ZeroXFileNode(BrowserNode* parent, FPath* path);
    // A copy shares the reader.
    ZeroXFileNode(const ZeroXFileNode& other);
    ZeroXFileNode& operator=(const ZeroXFileNode&) = delete;
    ~ZeroXFileNode() override;

    // The groove file read on first use; null while it cannot be read (the
    // next call tries again). Only native paths are read.
    ZeroXFile* getReader();

    // BrowserNode: one slice node per slice, in marker order.
    void getSubNodes(CmContainer& list) override;

    // IImportItem: every groove file of the batch, all its slices.
    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;

private:
    ZeroXFile* reader = nullptr;
};

class ZeroXSliceNode : public BrowserNode, public ISampleNode, public IImportItem
{
    CM_DECLARE_CLASS(ZeroXSliceNode, BrowserNode)
    BROWSER_NODE_UNKNOWN(BrowserNode)

public:
    ZeroXSliceNode(ZeroXFileNode* parent, const char* name, int32_t sliceIndex);
    // A copy shares the zone.
    ZeroXSliceNode(const ZeroXSliceNode& other);
    ZeroXSliceNode& operator=(const ZeroXSliceNode&) = delete;
    ~ZeroXSliceNode() override;

    int32_t getSliceIndex() const { return sliceIndex; }
    // The zone the node shows and plays, made on first use in the pool of
    // the sampler of the import page under the node's root: on key base key
    // (36 without one) + the slice's index, playing the slice's frames. Null
    // without a reader, an import page, an audio file or when the slice is
    // empty in that file.
    VstSample* getPreviewZone();

    // BrowserNode
    UBitmap* getIcon() override;
    const char* getTypeName() const override { return "Sample"; }

    // ISampleNode: the preview plays from the slice's start, whatever the
    // position; the zone stays until the node goes.
    bool getSampleInfo(SampleInfo& info) override;
    bool playPreview(VstSampler* sampler, float position, float volume, bool loop) override;
    void releaseSample(VstSampler* sampler) override {}

    // IImportItem: the batch's slices of this node's file; the slices of
    // other files are left for their own first slice.
    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;

private:
    int32_t sliceIndex;
    VstSample* previewZone = nullptr;
};

// Kind "zgr" of the file-kind list.
bool registerZeroXFileKind();
