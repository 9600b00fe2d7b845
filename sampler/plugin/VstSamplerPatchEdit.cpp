// Operations of a patch on many zones at once: selection, mute and solo,
// loading, the layout tools, sorting, names and paths, and one value set on
// many zones.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/SampleMemory.h"
#include "framework/persistence/UProgressHook.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// The last index that a layout list may use, not its length: getSamplesAtKey writes entries 0 to
// this value, so the list in extendSelectedToNeighbours is allocated one entry longer.
constexpr int32_t kLayoutListCapacity = 15999;

float keyValue(int32_t v)
{
    return intToNormalized(v, 0, 127);
}

void setKeyLow(VstSample* zone, int32_t v)
{
    zone->setParameter(76, keyValue(v));
}
void setKeyHigh(VstSample* zone, int32_t v)
{
    zone->setParameter(77, keyValue(v));
}
void setVelocityLow(VstSample* zone, int32_t v)
{
    zone->setParameter(74, keyValue(v));
}
void setVelocityHigh(VstSample* zone, int32_t v)
{
    zone->setParameter(75, keyValue(v));
}
// A range set through the parameters in an order that the low-high rule cannot clip.
void setKeys(VstSample* zone, int32_t low, int32_t high)
{
    // Opening the top to 127 first means the new low is never set against the old high. For a zone
    // at 10 to 20 that moves to key 60, the low 60 would otherwise meet the high 20.
    setKeyHigh(zone, 127);
    setKeyLow(zone, low);
    setKeyHigh(zone, high);
}

// Mute is bit 0 of the field. The writers in this file set or clear that bit alone and keep the
// others, so a test of the whole field would give a different answer.
bool zoneMuted(const VstSample* zone)
{
    return (zone->mute & 1) != 0;
}

// Has to run before the first change of an operation. The layout tools call themselves on their
// child folders with a null sampler, which makes this a no-op there, so one operation takes one
// snapshot, at the patch where it began.
void takeUndo(VstSampler* sampler, VstSamplerPatch* patch)
{
    if (sampler)
        if (VstSamplerClipboard* clipboard = sampler->getClipboard())
            clipboard->takeUndoSnapshot(patch);
}

void changed(VstSampler* sampler, VstSamplerPatch* patch, bool reload)
{
    if (sampler)
        sampler->programChanged(patch, reload);
}

// With a sampler the change goes through it and carries the notify flag. Without one the zone is
// set directly and notify has no effect. The result is passed on unchanged in both cases.
bool changeSelection(VstSampler* sampler, VstSample* zone, bool on, bool notify)
{
    if (sampler)
        return sampler->setSampleSelected(zone, on, notify);
    return zone->setSelected(on);
}

// Visits the whole tree depth first, with the zones of the child folders before the patch's own.
// skipMuted looks at child folders: a muted one is left out with everything below it, but the
// patch the walk starts from is not tested, and neither is the mute bit of a zone. Patch is a
// template parameter so that const and non-const methods share the walk. The visitor must not add
// or remove zones or folders, because the walk goes by index.
template <typename Patch, typename Visit>
void forEachBelow(Patch& patch, bool skipMuted, const Visit& visit)
{
    for (int32_t i = 0; i < patch.getChildCount(); ++i) {
        Patch* child = patch.getChild(i);
        if (!(skipMuted && child->isMuted()))
            forEachBelow(*child, skipMuted, visit);
    }
    for (int32_t i = 0; i < patch.getSampleCount(); ++i)
        visit(patch.getSample(i));
}

bool takeOutOfMemory()
{
    return SampleMemory::instance().takeOutOfMemoryFlag();
}

} // namespace

// ---- Selection ---------------------------------------------------------------------

bool VstSamplerPatch::selectAllSamples(VstSampler* sampler)
{
    bool any = false;
    // The call stands to the left of the || on purpose. With any first, the short circuit would
    // stop changing zones after the first success.
    forEachBelow(*this, true, [&](VstSample* zone) { any = changeSelection(sampler, zone, true, false) || any; });
    return any;
}

bool VstSamplerPatch::deselectAllSamples(VstSampler* sampler)
{
    bool any = false;
    // Muted folders are entered here, unlike in selectAllSamples, so a zone selected before its
    // folder was muted is deselected too.
    forEachBelow(*this, false, [&](VstSample* zone) { any = changeSelection(sampler, zone, false, false) || any; });
    return any;
}

bool VstSamplerPatch::selectSamplesInArea(int32_t keyFrom, int32_t keyTo, int32_t velocityFrom, int32_t velocityTo,
                                          bool state, VstSampler* sampler)
{
    bool any = false;
    forEachBelow(*this, true, [&](VstSample* zone) {
        // keyTo is exclusive while a zone's keyHigh is inclusive, hence the + 1. A zone on keys 60
        // to 64 is hit by an area from 64 to 70, since 64 < 65, but not by one from 65 to 70,
        // since 65 < 65 fails.
        if (std::max(zone->keyLow, keyFrom) < std::min(zone->keyHigh + 1, keyTo) &&
            std::max(zone->velocityLow, velocityFrom) <= std::min(zone->velocityHigh + 1, velocityTo))
            any = changeSelection(sampler, zone, state, true) || any;
    });
    return any;
}

bool VstSamplerPatch::selectOnlySamplesInArea(int32_t keyFrom, int32_t keyTo, int32_t velocityFrom,
                                              int32_t velocityTo, bool state, VstSampler* sampler)
{
    bool any = false;
    forEachBelow(*this, true, [&](VstSample* zone) {
        const bool inside = std::max(zone->keyLow, keyFrom) < std::min(zone->keyHigh + 1, keyTo) &&
                            std::max(zone->velocityLow, velocityFrom) < std::min(zone->velocityHigh + 1, velocityTo);
        // Zones outside the area get the opposite state, so the result replaces the earlier
        // selection instead of adding to it. Zones in muted folders are not visited and keep the
        // state they had.
        any = changeSelection(sampler, zone, inside ? state : !state, true) || any;
    });
    return any;
}

