/*
 * Turns a sampler disk into browsable folders and loadable programs. scanDisk reads five fixed
 * directories (volumes, performances, patches, partials, samples) into vectors, plus maps from
 * disk slots to vector indexes. openFolder and openFile narrow the view to a volume and a
 * performance, and openPerformance fills patchList and the stereo pairs that program and sample
 * queries index. loadProgram builds a program from one listed patch, so a performance must be open
 * first. readSampleFrames fetches audio later by following the block chain that scanDisk loaded.
 */
#include "sampler/import/UsfImportRd7.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"

namespace {

// Numbers are put together byte by byte, so the result does not depend on the host's byte order:
// 0x34, 0x12 gives 0x1234.
uint32_t rd7Le16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t rd7Le24(const uint8_t* p)
{
    return rd7Le16(p) | uint32_t(p[2]) << 16;
}

uint32_t rd7Le32(const uint8_t* p)
{
    return rd7Le16(p) | rd7Le16(p + 2) << 16;
}

// Changes ASCII letters alone, whatever the locale, so name hashes come out the same everywhere.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// Slot references are signed: the bytes 0xFF, 0xFF give -1, which resolve treats as no entry.
int32_t slotOf(const uint8_t* p)
{
    return int16_t(rd7Le16(p));
}

} // namespace

// volumeMode is switched on before the scan, because scanDisk can turn it off when it finds no
// volumes but does not turn it on.
UsfImportRd7::UsfImportRd7(UsfData* data) : UsfImportAdv(data)
{
    setFormatInfo(kUsfDiskRoland, "Roland S7xx", 0);
    volumeMode = true;
    scanDisk();
}

UsfImportRd7::~UsfImportRd7() = default;

// Scans again on every call, which also drops the selected volume and the open performance.
bool UsfImportRd7::isDiskImport()
{
    scanDisk();
    return true;
}

// XORs the lower-cased name as four 32-bit words and reads exactly 16 bytes. Names whose words are
// swapped share a hash, so scanDisk still compares the full names.
uint32_t UsfImportRd7::nameHash(const char* name16)
{
    uint32_t hash = 0;
    for (int32_t w = 0; w < 4; ++w) {
        uint32_t word = 0;
        for (int32_t b = 0; b < 4; ++b)
            word |= uint32_t(uint8_t(lower(name16[4 * w + b]))) << (8 * b);
        hash ^= word;
    }
    return hash;
}

// A slot beyond the map takes its last entry, since the map stops growing once the directory's
// count is reached: with {0, 0, 1}, slot 5 gives 1. The result can be -1, also for a slot ahead of
// the first present entry.
int32_t UsfImportRd7::resolve(const std::vector<int32_t>& map, int32_t slot)
{
    if (slot < 0 || map.empty())
        return -1;
    return map[size_t(std::min<int32_t>(slot, int32_t(map.size()) - 1))];
}

