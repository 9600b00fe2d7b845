#pragma once
// The node of one WAVE, AIFF, AIFC, REX or REX2 file. For its information
// and audition it makes a zone of its own in the samples pool of the import
// page's sampler, which the page gives back (releaseSample) when the
// selection moves on; a node that goes first gives it back itself.

#include <cstdint>

#include "sampler/browser/FileNode.h"
#include "sampler/browser/IImportItem.h"

class VstSample;
class VstSamplesPool;

class AudioFileNode : public FileNode, public ISampleNode, public IImportItem
{
    CM_DECLARE_CLASS(AudioFileNode, FileNode)
    BROWSER_NODE_UNKNOWN(FileNode)

public:
    // Takes over the caller's reference to the path.
    AudioFileNode(BrowserNode* parent, FPath* path);
    // A copy starts without a zone.
    AudioFileNode(const AudioFileNode& other);
    AudioFileNode& operator=(const AudioFileNode&) = delete;
    ~AudioFileNode() override;

    // The node's zone, made on first use in the pool of the sampler of the
    // import page under the node's root; null without one.
    VstSample* getPreviewZone();

    // BrowserNode
    const char* getTypeName() const override { return "Audio File"; }

    // ISampleNode
    bool getSampleInfo(SampleInfo& info) override;
    bool playPreview(VstSampler* sampler, float position, float volume, bool loop) override;
    // Deletes the zone from the sampler's pool.
    void releaseSample(VstSampler* sampler) override;

    // IImportItem
    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;

private:
    VstSample* previewZone = nullptr;
    // The pool the zone was made in.
    VstSamplesPool* previewPool = nullptr;
};

// Kinds "wav", "aiff", "aifc", "rex" and "rx2" of the file-kind list.
bool registerAudioFileKinds();
