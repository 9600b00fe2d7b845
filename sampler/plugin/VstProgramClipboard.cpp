/*
 * Copies, cuts, pastes and resets zones and folders, and keeps one program snapshot for undo. A
 * copy goes two ways in a single pass: as duplicated zones into internalCopy, and as XML text onto
 * the system clipboard. Paste looks for its own originator line in that text to decide between
 * importing the XML and assigning internalCopy. Methods that change zones call takeUndoSnapshot
 * before the change, and undo swaps the snapshot with the live program, so calling it again
 * reverses it.
 */
#include "sampler/plugin/VstProgramClipboard.h"

#include <cstdio>
#include <cstdlib>

#include "sampler/engine/Alternate.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/RegionXml.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// Bounds each recursive walk here; the top patch is depth 0, and folders deeper than 64 are passed
// over.
constexpr int32_t kMaxCopyDepth = 64;

// A zone that belongs to a pool goes back through it; one without a pool only gives up its
// reference. Null is accepted.
void freeZone(VstSample* zone)
{
    if (!zone)
        return;
    if (zone->pool)
        zone->pool->deleteSample(zone);
    else
        zone->removeReference();
}

// Every selected zone below the patch, folders first.
template <typename Visit>
void forSelectedBelow(VstSamplerPatch& patch, const Visit& visit, int32_t depth = 0)
{
    if (depth > kMaxCopyDepth)
        return;
    for (int32_t i = 0; i < patch.getChildCount(); ++i)
        forSelectedBelow(*patch.getChild(i), visit, depth + 1);
    // A folder's own selection plays no part: a selected zone in an unselected folder is visited
    // too.
    for (int32_t i = 0; i < patch.getSampleCount(); ++i)
        if (VstSample* zone = patch.getSample(i); zone->isSelected())
            visit(zone);
}

// The slots go over through their stored form; the target's are made only when there is something to restore.
template <typename Make>
void copyEffectSlots(VsEffectSlots& source, const Make& makeTarget)
{
    VstMemoryStream stream;
    if (source.save(stream)) {
        // Saving leaves the stream at its end, and restore has to read from the start.
        stream.rewind();
        makeTarget()->restore(stream);
    }
}

// The place of a zone in a program, own zones before each folder's; -1 when
// it is not there. A copy of the program has the same zone at the same place.
int32_t zoneOrdinal(const VstSamplerPatch& patch, const VstSample* zone, int32_t& counted, int32_t depth = 0)
{
    // `counted` runs on through the whole walk and must start at 0. With three zones in the
    // program and two in its first folder, the folder's second zone has place 4.
    if (depth > kMaxCopyDepth)
        return -1;
    for (int32_t i = 0; i < patch.getSampleCount(); ++i, ++counted)
        if (patch.getSample(i) == zone)
            return counted;
    for (int32_t i = 0; i < patch.getChildCount(); ++i)
        if (const int32_t found = zoneOrdinal(*patch.getChild(i), zone, counted, depth + 1); found >= 0)
            return found;
    return -1;
}

// The reverse of zoneOrdinal, so both must walk in the same order. Place 4 with three own zones
// leaves 1, the second zone of the first folder. `left` is used up on the way.
VstSample* zoneAtOrdinal(const VstSamplerPatch& patch, int32_t& left, int32_t depth = 0)
{
    if (depth > kMaxCopyDepth)
        return nullptr;
    if (left < patch.getSampleCount())
        return patch.getSample(left);
    left -= patch.getSampleCount();
    for (int32_t i = 0; i < patch.getChildCount(); ++i)
        if (VstSample* found = zoneAtOrdinal(*patch.getChild(i), left, depth + 1))
            return found;
    return nullptr;
}

} // namespace

// ---- PlatformClipboard ---------------------------------------------------------------

bool PlatformClipboard::hasText() const
{
    return hasClipboardText();
}

void PlatformClipboard::clear()
{
    clearClipboard();
}