void VstSamplerPatch::invertSampleSelection()
{
    forEachBelow(*this, false, [](VstSample* zone) { zone->setSelected(!zone->isSelected()); });
}

int32_t VstSamplerPatch::countSelectedSamples() const
{
    int32_t count = 0;
    forEachBelow(*this, false, [&](VstSample* zone) { count += zone->isSelected() ? 1 : 0; });
    return count;
}

// ---- Mute and solo ---------------------------------------------------------------

void VstSamplerPatch::soloSample(VstSample* zone)
{
    // Works as a toggle on the zones of this patch, without its child folders. If one of them is
    // muted, the call unmutes them all; otherwise it mutes all but the given zone. Two calls in a
    // row on a patch of several zones therefore solo the zone and then bring the others back. A
    // null zone with nothing muted matches no entry, so the whole patch is muted.
    const bool anyMuted = std::any_of(zones.begin(), zones.end(), [](VstSample* z) { return zoneMuted(z); });
    if ((zone && zoneMuted(zone)) || anyMuted) {
        for (VstSample* z : zones)
            z->mute &= ~1;
        return;
    }
    for (VstSample* z : zones)
        z->mute = z == zone ? z->mute & ~1 : z->mute | 1;
}

void VstSamplerPatch::setAllSamplesMuted(bool mute)
{
    forEachBelow(*this, false, [&](VstSample* zone) { zone->mute = mute ? zone->mute | 1 : zone->mute & ~1; });
}

bool VstSamplerPatch::hasMutedSamples() const
{
    bool any = false;
    forEachBelow(*this, false, [&](VstSample* zone) { any = any || zoneMuted(zone); });
    return any;
}

// ---- Loading and unloading ---------------------------------------------------------

bool VstSamplerPatch::loadSamples(bool force, bool skipMuted)
{
    for (const auto& child : children)
        child->loadSamples(force, skipMuted);
    for (VstSample* zone : zones) {
        // Loaded zones are passed over, so a repeated call goes on with what is still unloaded. A
        // zone marked kStateReleased stays unloaded unless force is set. skipMuted is applied to
        // the zones here and handed to the children, but a muted child folder is still entered.
        if (zone->loaded || (skipMuted && zoneMuted(zone)) || (!force && (zone->state & VstSample::kStateReleased)))
            continue;
        zone->loadSample(force);
        // A shortage ends this patch's walk; a parent goes on with its next child.
        if (takeOutOfMemory())
            return false;
    }
    return true;
}

bool VstSamplerPatch::loadSelectedSamples()
{
    for (const auto& child : children)
        child->loadSelectedSamples();
    for (VstSample* zone : zones) {
        if (zone->loaded || !zone->isSelected())
            continue;
        // Selection overrides the released mark: kStateReleased is not looked at, and the load is
        // forced.
        zone->loadSample(true);
        if (takeOutOfMemory())
            return false;
    }
    return true;
}

bool VstSamplerPatch::applyFileInfoToSelected(bool ranges, bool rootKey)
{
    for (const auto& child : children)
        child->applyFileInfoToSelected(ranges, rootKey);
    for (VstSample* zone : zones) {
        // Zones without loaded audio are passed over, so a caller that wants the file's values on
        // freshly chosen zones has to load them first, as reloadSelectedSamples does.
        if (!zone->loaded || !zone->isSelected())
            continue;
        zone->applyFileInfo(ranges, rootKey, nullptr);
        if (takeOutOfMemory())
            return false;
    }
    return true;
}

// Releases the audio of the zones below this patch except those in keep, and returns how many were
// released. The keep list is used up on the way: an entry is erased when its zone is met, so what
// remains afterwards are entries that matched no zone of this patch. Callers that need the list
// again must pass a copy. The count includes zones that had no audio loaded.
int32_t VstSamplerPatch::unloadSamples(std::vector<VstSample*>* keep, bool purge)
{
    int32_t released = 0;
    forEachBelow(*this, false, [&](VstSample* zone) {
        if (keep) {
            auto found = std::find(keep->begin(), keep->end(), zone);
            if (found != keep->end()) {
                keep->erase(found);
                return;
            }
        }
        zone->releaseAudio(purge);
        ++released;
    });
    return released;
}

void VstSamplerPatch::unloadAllSamples(bool purge)
{
    forEachBelow(*this, false, [&](VstSample* zone) { zone->releaseAudio(purge); });
}

void VstSamplerPatch::unloadSelectedSamples(bool purge)
{
    forEachBelow(*this, false, [&](VstSample* zone) {
        if (zone->isSelected())
            zone->releaseAudio(purge);
    });
}

int32_t VstSamplerPatch::countUnloadedSamples(bool purged, bool skipMuted) const
{
    int32_t count = 0;
    // purged chooses which kind of unloaded zone is counted: those marked released, or those
    // marked wanted. A zone with neither bit is not counted in either case.
    const uint32_t bit = purged ? VstSample::kStateReleased : VstSample::kStateWanted;
    forEachBelow(*this, false, [&](VstSample* zone) {
        if (!zone->loaded && !(skipMuted && zoneMuted(zone)) && (zone->state & bit))
            ++count;
    });
    return count;
}

