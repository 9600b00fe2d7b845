/*
 * Creates and counts the zones of a patch tree, shares their path objects, delays the release of
 * audio files that a running block may still read, and looks for the files of zones that failed to
 * load. Shared paths are keyed by their text and leave the table with their last reference. A
 * replaced file is held with a mark of the audio epoch until that mark has passed. The searches
 * walk the zones, build a candidate path for each missing one and set it when the file exists,
 * returning true when none is left missing.
 */
#include "sampler/engine/VstSamplesPool.h"

#include <cstring>
#include <new>
#include <string>

#include "framework/foundation/FPath.h"
#include "sampler/engine/AudioEpoch.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/ResourceOverloadHandler.h"
#include "sampler/files/VstFolderIterator.h"
#include "sampler/files/VstPath.h"

namespace {

// Shared by all pools of the process. Its context pointer has to stay valid for as long as the
// hook is set.
VstMediaSearchHook mediaSearchHook;

// The depth of the running folder search; searches run one at a time.
int32_t searchDepth = 0;

// Fills the file name part of a folder's path, which setFileName then replaces with the name of
// each zone's file.
constexpr const char* kSearchName = "filename";

} // namespace

void VstSamplesPool::setMediaSearchHook(const VstMediaSearchHook& hook)
{
    mediaSearchHook = hook;
}

// The keys are pointers to text, so the table has to compare the characters; by address, equal
// paths would never be found as shared. Upper and lower case count as different.
bool VstSamplesPool::TextLess::operator()(const char* a, const char* b) const
{
    return std::strcmp(a, b) < 0;
}

VstSamplesPool::VstSamplesPool(PatchTreeNode* root) : rootPatch(root) {}

VstSamplesPool::~VstSamplesPool()
{
    // Whoever still holds the pool here runs no blocks on its zones.
    for (const RetiredFile& retired : retiredFiles)
        retired.file->release();
    retiredFiles.clear();
    // The paths are deleted whatever references remain, so none of their holders may use or
    // release one afterwards.
    for (auto& entry : paths)
        delete entry.second;
    paths.clear();
    pathCount = 0;
}

void VstSamplesPool::setAudioEpoch(AudioEpoch* epoch)
{
    // Held files carry marks of the former epoch, which mean nothing to another one. They are
    // waited for and released before the pointer changes.
    releaseRetiredFiles(true);
    std::lock_guard<std::mutex> guard(retiredLock);
    audioEpoch = epoch;
}

void VstSamplesPool::retireAudioFile(SampleAudioFile*& file)
{
    if (!file)
        return;
    SampleAudioFile* held = file;
    uint64_t mark = 0;
    {
        std::lock_guard<std::mutex> guard(retiredLock);
        // The mark is taken under the lock that guards audioEpoch, so the epoch can't be exchanged
        // between marking and testing. If the mark has passed already, no block has to be waited
        // for and the file isn't held.
        if (audioEpoch)
            mark = audioEpoch->mark();
        if (audioEpoch && !audioEpoch->passed(mark)) {
            // Our own reference keeps the object alive; the manager forgets
            // it (path, pins, file id) now, as it would without a note running.
            held->addRef();
            retiredFiles.push_back({held, mark});
        } else {
            held = nullptr;
        }
    }
    // Has to come after addRef; otherwise this release could drop the last reference while a block
    // still reads the file. It runs outside the lock.
    releaseAudioFile(file);
    // A bank of many zones has its files freed in batches as blocks pass,
    // not one wait per zone; a long list means one block ran long.
    if (held)
        releaseRetiredFiles(retiredFileCount() >= 1024);
}

// Without wait, only files whose mark has passed are released and the rest stay in the list. With
// wait, the call blocks until the running audio block is done and then releases them all.
void VstSamplesPool::releaseRetiredFiles(bool wait)
{
    // Gathered first and released after the lock is gone, so that no file's release runs under
    // retiredLock.
    std::vector<SampleAudioFile*> freed;
    {
        std::lock_guard<std::mutex> guard(retiredLock);
        if (retiredFiles.empty())
            return;
        if (wait && audioEpoch)
            audioEpoch->synchronize();
        // Compacts in place: kept never runs ahead of the entry being read, so no unread entry is
        // overwritten and the order stays.
        size_t kept = 0;
        for (const RetiredFile& retired : retiredFiles) {
            if (wait || !audioEpoch || audioEpoch->passed(retired.mark))
                freed.push_back(retired.file);
            else
                retiredFiles[kept++] = retired;
        }
        retiredFiles.resize(kept);
    }
    for (SampleAudioFile* file : freed)
        file->release();
}