std::string PlatformClipboard::getText() const
{
    char* text = nullptr;
    const int32_t length = getClipboardText(&text);
    std::string result;
    if (text && length > 0)
        result.assign(text, size_t(length));
    // The text buffer belongs to the caller of getClipboardText; it is freed here even when
    // nothing was copied from it, and freeing null does nothing.
    std::free(text);
    return result;
}

bool PlatformClipboard::setText(const std::string& text)
{
    return setClipboardText(text.c_str());
}

// ---- VstSamplerClipboard ---------------------------------------------------------------

VstSamplerClipboard::VstSamplerClipboard(VstSampler* owner) : sampler(owner)
{
    VstSamplesPool* pool = sampler ? sampler->getSamplesPool() : nullptr;
    // Both patches use the sampler's own pool and lie outside its programs. undo later installs
    // the snapshot as a real program, which is why it gets the root's output channel count as
    // well.
    internalCopy = std::make_unique<VstSamplerPatch>("Default", nullptr, pool);
    undoSnapshot = std::make_unique<VstSamplerPatch>("Default", nullptr, pool);
    if (VstSamplerPatch* root = sampler ? sampler->getRootPatch() : nullptr) {
        internalCopy->setOutputChannelCount(root->getOutputChannelCount());
        undoSnapshot->setOutputChannelCount(root->getOutputChannelCount());
    }
}

VstSamplerClipboard::~VstSamplerClipboard()
{
    // The copied zone lies in no patch, so nothing else would free it.
    freeZone(zoneCopy);
}

// The object's address makes the line differ between clipboards alive in one process, which is how
// paste tells its own text from another's.
std::string VstSamplerClipboard::originatorLine() const
{
    char line[96];
    std::snprintf(line, sizeof line, "<originator>%s %p</originator>", "Tessel", static_cast<const void*>(this));
    return line;
}

void VstSamplerClipboard::resetInternalCopy()
{
    internalCopy->resetSettings("Default");
}

// Duplicates the selected zones of `source` into `target` and describes them in `text`, when
// given, during the same walk. Settings of the patch travel along even if none of its zones is
// selected.
void VstSamplerClipboard::copySelection(VstSamplerPatch& source, VstSamplerPatch& target, std::string* text,
                                        int32_t depth)
{
    if (depth > kMaxCopyDepth)
        return;
    // Kept for the end of the method, so the closing tag is written exactly when the opening one
    // was.
    const bool opened = source.selected && text;
    if (opened) {
        *text += "<folder name=\"";
        appendXmlEscaped(*text, source.getName().c_str());
        *text += "\">";
    }
    target.setAlwaysPreload(source.alwaysPreload);
    target.setAlwaysInRam(source.isAlwaysInRam());
    for (int32_t i = 0; i < source.getSampleCount(); ++i) {
        VstSample* zone = source.getSample(i);
        if (!zone->isSelected())
            continue;
        VstSample* copy = zone->duplicate();
        if (!copy)
            continue;
        // Past the limit, zones are still copied but no longer described, so the text may hold
        // fewer zones than internalCopy.
        if (text && text->size() < kRegionLimit)
            writeRegionXml(*copy, *text, i);
        copy->setSelected(false);
        // A copy the target refuses has no owner and would leak.
        if (!target.addSample(copy))
            freeZone(copy);
    }
    for (int32_t g = 0; g < VstSamplerPatch::kVoiceGroups; ++g)
        target.polyphony[g] = source.polyphony[g];
    if (Alternate* alternate = source.getAlternate(false))
        target.editAlternate([alternate](Alternate& own) { own.assign(*alternate); });
    // Slots are copied only into a target that has none. Unselected children write into this same
    // target, so the outermost patch that has slots wins.
    if (VsEffectSlots* inserts = source.getInsertEffects(false); inserts && !target.getInsertEffects(false))
        copyEffectSlots(*inserts, [&] { return target.getInsertEffects(true); });
    if (VsEffectSlots* sends = source.getSendEffects(false); sends && !target.getSendEffects(false))
        copyEffectSlots(*sends, [&] { return target.getSendEffects(true); });
    for (int32_t i = 0; i < source.getChildCount(); ++i) {
        VstSamplerPatch* child = source.getChild(i);
        if (child->selected) {
            // A selected child becomes a folder of its own; if that folder cannot be made, its
            // content is left out.
            if (VstSamplerPatch* folder = target.addFolder())
                copySelection(*child, *folder, text, depth + 1);
        } else {
            // An unselected folder's selected content lands in the target itself.
            copySelection(*child, target, text, depth + 1);
        }
    }
    // Follows the children, as does the name below: an unselected child has written its own into
    // this same target, and the outer patch must have the last word.
    target.takeUserParams(source);
    if (opened)
        *text += "</folder>\r\n";
    target.setName(source.getName().c_str());
}

