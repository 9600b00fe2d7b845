/*
 * Keeps one node of a patch tree: zones as plain pointers that normally come from a pool, child
 * patches it owns, and settings. The parent chain decides the role: a node without a parent is a
 * root, its children are programs, anything deeper is a folder. The same binary record serves for
 * saving and for copying, so writeToStream, readFromStream and readTail must agree on field order.
 * Edits work on plain members, while values shared with the audio thread go through atomics, and
 * alternates and effect slots reach it through published pointers. Most changes to the children
 * end by binding the user parameters again.
 */
#include "sampler/plugin/VstSamplerPatch.h"

#include <atomic>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Text.h"
#include "sampler/engine/Alternate.h"
#include "sampler/engine/PitchPattern.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/plugin/ZoneInfo.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstRandom.h"

namespace {

// Bounds the recursion when nested patches are read or selected ones deleted. Depth 64 is still
// handled; a record nested deeper makes the whole read fail, since each level passes the failure
// up.
constexpr int32_t kMaxPatchDepth = 64;

// A zone whose stored values are no numbers would play silence or noise
// through every voice: such a record counts as damaged.
bool holdsOnlyNumbers(VstSample& zone)
{
    // isfinite rejects infinities as well as NaN, so either one in a single field condemns the
    // zone.
    if (!std::isfinite(zone.volume) || !std::isfinite(zone.pan) || !std::isfinite(zone.sampleStart) ||
        !std::isfinite(zone.sampleEnd))
        return false;
    for (const VstSampleLoop& loop : zone.loops)
        if (!std::isfinite(loop.start) || !std::isfinite(loop.end) || !std::isfinite(loop.tune))
            return false;
    for (int32_t j = 0; j < VstSampleParameters::kParameterCount; ++j)
        if (!std::isfinite(zone.getParameter(j)))
            return false;
    for (int32_t i = 0; i < 4; ++i)
        if (!std::isfinite(zone.getSendLevel(i)))
            return false;
    return true;
}

uint8_t gFiller[kFillerTableSize];

} // namespace

// Every call returns the same process-wide bytes. C++ runs the initialiser of a local static once
// and makes other threads wait for it, so no caller sees a half-filled table.
const uint8_t* refillFillerTable()
{
    // The generator starts from its seed each time, so the table never
    // changes: it is made once, not at every filler written.
    static const bool made = [] {
        VstRandom random;
        gFiller[0] = 255;
        for (int32_t i = 1; i < kFillerTableSize; ++i)
            gFiller[i] = uint8_t(random.next() * 255 / VstRandom::kMax);
        // The value itself means nothing; it only gives the static something to be initialised
        // with.
        return true;
    }();
    (void)made;
    return gFiller;
}

// The target is an absolute stream position, not a length. If the stream already stands at or past
// it, nothing is written and the result is true.
bool writeFiller(VstFileStream& stream, int64_t untilPosition)
{
    const uint8_t* filler = refillFillerTable();
    int64_t missing = untilPosition - stream.tell();
    while (missing > 0) {
        // A gap longer than the table is filled in pieces that each start at the table's first
        // byte: a gap of kFillerTableSize + 10 takes one full write and one of 10 bytes.
        const int64_t step = std::min<int64_t>(missing, kFillerTableSize);
        if (!stream.writeAll(filler, step))
            return false;
        missing -= step;
    }
    return true;
}

namespace {

// Start values for the first two setting groups, put back by every reset. The later groups get
// theirs in the constructor alone.
constexpr double kInitialGroups[2][4] = {{0.25, 1.0, 0.5, 1.0}, {0.0, 1.0, 0.005, 1.0}};

} // namespace

// An explicit pool wins over the parent's, so a child made with only a parent shares that parent's
// pool. With neither, pool is null and zones are released through their reference instead.
VstSamplerPatch::VstSamplerPatch(const char* text, VstSamplerPatch* parentPatch, VstSamplesPool* samplesPool)
    : parent(parentPatch), pool(samplesPool ? samplesPool : parentPatch ? parentPatch->pool : nullptr)
{
    // Starts at 2 because resetSettings fills groups 0 and 1. A later reset does not come back
    // here, so these groups then keep whatever they hold.
    for (int32_t g = 2; g < kSettingGroups; ++g) {
        settingGroups[g][0] = settingGroups[g][1] = 0.0;
        settingGroups[g][2] = settingGroups[g][3] = 1.0;
    }
    std::fill(std::begin(stealModes), std::end(stealModes), 1);
    resetSettings(text && *text ? text : "Default");
}

// Children go first and give back their own zones, while this patch is still whole; then its own
// zones follow.
VstSamplerPatch::~VstSamplerPatch()
{
    children.clear();
    deleteAllSamples();
}

// Also drops the alternate, all zones and all children, so pointers to any of them are stale
// afterwards.
void VstSamplerPatch::resetSettings(const char* newName)
{
    // The other setting groups, the category, the flags and the effects stay.
    clearAll();
    setName(newName);
    std::memcpy(settingGroups, kInitialGroups, sizeof kInitialGroups);
    std::fill(std::begin(polyphony), std::end(polyphony), 16);
    // Relaxed order is enough: the gain stands alone and no other data is published with it.
    std::atomic_ref<float>(gain).store(1.0f, std::memory_order_relaxed);
}