// Takes retiredLock itself, and std::mutex is not recursive, so this must not be called with the
// lock held.
int32_t VstSamplesPool::retiredFileCount()
{
    std::lock_guard<std::mutex> guard(retiredLock);
    return int32_t(retiredFiles.size());
}

void VstSamplesPool::setBlockSize(int32_t size)
{
    if (size == blockSize)
        return;
    // Stored before the walk, since newSample gives this size to zones made later.
    blockSize = size;
    VstSampleIterator walk(getWalkRoot());
    while (VstSample* zone = walk.next())
        zone->setBlockSize(size);
}

VstSample* VstSamplesPool::newSample(PatchTreeNode* patch)
{
    // A shortage is raised with the streaming manager, which gives up its
    // reserve; once memory is found again the zones come back.
    if (!isMemoryAvailable(0)) {
        raiseResourceOverload(synthcommon::kOverloadZoneWhileShort);
        return nullptr;
    }
    VstSample* zone = new VstSample(this, sampleRate, blockSize);
    // A zone can come back with parts missing, so each part is tested before the zone is handed
    // out.
    if (!zone || !zone->filterEnvelope || !zone->ampEnvelope || !zone->stepEnvelope || !zone->sendLevels) {
        // Dropped directly rather than through deleteSample, because zoneCount has not gone up
        // yet.
        if (zone)
            zone->removeReference();
        raiseResourceOverload(synthcommon::kOverloadZoneWhileShort);
        return nullptr;
    }
    // Only the back pointer is set here; this function doesn't add the zone to the patch's own
    // list.
    zone->owner = patch;
    ++zoneCount;
    return zone;
}

// Takes one off the count per call, even when other references keep the zone alive, so it must be
// called once for each zone from newSample.
int32_t VstSamplesPool::deleteSample(VstSample* zone)
{
    if (!zone)
        return 0;
    --zoneCount;
    return zone->removeReference();
}

// Each successful call gives the caller one reference, to be given back through releasePath. The
// create flag matters only for a null path, where it asks for a fresh empty one; a path not yet in
// the table is copied either way.
VstPath* VstSamplesPool::acquirePath(const VstPath* path, bool create)
{
    VstPath empty;
    if (!path) {
        if (!create)
            return nullptr;
        path = &empty;
    } else if (const char* text = path->getTextPointer()) {
        const auto found = paths.find(text);
        if (found != paths.end()) {
            found->second->addReference();
            return found->second;
        }
    }
    VstPath* copy = new VstPath(*path);
    if (!copy)
        return nullptr;
    // A path without text is never shared: there is no key for it.
    if (const char* key = copy->getTextPointer()) {
        // The key points into the copy's own text. That text must not change while the path is in
        // the table, or the order breaks and lookups miss it.
        if (!paths.emplace(key, copy).second) {
            copy->removeReference();
            return nullptr;
        }
        ++pathCount;
    }
    return copy;
}

void VstSamplesPool::releasePath(VstPath* path)
{
    if (!path)
        return;
    // With the last reference the entry has to go first, since its key lies inside the object
    // about to be freed.
    if (path->getRefCount() == 1) {
        if (const char* text = path->getTextPointer()) {
            const auto found = paths.find(text);
            // A path that was not shared may have the same text as one in the table; comparing the
            // pointers keeps the other's entry.
            if (found != paths.end() && found->second == path) {
                paths.erase(found);
                --pathCount;
            }
        }
    }
    path->removeReference();
}

// Released zones don't count as missing even with includeAll, which only adds the zones not marked
// as wanted.
bool VstSamplesPool::isMissing(const VstSample* zone, bool includeAll) const
{
    if (zone->loaded || (zone->state & VstSample::kStateReleased))
        return false;
    return includeAll || (zone->state & VstSample::kStateWanted);
}

