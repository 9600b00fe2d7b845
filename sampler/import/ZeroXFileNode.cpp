/*
 * Puts a groove file in the browser as a parent node with one child per slice. The file node reads
 * the groove on first need and keeps it, and the slice nodes reach it through their parent,
 * holding just an index into its markers. Both import methods end in importGroove, with null for a
 * whole file or a list of indexes for dropped slices. The preview zone is built with the helpers
 * the import uses, grooveBaseKey and grooveSliceFrames, so a slice sounds the same frames before
 * and after the drop.
 */
#include "sampler/import/ZeroXFileNode.h"

#include <new>
#include <vector>

#include "framework/core/CmContainer.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FPath.h"
#include "sampler/browser/ImportOptions.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/browser/VstSampleNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/ZeroXFile.h"
#include "sampler/import/ZeroXImport.h"
#include "sampler/plugin/VstSampler.h"

// ---- ZeroXFileNode ----

ZeroXFileNode::ZeroXFileNode(BrowserNode* parent, FPath* path) : FileNode(parent, path)
{
    // Set without opening the file: the groove is read when getSubNodes or a slice needs it.
    setChildState(kChildrenOne);
}

ZeroXFileNode::ZeroXFileNode(const ZeroXFileNode& other) : FileNode(other), reader(other.reader)
{
    // The copy takes a reference of its own, because each destructor gives one back.
    if (reader)
        reader->addReference();
}

ZeroXFileNode::~ZeroXFileNode()
{
    if (reader)
        reader->removeReference();
}

tresult ZeroXFileNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<IImportItem>(this, iid, kIImportItemIID, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

// The field is filled before the read and reset when the read fails, so a non-null reader is a
// groove that was read successfully. The slice nodes rely on that.
ZeroXFile* ZeroXFileNode::getReader()
{
    if (reader)
        return reader;
    const FPath* path = getPath();
    // The type is checked first because VstPathFromFNPath converts this kind of path.
    if (!path || !path->isTypeOf("FNPath"))
        return nullptr;
    reader = new (std::nothrow) ZeroXFile();
    if (!reader)
        return nullptr;
    const VstPathFromFNPath file(path);
    if (!reader->read(file)) {
        reader->removeReference();
        reader = nullptr;
    }
    return reader;
}

void ZeroXFileNode::getSubNodes(CmContainer& list)
{
    ZeroXFile* groove = getReader();
    if (!groove)
        return;
    // The last marker only ends the last slice: five markers give slices 0 to 3, and a groove with
    // one marker or none gives no nodes.
    for (int32_t s = 0; s + 1 < groove->getMarkerCount(); ++s)
        BrowserNode::appendNew(list, new ZeroXSliceNode(this, groove->getMarker(s)->name.c_str(), s));
}

// One call takes the groove files out of the batch and hands on everything else, null items
// included, through `next`.
bool ZeroXFileNode::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    for (int32_t i = 0; i < remaining.count(); ++i) {
        CmObject* item = remaining.at(i);
        auto* file = item && item->isTypeOf(kClassName) ? static_cast<ZeroXFileNode*>(item) : nullptr;
        if (!file) {
            next.add(item);
            continue;
        }
        if (const FPath* path = file->getPath()) {
            // A fresh copy for each file, since importGroove writes its start key into the range.
            // Without it the base key of one groove would carry over to the next.
            ZoneRange range = options.getRange();
            importGroove(*path, options.resolveTarget(), options.getSampler(), range, options.getMerge(), nullptr);
        }
    }
    return true;
}

// ---- ZeroXSliceNode ----

ZeroXSliceNode::ZeroXSliceNode(ZeroXFileNode* parent, const char* name, int32_t sliceIndex)
    : BrowserNode(parent, name), sliceIndex(sliceIndex)
{
    setChildState(kChildrenLeaf);
}

ZeroXSliceNode::ZeroXSliceNode(const ZeroXSliceNode& other)
    : BrowserNode(other), sliceIndex(other.sliceIndex), previewZone(other.previewZone)
{
    if (previewZone)
        previewZone->addReference();
}

// Copies share the zone, so the count decides: of two nodes holding it, the first to go drops a
// reference and the second hands the zone to deleteSample. A zone without a pool is just released.
ZeroXSliceNode::~ZeroXSliceNode()
{
    if (!previewZone)
        return;
    // The last node that holds the zone gives it back to its pool.
    if (previewZone->getRefCount() > 1 || !previewZone->pool)
        previewZone->removeReference();
    else
        previewZone->pool->deleteSample(previewZone);
}