// Null leaves the name as it is. Otherwise the text is shortened to fit kMaxNameLength, and the
// program's user parameters are told, even when the name is unchanged.
void VstSamplerPatch::setName(const char* text)
{
    if (!text)
        return;
    const std::string_view view = text;
    name.assign(view.substr(0, platform::truncatedUtf8Length(view, kMaxNameLength)));
    getProgramPatch()->userParams.patchRenamed(this);
}

// The patch owns the new child; the caller gets a borrowed pointer, or null at kMaxChildren. The
// child lives on the heap, so the pointer stays valid when the vector grows. User parameters are
// not bound again here, unlike in addFolder.
VstSamplerPatch* VstSamplerPatch::addChild(const char* childName)
{
    if (getChildCount() >= kMaxChildren)
        return nullptr;
    children.push_back(std::make_unique<VstSamplerPatch>(childName, this));
    return children.back().get();
}

VstSamplerPatch* VstSamplerPatch::getChild(int32_t index) const
{
    return index >= 0 && index < getChildCount() ? children[size_t(index)].get() : nullptr;
}

VstSamplerPatch* VstSamplerPatch::addFolder()
{
    if (getChildCount() >= kMaxChildren)
        return nullptr;
    char folderName[32];
    // The number comes from the count, not from names in use: with two children present the new
    // one is "Folder 3".
    std::snprintf(folderName, sizeof folderName, "Folder %d", getChildCount() + 1);
    VstSamplerPatch* folder = addChild(folderName);
    // Only the first two setting groups are inherited; the others keep the constructor's values.
    // The limit was tested above, so addChild did not return null.
    std::memcpy(folder->settingGroups, settingGroups, 2 * sizeof settingGroups[0]);
    rebindUserParamSet();
    return folder;
}

// Refuses on a root, so programs cannot be removed this way. Only direct children are looked at; a
// match is destroyed with its whole subtree, which leaves the caller's pointer dangling.
bool VstSamplerPatch::removeChild(VstSamplerPatch* child)
{
    if (!parent || !child)
        return false;
    const int32_t index = indexOfChild(child);
    if (index >= 0)
        children.erase(children.begin() + index);
    rebindUserParamSet();
    return index >= 0;
}

void VstSamplerPatch::deleteAllChildren()
{
    if (children.empty())
        return;
    // The children are moved out before they are destroyed, so this patch already counts as empty
    // while their destructors run and when the parameters are bound again.
    std::vector<std::unique_ptr<VstSamplerPatch>> gone;
    gone.swap(children);
    gone.clear();
    rebindUserParamSet();
}

void VstSamplerPatch::deleteSelectedChildren()
{
    deleteSelectedBelow(0);
}

// Works from the bottom up: each child first clears its own selected descendants, then this level
// drops its selected children with everything below them. A root handles the levels beneath it but
// keeps its programs, selected or not.
void VstSamplerPatch::deleteSelectedBelow(int32_t depth)
{
    if (depth > kMaxPatchDepth)
        return;
    for (const auto& child : children)
        child->deleteSelectedBelow(depth + 1);
    // The programs of a root are never removed.
    if (!parent)
        return;
    children.erase(std::remove_if(children.begin(), children.end(), [](const auto& child) { return child->selected; }),
                   children.end());
    rebindUserParamSet();
}

void VstSamplerPatch::deleteSelectedSamples()
{
    for (const auto& child : children)
        child->deleteSelectedSamples();
    // Collected first because removeSample erases from zones, which would invalidate a loop
    // running over it.
    std::vector<VstSample*> gone;
    for (VstSample* zone : zones)
        if (zone->isSelected())
            gone.push_back(zone);
    for (VstSample* zone : gone)
        removeSample(zone, true);
}

int32_t VstSamplerPatch::indexOfChild(const VstSamplerPatch* child) const
{
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (children[size_t(i)].get() == child)
            return i;
    return -1;
}

// All direct children are tried before any descent, so a selected second child wins over a
// selected grandchild inside the first.
VstSamplerPatch* VstSamplerPatch::getFirstSelectedChild() const
{
    for (const auto& child : children)
        if (child->selected)
            return child.get();
    for (const auto& child : children)
        if (VstSamplerPatch* found = child->getFirstSelectedChild())
            return found;
    return nullptr;
}

// Exact, case-sensitive match among direct children only; with duplicate names the first one is
// returned.
VstSamplerPatch* VstSamplerPatch::findChildByName(const char* text) const
{
    if (!text)
        return nullptr;
    for (const auto& child : children)
        if (child->name == text)
            return child.get();
    return nullptr;
}

// Walks down one name at a time. Empty components are skipped, so "/Kit//Snare" equals
// "Kit/Snare", and a null or empty path returns this patch. An unknown name ends the search with
// null, apart from the leading ones excused below.
VstSamplerPatch* VstSamplerPatch::findPatchByPath(const char* path)
{
    const char separator = '/';
    VstSamplerPatch* reached = this;
    const std::string text = path ? path : "";
    size_t at = 0;
    // When no separator is left, end is the text size and at becomes one more, which ends the
    // loop.
    while (at <= text.size()) {
        size_t end = text.find(separator, at);
        if (end == std::string::npos)
            end = text.size();
        const std::string component = text.substr(at, end - at);
        at = end + 1;
        if (component.empty())
            continue;
        VstSamplerPatch* next = reached->findChildByName(component.c_str());
        // Children are searched first, so a child named like this patch wins. Otherwise, until the
        // first step down, this patch's own name is skipped: from "Kit", the path "Kit/Snare"
        // reaches Snare. A patch named "Default" skips any unknown leading name.
        if (!next && reached == this && (component == name || name == "Default"))
            continue;
        if (!next)
            return nullptr;
        reached = next;
    }
    return reached;
}