// Rebuilds all tables from the disk, so indexes and name pointers from before the call no longer
// hold.
void UsfImportRd7::scanDisk()
{
    setSwapBytes(false);
    std::vector<uint8_t> first(4000, 0);
    readItemsAt(0, first.data(), 1, 4000);
    // The XOR of the first 4000 bytes serves as a fingerprint for one disk, whose loop mode -3 is
    // replaced with -1 further down.
    uint32_t x = 0;
    for (size_t i = 0; i < 4000; i += 4)
        x ^= rd7Le32(first.data() + i);
    particularDisk = x == 0x258E98C9u;

    volumes.clear();
    performances.clear();
    patches.clear();
    partials.clear();
    samples.clear();
    performanceMap.clear();
    patchMap.clear();
    partialMap.clear();
    sampleMap.clear();
    currentVolume = currentPerformance = -1;
    // Five signed 16-bit counts stand side by side, in the order of the walks below.
    uint8_t countBytes[10] = {};
    readItemsAt(276, countBytes, 1, 10);
    int32_t counts[5];
    for (int32_t i = 0; i < 5; ++i)
        counts[i] = int16_t(rd7Le16(countBytes + 2 * i));
    // Entry b of this table names the block that follows block b; readSampleFrames walks it to
    // gather a sample.
    blockMap.assign(65536, 0);
    readItemsAt(kBlockMap, blockMap.data(), 2, 65536);

    // Each walk ends at its count, at its table's end or at the end of its
    // directory's place on the disk.
    struct Walk
    {
        // start and end bound a directory on the disk. map is null for volumes, because nothing
        // refers to a volume by slot.
        int64_t start, end;
        int32_t entryBytes, count, capacity;
        std::vector<int32_t>* map;
    };
    const Walk walks[5] = {
        {kVolumes, kPerformances, 256, counts[0], kMaxVolumes, nullptr},
        {kPerformances, kPatches, 512, counts[1], kMaxPerformances, &performanceMap},
        {kPatches, kPartials, 512, counts[2], kMaxPatches, &patchMap},
        {kPartials, kSamples, 128, counts[3], kMaxPartials, &partialMap},
        {kSamples, kData, 48, counts[4], kMaxSamples, &sampleMap},
    };
    // Maps a name hash to indexes in samples. It is a multimap because different names can share a
    // hash.
    std::unordered_multimap<uint32_t, int32_t> hashes;
    for (int32_t w = 0; w < 5; ++w) {
        const Walk& walk = walks[w];
        int32_t present = 0, last = -1;
        const int64_t slots = (walk.end - walk.start) / walk.entryBytes;
        std::vector<uint8_t> e(size_t(walk.entryBytes), 0);
        for (int64_t slot = 0; slot < slots; ++slot) {
            if (!readItemsAt(walk.start + slot * walk.entryBytes, e.data(), 1, walk.entryBytes))
                break;
            // A first byte from 1 to 127, which is also the first character of the name, marks a
            // slot in use. Entries past the capacity are not stored.
            if (e[0] >= 1 && e[0] <= 127 && present < walk.capacity) {
                Entry entry{};
                std::memcpy(entry.name, e.data(), 16);
                entry.name[16] = 0;
                cleanName(entry.name);
                entry.offset = walk.start + slot * walk.entryBytes;
                switch (w) {
                case 0: {
                    Volume v;
                    static_cast<Entry&>(v) = entry;
                    // A volume holds 64 performance slots from byte 32 on. They stay raw here and
                    // are resolved in selectVolume, as the performance directory has not been read
                    // yet.
                    for (int32_t i = 0; i < 64; ++i)
                        v.performances[i] = int16_t(rd7Le16(e.data() + 32 + 2 * i));
                    volumes.push_back(v);
                    break;
                }
                case 1: {
                    Performance p;
                    static_cast<Entry&>(p) = entry;
                    // The 32 patch slots of a performance start at byte 256 and stay raw until
                    // openPerformance resolves them.
                    for (int32_t i = 0; i < 32; ++i)
                        p.patches[i] = int16_t(rd7Le16(e.data() + 256 + 2 * i));
                    p.included = true;
                    performances.push_back(p);
                    break;
                }
                case 2: patches.push_back(entry); break;
                case 3: partials.push_back(entry); break;
                default: {
                    Sample s{};
                    static_cast<Entry&>(s) = entry;
                    s.partner = -1;
                    s.firstBlock = 0;
                    // Positions are 24-bit frame numbers. A loop start of 0xFFFFFF with a zero
                    // byte after it is taken as 0.
                    s.playStart = rd7Le24(e.data() + 17);
                    s.loopStart = rd7Le24(e.data() + 21);
                    if (s.loopStart == 0xFFFFFF && e[24] == 0)
                        s.loopStart = 0;
                    s.loopEnd = rd7Le24(e.data() + 25);
                    // The mode byte indexes this table, so 1 gives 4 and 6 gives 2; anything above
                    // 6 gives -1.
                    static const int32_t kModes[7] = {1, 4, -3, 4, 3, -2, 2};
                    s.loopMode = e[36] <= 6 ? kModes[e[36]] : -1;
                    // The directory holds a length in blocks, so the last frame is the block count
                    // times the frames per block, less one.
                    s.lastFrame = rd7Le16(e.data() + 42) * uint32_t(kBlockFrames) - 1;
                    // The low four bits pick the rate: 2 gives 24000, and 8 to 15 fall back to
                    // 44100.
                    static const int32_t kRates[8] = {48000, 44100, 24000, 22050, 30000, 15000, 32000, 16000};
                    s.rate = (e[44] & 15) < 8 ? kRates[e[44] & 15] : 44100;
                    s.rootKey = e[45];
                    // A name that matches an earlier sample's is changed until none does.
                    char name[17] = {};
                    std::memcpy(name, s.name, 16);
                    s.hash = nameHash(name);
                    int32_t digit = -1;
                    // Each round looks up the current hash and compares full names; a clash
                    // changes one character and hashes again. The limit of 256 rounds makes the
                    // search end.
                    for (int32_t round = 0; round < 256; ++round) {
                        bool match = false;
                        auto range = hashes.equal_range(s.hash);
                        for (auto it = range.first; it != range.second && !match; ++it)
                            match = equalBytesNoCase(samples[size_t(it->second)].name, name, 16);
                        if (!match)
                            break;
                        if (digit < 0) {
                            // The first space from index 5 on becomes '1', and later rounds count
                            // it up: "Snare Hi" turns into "snare1hi", then "snare2hi". Without a
                            // space the last character is used, or index 13 when a '-' at 14
                            // starts a side suffix.
                            for (int32_t i = 5; i <= 15 && digit < 0; ++i)
                                if (name[i] == ' ')
                                    digit = i;
                            if (digit < 0)
                                digit = name[14] == '-' ? 13 : 15;
                            name[digit] = '1';
                        } else {
                            ++name[digit];
                        }
                        for (int32_t i = 0; i < 16; ++i)
                            name[i] = lower(name[i]);
                        s.hash = nameHash(name);
                    }
                    std::memcpy(s.name, name, 17);
                    // The index is taken before push_back, so it is the place the sample is about
                    // to get.
                    hashes.emplace(s.hash, int32_t(samples.size()));
                    samples.push_back(s);
                    break;
                }
                }
                // last is the vector index of the entry just stored. Empty slots repeat it in the
                // map, so used, empty, used gives {0, 0, 1}.
                last = present++;
            }
            if (walk.map)
                walk.map->push_back(last);
            if (present >= walk.count)
                break;
        }
    }
    // The n-th present sample block entry belongs to the n-th sample.
    size_t n = 0;
    // These entries use the same first-byte test, and bytes 28 and 29 hold the first block. If the
    // table ends early, the remaining samples keep block 0.
    for (int64_t slot = 0; slot < (kVolumes - kSampleBlocks) / 32 && n < samples.size(); ++slot) {
        uint8_t e[32];
        if (!readItemsAt(kSampleBlocks + slot * 32, e, 1, 32))
            break;
        if (e[0] >= 1 && e[0] <= 127)
            samples[n++].firstBlock = int32_t(rd7Le16(e + 28));
    }
    // Without volumes the performances are shown directly below the root.
    if (volumes.empty())
        volumeMode = false;
    const int64_t size = data ? data->getSize() : 0;
    for (Sample& s : samples) {
        // A block is 9216 bytes, so block 3 starts 27648 bytes into the data area. The product is
        // 64-bit to avoid overflow.
        s.dataOffset = kData + int64_t(9216) * s.firstBlock;
        if (particularDisk && s.loopMode == -3)
            s.loopMode = -1;
        // Positions are clamped to the frames the medium can hold.
        if (size > 0) {
            // Frames are two bytes each. At least one is assumed, so that frames - 1 cannot go
            // negative.
            const int64_t frames = std::max<int64_t>((size - kData) / 2, 1);
            s.lastFrame = uint32_t(std::min<int64_t>(s.lastFrame, frames - 1));
        }
        // The order matters: loopEnd is cut to lastFrame before loopStart is cut to loopEnd, which
        // leaves loopStart <= loopEnd <= lastFrame.
        s.playStart = std::min(s.playStart, s.lastFrame);
        s.loopEnd = std::min(s.loopEnd, s.lastFrame);
        s.loopStart = std::min(s.loopStart, s.loopEnd);
    }
    rootText.clear();
    currentVolume = currentPerformance = -1;
    performanceList.clear();
    patchList.clear();
    pairs.clear();
    pairSamples = 0;
}