uint32_t VstSamplesPool::countMissingSamples(bool checkFiles)
{
    uint32_t count = 0;
    VstSampleIterator walk(getWalkRoot());
    while (VstSample* zone = walk.next()) {
        if (zone->loaded || (zone->state & VstSample::kStateReleased))
            continue;
        // The two modes count different things. Without checkFiles it is the unloaded zones marked
        // as wanted; with it, the unloaded zones whose file is absent from disk, wanted or not.
        if (!checkFiles) {
            if (zone->state & VstSample::kStateWanted)
                ++count;
        } else if (!zone->path || !zone->path->exists()) {
            ++count;
        }
    }
    return count;
}

bool VstSamplesPool::anyMissingSamples(bool checkFiles)
{
    return countMissingSamples(checkFiles) > 0;
}

uint32_t VstSamplesPool::countMissingSamplesOfProgram(PatchTreeNode* program)
{
    if (!program)
        return 0;
    uint32_t count = 0;
    VstSampleIterator walk(getWalkRoot());
    while (VstSample* zone = walk.next()) {
        // The whole tree is walked and filtered by the owner's program, so a zone without an owner
        // belongs to none.
        if (!zone->loaded && (zone->state & VstSample::kStateWanted) && !(zone->state & VstSample::kStateReleased) &&
            zone->owner && zone->owner->getProgram() == program)
            ++count;
    }
    return count;
}

bool VstSamplesPool::anyMissingSamplesOfProgram(PatchTreeNode* program)
{
    return countMissingSamplesOfProgram(program) > 0;
}

// Mode 1 swaps wav and aif, 2 strips the extension, 3 sets .aif and 4 sets .wav; other modes leave
// the name alone. The buffer must hold VstPath::kTextSize characters, since the new name can be
// longer than the old.
void VstSamplesPool::applyExtensionMode(char* fileName, int32_t mode)
{
    if (!fileName || mode < 1 || mode > 4)
        return;
    std::string name = fileName;
    const size_t length = name.size();
    // A dot counts only four or five places from the end: kick.wav and kick.aiff both split at
    // index 4, while a name such as take.1 has no extension here.
    size_t dot = std::string::npos;
    if (length > 4 && name[length - 4] == '.')
        dot = length - 4;
    else if (length > 4 && name[length - 5] == '.')
        dot = length - 5;
    if (dot == std::string::npos) {
        if (mode == 3)
            name += ".aif";
        else if (mode == 4)
            name += ".wav";
    } else {
        // Only the extension changes, however long it is; the base stays whole.
        const std::string base = name.substr(0, dot);
        const std::string extension = name.substr(dot);
        switch (mode) {
        case 1:
            // The comparison is exact, so mode 1 leaves .WAV in capitals as it is.
            if (extension == ".wav")
                name = base + ".aif";
            else if (extension == ".aif" || extension == ".aiff")
                name = base + ".wav";
            break;
        case 2:
            name = base;
            break;
        case 3:
            name = base + ".aif";
            break;
        default:
            name = base + ".wav";
            break;
        }
    }
    // A result that doesn't fit leaves the caller's name unchanged instead of cutting it.
    if (name.size() >= size_t(VstPath::kTextSize))
        return;
    std::memcpy(fileName, name.c_str(), name.size() + 1);
}

uint32_t VstSamplesPool::getOutputCount() const
{
    // A zone's Output is read and set on the host's audio thread too, while a
    // chunk load puts a new tree in place (the old one goes after that thread's block).
    const PatchTreeNode* root = loadShared(rootPatch);
    return root && root->hasSampler() ? root->getOutputChannelCount() : 0;
}

bool VstSamplesPool::searchOneFolder(const VstPath* folder, int32_t mode, bool includeAll, IProgressVST* progress)
{
    if (!folder)
        return false;
    VstPath working(*folder);
    if (rootPatch)
        rootPatch->notifyEditorActivity();
    // Goes up for each missing zone and down again once its file is found. As it rises before the
    // cancel test, a cancelled search can't return true.
    int32_t missing = 0;
    int32_t looked = 0;
    VstSampleIterator walk(getWalkRoot());
    while (VstSample* zone = walk.next()) {
        if (!isMissing(zone, includeAll))
            continue;
        ++missing;
        if (progress) {
            if (progress->isCanceled())
                break;
            progress->setProgress(looked++);
        }
        if (!zone->path)
            continue;
        char fileName[VstPath::kTextSize] = {};
        zone->path->getFileName(fileName);
        applyExtensionMode(fileName, mode);
        if (!working.setFileName(fileName) || !working.exists())
            continue;
        if (rootPatch)
            rootPatch->notifyEditorActivity();
        // working gets another name for the next zone, so setPath must not hold on to this
        // pointer.
        zone->setPath(&working);
        --missing;
    }
    return missing == 0;
}