// Appends names from the innermost outwards and leaves out the root: folder Snare in program Kit
// gives "Snare", "Kit", the reverse of the order findPatchByPath expects.
void VstSamplerPatch::collectNamePath(std::vector<std::string>& names) const
{
    for (const VstSamplerPatch* node = this; node && node->parent; node = node->parent)
        names.push_back(node->name);
}

// Counts the zones of all children, depth first, before this patch's own. The index is changed on
// the way: with one child of 3 zones, index 4 becomes 1 and picks the second own zone. On success
// it ends as the position within the patch that holds the zone. Too large or negative gives null.
VstSample* VstSamplerPatch::getSampleByFlatIndex(int32_t& index) const
{
    for (const auto& child : children) {
        const int32_t total = child->getTotalSampleCount();
        if (index < total)
            return child->getSampleByFlatIndex(index);
        index -= total;
        if (index < 0)
            return nullptr;
    }
    return index >= 0 && index < getSampleCount() ? zones[size_t(index)] : nullptr;
}

void VstSamplerPatch::setSampleOrder(VstSample* zone, int32_t order)
{
    const int32_t index = indexOfSample(zone);
    if (index < 0)
        return;
    zones.erase(zones.begin() + index);
    // Clamped after the erase, so the order is the final position: moving A to 2 in A B C D gives
    // B C A D. With four zones, anything above 3 lands at the end.
    const int32_t place = std::clamp(order, 0, getSampleCount());
    zones.insert(zones.begin() + place, zone);
}

// Only widens the range passed in, so the caller must set it first, for example low 127 and high
// 0. Without zones those values come back unchanged.
void VstSamplerPatch::getKeyExtent(int32_t& low, int32_t& high) const
{
    for (const auto& child : children)
        child->getKeyExtent(low, high);
    for (const VstSample* zone : zones) {
        low = std::min(low, zone->keyLow);
        high = std::max(high, zone->keyHigh);
    }
}

void VstSamplerPatch::clearAll()
{
    removeAlternate();
    deleteAllSamples();
    deleteAllChildren();
}

// With selectionOnly, the name, effects, category and parameters are reset only if the deletion
// leaves neither zones nor children. A full clear always reaches that reset.
void VstSamplerPatch::clear(bool selectionOnly)
{
    if (selectionOnly) {
        deleteSelectedSamples();
        deleteSelectedChildren();
    } else {
        userParams.bind(nullptr);
        clearAll();
    }
    // After a full clear the alternate is already gone, so this concerns the selection case. There
    // the steps are emptied even when zones remain.
    if (alternate)
        editAlternate([](Alternate& own) { own.removeAllSteps(); });
    if (!zones.empty() || !children.empty())
        return;
    if (insertEffects)
        insertEffects->clear();
    if (sendEffects)
        sendEffects->clear();
    userParams.reset();
    category = 0;
    // A program is one of its root's children, and the root has no parent.
    if (parent && !parent->parent) {
        char text[32];
        // Programs are numbered from their place under the root, counting from one: the child at
        // index 2 becomes "Program 3".
        std::snprintf(text, sizeof text, "Program %d", parent->indexOfChild(this) + 1);
        setName(text);
    } else {
        setName("Default");
    }
}

// Returns whether the flag changed, which lets the deselect methods report if anything needs
// updating.
bool VstSamplerPatch::setSelected(bool on)
{
    const bool was = selected;
    selected = on;
    return was != on;
}

// A muted child is passed over together with everything below it. Zones are not touched.
void VstSamplerPatch::selectAllChildren()
{
    for (const auto& child : children)
        if (!child->isMuted()) {
            child->selected = true;
            child->selectAllChildren();
        }
}

bool VstSamplerPatch::deselectAllChildren()
{
    bool changedAny = false;
    for (const auto& child : children) {
        // The call stands left of the || so that it always runs; the other way round, the first
        // change would stop the remaining children from being deselected.
        changedAny = child->setSelected(false) || changedAny;
        changedAny = child->deselectAllChildren() || changedAny;
    }
    return changedAny;
}

// Zones are selected even inside muted patches, because the recursion ignores muting. Only a muted
// patch's own flag is left as it was: its unmuted children are still reached through its own
// selectAll.
void VstSamplerPatch::selectAll()
{
    for (const auto& child : children)
        child->selectAll();
    for (VstSample* zone : zones)
        zone->setSelected(true);
    selectAllChildren();
}

bool VstSamplerPatch::deselectAll()
{
    bool changedAny = false;
    for (const auto& child : children)
        changedAny = child->deselectAll() || changedAny;
    for (VstSample* zone : zones)
        changedAny = zone->setSelected(false) || changedAny;
    return deselectAllChildren() || changedAny;
}

void VstSamplerPatch::setMuted(bool on, bool recursive)
{
    // Muting is bit 0 of viewFlags; the other bits are kept. The whole value is written to the
    // stream, so muting is saved with the patch.
    viewFlags = on ? viewFlags | 1 : viewFlags & ~1;
    if (recursive)
        for (const auto& child : children)
            child->setMuted(on, true);
}