// Indexes all samples of the disk, whereas getSampleName and getInstrumentName cover the open
// performance.
const char* UsfImportRd7::getTotalSampleName(int32_t i) const
{
    return i >= 0 && i < int32_t(samples.size()) ? samples[size_t(i)].name : nullptr;
}

// An index of -1 clears the selection and the list. Picking the volume already selected changes
// nothing and keeps the open performance.
void UsfImportRd7::selectVolume(int32_t index)
{
    if (index == currentVolume)
        return;
    currentVolume = index;
    performanceList.clear();
    if (index >= 0) {
        const Volume& v = volumes[size_t(index)];
        // The volume with this name ignores its own slots and lists the performances marked as
        // included.
        if (std::strcmp(v.name, "_Orphan_perf") == 0) {
            for (size_t p = 0; p < performances.size(); ++p)
                if (performances[p].included)
                    performanceList.push_back(int32_t(p));
        } else {
            for (int16_t slot : v.performances)
                if (slot >= 0) {
                    const int32_t p = resolve(performanceMap, slot);
                    if (p >= 0)
                        performanceList.push_back(p);
                }
        }
    }
    // Forgetting the open performance makes the next openPerformance collect again, even for the
    // same index.
    currentPerformance = -1;
}

// The number of path parts decides what is listed: none gives the root, one the volumes, two the
// performances of a volume. Either list may be null. With two parts the volume is also selected,
// as openFolder would do.
int32_t UsfImportRd7::describePath(const char* folder, UsfList* items, UsfList* list)
{
    const int32_t parts = splitPath(folder);
    if (parts > 2)
        return kUsfErrNotFound;
    if (parts == 0) {
        if (list)
            list->add("Roland");
        return kUsfOk;
    }
    if (!volumeMode)
        return kUsfOk;
    if (parts == 1) {
        for (const Volume& v : volumes)
            if (list)
                list->add(v.name);
        return kUsfOk;
    }
    int32_t found = -1;
    // Compares just the length of the given text, so the first volume whose name begins with it is
    // taken.
    for (size_t v = 0; v < volumes.size() && found < 0; ++v)
        if (std::strncmp(volumes[v].name, getPathPart(1), std::strlen(getPathPart(1))) == 0)
            found = int32_t(v);
    if (found < 0)
        return kUsfErrNotFound;
    selectVolume(found);
    for (int32_t p : performanceList)
        if (items)
            items->add(performances[size_t(p)].name);
    return kUsfOk;
}