// The order matters. Unloading comes first because loadSelectedSamples skips zones that are still
// loaded, and the file info comes last because applyFileInfoToSelected skips zones that are not. A
// zone that fails to load therefore keeps its ranges and root key.
void VstSamplerPatch::reloadSelectedSamples(bool ranges, bool rootKey, VstSampler* sampler)
{
    resetSelectedLoops();
    unloadSelectedSamples(false);
    loadSelectedSamples();
    applyFileInfoToSelected(ranges, rootKey);
    if (sampler)
        sampler->searchSamples("", false, nullptr);
}

void VstSamplerPatch::resetAllLoops()
{
    forEachBelow(*this, false, [](VstSample* zone) { zone->resetLoops(); });
}

void VstSamplerPatch::resetSelectedLoops()
{
    forEachBelow(*this, false, [](VstSample* zone) {
        if (zone->isSelected())
            zone->resetLoops();
    });
}

// ---- Ranges and root keys ---------------------------------------------------------

void VstSamplerPatch::setRootKeyOfSelected(int32_t key, VstSampler* sampler)
{
    for (const auto& child : children)
        child->setRootKeyOfSelected(key, sampler);
    for (VstSample* zone : zones)
        if (zone->isSelected())
            zone->rootKey = std::clamp(key, 0, 127);
    changed(sampler, this, true);
}

void VstSamplerPatch::setRootKeyOfSelectedToRange(int32_t position, VstSampler* sampler)
{
    for (const auto& child : children)
        child->setRootKeyOfSelectedToRange(position, nullptr);
    for (VstSample* zone : zones) {
        if (!zone->isSelected())
            continue;
        // Position 0 takes the low end, 1 the middle and any other value the high end. The middle
        // rounds down: keys 60 to 71 give 60 + 11 / 2 = 65. The result lies inside the zone's
        // range, so it needs no clamp.
        zone->rootKey = position == 0   ? zone->keyLow
                        : position == 1 ? zone->keyLow + (zone->keyHigh - zone->keyLow) / 2
                                        : zone->keyHigh;
    }
    changed(sampler, this, false);
}

void VstSamplerPatch::setRangesOfSelected(const int32_t ranges[4], VstSampler* sampler)
{
    takeUndo(sampler, this);
    // The array holds two low-high pairs. A high below its low is raised to it, so {64, 60, 0,
    // 127} becomes 64, 64, 0, 127 and no zone gets an inverted range.
    const VstSample::Ranges record{ranges[0], std::max(ranges[1], ranges[0]), ranges[2], std::max(ranges[3], ranges[2])};
    forEachBelow(*this, false, [&](VstSample* zone) {
        if (zone->isSelected())
            zone->setRanges(record, -1);
    });
    changed(sampler, this, false);
}

// Works in two ways. Without a list it returns the first zone on the key and sets count to 1; if
// there is none, count is left as it was. With a list it appends from the caller's count onwards,
// so the caller must start at 0, and the list needs capacity + 1 entries because index capacity is
// written as well. A non-null result then means that the list ran over and the search stopped
// early; null means that it is complete.
VstSample* VstSamplerPatch::getSamplesAtKey(int32_t key, int32_t& count, VstSample** list, int32_t capacity,
                                            bool withFolders) const
{
    for (VstSample* zone : zones) {
        if (key < zone->keyLow || key > zone->keyHigh)
            continue;
        if (!list) {
            count = 1;
            return zone;
        }
        if (count <= capacity)
            list[count] = zone;
        // With a capacity of 2, the third zone is stored at index 2 and count becomes 3, which
        // ends the walk. The zone returned here also stops the loops over the child folders in the
        // callers above.
        if (++count > capacity)
            return zone;
    }
    if (withFolders)
        for (const auto& child : children)
            if (VstSample* found = child->getSamplesAtKey(key, count, list, capacity, true))
                return found;
    return nullptr;
}

// ---- Layout tools ----------------------------------------------------------------

void VstSamplerPatch::fillKeyGapsOfSelected(VstSampler* sampler)
{
    // The children below get a null sampler, so the snapshot and the change report happen once,
    // here. Each folder is filled by itself: neighbours are looked for among the selected zones of
    // the same patch.
    takeUndo(sampler, this);
    for (const auto& child : children)
        child->fillKeyGapsOfSelected(nullptr);
    for (VstSample* zone : zones) {
        if (!zone->isSelected())
            continue;
        // The lower neighbour is the selected zone with the highest keyHigh that still lies below
        // this zone's keyLow. Zones that overlap this one are not neighbours. Earlier rounds have
        // already changed the ranges that are compared here.
        VstSample* lower = nullptr;
        for (VstSample* other : zones)
            if (other != zone && other->isSelected() && other->keyHigh > 0 && other->keyHigh < zone->keyLow &&
                (!lower || other->keyHigh > lower->keyHigh))
                lower = other;
        if (!lower) {
            setKeyLow(zone, 0);
        } else if (zone->keyLow - lower->keyHigh > 1) {
            // The gap is halved between the two zones. If the lower ends at 60 and this one starts
            // at 65, gap is 5, the lower grows to 62 and this one starts at 63. The lower has to
            // be set first, since its new keyHigh gives the new keyLow. A difference of 1 means
            // that the zones already touch.
            const int32_t gap = zone->keyLow - lower->keyHigh;
            setKeyHigh(lower, lower->keyHigh + gap / 2);
            setKeyLow(zone, lower->keyHigh + 1);
        }
        VstSample* upper = nullptr;
        for (VstSample* other : zones)
            if (other != zone && other->isSelected() && other->keyLow > zone->keyHigh && other->keyLow < 127 &&
                (!upper || other->keyLow < upper->keyLow))
                upper = other;
        if (!upper) {
            setKeyHigh(zone, 127);
        } else if (upper->keyLow - zone->keyHigh > 1) {
            // Mirror of the step above, with the same result for the same gap: 60 and 65 again
            // become 62 and 63, so it doesn't matter which of the two zones the loop reaches
            // first.
            const int32_t gap = upper->keyLow - zone->keyHigh;
            setKeyLow(upper, upper->keyLow - gap / 2);
            setKeyHigh(zone, upper->keyLow - 1);
        }
    }
    changed(sampler, this, false);
}