void VstSamplerPatch::setLocked(bool on, bool recursive)
{
    locked = on;
    if (recursive)
        for (const auto& child : children)
            child->setLocked(on, true);
}

// Switching on loads the zones of the whole subtree at once, but the children's own flags stay as
// they are. Switching off unloads nothing.
void VstSamplerPatch::setAlwaysPreload(bool on)
{
    alwaysPreload = on;
    if (on)
        loadSamples();
}

void VstSamplerPatch::setAlwaysInRam(bool on)
{
    alwaysInRam = on;
    for (const auto& child : children)
        child->setAlwaysInRam(on);
}

// Copies by writing the source to memory and reading it back, so nothing is shared with the
// source. The previous content of this patch is replaced, and after a failed read it is not
// restored.
bool VstSamplerPatch::copyFrom(VstSamplerPatch& source)
{
    VstMemoryStream stream;
    // A folder is written with program number 0; a program or a root keeps its own number.
    if (!source.writeToStream(stream, source.parent && source.parent->parent ? 0 : source.programNumber))
        return false;
    stream.rewind();
    return readFromStream(stream);
}

std::unique_ptr<VstSamplerPatch> VstSamplerPatch::duplicate()
{
    auto copy = std::make_unique<VstSamplerPatch>("Default", nullptr, pool);
    // The copy has no parent, so it is the top of its own tree and must hold the channel count
    // itself: getOutputChannelCount would otherwise find only the default.
    copy->outputChannels = getOutputChannelCount();
    if (!copy->copyFrom(*this))
        return nullptr;
    return copy;
}

// Merges rather than replaces: zones and folders of the source are added to those already here.
// The name, voice limits and preload settings are taken only when this patch was empty at the
// start, which is why that is noted first.
void VstSamplerPatch::assign(VstSamplerPatch& source, int32_t startKey, bool adoptName)
{
    const bool empty = zones.empty() && children.empty();
    // The name changes only if the current one still begins with "Program" and the source's is not
    // one of the two placeholders.
    if (adoptName && empty && name.rfind("Program", 0) == 0 && source.name.rfind("ROOT PATCH", 0) != 0 &&
        source.name != "***")
        setName(source.name.c_str());
    category = source.category;
    subCategory = source.subCategory;
    if (empty) {
        std::copy(std::begin(source.polyphony), std::end(source.polyphony), polyphony);
        setAlwaysPreload(source.alwaysPreload);
        setAlwaysInRam(source.alwaysInRam);
    }
    // The alternate and the effects are handled for programs and roots only; a folder skips them.
    const bool isFolder = parent && parent->parent;
    if (!isFolder) {
        if (source.alternate)
            editAlternate([&](Alternate& own) { own.assign(*source.alternate); });
        const bool sourceUsed = source.isUsed();
        if (source.insertEffects && sourceUsed && (!insertEffects || !isUsed())) {
            // Effects travel through a stream, so the two patches end up with separate slots.
            VstMemoryStream stream;
            if (source.insertEffects->save(stream)) {
                stream.rewind();
                getInsertEffects(true)->restore(stream);
            }
        }
        if (source.sendEffects && !sendEffects) {
            VstMemoryStream stream;
            if (source.sendEffects->save(stream)) {
                stream.rewind();
                getSendEffects(true)->restore(stream);
            }
        }
    }
    if (!source.isUsed())
        return;
    for (VstSample* zone : source.zones) {
        VstSample* copy = zone->duplicate();
        if (!copy)
            continue;
        // A negative startKey keeps the original keys. Otherwise the zone moves without changing
        // width and is held at key 127: a zone on 60 to 72 with startKey 120 would end at 132, so
        // it is placed on 115 to 127.
        if (startKey >= 0) {
            const int32_t width = copy->keyHigh - copy->keyLow;
            int32_t low = std::min(startKey, 127);
            if (low + width > 127)
                low = 127 - width;
            copy->setKeyRange(low, low + width);
        }
        copy->setSelected(true);
        // A full patch refuses the zone and does not take it over, so the copy must be given back
        // here or it would leak.
        if (!addSample(copy)) {
            if (pool)
                pool->deleteSample(copy);
            else
                copy->removeReference();
        }
    }
    for (const auto& child : source.children) {
        // Null means the child limit is reached; the source folder is then left out.
        if (VstSamplerPatch* folder = addFolder()) {
            folder->assign(*child, startKey, true);
            // Needed because assign adopts a name only over one starting with "Program", and the
            // new folder is called "Folder" and a number.
            folder->setName(child->name.c_str());
        }
    }
    takeUserParams(source);
}

// If the source cannot be written, the present parameters stay; either way they are bound to this
// patch's program at the end.
void VstSamplerPatch::takeUserParams(VstSamplerPatch& source)
{
    VstMemoryStream stream;
    if (source.userParams.writeToStream(stream)) {
        stream.rewind();
        userParams.readFromStream(stream);
    }
    userParams.bind(getProgramPatch());
}

// Run after the children change. Both this patch's parameters and its program's are bound to the
// program; when this patch is the program, once is enough.
void VstSamplerPatch::rebindUserParamSet()
{
    VstSamplerPatch* program = getProgramPatch();
    userParams.bind(program);
    if (program != this)
        program->userParams.bind(program);
}