// Sets the state that the folder queries below read: rootText for the top level, no selection for
// the volume list, or one selected volume. Without volumes there is nothing deeper than one part.
int32_t UsfImportRd7::openFolder(const char* folder)
{
    const int32_t parts = splitPath(folder);
    if (parts == 0) {
        rootText = "Roland";
        return kUsfOk;
    }
    rootText.clear();
    if (!volumeMode)
        return parts == 1 ? kUsfOk : kUsfErrNotFound;
    if (parts == 1) {
        selectVolume(-1);
        return kUsfOk;
    }
    if (parts > 2)
        return kUsfErrNotFound;
    const char* text = getPathPart(1);
    for (size_t v = 0; v < volumes.size(); ++v)
        if (std::strncmp(volumes[v].name, text, std::strlen(text)) == 0) {
            selectVolume(int32_t(v));
            return kUsfOk;
        }
    return kUsfErrNotFound;
}

// While rootText is set, there is one folder, the root itself. Below it come the volumes, and a
// selected volume holds programs but no folders.
int32_t UsfImportRd7::getFolderCount()
{
    if (!rootText.empty())
        return 1;
    if (volumeMode && currentVolume < 0)
        return int32_t(volumes.size());
    return 0;
}

// Follows the same states as getFolderCount; with a volume selected, the position indexes
// performanceList instead.
const char* UsfImportRd7::getFolderName(int32_t position)
{
    if (!rootText.empty())
        return position == 0 ? rootText.c_str() : nullptr;
    if (volumeMode && currentVolume < 0)
        return position >= 0 && position < int32_t(volumes.size()) ? volumes[size_t(position)].name : nullptr;
    if (position >= 0 && position < int32_t(performanceList.size()))
        return performances[size_t(performanceList[size_t(position)])].name;
    return nullptr;
}