void VstSamplerClipboard::copy(VstSamplerPatch* patch)
{
    // Both clipboards are emptied first, so a copy without a source leaves nothing old to paste. A
    // null patch means the root patch.
    systemClipboard.clear();
    resetInternalCopy();
    VstSamplerPatch* source = patch ? patch : sampler ? sampler->getRootPatch() : nullptr;
    if (!source)
        return;
    std::string text;
    text.reserve(patch && patch->getTotalSampleCount() >= kLargeZoneCount ? kLargeTextCapacity : kTextCapacity);
    text += "<?xml version=\"1.0\"?><vst-xml version=\"1.0\">";
    text += originatorLine();
    copySelection(*source, *internalCopy, &text, 0);
    text += "</vst-xml>";
    systemClipboard.setText(text);
    // The move empties `text`, so it has to follow setText.
    lastDocument = std::move(text);
}

void VstSamplerClipboard::cut(VstSamplerPatch* patch, bool withUndo)
{
    copy(patch);
    // This clears the system clipboard that copy has just filled, so a paste after a cut works
    // from internalCopy.
    deleteSelection(patch, withUndo);
}

// With a patch, only its selection goes; with null, the selection in every program. In the null
// case the snapshot records no program, so undo then answers false.
void VstSamplerClipboard::deleteSelection(VstSamplerPatch* patch, bool withUndo)
{
    systemClipboard.clear();
    if (!sampler)
        return;
    if (withUndo)
        takeUndoSnapshot(patch);
    if (patch) {
        sampler->deleteSelection(patch, true);
        patch->clear(true);
        return;
    }
    for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p) {
        VstSamplerPatch* program = sampler->getProgramPatch(p);
        if (!program)
            continue;
        sampler->deleteSelection(program, true);
        // Fetched without creating, so a program that has no alternate does not get one merely to
        // have it emptied.
        if (program->getAlternate(false))
            program->editAlternate([](Alternate& own) { own.removeAllSteps(); });
        // A program that still holds zones keeps the name its user gave it.
        if (!program->isUsed()) {
            char name[32];
            std::snprintf(name, sizeof name, "Program %d", p + 1);
            sampler->setPatchName(program, name);
        }
    }
    sampler->applyAllChannels();
}