// The second index is the final position: moving 0 to 2 in A B C D gives B C A D. Only the owning
// pointers move, so pointers to the patches stay valid.
void VstSamplerPatch::moveChild(int32_t from, int32_t to)
{
    if (from < 0 || from >= getChildCount() || to < 0 || to >= getChildCount() || from == to)
        return;
    std::unique_ptr<VstSamplerPatch> moving = std::move(children[size_t(from)]);
    children.erase(children.begin() + from);
    children.insert(children.begin() + to, std::move(moving));
}

// The patch itself does not count as contained, only its children and, with deep set, everything
// below them.
bool VstSamplerPatch::containsPatch(const VstSamplerPatch* patch, bool deep) const
{
    for (const auto& child : children)
        if (child.get() == patch || (deep && child->containsPatch(patch, true)))
            return true;
    return false;
}

VstSample* VstSamplerPatch::getSample(int32_t index) const
{
    return index >= 0 && index < getSampleCount() ? zones[size_t(index)] : nullptr;
}

int32_t VstSamplerPatch::indexOfSample(const VstSample* zone) const
{
    const auto found = std::find(zones.begin(), zones.end(), zone);
    return found == zones.end() ? -1 : int32_t(found - zones.begin());
}

// Null, a zone already here and a full patch are refused. On false the caller still has to dispose
// of the zone.
bool VstSamplerPatch::addSample(VstSample* zone)
{
    if (!zone || getSampleCount() >= kMaxZones || indexOfSample(zone) >= 0)
        return false;
    zone->owner = this;
    zones.push_back(zone);
    return true;
}

// Without destroy the zone is only taken off the list and the caller becomes responsible for it.
// Otherwise it goes back to the pool, or loses a reference when there is none.
bool VstSamplerPatch::removeSample(VstSample* zone, bool destroy)
{
    const int32_t index = indexOfSample(zone);
    if (index < 0)
        return false;
    zones.erase(zones.begin() + index);
    if (destroy) {
        if (pool)
            pool->deleteSample(zone);
        else
            zone->removeReference();
    }
    return true;
}

void VstSamplerPatch::deleteAllSamples()
{
    // Emptying the list first means zones never holds a pointer to a zone that has already been
    // deleted.
    std::vector<VstSample*> gone;
    gone.swap(zones);
    for (VstSample* zone : gone) {
        if (pool)
            pool->deleteSample(zone);
        else
            zone->removeReference();
    }
}

int32_t VstSamplerPatch::getTotalSampleCount() const
{
    int32_t total = getSampleCount();
    for (const auto& child : children)
        total += child->getTotalSampleCount();
    return total;
}

// Own zones come before those of the children, the opposite of getSampleByFlatIndex, so this need
// not be the zone at flat index 0.
VstSample* VstSamplerPatch::getFirstSample(bool recursive) const
{
    if (!zones.empty())
        return zones.front();
    if (recursive)
        for (const auto& child : children)
            if (VstSample* zone = child->getFirstSample(true))
                return zone;
    return nullptr;
}

VstSample* VstSamplerPatch::getFirstSelectedSample(bool recursive) const
{
    for (VstSample* zone : zones)
        if (zone->isSelected())
            return zone;
    if (recursive)
        for (const auto& child : children)
            if (VstSample* zone = child->getFirstSelectedSample(true))
                return zone;
    return nullptr;
}

bool VstSamplerPatch::containsSample(const VstSample* zone) const
{
    if (!zone)
        return false;
    if (indexOfSample(zone) >= 0)
        return true;
    for (const auto& child : children)
        if (child->containsSample(zone))
            return true;
    return false;
}

bool VstSamplerPatch::hasZoneWithSends() const
{
    for (const auto& child : children)
        if (child->hasZoneWithSends())
            return true;
    for (const VstSample* zone : zones)
        for (int32_t i = 0; i < 4; ++i)
            if (zone->getSendLevel(i) > 0.0f)
                return true;
    return false;
}

bool VstSamplerPatch::hasZoneOnEffectBus() const
{
    for (const auto& child : children)
        if (child->hasZoneOnEffectBus())
            return true;
    // A negative output number is what marks an effect bus here. It is read as a shared value.
    for (const VstSample* zone : zones)
        if (loadShared(zone->output) < 0)
            return true;
    return false;
}

void VstSamplerPatch::loadSamples()
{
    for (const auto& child : children)
        child->loadSamples();
    for (VstSample* zone : zones)
        zone->loadSample(false);
}

void VstSamplerPatch::unloadSamples()
{
    for (const auto& child : children)
        child->unloadSamples();
    for (VstSample* zone : zones)
        zone->releaseAudio(false);
}

// This is the editable set, not the one being played: changes take effect only after
// publishAlternate.
Alternate* VstSamplerPatch::getAlternate(bool create)
{
    if (!alternate && create)
        alternate = std::make_unique<Alternate>();
    return alternate.get();
}

// Creates the alternate if needed and publishes after the edit, so a caller cannot forget that
// step.
void VstSamplerPatch::editAlternate(const std::function<void(Alternate&)>& edit)
{
    edit(*getAlternate(true));
    publishAlternate();
}