// With volumes on the disk, performances count once a volume is selected; without them all are
// listed at once.
int32_t UsfImportRd7::getFolderProgramCount()
{
    if (volumeMode)
        return currentVolume >= 0 ? int32_t(performanceList.size()) : 0;
    return int32_t(performances.size());
}

const char* UsfImportRd7::getFolderProgramName(int32_t position)
{
    if (position < 0 || position >= getFolderProgramCount())
        return nullptr;
    // The range test above used the matching count, so the position fits the list chosen here.
    const int32_t p = volumeMode ? performanceList[size_t(position)] : position;
    return performances[size_t(p)].name;
}

// Expects root, volume and performance, or root and performance on a disk without volumes. The
// last part is matched against all performances, and the first whose name begins with it is
// opened.
int32_t UsfImportRd7::openFile(const char* path)
{
    const int32_t parts = splitPath(path);
    if (parts != (volumeMode ? 3 : 2))
        return kUsfErrNotFound;
    const char* text = getPathPart(parts - 1);
    for (size_t p = 0; p < performances.size(); ++p)
        if (std::strncmp(performances[p].name, text, std::strlen(text)) == 0) {
            openPerformance(int32_t(p));
            return kUsfOk;
        }
    return kUsfErrNotFound;
}

// Adds a sample to the pair list once. Names that differ just in a final L or R share a pair: "Pad
// -L" opens one, and "Pad -R" later fills its right side.
void UsfImportRd7::addPairSample(int32_t g)
{
    for (const Pair& pair : pairs)
        if (pair.left == g || pair.right == g)
            return;
    Sample& s = samples[size_t(g)];
    const size_t length = std::strlen(s.name);
    const char last = length ? s.name[length - 1] : 0;
    if (last == 'L' || last == 'R') {
        const bool right = last == 'R';
        char other[17];
        // All 17 bytes are copied because the comparison below covers 16 bytes, including those
        // after the terminator.
        std::memcpy(other, s.name, 17);
        other[length - 1] = right ? 'L' : 'R';
        for (Pair& pair : pairs) {
            const int32_t mate = right ? pair.left : pair.right;
            // A pair fits when its opposite side holds the wanted name and this side is still
            // empty.
            int32_t& free = right ? pair.right : pair.left;
            if (mate < 0 || free >= 0 || std::memcmp(samples[size_t(mate)].name, other, 16) != 0)
                continue;
            free = g;
            // The link is set in both directions, so loadProgram can merge the two whichever it
            // meets first.
            s.partner = mate;
            samples[size_t(mate)].partner = g;
            ++pairSamples;
            return;
        }
        Pair pair;
        (right ? pair.right : pair.left) = g;
        pairs.push_back(pair);
    } else {
        // A name without a side letter takes the left place and leaves the right one unused.
        Pair pair;
        pair.left = g;
        pairs.push_back(pair);
    }
    // Counts samples rather than pairs, so a full pair adds two.
    ++pairSamples;
}

