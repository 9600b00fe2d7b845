/*
 * Answers for one zone of a program shown in the browser: its sample details, a preview, the menu
 * for a missing sample and its import. The node keeps just an index, so requests go through
 * getZone, which has the parent program node load its program and picks the zone from it. The two
 * free functions do the work for any zone handed to them, and both open the audio file through
 * HeaderOnlyLoad, which puts the preview mark back when it leaves scope. Menu commands also need
 * the import page's sampler and its editor, found from the node's root.
 */
#include "sampler/browser/VstSampleNode.h"

#include <cmath>
#include <cstdint>

#include "framework/core/CmContainer.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UContextMenu.h"
#include "sampler/browser/DroppedFileImport.h"
#include "sampler/browser/ImportController.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/SampleAudioFile.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// The zone's audio file opened for its header alone: the busy mark keeps the
// load from preloading frames. The destructor gives an opened file back as
// released on purpose; a file that did not open leaves the zone missing, so
// the search for missing samples still finds it.
class HeaderOnlyLoad
{
public:
    // Remembers whether the zone was already marked, so that ending this load does not clear a
    // mark that was set before it.
    explicit HeaderOnlyLoad(VstSample& zone) : zone(zone), wasBusy((zone.state & VstSample::kStatePreview) != 0)
    {
        zone.setStateBit(VstSample::kStatePreview, true);
        zone.loadSample(false);
        opened = file() != nullptr;
    }
    ~HeaderOnlyLoad()
    {
        zone.setStateBit(VstSample::kStatePreview, wasBusy);
        if (opened)
            zone.releaseAudio(true);
    }
    HeaderOnlyLoad(const HeaderOnlyLoad&) = delete;
    HeaderOnlyLoad& operator=(const HeaderOnlyLoad&) = delete;

    SampleAudioFile* file() const
    {
        return zone.audioFile && zone.audioFile->isOpen() ? zone.audioFile : nullptr;
    }

private:
    VstSample& zone;
    bool wasBusy;
    bool opened = false;
};

int32_t wholeFrame(double frame)
{
    // Written as a negated test so that NaN, which fails the comparison, also gives 0; 12.9 gives
    // 12.
    if (!(frame > 0.0))
        return 0;
    // Frames from 2147483647 up are held at INT32_MAX, since converting an out-of-range double to
    // int32_t is undefined.
    return frame < 2147483647.0 ? int32_t(frame) : INT32_MAX;
}

// A loop's last frame from its exclusive end, never before its start.
int32_t lastLoopFrame(int32_t start, int64_t end)
{
    // Worked in 64 bits, so the subtraction does not wrap for a 32-bit end. Start 100 and end 200
    // give 199, while an empty loop with start and end 0 gives -1 and falls back to 0.
    const int64_t last = end - 1;
    return last < start ? start : int32_t(last);
}

ImportController* importControllerOf(BrowserNode& node)
{
    auto* root = cmCast<RootNode>(node.getRoot());
    return root ? cmCast<ImportController>(root->getAttribute("ImportController")) : nullptr;
}

} // namespace

bool fillSampleInfo(SampleInfo& info, VstSample* zone, bool fileKeyInfo)
{
    if (!zone)
        return false;
    HeaderOnlyLoad load(*zone);
    SampleAudioFile* file = load.file();
    if (file) {
        info.channels = uint8_t(file->getChannelCount());
        info.bitsPerSample = uint8_t(file->getBitsPerSample());
        info.sampleRate = file->getSampleRate();
    } else {
        // Zero channels tells that no file opened; sample rate and bit depth then keep what the
        // caller passed in.
        info.channels = 0;
    }
    info.sampleStart = wholeFrame(zone->sampleStart);
    info.sampleEnd = wholeFrame(zone->sampleEnd); // already the last frame that plays
    // Both sources give the loop's last frame: the file's record and the
    // zone keep ends one past it.
    const AudioKeyInfo* keys = file && fileKeyInfo && file->getKeyInfo().hasInfo ? &file->getKeyInfo() : nullptr;
    if (keys) {
        info.rootKey = uint8_t(keys->rootKey);
        info.loopOn = keys->sustainLoopMode == 1 ? 1 : 0;
        info.loopStart = keys->sustainLoopStart;
        info.loopEnd = lastLoopFrame(keys->sustainLoopStart, keys->sustainLoopEnd);
        info.fineTune = keys->detune;
    } else {
        const VstSampleLoop& loop = zone->loops[0];
        info.rootKey = uint8_t(zone->rootKey);
        // The zone's key is marked as known when the caller asked for the zone's own values; a
        // caller who wanted the file's record and got this fallback has it marked as not known.
        info.hasRootKey = !fileKeyInfo;
        info.loopOn = loop.mode == VstSampleLoop::kModeContinuous ? 1 : 0;
        info.loopStart = wholeFrame(loop.start);
        info.loopEnd = lastLoopFrame(info.loopStart, wholeFrame(loop.end));
        info.fineTune = 0;
    }
    return true;
}