void VstSamplerPatch::publishAlternate()
{
    // The copy is made from the settings, which the audio thread never
    // touches; the rotation it advances lives in the copy alone.
    Alternate* played = nullptr;
    if (alternate) {
        // Earlier copies stay in the list because the audio thread may still be using one it
        // loaded before. Growing the vector moves only the owning pointers, so published addresses
        // remain valid.
        playedAlternates.push_back(std::make_unique<Alternate>(*alternate));
        played = playedAlternates.back().get();
    }
    // Pairs with the acquire load in getPlayingAlternate: a thread that sees the pointer also sees
    // the finished copy. Null means there is nothing to play.
    liveAlternate.store(played, std::memory_order_release);
}

void VstSamplerPatch::removeAlternate()
{
    alternate.reset();
    publishAlternate();
}

Alternate* VstSamplerPatch::getPlayingAlternate() const
{
    Alternate* playing = liveAlternate.load(std::memory_order_acquire);
    return playing && playing->enabled ? playing : nullptr;
}

void VstSamplerPatch::markKeySwitchKeys(uint8_t keys[128]) const
{
    for (const auto& child : children)
        child->markKeySwitchKeys(keys);
    for (const VstSample* zone : zones)
        ::markKeySwitchKeys(*zone, keys);
}

void VstSamplerPatch::markKeyboardRangeKeys(uint8_t keys[128]) const
{
    for (const auto& child : children)
        child->markKeyboardRangeKeys(keys);
    for (const VstSample* zone : zones)
        ::markKeyboardRangeKeys(*zone, keys);
}

// An unknown group sets the limit to 0 and returns false, so the output is always written.
bool VstSamplerPatch::getVoiceLimit(int32_t group, int32_t& limit) const
{
    limit = 0;
    if (group < 0 || group >= kVoiceGroups)
        return false;
    // Stored shared: the host reads it on its audio thread too.
    limit = loadShared(polyphony[group]);
    return true;
}

bool VstSamplerPatch::setVoiceLimit(int32_t group, int32_t limit)
{
    if (group < 0 || group >= kVoiceGroups)
        return false;
    std::atomic_ref<int32_t>(polyphony[group]).store(limit, std::memory_order_relaxed);
    return true;
}

int32_t VstSamplerPatch::getVoiceLimitNow(int32_t group) const
{
    if (group < 0 || group >= kVoiceGroups)
        return 0;
    // The cast is there because atomic_ref is bound to a non-const object; the load itself changes
    // nothing.
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(polyphony[group])).load(std::memory_order_relaxed);
}

int32_t VstSamplerPatch::getStealModeNow(int32_t group) const
{
    if (group < 0 || group >= kVoiceGroups)
        return 0;
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(stealModes[group])).load(std::memory_order_relaxed);
}

void VstSamplerPatch::setStealMode(int32_t group, int32_t mode)
{
    if (group >= 0 && group < kVoiceGroups)
        std::atomic_ref<int32_t>(stealModes[group]).store(mode, std::memory_order_relaxed);
}

// Only the topmost patch's value counts, so programs and folders all report the count of their
// root.
uint32_t VstSamplerPatch::getOutputChannelCount() const
{
    const VstSamplerPatch* top = this;
    while (top->parent)
        top = top->parent;
    return top->outputChannels;
}

VsEffectSlots* VstSamplerPatch::getSendEffects(bool create)
{
    if (!sendEffects && create) {
        sendEffects = std::make_unique<VsEffectSlots>(4, 0);
        // Published only after construction, with release order, so a reader of liveSends never
        // meets half-built slots.
        liveSends.store(sendEffects.get(), std::memory_order_release);
    }
    return sendEffects.get();
}

VsEffectSlots* VstSamplerPatch::getInsertEffects(bool create)
{
    if (!insertEffects && create) {
        insertEffects = std::make_unique<VsEffectSlots>(4, 4);
        liveInserts.store(insertEffects.get(), std::memory_order_release);
    }
    return insertEffects.get();
}

// Writes the tag, the length, a header filled up to kHeaderSize, the zones, the children and a
// tail. After the first failure the ok chain skips all further writes. Any change of order or size
// here needs the same change in the reading methods, and new tail fields need a version test
// there.
bool VstSamplerPatch::writeToStream(VstFileStream& stream, int32_t ownProgramNumber)
{
    const int64_t start = stream.tell();
    VstStreamSizeField size(stream);
    if (!stream.writeUInt32(kTag) || !size.beginWrite())
        return false;
    bool ok = stream.writeInt32(kVersion) && stream.writeInt32(0) && stream.writeInt32(getSampleCount()) &&
              stream.writeInt32(getChildCount()) && stream.writeInt32(loopSetSelector) &&
              stream.writeInt32(selected ? 1 : 0) && stream.writeInt32(alwaysPreload ? 1 : 0) &&
              stream.writeInt16(kSettingGroups) && stream.writeInt16(kVoiceGroups) && stream.writeInt16(category) &&
              stream.writeInt16(subCategory) && stream.writeInt32(ownProgramNumber);
    for (const auto& group : settingGroups)
        for (double value : group)
            ok = ok && stream.writeDouble(value);
    for (int32_t limit : polyphony)
        ok = ok && stream.writeInt32(limit);
    char field[64] = {};
    // At most 63 bytes are copied into the zeroed 64-byte field, so a terminating zero is always
    // stored.
    std::memcpy(field, name.data(), std::min(name.size(), sizeof field - 1));
    ok = ok && stream.writeAll(field, sizeof field) && stream.writeInt32(viewFlags);
    ok = ok && writeFiller(stream, start + kHeaderSize);
    for (VstSample* zone : zones)
        ok = ok && zone->write(stream);
    for (const auto& child : children)
        ok = ok && child->writeToStream(stream, 0);
    // Fills the two bytes that readTail reads into former.
    ok = ok && stream.writeInt16(0);
    for (int32_t mode : stealModes)
        ok = ok && stream.writeInt32(mode);
    if (alternate)
        ok = ok && stream.writeInt16(1) && alternate->writeToStream(stream);
    else
        ok = ok && stream.writeInt16(0);
    // Missing slots are created so that both sections are always present, as readTail restores
    // them unconditionally. This is why saving can change the patch.
    ok = ok && getSendEffects(true)->save(stream) && getInsertEffects(true)->save(stream);
    ok = ok && userParams.writeToStream(stream) && stream.writeFloat(gain);
    return ok && size.endWrite() >= 0;
}