// Lays the selected zones side by side in list order, width keys each. A child folder starts again
// at startKey instead of going on where another folder ended.
void VstSamplerPatch::mapSelectedChromatic(int32_t startKey, int32_t width, VstSampler* sampler)
{
    takeUndo(sampler, this);
    width = std::max(width, 1);
    for (const auto& child : children)
        child->mapSelectedChromatic(startKey, width, nullptr);
    const int32_t count = int32_t(std::count_if(zones.begin(), zones.end(), [](VstSample* z) { return z->isSelected(); }));
    // A run past the top key that the keys can hold starts lower, so every
    // zone keeps keys of its own; a longer one (a drop of wide spans) starts
    // where it was asked and ends at the top.
    int32_t key = std::clamp(startKey, 0, 127);
    // Computed in 64 bits, since count times a large width could overflow 32. Ten zones of width 3
    // from key 110 need 30 keys; 110 + 30 is past 128, so the run starts at 98 and ends exactly at
    // 127. Once the span itself exceeds 128, the clamps below put the zones beyond the top on key
    // 127.
    const int64_t span = int64_t(count) * width;
    if (key + span > 128 && span <= 128)
        key = int32_t(128 - span);
    for (VstSample* zone : zones) {
        if (!zone->isSelected())
            continue;
        zone->setKeyRange(std::clamp(key, 0, 127), std::clamp(key + width - 1, 0, 127));
        key += width;
    }
    changed(sampler, this, false);
}

namespace {

// Steps from a black key along the black keys, or from a white key along the white ones.
int32_t nextBlackKey(int32_t k)
{
    // The black keys are 1, 3, 6, 8 and 10 within an octave. A step of two that would land on 5 or
    // 0 is made three: 61 goes to 63, 63 to 66 and 70 to 73. The rule holds from a black key; from
    // 60 it would go to 62, a white one.
    return (k + 2) % 12 != 0 && (k + 2) % 12 != 5 ? k + 2 : k + 3;
}

int32_t nextWhiteKey(int32_t k)
{
    // A step of two that would land on the black key 6 or 1 is made one, which covers the two
    // places where white keys adjoin: 64 goes to 65 and 71 to 72, while 60 goes to 62.
    return (k + 2) % 12 == 1 || (k + 2) % 12 == 6 ? k + 1 : k + 2;
}

void mapOneKeyEach(std::vector<VstSample*>& zones, int32_t startKey, int32_t (*next)(int32_t))
{
    // A walk past the top key starts whole octaves lower: the same kind of
    // key, and every zone keeps a key of its own.
    const auto lastKey = [&](int32_t from) {
        // A dry run of the walk below that changes no zone. The first selected zone takes the
        // start key itself, so no step is made for it; stepping there too would give a last key
        // that is one too high. With nothing selected the start comes back.
        int32_t k = from;
        bool first = true;
        for (VstSample* zone : zones)
            if (zone->isSelected()) {
                if (!first)
                    k = next(k);
                first = false;
            }
        return k;
    };
    int32_t key = std::clamp(startKey, 0, 127);
    // Three zones on black keys from 126 would end at 130, so the start drops to 114 and they get
    // 114, 116 and 118. The loop ends below key 12 even if the walk still does not fit; the zones
    // left over are then clamped to 127.
    while (key >= 12 && lastKey(key) > 127)
        key -= 12;
    for (VstSample* zone : zones) {
        if (!zone->isSelected())
            continue;
        const int32_t k = std::clamp(key, 0, 127);
        setKeys(zone, k, k);
        key = next(key);
    }
}

} // namespace

void VstSamplerPatch::mapSelectedToBlackKeys(int32_t startKey, VstSampler* sampler)
{
    takeUndo(sampler, this);
    for (const auto& child : children)
        child->mapSelectedToBlackKeys(startKey, nullptr);
    mapOneKeyEach(zones, startKey, nextBlackKey);
    changed(sampler, this, false);
}

void VstSamplerPatch::mapSelectedToWhiteKeys(int32_t startKey, VstSampler* sampler)
{
    takeUndo(sampler, this);
    for (const auto& child : children)
        child->mapSelectedToWhiteKeys(startKey, nullptr);
    mapOneKeyEach(zones, startKey, nextWhiteKey);
    changed(sampler, this, false);
}

// Gives the selected zones of each folder the same keys and divides the velocities evenly among
// them, the first in the list getting the softest layer. A folder with more than 128 selected
// zones is left unchanged, as there are not enough velocities for a layer each.
void VstSamplerPatch::mapSelectedToVelocityLayers(const int32_t keyRange[2], VstSampler* sampler)
{
    takeUndo(sampler, this);
    for (const auto& child : children)
        child->mapSelectedToVelocityLayers(keyRange, nullptr);
    const int32_t n = int32_t(std::count_if(zones.begin(), zones.end(), [](VstSample* z) { return z->isSelected(); }));
    if (n >= 1 && n <= 128) {
        const double step = 128.0 / double(n);
        int32_t i = 1;
        for (VstSample* zone : zones) {
            if (!zone->isSelected())
                continue;
            zone->setKeyRange(keyRange[0], keyRange[1]);
            setVelocityHigh(zone, 127);
            // A zone's low and the high of the one before come from the same rounded product, so
            // the layers meet without gap or overlap. Three zones give a step of 42.67 and the
            // layers 0 to 42, 43 to 84 and 85 to 127. The high is opened to 127 beforehand so that
            // the new low is not held back by the old one.
            setVelocityLow(zone, i == 1 ? 0 : int32_t(double(i - 1) * step + 0.5));
            setVelocityHigh(zone, int32_t(double(i) * step + 0.5) - 1);
            ++i;
        }
    }
    changed(sampler, this, false);
}