bool VstSamplerClipboard::paste(VstSamplerPatch* patch, const int32_t* placement, bool replace, bool adoptName)
{
    if (!sampler)
        return false;
    VstSamplerPatch* target = patch ? patch : sampler->getEditPatch();
    if (systemClipboard.hasText()) {
        const std::string text = systemClipboard.getText();
        // Text without our originator line comes from elsewhere and is imported as XML. Our own
        // text is passed over in favour of internalCopy.
        if (target && text.find(originatorLine()) == std::string::npos) {
            VstSamplerXMLParser::Position position;
            if (placement)
                position = {placement[0], placement[1], placement[2], placement[3]};
            if (IVsEditor* controller = sampler->getEditorController()) {
                // A key marked in the editor overrides the one from `placement`; -1 means none is
                // marked.
                const int32_t key = controller->getMarkedKey();
                if (key != -1)
                    position.key = position.secondKey = key;
            }
            // If the import fails, the method goes on and tries internalCopy.
            if (importRegionXml(*target, text.c_str(), int32_t(text.size()), &position, true, sampler))
                return true;
        }
    }
    if (!target || !internalCopy->isUsed())
        return false;
    // Has to precede the deletion below, or undo would bring back a program already emptied.
    takeUndoSnapshot(sampler->getEditPatch() ? sampler->getEditPatch() : target);
    if (replace)
        sampler->deleteSelection(target, true);
    // Clears the old selection so that the lookup after the assign does not settle on a zone that
    // was there before.
    target->deselectAllSamples();
    VstSamplerPatch* receiving = target;
    // The paste goes into the first selected folder, unless the target itself is selected.
    if (!target->selected && target->getChildCount() > 0)
        if (VstSamplerPatch* folder = target->getFirstSelectedChild())
            receiving = folder;
    receiving->assign(*internalCopy, placement ? placement[0] : -1, adoptName);
    sampler->programChanged(target, true);
    if (VstSample* first = receiving->getFirstSelectedSample(true))
        sampler->setEditSample(first);
    if (!sampler->getEditSample())
        sampler->chooseEditZone();
    return true;
}

bool VstSamplerClipboard::canPaste() const
{
    return systemClipboard.hasText() || internalCopy->getTotalSampleCount() > 0;
}

bool VstSamplerClipboard::copyZone(VstSample* zone)
{
    // The former copy goes first, so passing null simply empties the zone clipboard.
    freeZone(zoneCopy);
    zoneCopy = nullptr;
    if (!zone)
        return false;
    // Without a sampler, the zone's own pool supplies the copy.
    VstSamplesPool* pool = sampler ? sampler->getSamplesPool() : zone->pool;
    if (!pool)
        return false;
    zoneCopy = pool->newSample(nullptr);
    if (zoneCopy)
        zoneCopy->copySettingsFrom(zone, false);
    return zoneCopy != nullptr;
}

bool VstSamplerClipboard::pasteZone(VstSample* zone)
{
    if (!zoneCopy || !zone)
        return false;
    // A zone without an owner is still changed, but no snapshot is taken for it.
    if (VstSamplerPatch* owner = static_cast<VstSamplerPatch*>(zone->owner))
        takeUndoSnapshot(owner);
    zone->copySettingsFrom(zoneCopy, true);
    return true;
}

bool VstSamplerClipboard::pasteZoneToSelected(VstSamplerPatch* patch)
{
    if (!zoneCopy || !patch)
        return false;
    // One snapshot covers all the zones changed below, so a single undo reverts them together.
    takeUndoSnapshot(patch);
    forSelectedBelow(*patch, [&](VstSample* zone) { zone->copySettingsFrom(zoneCopy, true); });
    return true;
}

// The caller owns the zone and hands it to freeZone; null means there is no pool or the pool gave
// none.
VstSample* VstSamplerClipboard::newDefaultZone() const
{
    VstSamplesPool* pool = sampler ? sampler->getSamplesPool() : nullptr;
    return pool ? pool->newSample(nullptr) : nullptr;
}

bool VstSamplerClipboard::resetSelectedZones(VstSamplerPatch* patch)
{
    // Made before the snapshot, so a failure here leaves the existing undo state intact.
    VstSample* fresh = patch ? newDefaultZone() : nullptr;
    if (!fresh)
        return false;
    takeUndoSnapshot(patch);
    forSelectedBelow(*patch, [&](VstSample* zone) { zone->copySettingsFrom(fresh, true); });
    freeZone(fresh);
    return true;
}

bool VstSamplerClipboard::resetZone(VstSample* zone)
{
    VstSample* fresh = zone ? newDefaultZone() : nullptr;
    if (!fresh)
        return false;
    if (VstSamplerPatch* owner = static_cast<VstSamplerPatch*>(zone->owner))
        takeUndoSnapshot(owner);
    zone->copySettingsFrom(fresh, true);
    // Only the settings were taken over; the fresh zone belongs to no patch and must be freed
    // here.
    freeZone(fresh);
    return true;
}