bool VstSamplesPool::searchFolder(const VstPath* folder, const uint8_t* stop, int32_t mode, bool includeAll,
                                  IProgressVST* progress)
{
    if (!folder)
        return false;
    searchDepth = 0;
    VstPath start(*folder);
    char text[VstPath::kTextSize] = {};
    start.getText(text);
    // The search needs a path that ends in a file name. If the text doesn't contain this part, it
    // is added, with a separator only where one isn't there already.
    const std::string marker = std::string(1, VstPath::kSeparator) + kSearchName;
    if (!std::strstr(text, marker.c_str())) {
        std::string withName = text;
        if (withName.empty() || withName.back() != VstPath::kSeparator)
            withName += VstPath::kSeparator;
        withName += kSearchName;
        if (withName.size() >= size_t(VstPath::kTextSize))
            return false;
        start.setTextChecked(withName.c_str());
    }
    return searchSubFolders(&start, stop, mode, includeAll, progress);
}

// Searches the folder itself first, then its subfolders depth first, and stops as soon as one
// visit leaves nothing missing. False can therefore still mean that some zones were found on the
// way.
bool VstSamplesPool::searchSubFolders(const VstPath* folder, const uint8_t* stop, int32_t mode, bool includeAll,
                                      IProgressVST* progress)
{
    if (searchOneFolder(folder, mode, includeAll, progress))
        return true;
    // The starting folder runs at depth 0. A folder at depth 11 is still searched itself, but its
    // subfolders are not entered.
    if (searchDepth > 10)
        return false;
    ++searchDepth;
    bool result = false;
    VstPath parent(*folder);
    // Emptying the name leaves the folder itself, which the iterator lists.
    parent.setFileName("");
    VstFolderIterator folders(parent, VstFolderIterator::kListFolders);
    VstPath sub;
    while (folders.next(sub)) {
        if (stop && *stop == 1)
            break;
        if (progress) {
            if (progress->isCanceled())
                break;
            // Starts again at zero for each folder, as searchOneFolder counts its zones from zero.
            progress->setProgress(0);
            char text[VstPath::kTextSize] = {};
            sub.getText(text);
            progress->setText(text);
        }
        VstPath candidate(sub);
        std::string text = candidate.getTextPointer() ? candidate.getTextPointer() : "";
        if (text.empty() || text.back() != VstPath::kSeparator)
            text += VstPath::kSeparator;
        text += kSearchName;
        // A folder whose path would be too long is skipped, and its siblings are still searched.
        if (text.size() >= size_t(VstPath::kTextSize) || !candidate.setTextChecked(text.c_str()))
            continue;
        if (searchSubFolders(&candidate, stop, mode, includeAll, progress)) {
            result = true;
            break;
        }
    }
    // Every way out after the increment passes through here, which is why the loop breaks rather
    // than returns. A missed decrement would shrink the depth left for the remaining folders.
    --searchDepth;
    return result;
}

namespace {

// The text up to its last separator, without it; the whole text when it has none.
std::string folderOf(const char* text)
{
    std::string s = text ? text : "";
    const size_t last = s.rfind(VstPath::kSeparator);
    if (last == std::string::npos)
        return s;
    s.resize(last);
    // A doubled separator would leave one at the end. With / as separator, a/b//c gives a/b.
    if (!s.empty() && s.back() == VstPath::kSeparator)
        s.pop_back();
    return s;
}

} // namespace