namespace {

// One direction in which a zone can grow. A mode of extendSelectedToNeighbours is a sequence of
// these.
enum Step
{
    kKeyHighUp,
    kKeyLowDown,
    kVelocityHighUp,
    kVelocityLowDown
};

bool velocityOverlaps(const VstSample* a, const VstSample* b)
{
    // Both ends are inclusive: 0 to 63 and 63 to 127 overlap, 0 to 63 and 64 to 127 do not.
    return a->velocityLow <= b->velocityHigh && b->velocityLow <= a->velocityHigh;
}

} // namespace

// Grows the selected zones until they meet another zone of the same folder, selected or not. A
// step runs over all selected zones before the next one starts, so later steps see the ranges that
// earlier ones left. That is why modes 2 and 3 can differ although they hold the same four steps:
// the first takes free keys before free velocities, the second the reverse.
void VstSamplerPatch::extendSelectedToNeighbours(int32_t mode, VstSampler* sampler)
{
    static const std::vector<Step> kModes[4] = {
        {kKeyHighUp, kKeyLowDown},
        {kVelocityHighUp, kVelocityLowDown},
        {kKeyHighUp, kVelocityHighUp, kKeyLowDown, kVelocityLowDown},
        {kVelocityHighUp, kKeyHighUp, kVelocityLowDown, kKeyLowDown},
    };
    if (mode < 0 || mode > 3)
        return;
    takeUndo(sampler, this);
    for (const auto& child : children)
        child->extendSelectedToNeighbours(mode, nullptr);
    // One buffer serves the whole call, and zonesAt overwrites it, so its contents hold until the
    // next key is asked for. It is created after the children are done, so nested folders do not
    // hold their buffers at the same time.
    std::vector<VstSample*> list(size_t(kLayoutListCapacity) + 1);
    auto zonesAt = [&](int32_t key) {
        int32_t count = 0;
        getSamplesAtKey(key, count, list.data(), kLayoutListCapacity, false);
        return std::min(count, kLayoutListCapacity + 1);
    };
    // A key is blocked when another zone on it shares at least one velocity with this zone. Zones
    // on the same key in a different velocity layer do not stand in the way.
    auto blocks = [&](VstSample* zone, int32_t key) {
        const int32_t n = zonesAt(key);
        for (int32_t i = 0; i < n; ++i)
            if (list[size_t(i)] != zone && velocityOverlaps(list[size_t(i)], zone))
                return true;
        return false;
    };
    for (Step step : kModes[mode]) {
        for (VstSample* zone : zones) {
            if (!zone->isSelected())
                continue;
            switch (step) {
            case kKeyHighUp: {
                // The search starts just outside the zone, so an overlap that already exists
                // inside its range doesn't matter. A zone on 60 to 62 whose neighbour starts at 70
                // stops at k = 70 and gets the high 69. If the very next key is blocked, the high
                // stays as it is.
                int32_t k = zone->keyHigh + 1;
                while (k <= 127 && !blocks(zone, k))
                    ++k;
                setKeyHigh(zone, k > 127 ? 127 : k - 1);
                break;
            }
            case kKeyLowDown: {
                int32_t k = zone->keyLow - 1;
                while (k >= 0 && !blocks(zone, k))
                    --k;
                setKeyLow(zone, k < 0 ? 0 : k + 1);
                break;
            }
            case kVelocityHighUp: {
                // 128 stands for no neighbour and leads to a high of 127. Otherwise the nearest
                // layer above, on any key of the zone, sets the limit: with a zone at velocities 0
                // to 40 and another starting at 64, the high becomes 63. Zones that already
                // overlap in velocity are not counted as neighbours.
                int32_t best = 128;
                for (int32_t k = zone->keyLow; k <= zone->keyHigh; ++k) {
                    const int32_t n = zonesAt(k);
                    for (int32_t i = 0; i < n; ++i) {
                        const VstSample* other = list[size_t(i)];
                        if (other != zone && other->velocityLow > zone->velocityHigh)
                            best = std::min(best, other->velocityLow);
                    }
                }
                if (best - 1 > zone->velocityHigh)
                    setVelocityHigh(zone, best - 1);
                break;
            }
            case kVelocityLowDown: {
                // The same search downwards, where -1 stands for no neighbour and leads to a low
                // of 0.
                int32_t best = -1;
                for (int32_t k = zone->keyLow; k <= zone->keyHigh; ++k) {
                    const int32_t n = zonesAt(k);
                    for (int32_t i = 0; i < n; ++i) {
                        const VstSample* other = list[size_t(i)];
                        if (other != zone && other->velocityHigh < zone->velocityLow)
                            best = std::max(best, other->velocityHigh);
                    }
                }
                if (best + 1 < zone->velocityLow)
                    setVelocityLow(zone, best + 1);
                break;
            }
            }
        }
    }
    changed(sampler, this, false);
}