// The patch is reset before anything is checked, so a failed read leaves it empty or partly
// filled, never with its old content. A caller that must keep the old state has to read into
// another patch.
bool VstSamplerPatch::readFromStream(VstFileStream& stream, int32_t oldVoiceGroupCount, int32_t depth)
{
    const int64_t start = stream.tell();
    resetSettings("Default");
    if (depth > kMaxPatchDepth)
        return false;
    uint32_t tag = 0;
    if (!stream.readUInt32(&tag))
        return false;
    // A reversed tag means the record was stored in the other byte order, so the stream is
    // switched. The switch stays on for the zones, children and tail that follow.
    if (tag != kTag) {
        if (tag != __builtin_bswap32(kTag))
            return false;
        stream.setByteSwapped(!stream.isByteSwapped());
    }
    VstStreamSizeField size(stream);
    size.beginRead();
    int32_t version = 0, reserved = 0, zoneCount = 0, childCount = 0, value = 0;
    if (!stream.readInt32(&version) || version < 4105 || !stream.readInt32(&reserved) ||
        !stream.readInt32(&zoneCount) || !stream.readInt32(&childCount) || zoneCount < 0 || childCount < 0)
        return false;
    if (!stream.readInt32(&loopSetSelector))
        return false;
    loopSetSelector %= 4;
    if (!stream.readInt32(&value))
        return false;
    selected = value != 0;
    if (!stream.readInt32(&value))
        return false;
    alwaysPreload = value != 0;
    int32_t settingCount = 8, voiceCount = 16;
    if (version < 4108) {
        // Records before 4108 hold one 32-bit value where the two 16-bit counts now stand. It is
        // read only to move on, and the counts come from the caller's voice group count.
        if (!stream.readInt32(&value))
            return false;
        voiceCount = oldVoiceGroupCount;
        settingCount = oldVoiceGroupCount == 16 ? 8 : 1;
    } else {
        int16_t groups = 0, voices = 0;
        if (!stream.readInt16(&groups) || !stream.readInt16(&voices))
            return false;
        // These counts come from the data and are tested before use. The tables are preceded by 48
        // header bytes and followed by 68 for name and view flags, so 8 groups and 16 voices need
        // 48 + 256 + 64 + 68 = 436 bytes.
        settingCount = groups;
        voiceCount = voices;
    }
    // Counts are checked against the header they must fit in.
    if (settingCount < 0 || voiceCount < 0 || 48 + int64_t(settingCount) * 32 + int64_t(voiceCount) * 4 + 68 > kHeaderSize)
        return false;
    if (!stream.readInt16(&category) || !stream.readInt16(&subCategory) || !stream.readInt32(&programNumber))
        return false;
    for (int32_t g = 0; g < settingCount; ++g)
        for (int32_t v = 0; v < 4; ++v) {
            double number = 0;
            if (!stream.readInt64(&number))
                return false;
            // Groups beyond those kept here are still read, to hold the stream position, and then
            // dropped. If there are fewer, the remaining groups keep their present values.
            if (g < kSettingGroups)
                settingGroups[g][v] = number;
        }
    for (int32_t g = 0; g < voiceCount; ++g) {
        if (!stream.readInt32(&value))
            return false;
        if (g < kVoiceGroups)
            polyphony[g] = std::clamp(value, 1, 128);
    }
    // One byte more than is read, so the text ends with a zero even when all 64 bytes are used.
    char field[65] = {};
    if (!stream.readAll(field, 64) || !stream.readInt32(&viewFlags))
        return false;
    setName(field[0] ? std::string(field, strnlen(field, 64)).c_str() : "Default");
    // The header has a fixed length whatever the counts were, so this jumps over the filler to the
    // first zone.
    if (start + kHeaderSize > stream.getSize() || stream.seek(start + kHeaderSize, 0) != start + kHeaderSize)
        return false;

    // Every zone record takes at least its tag and length. A patch holds
    // at most kMaxZones: a record with more would load only in part.
    if (zoneCount > kMaxZones || int64_t(zoneCount) * 8 > stream.getSize() - stream.tell())
        return false;
    if (!readZones(stream, zoneCount))
        return false;

    // Takes the child records beyond kMaxChildren, so that the stream still reaches the tail. Each
    // read resets it, and it never joins the children.
    VstSamplerPatch scratch("", this);
    for (int32_t c = 0; c < childCount; ++c) {
        // A child record holds at least its header.
        if (stream.getSize() - stream.tell() < kHeaderSize)
            return false;
        VstSamplerPatch* child = addChild("");
        if (!(child ? child : &scratch)->readFromStream(stream, oldVoiceGroupCount, depth + 1))
            return false;
    }
    if (!readTail(stream, version))
        return false;
    // From version 4116 on, the stored length is used to get past whatever remains of the record.
    if (version >= 4116 && !size.skipToEnd())
        return false;
    // A size field that points past the data marks a damaged record.
    if (stream.tell() > stream.getSize())
        return false;
    return true;
}