void VstSamplerClipboard::takeUndoSnapshot(VstSamplerPatch* patch)
{
    // While holds are counted, the earlier snapshot stays, so a series of edits can share one undo
    // step.
    if (undoHolds > 0)
        return;
    ++undoGeneration;
    // The old snapshot is emptied and its program number cleared before anything can fail, so each
    // early return below leaves undo unavailable rather than pointing at an outdated program.
    undoSnapshot->resetSettings("Default");
    undoProgram = -1;
    if (!patch || !sampler)
        return;
    VstSampler::LoadingMarks marks(*sampler);
    VstSamplerPatch* program = static_cast<VstSamplerPatch*>(patch->getProgram());
    if (!program || !program->isUsed())
        return;
    // The program's slot is found by comparing pointers. If it has none, or the copy fails,
    // undoProgram stays -1.
    for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p) {
        if (sampler->getProgramPatch(p) != program)
            continue;
        if (undoSnapshot->copyFrom(*program)) {
            undoProgram = p;
            undoSnapshot->selected = false;
            undoSnapshot->deselectAll();
        }
        break;
    }
}

void VstSamplerClipboard::forgetUndo()
{
    ++undoGeneration;
    undoProgram = -1;
    // A new patch replaces the snapshot outright, which releases the zones of the old one now
    // rather than at the next edit.
    undoSnapshot = std::make_unique<VstSamplerPatch>("Default", nullptr, sampler ? sampler->getSamplesPool() : nullptr);
    if (VstSamplerPatch* root = sampler ? sampler->getRootPatch() : nullptr)
        undoSnapshot->setOutputChannelCount(root->getOutputChannelCount());
}

bool VstSamplerClipboard::undo()
{
    if (!sampler || undoProgram < 0 || !undoSnapshot || !sampler->getProgramPatch(undoProgram))
        return false;
    ++undoGeneration;
    sampler->refreshEditor();
    // The edited zone goes with the program it lies in: its copy in the
    // restored program takes its place, so the header keeps showing a zone.
    int32_t counted = 0;
    // Must be worked out before the swap, while the edited zone still lies in the live program; -1
    // means no edited zone, or one from another program.
    const int32_t editedAt = sampler->getEditSample()
                                 ? zoneOrdinal(*sampler->getProgramPatch(undoProgram), sampler->getEditSample(), counted)
                                 : -1;
    // Its zones get their audio before the audio thread can start them.
    undoSnapshot->loadSamples(false, false);
    std::unique_ptr<VstSamplerPatch> replaced = sampler->swapProgram(undoProgram, std::move(undoSnapshot));
    // The program that was replaced becomes the snapshot, so a second undo goes back again.
    undoSnapshot = replaced ? std::move(replaced) : std::make_unique<VstSamplerPatch>("Default", nullptr, sampler->getSamplesPool());
    if (VstSamplerPatch* installed = sampler->getProgramPatch(undoProgram)) {
        sampler->programChanged(installed, true);
        // Only steps in when the swap has cost the sampler its edited zone.
        if (editedAt >= 0 && !sampler->getEditSample()) {
            // zoneAtOrdinal counts its argument down, so it gets a copy.
            int32_t left = editedAt;
            if (VstSample* same = zoneAtOrdinal(*installed, left))
                sampler->setEditSample(same);
            else
                sampler->chooseEditZone();
        }
    }
    sampler->refreshEditor();
    return true;
}

// Replaces `text` in every case, with an empty string when the clipboard has no text, and answers
// its size in bytes.
int32_t VstSamplerClipboard::getSystemClipboardText(std::string& text) const
{
    text = systemClipboard.hasText() ? systemClipboard.getText() : std::string();
    return int32_t(text.size());
}