// Follows the references from patches to partials to samples and fills patchList and pairs in that
// order. Opening the current performance again returns at once.
void UsfImportRd7::openPerformance(int32_t index)
{
    if (index == currentPerformance)
        return;
    currentPerformance = index;
    patchList.clear();
    pairs.clear();
    pairSamples = 0;
    // Partner links belong to the open performance, so those of the previous one are cleared
    // first.
    for (Sample& s : samples)
        s.partner = -1;
    for (int16_t slot : performances[size_t(index)].patches) {
        const int32_t patch = slot >= 0 ? resolve(patchMap, slot) : -1;
        if (patch < 0)
            continue;
        patchList.push_back(patch);
        uint8_t keys[176] = {};
        readItemsAt(patches[size_t(patch)].offset + 256, keys, 1, 176);
        std::vector<int32_t> collected;
        // Neighbouring keys often share a partial, so each is collected once per patch, in the
        // order of its first key.
        for (int32_t k = 0; k < 88; ++k) {
            const int32_t partial = resolve(partialMap, slotOf(keys + 2 * k));
            if (partial >= 0 && std::find(collected.begin(), collected.end(), partial) == collected.end())
                collected.push_back(partial);
        }
        for (int32_t partial : collected) {
            uint8_t groups[64] = {};
            readItemsAt(partials[size_t(partial)].offset + 16, groups, 1, 64);
            // A partial has four 16-byte sample groups from byte 16 on, each starting with its
            // sample slot.
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t g = resolve(sampleMap, slotOf(groups + 16 * k));
                if (g >= 0)
                    addPairSample(g);
            }
        }
    }
}

const char* UsfImportRd7::getProgramName(int32_t position)
{
    if (position < 0 || position >= int32_t(patchList.size()))
        return nullptr;
    return patches[size_t(patchList[size_t(position)])].name;
}

// The pointer leads into nameBuffer, so it holds until the next call.
const char* UsfImportRd7::getSampleName(int32_t position)
{
    if (position < 0 || position >= int32_t(pairs.size()))
        return nullptr;
    const Pair& pair = pairs[size_t(position)];
    if (pair.left >= 0 && pair.right >= 0) {
        char name[17];
        std::memcpy(name, samples[size_t(pair.left)].name, 17);
        // A full pair drops the last two characters of its left name, so "Pad -L" leaves "Pad "
        // for cleanName.
        const size_t length = std::strlen(name);
        name[length >= 2 ? length - 2 : 0] = 0;
        cleanName(name);
        nameBuffer = name;
    } else {
        nameBuffer = samples[size_t(pair.left >= 0 ? pair.left : pair.right)].name;
    }
    return nameBuffer.c_str();
}

// Flattens the pairs, left before right, and skips empty sides: pairs (4, 7) and (9, -1) give 4,
// 7, 9 for positions 0 to 2, and -1 after that.
int32_t UsfImportRd7::pairSample(int32_t position) const
{
    for (const Pair& pair : pairs)
        for (int32_t s : {pair.left, pair.right})
            if (s >= 0 && position-- == 0)
                return s;
    return -1;
}

const char* UsfImportRd7::getInstrumentName(int32_t position)
{
    const int32_t s = pairSample(position);
    return s >= 0 ? samples[size_t(s)].name : nullptr;
}

// sourceId keeps the index in samples. The range takes a length, hence the one added to lastFrame.
void UsfImportRd7::fillSample(int32_t index, UsfSamp* sample)
{
    const Sample& s = samples[size_t(index)];
    sample->setKind(kUsfKindRolandDisk);
    sample->setName(s.name);
    sample->sourceId = uint32_t(index);
    sample->bitsPerSample = 16;
    sample->channels = 1;
    sample->sampleRate = uint32_t(s.rate);
    sample->setRootKey(s.rootKey);
    sample->setTune(0, 0);
    sample->setRange(s.lastFrame + 1, s.playStart, 0);
    // readSampleFrames works the first block back out of this offset, so it has to stay at a block
    // start.
    sample->sourceOffset = uint32_t(s.dataOffset);
    sample->setLoop(s.loopStart, s.loopEnd);
    sample->setLoopMode(s.loopMode);
}

bool UsfImportRd7::fillSampleInfo(int32_t position, UsfSamp* sample)
{
    if (position < 0 || position >= int32_t(samples.size()) || !sample)
        return false;
    fillSample(position, sample);
    return true;
}