tresult ZeroXSliceNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<ISampleNode>(this, iid, kISampleNodeIID, object) ||
        answerInterface<IImportItem>(this, iid, kIImportItemIID, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

UBitmap* ZeroXSliceNode::getIcon()
{
    return lookupIcon("sampleIcon");
}

// Walks from the parent's groove to the sampler, its pool and the audio file. A link missing on
// the way returns null without storing anything, so a later call tries again.
VstSample* ZeroXSliceNode::getPreviewZone()
{
    if (previewZone)
        return previewZone;
    auto* file = cmCast<ZeroXFileNode>(getParent());
    ZeroXFile* groove = file ? file->getReader() : nullptr;
    VstSampler* sampler = groove ? VstPatchNode::importSamplerOf(this) : nullptr;
    VstSamplesPool* pool = sampler ? sampler->getSamplesPool() : nullptr;
    if (!pool)
        return nullptr;
    // Asked for quietly, as this runs when a node is merely shown; the import passes true.
    VstPath* wave = groove->findWaveFile(false);
    if (!wave)
        return nullptr;
    // A slice that is empty in the audio file has nothing to show or play.
    int64_t start = 0, end = 0;
    // The slice is tested before newSample, so an empty one takes no zone from the pool.
    if (grooveSliceFrames(*groove, sliceIndex, grooveAudioFrames(*wave), start, end) &&
        (previewZone = pool->newSample(nullptr))) {
        const int32_t baseKey = grooveBaseKey(*groove);
        // Keys wrap at the top of the keyboard: base key 120 and slice 10 give 130 % 128 = 2.
        const int32_t key = ((baseKey >= 0 ? baseKey : 36) + sliceIndex) % 128;
        VstSample::KeyRecord keys{key, key, 0, 127};
        if (previewZone->setSampleFile(wave, &keys, false, false)) {
            previewZone->loadSample(false);
            previewZone->resetLoops();
            previewZone->setSampleRange(double(start), double(end), previewZone->getRangeValue());
            previewZone->setRanges(VstSample::Ranges{key, key, 0, 127}, key);
            previewZone->releaseAudio(false);
        }
    }
    // The reference from findWaveFile is given back whether or not a zone was made.
    wave->removeReference();
    return previewZone;
}

// With markers at 1000 and 2000 the zone's range is 1000 to 2000 and the reported end is 1999.
bool ZeroXSliceNode::getSampleInfo(SampleInfo& info)
{
    if (!fillSampleInfo(info, getPreviewZone(), false))
        return false;
    // The slice's zone ends at the next marker, one past its last frame.
    if (info.sampleEnd > info.sampleStart)
        --info.sampleEnd;
    return true;
}

bool ZeroXSliceNode::playPreview(VstSampler* sampler, float, float volume, bool loop)
{
    VstSample* zone = getPreviewZone();
    if (!zone || !sampler)
        return false;
    return sampler->auditionZone(zone, previewGain(volume), loop);
}

// Slices of one file go into a single importGroove call. Without merge that call empties the
// program, so importing them one by one into the same program would remove those placed before.
// The order of the batch does not matter, since the importer walks the markers.
bool ZeroXSliceNode::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    std::vector<int32_t> slices;
    for (int32_t i = 0; i < remaining.count(); ++i) {
        CmObject* item = remaining.at(i);
        auto* slice = item && item->isTypeOf(kClassName) ? static_cast<ZeroXSliceNode*>(item) : nullptr;
        // Parents are compared by pointer, so the same file opened under two nodes counts as two
        // files.
        if (slice && slice->getParent() == getParent())
            slices.push_back(slice->sliceIndex);
        else
            next.add(item);
    }
    if (slices.empty())
        return false;
    auto* file = cmCast<ZeroXFileNode>(getParent());
    if (const FPath* path = file ? file->getPath() : nullptr) {
        ZoneRange range = options.getRange();
        importGroove(*path, options.resolveTarget(), options.getSampler(), range, options.getMerge(), &slices);
    }
    return true;
}

// ---- The file kind ----

namespace {

BrowserNode* makeZeroXFileNode(BrowserNode* parent, FPath* path)
{
    return new ZeroXFileNode(parent, path);
}

// Hands the registration to the framework, which is how this kind gets its factory without a call
// from the code here.
FInitializer gZeroXFileNodeHook(&registerZeroXFileKind, "ZeroXFileNode");

} // namespace

bool registerZeroXFileKind()
{
    return FileNode::setFileKindFactory(FileNode::kZeroXGroove, &makeZeroXFileNode, nullptr);
}