// Reads the zones one after another and stops at the first damaged one, which fails the whole
// patch. Zones added before that stay until the patch is cleared.
bool VstSamplerPatch::readZones(VstFileStream& stream, int32_t count)
{
    if (count <= 0)
        return true;
    if (!pool)
        return false;
    // The spare moves the stream past records the pool has no zone for.
    VstSample* spare = pool->newSample(nullptr);
    if (!spare)
        return false;
    bool ok = true;
    for (int32_t z = 0; ok && z < count; ++z) {
        // Looks ahead without consuming: the three values must be readable, then the stream
        // returns to the start of the record, which the zone reads itself.
        const int64_t at = stream.tell();
        uint32_t tag = 0, length = 0;
        int32_t version = 0;
        if (!stream.readUInt32(&tag) || !stream.readUInt32(&length) || !stream.readInt32(&version) ||
            stream.seek(at, 0) != at) {
            ok = false;
            break;
        }
        VstSample* zone = getSampleCount() < kMaxZones ? pool->newSample(this) : nullptr;
        VstSample* reader = zone ? zone : spare;
        // A record read into the spare is checked just as strictly, although its content is
        // discarded.
        ok = reader->readIntoNewZone(stream) && holdsOnlyNumbers(*reader);
        if (zone) {
            // From here the patch is responsible for the zone; a zone that failed goes straight
            // back to the pool.
            if (ok)
                addSample(zone);
            else
                pool->deleteSample(zone);
        }
    }
    pool->deleteSample(spare);
    return ok;
}

// A flag of 0 is consumed as "no pattern". With any other flag but 1, or a pattern that cannot be
// read, the stream goes back to where the flag stood.
void VstSamplerPatch::passPitchPattern(VstFileStream& stream)
{
    const int64_t flagAt = stream.tell();
    int16_t flag = 0;
    if (!stream.readInt16(&flag))
        return;
    if (flag == 1) {
        PitchPattern pattern;
        if (!pattern.readBinary(stream))
            stream.seek(flagAt, 0);
    } else if (flag != 0) {
        stream.seek(flagAt, 0);
    }
}

// What the tail holds depends on the version: nothing before 4110, effects and steal modes from
// 4113, user parameters from 4115, the gain from 4119. A record of version 4117 therefore keeps
// the gain of 1 set by the reset.
bool VstSamplerPatch::readTail(VstFileStream& stream, int32_t version)
{
    if (version >= 4110 && version <= 4112) {
        // Older programs may carry a pitch pattern, which is read and dropped.
        if (!(parent && parent->parent))
            passPitchPattern(stream);
        return true;
    }
    if (version < 4113)
        return true;
    int16_t former = 0;
    // A record that ends here is accepted, with the tail settings left as they are.
    if (!stream.readInt16(&former))
        return true;
    for (int32_t g = 0; g < kVoiceGroups; ++g)
        if (!stream.readInt32(&stealModes[g]))
            return false;
    const int64_t flagAt = stream.tell();
    int16_t flag = 0;
    if (!stream.readInt16(&flag))
        return false;
    if (flag == 1) {
        if (!getAlternate(true)->readFromStream(stream))
            return false;
        // Published only once it is completely read, so the audio thread never plays a partial
        // one.
        publishAlternate();
    } else if (flag != 0) {
        // An unknown flag is taken as data of the next section, so the stream steps back and the
        // effects are read from there.
        stream.seek(flagAt, 0);
    }
    if (!getSendEffects(true)->restore(stream) || !getInsertEffects(true)->restore(stream))
        return false;
    if (version >= 4115) {
        if (!userParams.readFromStream(stream))
            return false;
        userParams.bind(getProgramPatch());
    }
    if (version >= 4119) {
        float readGain = 1.0f;
        if (!stream.readFloat(&readGain))
            return false;
        // A NaN, infinite or negative gain becomes 1, and one above kMaxGain is lowered to it.
        const float kept = std::isfinite(readGain) && readGain >= 0.0f ? std::min(readGain, kMaxGain) : 1.0f;
        std::atomic_ref<float>(gain).store(kept, std::memory_order_relaxed);
    }
    return true;
}

// On success the caller receives the former child and owns it. With a bad index the caller's own
// patch comes back, so comparing pointers tells the two cases apart.
std::unique_ptr<VstSamplerPatch> VstSamplerPatch::replaceChild(int32_t index, std::unique_ptr<VstSamplerPatch> patch)
{
    if (index < 0 || index >= getChildCount() || !patch)
        return patch;
    // Set before the swap, so the new patch already knows its parent when it appears among the
    // children and the parameters are bound again.
    storeShared(patch->parent, this);
    std::swap(children[size_t(index)], patch);
    rebindUserParamSet();
    // The patch that leaves may outlive this tree (an undo keeps it): it must not reach back into it.
    storeShared(patch->parent, nullptr);
    return patch;
}