// Returns a new voice with one sample for a single entry or two, left first, for a stereo pair.
UsfVoice* UsfImportRd7::getSample(int32_t position)
{
    if (position < 0 || position >= int32_t(pairs.size()))
        return nullptr;
    auto* voice = new UsfVoice();
    for (int32_t s : {pairs[size_t(position)].left, pairs[size_t(position)].right})
        if (s >= 0)
            fillSample(s, voice->newSample());
    return voice;
}

UsfSamp* UsfImportRd7::newSample(int32_t position)
{
    const int32_t s = pairSample(position);
    if (s < 0)
        return nullptr;
    auto* sample = new UsfSamp();
    fillSample(s, sample);
    return sample;
}

// Expects the root and a sample name, and unlike openFile compares the whole name, case included.
// The sample returned is a new object.
UsfSamp* UsfImportRd7::locatePath(const char* path)
{
    if (!path || splitPath(path) != 2)
        return nullptr;
    for (size_t s = 0; s < samples.size(); ++s)
        if (std::strcmp(samples[s].name, getPathPart(1)) == 0) {
            auto* sample = new UsfSamp();
            fillSample(int32_t(s), sample);
            return sample;
        }
    return nullptr;
}

UsfStream* UsfImportRd7::newSampleStream(UsfSamp* sample)
{
    if (!sample)
        return nullptr;
    auto* stream = new UsfStreamDisk();
    stream->attach(this, sample);
    return stream;
}

// Returns count even when the chain ends early; the buffer is cleared first, so frames that were
// not read are silence. The walk restarts at the sample's first block on each call, so later
// positions take more steps.
int32_t UsfImportRd7::readSampleFrames(UsfSamp* sample, int16_t* buffer, int32_t first, int32_t count)
{
    if (!sample || !buffer || first < 0 || count <= 0)
        return 0;
    std::memset(buffer, 0, size_t(count) * 2);
    setSwapBytes(false);
    int64_t block = (int64_t(sample->sourceOffset) - kData) / 9216;
    int64_t base = 0, f = first;
    int32_t got = 0;
    // A chain visits at most every block once.
    for (int32_t steps = 0; steps < 65536 && got < count && block >= 0 && block < 65536; ++steps) {
        // base is the frame number at which the current block starts. Blocks before the wanted
        // frame are stepped over without reading.
        if (f >= base && f < base + kBlockFrames) {
            // Takes what is left in this block or what is still wanted, whichever is less.
            const int32_t k = int32_t(std::min<int64_t>(base + kBlockFrames - f, count - got));
            readItemsAt(kData + block * 9216 + (f - base) * 2, buffer + got, 2, k);
            got += k;
            f += k;
        }
        base += kBlockFrames;
        block = blockMap[size_t(block)];
    }
    return count;
}

// A sample already in the folder under this name is reused, so layers that share it do not make
// copies.
void UsfImportRd7::addToVoice(UsfFolder* folder, UsfVoice* voice, int32_t index)
{
    const char* name = samples[size_t(index)].name;
    UsfSamp* sample = folder->findSample(name);
    if (!sample)
        sample = folder->newSample(name);
    fillSample(index, sample);
    voice->addSample(sample);
}

