/*
 * Represents a single sound file in the browser tree and lends it a temporary sampler zone for
 * information and audition. getSampleInfo and playPreview both go through getPreviewZone, which
 * makes the zone on first use and keeps it in previewZone. releaseSample or the destructor,
 * whichever comes first, hands it back to its pool. Registration at start-up makes the file-kind
 * list create these nodes.
 */
#include "sampler/browser/AudioFileNode.h"

#include "framework/core/CmContainer.h"
#include "framework/core/FInitializer.h"
#include "sampler/browser/DroppedFileImport.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/browser/VstSampleNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"

AudioFileNode::AudioFileNode(BrowserNode* parent, FPath* path) : FileNode(parent, path)
{
    setChildState(kChildrenLeaf);
}

// Only the base is copied. With a shared previewZone both destructors would delete the same zone.
AudioFileNode::AudioFileNode(const AudioFileNode& other) : FileNode(other) {}

AudioFileNode::~AudioFileNode()
{
    // The page gives the zone back when the selection moves on; a node that
    // goes before that (its folder refreshed or closed) must not leave it.
    if (previewZone && previewZone->pool)
        previewZone->pool->deleteSample(previewZone);
}

tresult AudioFileNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<ISampleNode>(this, iid, kISampleNodeIID, object) ||
        answerInterface<IImportItem>(this, iid, kIImportItemIID, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

VstSample* AudioFileNode::getPreviewZone()
{
    if (previewZone)
        return previewZone;
    VstSampler* sampler = VstPatchNode::importSamplerOf(this);
    VstSamplesPool* pool = sampler ? sampler->getSamplesPool() : nullptr;
    if (!pool)
        return nullptr;
    // When the pool yields no zone the field stays null, so the next call tries again.
    previewZone = pool->newSample(nullptr);
    if (previewZone) {
        const VstPathFromFNPath file(getPath());
        previewZone->setPath(&file);
    }
    return previewZone;
}

bool AudioFileNode::getSampleInfo(SampleInfo& info)
{
    return fillSampleInfo(info, getPreviewZone(), true);
}

bool AudioFileNode::playPreview(VstSampler* sampler, float position, float volume, bool loop)
{
    return playZonePreview(getPreviewZone(), sampler, position, volume, loop);
}

void AudioFileNode::releaseSample(VstSampler* sampler)
{
    if (!previewZone)
        return;
    // The zone goes back to the pool it came from, whichever sampler asks.
    if (previewZone->pool)
        previewZone->pool->deleteSample(previewZone);
    // Cleared after deletion so that the destructor does not delete the zone again and a later
    // getPreviewZone makes a new one.
    previewZone = nullptr;
}

bool AudioFileNode::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    return importFileItems(remaining, next, options);
}

namespace {

BrowserNode* makeAudioFileNode(BrowserNode* parent, FPath* path)
{
    return new AudioFileNode(parent, path);
}

} // namespace

bool registerAudioFileKinds()
{
    // One factory serves the whole run of kinds, which relies on the values from kWave to kRex2
    // being consecutive.
    for (int32_t k = FileNode::kWave; k <= FileNode::kRex2; ++k)
        FileNode::setFileKindFactory(k, &makeAudioFileNode, nullptr);
    return true;
}

namespace {
FInitializer gAudioFileNodeHook(&registerAudioFileKinds, "AudioFileNode");
} // namespace