// Cuts the zones that cross a key (mode 0) or a velocity (mode 2) in two, whether they are
// selected or not; other modes do nothing. Muted child folders are left whole.
void VstSamplerPatch::splitSamples(int32_t key, int32_t velocity, int32_t mode, VstSampler* sampler)
{
    if (mode != 0 && mode != 2)
        return;
    for (const auto& child : children)
        if (!child->isMuted())
            child->splitSamples(key, velocity, mode, nullptr);
    // The loop runs over a copy, because addSample changes zones and would invalidate an iteration
    // over it. It also keeps the new halves from being visited.
    const std::vector<VstSample*> before = zones;
    for (VstSample* zone : before) {
        // The split value becomes the first one of the upper half, so the low must lie strictly
        // below it or the lower half would be empty. Keys 60 to 72 split at 66 become 60 to 65 and
        // 66 to 72; a split at 60 changes nothing.
        const bool across = mode == 0 ? zone->keyLow < key && key <= zone->keyHigh
                                      : zone->velocityLow < velocity && velocity <= zone->velocityHigh;
        if (!across)
            continue;
        VstSample* copy = zone->duplicate();
        if (!copy)
            continue;
        copy->owner = this;
        // The ranges are changed after the copy has been accepted. If it is refused, the copy is
        // given up, through the pool when there is one, and the original keeps its full range.
        if (!addSample(copy)) {
            pool ? (void)pool->deleteSample(copy) : (void)copy->removeReference();
            continue;
        }
        if (mode == 0) {
            setKeyHigh(zone, key - 1);
            setKeyLow(copy, key);
        } else {
            setVelocityHigh(zone, velocity - 1);
            setVelocityLow(copy, velocity);
        }
    }
    changed(sampler, this, true);
}

void VstSamplerPatch::moveSelectedSamplesIntoFolders()
{
    const int32_t existing = getChildCount();
    // Runs from the back, so that erasing entry i does not shift the entries still to come.
    for (int32_t i = getSampleCount() - 1; i >= 0; --i) {
        VstSample* zone = zones[size_t(i)];
        if (!zone->isSelected())
            continue;
        VstSamplerPatch* folder = addFolder();
        if (!folder)
            break;
        folder->setName(zone->name);
        // The zone leaves this list before the folder takes it, and returns to its old place if
        // the folder refuses it, so it is neither lost nor listed twice.
        zones.erase(zones.begin() + i);
        if (!folder->addSample(zone))
            zones.insert(zones.begin() + i, zone);
    }
    // The count was taken before folders were added. The new ones hold a zone that is still
    // selected, and entering them would wrap it in yet another folder.
    for (int32_t i = 0; i < existing; ++i)
        children[size_t(i)]->moveSelectedSamplesIntoFolders();
}

// ---- Order and names ---------------------------------------------------------------

void VstSamplerPatch::moveSampleToFront(VstSample* zone)
{
    // The rotation keeps the order of the other zones, which both sorts rely on. A zone that is
    // not in this patch changes nothing.
    auto found = std::find(zones.begin(), zones.end(), zone);
    if (found != zones.end())
        std::rotate(zones.begin(), found, found + 1);
}

// Finds the zone that comes just before the given one, ordered by key low and then by velocity
// low. Zones with the same key low win over those with a lower one. The placed list keeps zones of
// equal ranges from being returned again and again, so a walk that adds each result to it comes to
// an end. Null means that no unplaced zone lies before this one.
VstSample* VstSamplerPatch::getPreviousSample(VstSample* zone, const std::vector<VstSample*>& placed) const
{
    VstSample* candidate = nullptr;
    bool candidateLower = false; // the candidate came from a lower key low
    for (VstSample* other : zones) {
        if (other == zone || std::find(placed.begin(), placed.end(), other) != placed.end())
            continue;
        if (other->keyLow == zone->keyLow && other->velocityLow < zone->velocityLow) {
            if (!candidate || candidate->velocityLow <= other->velocityLow || candidateLower) {
                candidate = other;
                candidateLower = false;
            }
        } else if (other->keyLow < zone->keyLow) {
            if (candidate && !candidateLower)
                continue; // a zone of the same key low wins
            if (!candidate || (other->keyLow >= candidate->keyLow &&
                               (other->keyLow != candidate->keyLow || other->velocityLow > candidate->velocityLow ||
                                other->velocityHigh > candidate->velocityHigh))) {
                candidate = other;
                candidateLower = true;
            }
        } else if (other->keyLow == zone->keyLow && other->velocityLow == zone->velocityLow &&
                   other->velocityHigh <= zone->velocityHigh) {
            // Taken whether or not its velocity high is above the candidate's,
            // so that the last such zone of the list wins.
            candidate = other;
            candidateLower = false;
        }
    }
    return candidate;
}

// Starts from the zone with the highest key low, and the highest velocity low within it, then
// walks down with getPreviousSample. With key low and velocity low written as pairs, 60/0, 60/64
// and 48/0 are found as 60/64, 60/0, 48/0 and end up in the reverse order. Folders are sorted
// inside, but their own order stays.
void VstSamplerPatch::sortSamples()
{
    for (const auto& child : children)
        child->sortSamples();
    if (zones.empty())
        return;
    VstSample* highest = zones.front();
    for (VstSample* zone : zones)
        if (zone->keyLow > highest->keyLow)
            highest = zone;
    for (VstSample* zone : zones)
        if (zone->keyLow == highest->keyLow && zone->velocityLow > highest->velocityLow)
            highest = zone;
    std::vector<VstSample*> found{highest};
    for (VstSample* previous = getPreviousSample(highest, found); previous;
         previous = getPreviousSample(previous, found))
        found.push_back(previous);
    // The highest was found first: moving each to the front leaves the lowest first.
    for (VstSample* zone : found)
        moveSampleToFront(zone);
}