// Applies the move from oldPath to the new location to the other missing zones: the part of the
// folder that changed is replaced and the rest of each path is kept.
bool VstSamplesPool::searchRelativePart(const VstPath* folder, const VstPath* oldPath, const VstPath* newPath,
                                        const uint8_t* stop, int32_t mode, bool includeAll, IProgressVST* progress)
{
    // Without a former path there are no roots to compare, so just the folder is searched, with
    // each file name as it stands.
    if (!oldPath)
        return searchOneFolder(folder, 0, includeAll, progress);
    const VstPath* base = folder ? folder : newPath;
    if (!base)
        return false;
    const char* oldText = oldPath->getTextPointer() ? oldPath->getTextPointer() : "";
    const char* lastSeparator = std::strrchr(oldText, VstPath::kSeparator);
    // True when the only separator is the first character, so the old path names no folder to
    // compare.
    const bool relative = lastSeparator && lastSeparator == oldText;
    std::string oldRoot = lastSeparator ? folderOf(oldText) : std::string(oldText);
    std::string newRoot = folderOf(base->getTextPointer());
    const std::string newFolder = newRoot;

    if (!relative) {
        // The common tail of the two folders is cut; what stays are the two roots.
        size_t n = oldRoot.size() < newRoot.size() ? oldRoot.size() : newRoot.size();
        // With / as separator, /A/Drums/Kit and /B/Drums/Kit shrink to /A and /B, and a zone at
        // /A/Bass/low.wav is tried at /B/Bass/low.wav. The count n keeps back() off an empty
        // string.
        while (n > 0 && oldRoot.back() == newRoot.back()) {
            oldRoot.pop_back();
            newRoot.pop_back();
            --n;
        }
        // An old folder that is wholly the tail of the new one, or equal to it, leaves no root to
        // replace.
        if (oldRoot.empty())
            return false;
    }
    VstPath working(*base);
    int32_t missing = 0;
    int32_t looked = 0;
    VstSampleIterator walk(getWalkRoot());
    while (VstSample* zone = walk.next()) {
        if ((stop && *stop == 1) || (progress && progress->isCanceled()))
            break;
        if (!isMissing(zone, includeAll))
            continue;
        if (progress)
            progress->setProgress(looked++);
        if (!zone->path || !zone->path->getTextPointer()) {
            ++missing;
            continue;
        }
        char text[VstPath::kTextSize] = {};
        zone->path->getText(text);
        std::string candidate;
        if (relative) {
            applyExtensionMode(text, mode);
            // Uses the new folder as it was, since the zone's text follows it whole.
            candidate = newFolder + text;
        } else {
            if (!std::strstr(text, oldRoot.c_str())) {
                ++missing;
                continue;
            }
            applyExtensionMode(text, mode);
            const std::string zoneText = text;
            candidate = newRoot + (zoneText.size() > oldRoot.size() ? zoneText.substr(oldRoot.size()) : "");
        }
        if (candidate.empty() || candidate.size() >= size_t(VstPath::kTextSize) ||
            !working.setTextChecked(candidate.c_str()) || !working.exists()) {
            ++missing;
            continue;
        }
        zone->setPath(&working);
    }
    return missing == 0;
}

bool VstSamplesPool::searchMediaDatabase(int32_t mode, bool includeAll, IProgressVST* progress)
{
    if (rootPatch)
        rootPatch->notifyEditorActivity();
    // A copy, so prepare, chooseLocation and finish come from the same hook even if another is set
    // during the walk.
    const VstMediaSearchHook hook = mediaSearchHook;
    if (hook.prepare)
        hook.prepare(hook.context);
    int32_t missing = 0;
    int32_t looked = 0;
    VstSampleIterator walk(getWalkRoot());
    while (VstSample* zone = walk.next()) {
        if (!isMissing(zone, includeAll))
            continue;
        ++missing;
        if (progress) {
            if (progress->isCanceled())
                break;
            progress->setProgress(looked++);
        }
        // Without a chooser the walk still counts the missing zones, so the result stays correct.
        if (!zone->path || !hook.chooseLocation)
            continue;
        char fileName[VstPath::kTextSize] = {};
        zone->path->getFileName(fileName);
        applyExtensionMode(fileName, mode);
        char urlPath[VstPath::kTextSize] = {};
        zone->path->getUrlPath(urlPath);
        VstUrl former(urlPath);
        FPath* location = hook.chooseLocation(hook.context, fileName, former);
        if (!location)
            continue;
        VstPath found;
        found.assignFrameworkPath(location);
        // The location offered may point to a file that is gone; such a zone stays missing.
        if (found.exists()) {
            if (rootPatch)
                rootPatch->notifyEditorActivity();
            zone->setPath(&found);
            --missing;
        }
        // The hook hands over a reference, which is given back whether or not the file was found.
        location->removeReference();
    }
    // A cancelled walk only leaves the loop, so finish still follows prepare.
    if (hook.finish)
        hook.finish(hook.context);
    return missing == 0;
}