bool playZonePreview(VstSample* zone, VstSampler* sampler, float position, float volume, bool loop)
{
    if (!zone || !sampler)
        return false;
    // The page's controls run 0..1; a position outside (or no number) is
    // taken to the nearest end.
    const double where = std::isnan(position) ? 0.0 : std::fmin(std::fmax(double(position), 0.0), 1.0);
    {
        // The inner scope ends before the audition starts: by then the destructor has restored the
        // preview mark and released the file opened for its header, so auditionZone does not meet
        // the zone in that state.
        HeaderOnlyLoad load(*zone);
        if (SampleAudioFile* file = load.file()) {
            const int64_t frames = file->getFrameCount();
            // With 1000 frames, position 0.25 starts at frame 250; position 1 gives 1000, which is
            // past the last frame 999, so it starts at 0. A file of no frames also ends at 0.
            const double start = std::floor(double(frames) * where);
            zone->setSampleStart(start < double(frames) ? start : 0.0);
        }
    }
    return sampler->auditionZone(zone, previewGain(volume), loop);
}

float previewGain(float volume)
{
    const float level = std::isnan(volume) ? 0.0f : std::fmin(std::fmax(volume, 0.0f), 1.0f);
    return level * level * level;
}

// ---- VstSampleNode ----

VstSampleNode::VstSampleNode(BrowserNode* parent, const char* name, int32_t zoneIndex)
    : BrowserNode(parent, name), zoneIndex(zoneIndex)
{
    setChildState(kChildrenLeaf);
}

tresult VstSampleNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<ISampleNode>(this, iid, kISampleNodeIID, object) ||
        answerInterface<IImportItem>(this, iid, kIImportItemIID, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

VstSample* VstSampleNode::getZone() const
{
    auto* program = cmCast<VstPatchNode>(getParent());
    VstSamplerPatch* patch = program ? program->loadProgram() : nullptr;
    return patch ? patch->getSample(zoneIndex) : nullptr;
}

UBitmap* VstSampleNode::getIcon()
{
    return lookupIcon("sampleIcon");
}

void VstSampleNode::appendContextMenu(UContextMenu* menu)
{
    VstSample* zone = menu ? getZone() : nullptr;
    // Zones whose audio is loaded or whose file exists need no search; a zone with no path at all
    // does get the entries.
    if (!zone || zone->loaded || (zone->path && zone->path->exists()))
        return;
    menu->addItem(translateText("Locate..."), kLocate, this);
    menu->addItem(translateText("Search in Directories..."), kSearchInDirectories, this);
}

int32_t VstSampleNode::notify(FMessage& message)
{
    if (!message.isNamed("MenuSelect"))
        return 0;
    VstSample* zone = getZone();
    PatchTreeNode* program = zone && zone->owner ? zone->owner->getProgram() : nullptr;
    ImportController* controller = importControllerOf(*this);
    VstSampler* sampler = VstPatchNode::importSamplerOf(this);
    // The editor is asked to work on zones of its own sampler's pool, so a zone from another pool
    // drops the sampler and the command ends with -1 below.
    if (sampler && zone && zone->pool != sampler->getSamplesPool())
        sampler = nullptr;
    auto* editor = sampler ? dynamic_cast<TesselEditor*>(sampler->getEditor()) : nullptr;
    if (!program || !editor)
        return -1;
    VstSamplesPool* pool = sampler->getSamplesPool();
    // The pool points at the zone's program just while the command runs; leave the switch by
    // break, not return, or the reset after it is skipped.
    pool->setPatch(program);
    int32_t answer = 0;
    switch (message.getIntAttribute("Tag")) {
    case kLocate:
        editor->locateOrReplaceSample(zone, true, true, false);
        if (controller)
            controller->refreshSampleInfo();
        editor->onProgramChanged(kVsEditZoneChanged);
        answer = 1;
        break;
    case kSearchInDirectories:
        editor->searchSamples(zone, true);
        editor->changed(kVsEditZoneChanged);
        if (controller)
            controller->refreshSampleInfo();
        answer = 1;
        break;
    default:
        break;
    }
    pool->setPatch(nullptr);
    return answer;
}

bool VstSampleNode::getSampleInfo(SampleInfo& info)
{
    return fillSampleInfo(info, getZone(), false);
}

bool VstSampleNode::playPreview(VstSampler* sampler, float position, float volume, bool loop)
{
    return playZonePreview(getZone(), sampler, position, volume, loop);
}

bool VstSampleNode::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    return importZoneItems(remaining, next, options);
}