void VstSamplerPatch::sortSamplesByName()
{
    for (const auto& child : children)
        child->sortSamplesByName();
    std::vector<std::string> names;
    // The length is bounded by the array, so a name that fills it without a terminator is not read
    // past its end.
    for (VstSample* zone : zones)
        names.emplace_back(zone->name, strnlen(zone->name, sizeof zone->name));
    // Bytes are compared as unsigned, so those above 127 come after ASCII whether or not char is
    // signed on the platform. Case counts: "Zebra" comes before "apple".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return uint8_t(x) < uint8_t(y); });
    });
    // Removing duplicates needs the sorted order from above. The names are then handled last to
    // first, and since each group moves to the front, the smallest name ends up there.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        std::vector<VstSample*> same;
        for (VstSample* zone : zones)
            if (*name == zone->name)
                same.push_back(zone);
        // Moved last-first, so zones of one name keep their order.
        for (auto zone = same.rbegin(); zone != same.rend(); ++zone)
            moveSampleToFront(*zone);
    }
}

namespace {

// Spelled out instead of calling isspace, which depends on the locale and is undefined for
// negative char values such as bytes above 127 where char is signed.
bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string& text)
{
    size_t from = 0, to = text.size();
    while (from < to && isWhite(text[from]))
        ++from;
    while (to > from && isWhite(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

} // namespace

void VstSamplerPatch::normalizeNamesAndPaths()
{
    for (const auto& child : children)
        child->normalizeNamesAndPaths();
    setName(trimmed(name).c_str());
    for (VstSample* zone : zones) {
        VstPath* path = zone->getPath();
        if (!path || !path->getTextPointer())
            continue;
        std::string text = path->getTextPointer();
        // Either kind of separator ends the folder part. White space is trimmed from both ends of
        // the file name, while in the folder part just the spaces behind a separator go.
        const size_t slash = text.find_last_of("/\\");
        const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        text = text.substr(0, nameStart) + trimmed(text.substr(nameStart));
        // A single space is removed per round and the search starts again, so runs of spaces
        // disappear too: "Kits/  Drums/ Kick.wav " ends as "Kits/Drums/Kick.wav" after this loop
        // and the next.
        for (size_t at = text.find("\\ "); at != std::string::npos; at = text.find("\\ "))
            text.erase(at + 1, 1);
        for (size_t at = text.find("/ "); at != std::string::npos; at = text.find("/ "))
            text.erase(at + 1, 1);
        if (text != path->getTextPointer()) {
            VstPath changedPath(text.c_str());
            zone->setPath(&changedPath);
        }
    }
}

// Replaces the first match in the file names, not in the folder part of the paths. The two lists
// are shared by the whole recursion and should start empty: renamed holds the path objects already
// changed, compared by address, and pending the unselected zones whose file name matches but was
// not changed yet. After the outermost call, pending holds the zones whose files kept their names.
void VstSamplerPatch::replaceInSamplePaths(const char* find, const char* replace, bool alsoNames, bool selectedOnly,
                                           std::vector<VstPath*>& renamed, std::vector<VstSample*>& pending)
{
    if (!find || !*find || !replace)
        return;
    for (const auto& child : children)
        child->replaceInSamplePaths(find, replace, alsoNames, selectedOnly, renamed, pending);
    auto renameZone = [&](VstSample* zone) {
        if (!alsoNames)
            return;
        std::string zoneName = zone->name;
        const size_t at = zoneName.find(find);
        if (at != std::string::npos) {
            zoneName.replace(at, std::strlen(find), replace);
            zone->setName(zoneName.c_str());
        }
    };
    auto isRenamed = [&](VstPath* path) { return std::find(renamed.begin(), renamed.end(), path) != renamed.end(); };
    for (VstSample* zone : zones) {
        VstPath* path = zone->getPath();
        if (!path || !path->getTextPointer())
            continue;
        char fileName[VstPath::kTextSize] = {};
        path->getFileName(fileName);
        // A zone whose path object was already renamed has to follow, selected or not, even though
        // its file name may no longer contain the search text.
        const bool shared = isRenamed(path);
        if (!shared && !std::strstr(fileName, find))
            continue;
        // Read before the release, so that the zone can be loaded again under the new name. Zones
        // that were not loaded stay unloaded.
        const bool wasLoaded = zone->loaded != 0;
        if (!shared) {
            // An unselected zone does not cause a rename, but a selected zone met later, perhaps
            // in another folder, may share its path. It waits in pending for that.
            if (selectedOnly && !zone->isSelected()) {
                pending.push_back(zone);
                continue;
            }
            zone->releaseAudio(false);
            std::string newName = fileName;
            newName.replace(newName.find(find), std::strlen(find), replace);
            // The path object is shared by every zone of the file, so all of them follow.
            path->setFileName(newName.c_str());
            renamed.push_back(path);
        } else {
            zone->releaseAudio(false);
        }
        renameZone(zone);
        if (wasLoaded)
            zone->loadSample(false);
    }
    // Runs at the end of each folder, so a zone put off deep in the tree is picked up once a later
    // folder or a parent has renamed its path.
    for (auto it = pending.begin(); it != pending.end();) {
        VstSample* zone = *it;
        if (!isRenamed(zone->getPath())) {
            ++it;
            continue;
        }
        const bool wasLoaded = zone->loaded != 0;
        zone->releaseAudio(false);
        renameZone(zone);
        if (wasLoaded)
            zone->loadSample(false);
        it = pending.erase(it);
    }
}

// ---- One value on many zones -------------------------------------------------------

namespace {

// Applies one setter to the zones of the whole tree, muted folders included. The methods built on
// it take no undo snapshot and report no change themselves.
template <typename Set>
void setOnZones(VstSamplerPatch& patch, bool selectedOnly, const Set& set)
{
    forEachBelow(patch, false, [&](VstSample* zone) {
        if (!selectedOnly || zone->isSelected())
            set(zone);
    });
}

} // namespace

void VstSamplerPatch::setSampleRangeValueOfZones(int32_t value, bool selectedOnly)
{
    setOnZones(*this, selectedOnly, [&](VstSample* zone) { zone->setStartRange(value); });
}

void VstSamplerPatch::setLegatoOfZones(int32_t value, bool selectedOnly)
{
    setOnZones(*this, selectedOnly, [&](VstSample* zone) { zone->legato = value; });
}

void VstSamplerPatch::setOverlapCounterOfZones(int32_t value, bool selectedOnly)
{
    setOnZones(*this, selectedOnly, [&](VstSample* zone) { zone->keyVoiceLimit = value; });
}

void VstSamplerPatch::setSendLevelOfZones(int32_t index, float level, bool selectedOnly)
{
    setOnZones(*this, selectedOnly, [&](VstSample* zone) { zone->setSendLevel(index, level); });
}

void VstSamplerPatch::setParameterOfZones(int32_t parameter, float value, bool selectedOnly)
{
    setOnZones(*this, selectedOnly, [&](VstSample* zone) { zone->setParameter(parameter, value); });
}

// ---- Taking the selection out --------------------------------------------------------

void VstSamplerPatch::takeSelectedSamples(std::vector<VstSample*>& taken)
{
    for (auto it = zones.begin(); it != zones.end();) {
        if ((*it)->isSelected()) {
            // The pointer moves from this list to the caller's without a reference being dropped,
            // so the caller becomes responsible for the zone. The zone's owner field is not
            // changed here. The patch's own zones come before those of its folders.
            taken.push_back(*it);
            it = zones.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& child : children)
        child->takeSelectedSamples(taken);
}

void VstSamplerPatch::takeSelectedChildren(std::vector<std::unique_ptr<VstSamplerPatch>>& taken)
{
    // The deeper levels go first, so a selected folder inside another selected folder is taken out
    // of it and becomes an entry of its own, ahead of the outer one.
    for (const auto& child : children)
        child->takeSelectedChildren(taken);
    // The programs of a root are never taken.
    if (!parent)
        return;
    for (auto it = children.begin(); it != children.end();) {
        if ((*it)->selected) {
            taken.push_back(std::move(*it));
            it = children.erase(it);
        } else {
            ++it;
        }
    }
    rebindUserParamSet();
}

// ---- Collecting the samples into a folder tree -----------------------------------------

bool VstSamplerPatch::collectSamplesToFolder(const VstPath& folder, VstPathMap* copied, UProgressHook* progress)
{
    for (const auto& child : children) {
        char childName[VstPath::kTextSize] = {};
        // The buffer starts zeroed and its last byte is never written, so a name that is too long
        // is cut but still terminated.
        std::strncpy(childName, child->getName().c_str(), sizeof childName - 1);
        makeLegalFileName(childName);
        VstPath subfolder(folder);
        if (!subfolder.appendFolderAndCreate(childName) || !child->collectSamplesToFolder(subfolder, copied, progress))
            return false;
    }
    // Set up after the children are done, because they use the same progress object with their own
    // counts and would leave its range and text behind.
    if (progress) {
        progress->setMinimum(0);
        progress->setMaximum(getSampleCount());
        progress->setProgress(0);
        char text[512];
        std::snprintf(text, sizeof text, "Current Folder (%d/%d): %s (%d Samples)",
                      int(parent ? parent->indexOfChild(this) + 1 : 1), int(parent ? parent->getChildCount() : 0),
                      name.c_str(), int(getSampleCount()));
        progress->setText(text);
    }
    for (int32_t i = 0; i < getSampleCount(); ++i) {
        // Cancelling gives the same false as a failed copy and ends the callers' walks too. Files
        // copied so far stay, and their zones already point to them.
        if (progress && progress->isCanceled())
            return false;
        VstSample* zone = zones[size_t(i)];
        VstPath* path = zone->getPath();
        // Zones without a path, with a URL or with a file that does not exist are passed over and
        // keep their path; they do not fail the collection.
        if (path && !path->isUrl() && path->exists()) {
            char fileName[VstPath::kTextSize] = {};
            path->getFileName(fileName);
            VstPath target(folder);
            target.append(fileName);
            bool needsCopy = true;
            // The map leads from a source file to its copy. A second zone of the same file, in
            // whatever folder, is pointed to the first copy instead of getting another. Without a
            // map, every zone copies into its own folder.
            if (copied) {
                if (CmObject* earlier = copied->find(*path)) {
                    target = *static_cast<VstPath*>(earlier);
                    needsCopy = false;
                } else {
                    copied->addPath(*path, target);
                }
            }
            if (progress) {
                char text[VstPath::kTextSize + 128];
                std::snprintf(text, sizeof text, "Current Sample: %s (%s)", zone->name, fileName);
                progress->setText(text);
            }
            // The copy never replaces a file already in the target folder;
            // a copy that left no file there fails the whole collection.
            if (needsCopy && !copyFile(*path, target, 0, nullptr) && !target.exists())
                return false;
            // The released bit is saved around setPath and put back, so a change of path does not
            // alter whether loadSamples passes the zone over.
            const uint32_t released = zone->state & VstSample::kStateReleased;
            zone->setPath(&target);
            zone->state = (zone->state & ~VstSample::kStateReleased) | released;
        }
        // Stands outside the block above so that skipped zones count as well and the bar reaches
        // its maximum.
        if (progress)
            progress->setProgress(i + 1);
    }
    return true;
}