// Joins neighbouring keys that use the same partial into one zone, and gives each zone up to four
// layers, one per sample. The position counts within patchList.
int32_t UsfImportRd7::loadProgram(int32_t position, UsfBank* bank)
{
    if (!bank || position < 0 || position >= int32_t(patchList.size()))
        return kUsfErrNotFound;
    const Entry& patch = patches[size_t(patchList[size_t(position)])];
    UsfFolder* folder = bank->findFolder("Roland");
    if (!folder)
        folder = bank->newFolder("Roland", this);
    UsfProg* program = bank->newProgram(patch.name);
    uint8_t p[512] = {};
    setSwapBytes(false);
    readItemsAt(patch.offset, p, 1, 512);

    // Coarse tune is in semitones and fine tune in cents, both signed: 1 and -20 give 80 cents.
    program->setTune(int8_t(p[25]) * 100 + int8_t(p[26]));
    program->setVolume(int8_t(p[19]) / 127.0f);
    program->setTranspose(int8_t(p[24]) * 12);
    program->setBendRange(int8_t(p[224]), int8_t(p[225]));
    program->newLfo();

    for (int32_t k = 0; k < 88;) {
        const int32_t partial = resolve(partialMap, slotOf(p + 256 + 2 * k));
        if (partial < 0) {
            ++k;
            continue;
        }
        // Extends the run while the next key resolves to the same partial, so different slots that
        // lead to one partial still join.
        int32_t end = k;
        while (end + 1 < 88 && resolve(partialMap, slotOf(p + 256 + 2 * (end + 1))) == partial)
            ++end;
        // Entry 0 stands for key 21 and entry 87 for key 108, so entries 3 to 10 cover keys 24 to
        // 31. A run that begins at entry 0 is stretched down to key 0.
        const int32_t low = k == 0 ? 0 : k + 21, high = end + 21;
        k = end + 1;

        uint8_t q[127] = {};
        readItemsAt(partials[size_t(partial)].offset, q, 1, 127);
        // Holds the sample of each group; -1 means none, or one already merged into an earlier
        // layer.
        int32_t noted[4];
        for (int32_t s = 0; s < 4; ++s)
            noted[s] = resolve(sampleMap, slotOf(q + 16 + 16 * s));
        UsfProg* zone = program->newChild(nullptr);
        zone->setName(partials[size_t(partial)].name);
        zone->setKeyRange(low, high);
        // The square root lifts low levels: 127 gives 1 and 32 gives about 0.5.
        zone->setVolume(float(std::sqrt(q[30] / 127.0)));
        UsfEnv* amp = zone->newEnvelope(kUsfEnvRoland, 0);
        amp->addStage(1, 0, int8_t(q[103]));
        amp->addStage(3, int8_t(q[100]), int8_t(q[104]));
        amp->addStage(3, int8_t(q[101]), int8_t(q[105]));
        amp->addStage(4, int8_t(q[102]), int8_t(q[106]));
        UsfEnv* filter = zone->newEnvelope(kUsfEnvRoland, 1);
        filter->addStage(1, q[83], q[86]);
        filter->addStage(3, q[84], q[87]);
        filter->addStage(3, q[85], q[88]);
        filter->addStage(4, q[82], q[89]);
        zone->setTune(int8_t(q[45]) * 100 + int8_t(q[46]));
        for (int32_t s = 0; s < 4; ++s) {
            if (noted[s] < 0)
                continue;
            const uint8_t* g = q + 16 + 16 * s;
            UsfProg* layer = zone->newChild(nullptr);
            UsfVoice* voice = layer->getOrCreateVoice();
            addToVoice(folder, voice, noted[s]);
            layer->setVelocityRange(g[7], g[9]);
            layer->setTune(int8_t(g[5]) * 100 + int8_t(g[6]));
            // A key follow byte of 8 gives 1, which makes each step an eighth.
            layer->setKeyFollow(int8_t(g[2]) * 0.125f);
            // Pan runs from -32 to 32, so 16 gives 0.5. A larger value is played in the centre.
            layer->setPan(int8_t(g[4]) <= 32 ? int8_t(g[4]) / 32.0f : 0.0f);
            layer->setVolume(float(std::sqrt(g[3] / 127.0)));
            const int32_t partner = samples[size_t(noted[s])].partner;
            // If a later group holds the other side of a stereo pair, it joins this voice, the
            // layer is centred, and its entry is cleared so that it does not get a layer of its
            // own.
            for (int32_t later = s + 1; later < 4 && partner >= 0; ++later)
                if (noted[later] == partner) {
                    addToVoice(folder, voice, partner);
                    layer->setPan(0.0f);
                    noted[later] = -1;
                    break;
                }
        }
    }
    return kUsfOk;
}
