/*
 * Presents an Akai S1000/S3000 disk as folders of partitions and volumes and turns its programs
 * and samples into the importer's own tree. A scan finds the partitions and their volumes, opening
 * a volume fills the lists of programs, samples and voices, and loading a program builds keygroups
 * and layers from its file. Files are chains of blocks, followed through the block map of the
 * selected partition, so a partition must be selected before any chain is read. The selected
 * partition, its map and the header size of the open volume are shared state that the reading
 * methods rely on.
 */
#include "sampler/import/UsfImportS13.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"

namespace {

// Compared with bytes 2 to 13 of a partition header; a mismatch ends the partition scan.
const uint8_t kPartitionTag[12] = {0x00, 0x00, 0x05, 0x0D, 0x0A, 0x1A, 0x0F, 0x27, 0x14, 0x34, 0x19, 0x41};
// A block map entry of exactly this value ends a file; a smaller one is the number of the next
// block, a larger one means the file goes on in the block right after.
constexpr uint16_t kLastBlock = 0xC000;
// A block with this entry holds no frames: it is left out when frames are counted and when they
// are read.
constexpr uint16_t kNoData = 0x4000;

// Built from single bytes, so the result is the same on any host. It is unsigned: signed fields
// must be cast to int16_t by the caller.
uint32_t s13Le16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t s13Le32(const uint8_t* p)
{
    return s13Le16(p) | s13Le16(p + 2) << 16;
}

} // namespace

UsfImportS13::UsfImportS13(UsfData* data) : UsfImportAdv(data)
{
    setFormatInfo(kUsfDiskAkai, "Akai S1000/3000", 0);
    scanPartitions();
}

UsfImportS13::~UsfImportS13() = default;

// Turns twelve bytes into text by table index; `text` needs room for 13 characters. Bytes from 128
// up wrap round by adding 48, so 208 becomes 0 and reads as '0', and 218 becomes 10, a blank. The
// text is filled even when the result is false, which callers use to reject a directory entry.
bool UsfImportS13::decodeName(const uint8_t* bytes, char* text) const
{
    static const char kTable[] = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ#+-.";
    bool valid = true;
    for (int32_t i = 0; i < 12; ++i) {
        uint8_t b = bytes[i];
        if (b >= 128)
            b = uint8_t(b + 48);
        // The table has 41 characters, so 40 is the last valid index.
        if (b <= 40) {
            text[i] = kTable[b];
        } else {
            text[i] = char(bytes[i]);
            valid = false;
        }
    }
    text[12] = 0;
    trimTrailingBlanks(text);
    cleanName(text);
    return valid;
}

// The high byte counts semitones and the low byte 1/255 parts of one: 0x0180 gives 100 + 50 = 150
// cents. The sign is taken off first and put back at the end, so -0x0180 gives -150; the 32-bit
// negation also holds for -32768.
int32_t UsfImportS13::tuningCents(int16_t word)
{
    const int32_t m = word < 0 ? -int32_t(word) : word;
    const int32_t cents = (m >> 8) * 100 + int32_t(double(m & 0xFF) / 2.55 + 0.5);
    return word < 0 ? -cents : cents;
}

// The three lists belong to one volume and refer to each other by index, so they are emptied
// together. A currentVolume of -1 makes the next openFile read the directory again.
void UsfImportS13::forgetVolume()
{
    currentVolume = -1;
    programs.clear();
    samples.clear();
    voices.clear();
}

// Each header gives the size of its partition in blocks, which leads to the next header.
// Selection, map and volume list are reset first, since their indices refer to the previous scan.
void UsfImportS13::scanPartitions()
{
    currentPartition = currentVolume = -1;
    mapPartition = -1;
    partitionCount = 0;
    volumes.clear();
    setSwapBytes(false);
    int64_t p = 0;
    while (partitionCount < kMaxPartitions) {
        uint8_t head[14];
        if (!readItemsAt(p, head, 1, 14))
            break;
        const int16_t size = int16_t(s13Le16(head));
        if (size == 0 || std::memcmp(head + 2, kPartitionTag, 12) != 0)
            break;
        // This marker ends the scan before the partition is counted.
        uint8_t marker[2];
        if (readItemsAt(p + 198, marker, 1, 2) && s13Le16(marker) == 0xD1D5)
            break;
        Partition& part = partitions[partitionCount];
        part.start = p;
        part.size = int64_t(size) * kBlockBytes;
        std::snprintf(part.name, sizeof part.name, "Partition %c", char('A' + partitionCount));
        part.firstVolume = part.lastVolume = -1;
        // Zeroed so that entries a short read did not reach have type 0 and are skipped below.
        uint8_t entries[100 * 16] = {};
        readItemsAt(p + 202, entries, 1, int32_t(sizeof entries));
        for (int32_t v = 0; v < 100; ++v) {
            const uint8_t* e = entries + 16 * v;
            char name[16];
            if (!decodeName(e, name))
                continue;
            const int32_t type = int32_t(s13Le16(e + 12)), block = int32_t(s13Le16(e + 14));
            if (type == 0 || block == 0)
                continue;
            // The volumes of all partitions share one list. As partitions are scanned one after
            // another, those of one partition lie together, and its first and last index describe
            // them.
            const int32_t index = volumes.add(name, t_volm{p + int64_t(block) * kBlockBytes, type, partitionCount});
            part.lastVolume = index;
            if (part.firstVolume < 0)
                part.firstVolume = index;
        }
        ++partitionCount;
        // With a negative size the next header cannot be found, so this partition is the last one
        // counted.
        if (size < 1)
            break;
        p += int64_t(size) * kBlockBytes;
    }
    // Only empty partitions at the end are dropped. One in the middle stays, as the letter in a
    // name is its position in the array.
    while (partitionCount > 0 && partitions[partitionCount - 1].firstVolume < 0)
        --partitionCount;
}

// Scans anew, which also drops the selected partition and the open volume.
bool UsfImportS13::isDiskImport()
{
    scanPartitions();
    return partitionCount > 0;
}

// Only the letter after the ten characters of "Partition " is looked at: "Partition C" gives 2.
// Null, short or out of range text gives -1, which selectPartition refuses.
int32_t UsfImportS13::partitionOfName(const char* text) const
{
    if (!text || std::strlen(text) < 11)
        return -1;
    const int32_t index = text[10] - 'A';
    return index >= 0 && index < partitionCount ? index : -1;
}

// Makes a partition current and loads its block map, unless that map is already the one in memory.
// A bad index changes nothing.
bool UsfImportS13::selectPartition(int32_t index)
{
    if (index < 0 || index >= partitionCount)
        return false;
    currentPartition = index;
    if (mapPartition != index) {
        // Cleared first, so entries that a short read does not reach are 0, which nextBlock takes
        // as the end of a chain.
        std::memset(blockMap, 0, sizeof blockMap);
        setSwapBytes(false);
        readItemsAt(partitions[index].start + 1802, blockMap, 2, kBlockMapEntries);
        // The entries were read as raw little-endian words; putting them together from bytes gives
        // the right numbers on any host.
        for (uint16_t& e : blockMap)
            e = uint16_t(s13Le16(reinterpret_cast<const uint8_t*>(&e)));
        mapPartition = index;
    }
    return true;
}

// The depth of the path picks the level: nothing lists the root name, one part the partitions, two
// parts the volumes of a partition. Either list may be null. The open volume is forgotten in every
// case.
int32_t UsfImportS13::describePath(const char* folder, UsfList* items, UsfList* folders)
{
    forgetVolume();
    const int32_t parts = splitPath(folder);
    if (parts == 0) {
        if (folders)
            folders->add("Akai");
    } else if (parts == 1) {
        for (int32_t i = 0; i < partitionCount && folders; ++i)
            folders->add(partitions[i].name);
    } else if (parts == 2) {
        const int32_t index = partitionOfName(getPathPart(1));
        // Must come before `partitions[index]` is used, as the index is -1 for an unknown name.
        if (!selectPartition(index))
            return kUsfErrNotFound;
        const Partition& part = partitions[index];
        for (int32_t v = part.firstVolume; v >= 0 && v <= part.lastVolume && items; ++v)
            items->add(volumes.getName(v));
    } else {
        return kUsfErrNotFound;
    }
    return kUsfOk;
}

// Sets what the getFolder methods report: one part leaves no partition selected, so they list
// partitions; two parts select one, so they list its volumes.
int32_t UsfImportS13::openFolder(const char* folder)
{
    forgetVolume();
    const int32_t parts = splitPath(folder);
    if (parts == 1) {
        currentPartition = -1;
        return kUsfOk;
    }
    if (parts != 2)
        return kUsfErrNotFound;
    return selectPartition(partitionOfName(getPathPart(1))) ? kUsfOk : kUsfErrNotFound;
}

int32_t UsfImportS13::getFolderCount()
{
    return currentPartition < 0 ? partitionCount : 0;
}

const char* UsfImportS13::getFolderName(int32_t position)
{
    if (currentPartition >= 0 || position < 0 || position >= partitionCount)
        return nullptr;
    return partitions[position].name;
}

// Volumes take the place of programs at this level. A partition with first index 3 and last index
// 5 has three; one without volumes has -1 and gives 0.
int32_t UsfImportS13::getFolderProgramCount()
{
    if (currentPartition < 0)
        return 0;
    const Partition& part = partitions[currentPartition];
    return part.firstVolume < 0 ? 0 : part.lastVolume - part.firstVolume + 1;
}

const char* UsfImportS13::getFolderProgramName(int32_t position)
{
    if (position < 0 || position >= getFolderProgramCount())
        return nullptr;
    return volumes.getName(partitions[currentPartition].firstVolume + position);
}

// Opens a volume, given as root, partition and volume name, and fills the lists the other methods
// index into. If it fails after the path was accepted, no volume is left open.
int32_t UsfImportS13::openFile(const char* path)
{
    if (splitPath(path) != 3)
        return kUsfErrBadPath;
    const std::string volumeName = getPathPart(2);
    const int32_t partition = partitionOfName(getPathPart(1));
    int32_t found = -1;
    if (selectPartition(partition)) {
        const Partition& part = partitions[partition];
        for (int32_t v = part.firstVolume; v >= 0 && v <= part.lastVolume; ++v)
            if (std::strcmp(volumes.getName(v), volumeName.c_str()) == 0) {
                found = v;
                break;
            }
    }
    // The volume is already open, so its lists and the indices handed out for them stay as they
    // are. The partition was selected again above, in case another one had been browsed meanwhile.
    if (found >= 0 && found == currentVolume)
        return kUsfOk;
    forgetVolume();
    if (found < 0)
        return kUsfErrNotFound;

    const t_volm volume = *volumes.getRecord(found);
    const Partition& part = partitions[partition];
    // Zeroed so that a short read leaves entries of type 0, which are skipped, rather than those
    // of the volume opened before.
    std::memset(directory, 0, sizeof directory);
    setSwapBytes(false);
    readItemsAt(volume.offset, directory, 1, int32_t(sizeof directory));
    // The low two bits of the volume type tell the two formats apart: types 3 and 7 are read as
    // S3000, 1 and 2 as S1000.
    const bool s3000 = volume.type % 4 == 3;
    // Used both as the size of a sample's header, after which its frames start, and as the
    // distance between a program's header and its keygroups.
    layout = s3000 ? 192 : 150;
    const int32_t count = s3000 ? kDirectoryEntries : 127;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = directory + 24 * i;
        char name[16];
        const bool valid = decodeName(e, name);
        const int32_t type = e[16], block = int32_t(s13Le16(e + 20));
        if (!valid || type == 0 || block == 0)
            continue;
        const int64_t offset = part.start + int64_t(block) * kBlockBytes;
        // The low four bits give the kind of file: 0xF0 is a program and 0xF3 a sample. Others are
        // passed over.
        if ((type & 15) == 0) {
            if (s3000)
                setFormatInfo(kUsfDiskAkai, "Akai S3000", 3000);
            else
                setFormatInfo(kUsfDiskAkai, "Akai S1000", 1000);
            if (programs.getCount() >= kMaxPrograms)
                break;
            programs.add(name, t_prog{offset, block});
        } else if ((type & 15) == 3) {
            t_smpl sample{};
            sample.offset = offset;
            sample.firstBlock = block;
            sample.partner = -1;
            const size_t length = std::strlen(name);
            // Stereo pairs are two mono files whose names differ in the last letter. Whichever
            // comes second finds the first and links both: with "PIANO-L" at 2 and "PIANO-R" about
            // to become 4, the new one gets channel 2 and partner 2, its mate channel 1 and
            // partner 4.
            const char last = length ? name[length - 1] : 0;
            if (last == 'L' || last == 'R') {
                std::string other = name;
                other.back() = last == 'L' ? 'R' : 'L';
                const int32_t k = samples.find(other.c_str(), -1);
                if (k >= 0) {
                    sample.channel = last == 'L' ? 1 : 2;
                    sample.partner = k;
                    t_smpl* mate = samples.getRecord(k);
                    mate->channel = 3 - sample.channel;
                    // The index the new sample will get, so this must be taken before it is added.
                    mate->partner = samples.getCount();
                }
            }
            samples.add(name, sample);
        }
    }
    // A pair becomes one voice, made from its left sample, hence the skipped right ones. This
    // needs the whole directory, since a mate may be listed later.
    for (int32_t i = 0; i < samples.getCount(); ++i) {
        const t_smpl* s = samples.getRecord(i);
        if (s->channel == 2)
            continue;
        std::string name = samples.getName(i);
        // Takes the side off the name: "PIANO -L" loses the letter, then the dash, then the blank,
        // and becomes "PIANO".
        if (s->channel == 1) {
            name.pop_back();
            if (!name.empty() && name.back() == '-')
                name.pop_back();
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
        }
        voices.add(name.c_str(), t_voice{i, s->channel == 1 ? s->partner : -1});
    }
    // Set only after the lists are complete, as openFile trusts them when it sees the same volume
    // again.
    currentVolume = found;
    return kUsfOk;
}

// Follows the map of the selected partition one step; -1 means the chain has ended.
int32_t UsfImportS13::nextBlock(int32_t block) const
{
    if (block < 0 || block >= kBlockMapEntries)
        return -1;
    const uint16_t e = blockMap[block];
    int32_t next;
    if (e == kLastBlock)
        return -1;
    // Entry 57 in block 20 leads to block 57, while entry 0xC001 leads to 21.
    next = e < kLastBlock ? e : block + 1;
    // A number beyond the map or the partition ends the chain.
    const int64_t blocks = currentPartition >= 0 ? partitions[currentPartition].size / kBlockBytes : 0;
    if (next <= 0 || next >= kBlockMapEntries || next >= blocks)
        return -1;
    return next;
}

// Reads bytes of a file as if its blocks lay in a row: offset kBlockBytes + 100 takes one step
// along the chain and starts at byte 100 there. On false, part of the buffer may already be
// filled.
bool UsfImportS13::readFileBytes(int32_t firstBlock, int64_t offset, uint8_t* buffer, int32_t n)
{
    // No file has more blocks than the map.
    if (currentPartition < 0 || offset < 0 || offset / kBlockBytes >= kBlockMapEntries)
        return false;
    int32_t block = firstBlock;
    for (int64_t skip = offset / kBlockBytes; skip > 0; --skip) {
        block = nextBlock(block);
        if (block < 0)
            return false;
    }
    int32_t within = int32_t(offset % kBlockBytes);
    while (n > 0) {
        if (block <= 0 || block >= kBlockMapEntries)
            return false;
        const int32_t piece = std::min(n, kBlockBytes - within);
        if (!readItemsAt(partitions[currentPartition].start + int64_t(block) * kBlockBytes + within, buffer, 1, piece))
            return false;
        buffer += piece;
        n -= piece;
        within = 0;
        // If the chain ends while bytes are still wanted, block becomes -1 and the check at the
        // top of the loop returns false.
        if (n > 0)
            block = nextBlock(block);
    }
    return true;
}

// Counts the 16-bit frames a sample's blocks can hold, the first data block being shorter by the
// header. It uses the current map and `layout`, so the sample's volume must be open.
int64_t UsfImportS13::chainFrames(int32_t firstBlock) const
{
    if (firstBlock <= 0 || firstBlock >= kBlockMapEntries)
        return 0;
    // A fragmented file's chain may step back to any earlier block; only a
    // block met a second time (a loop) ends it.
    std::vector<bool> seen(kBlockMapEntries, false);
    int64_t frames = 0;
    int32_t h = layout;
    for (int32_t block = firstBlock; block > 0 && !seen[size_t(block)]; block = nextBlock(block)) {
        seen[size_t(block)] = true;
        if (blockMap[block] != kNoData) {
            frames += (kBlockBytes - h) / 2;
            h = 0;
        }
    }
    return frames;
}

// Fills the record from the file's header and keeps every position within the frames that exist,
// so that start, end and loop never point past the data.
bool UsfImportS13::readSampleHeader(t_smpl& s)
{
    uint8_t h[141] = {};
    setSwapBytes(false);
    if (!readItemsAt(s.offset, h, 1, int32_t(sizeof h)))
        return false;
    uint32_t end = s13Le32(h + 34);
    uint32_t start = s13Le32(h + 30);
    // The low bits of the loop end are dropped, four for S3000 and six for S1000: 1000 becomes 992
    // or 960.
    uint32_t loopEnd = s13Le32(h + 38) & (layout == 192 ? ~0xFu : ~0x3Fu);
    // The header holds the loop's length, not its start: end 960 and length 100 give 861. A length
    // beyond the end wraps round to a huge number, which the clamp further down turns into the
    // loop end.
    uint32_t loopStart = loopEnd - (s13Le32(h + 44) & 0xFFFFFF) + 1;
    int32_t loopCount = h[16];
    // Loop codes 0 and 1 count only if the header has a loop; 2 and 3 apply without one. The
    // resulting modes 1, 4, -1 and -3 are those loadProgram uses for its zones.
    int32_t mode = 0;
    if (loopCount > 0 && h[19] == 0)
        mode = 1;
    else if (loopCount > 0 && h[19] == 1)
        mode = 4;
    else if (h[19] == 2 || h[19] == 3) {
        mode = h[19] == 2 ? -1 : -3;
        loopCount = 0;
    }
    // Overrides whatever mode was chosen above.
    if (s13Le16(h + 48) == 0)
        mode = -1;
    s.rootKey = h[2];
    s.tune = tuningCents(int16_t(s13Le16(h + 20)));
    s.rate = int32_t(s13Le16(h + 138));
    // The sample files carry their rate, so no rate correction enters the
    // tuning: a sample of any rate plays at its recorded pitch.
    s.rateOffset = 0;
    s.loopFade = int8_t(h[140]);
    if (loopCount == 0 && end > 0)
        --end;
    // Positions beyond the frames the file's blocks hold are clamped to them.
    const int64_t frames = chainFrames(s.firstBlock);
    // Taken from the header again, because `end` may just have been lowered. The sum is made in 64
    // bits, so an end of 0xFFFFFFFF does not wrap to length 0.
    s.length = uint32_t(std::min<uint64_t>(uint64_t(s13Le32(h + 34)) + 1, uint64_t(frames)));
    const uint32_t last = s.length > 0 ? s.length - 1 : 0;
    end = std::min(end, last);
    s.start = std::min(start, last);
    s.end = end;
    s.loopEnd = std::min(loopEnd, last);
    s.loopStart = std::min(loopStart, s.loopEnd);
    s.loopMode = mode;
    s.loopCount = loopCount;
    // Keeps fillSampleInfo from reading the header again; after a failed read the flag stays false
    // and the next call retries.
    s.read = true;
    return true;
}

// Copies a directory sample into `sample`, reading its header on first use. False is returned only
// for a bad position or a null target, not for an unreadable header.
bool UsfImportS13::fillSampleInfo(int32_t position, UsfSamp* sample)
{
    t_smpl* s = samples.getRecord(position);
    if (!s || !sample)
        return false;
    if (!s->read)
        readSampleHeader(*s);
    sample->reset();
    sample->setName(samples.getName(position));
    sample->sourceId = uint32_t(position);
    // readSampleFrames works out the first block from this offset.
    sample->sourceOffset = uint32_t(s->offset);
    sample->bitsPerSample = 16;
    sample->channels = 1;
    sample->sampleRate = uint32_t(s->rate);
    sample->setRootKey(s->rootKey);
    sample->setTune(s->tune, s->rateOffset);
    sample->setRange(s->length, s->start, s->end);
    // A loop end of 0 stands for no loop, so neither range nor fade is set.
    if (s->loopEnd != 0) {
        sample->setLoop(s->loopStart, s->loopEnd);
        sample->loopFade = uint32_t(s->loopFade);
    }
    sample->setLoopMode(s->loopMode);
    return true;
}

UsfSamp* UsfImportS13::newSample(int32_t position)
{
    if (!samples.getRecord(position))
        return nullptr;
    auto* sample = new UsfSamp();
    fillSampleInfo(position, sample);
    return sample;
}

// `position` counts voices, not samples, so a stereo pair takes one number. The left sample is
// added first.
UsfVoice* UsfImportS13::getSample(int32_t position)
{
    const t_voice* v = voices.getRecord(position);
    if (!v)
        return nullptr;
    auto* voice = new UsfVoice();
    fillSampleInfo(v->sample, voice->newSample());
    if (v->partner >= 0)
        fillSampleInfo(v->partner, voice->newSample());
    return voice;
}

// Expects a volume path plus a sample name. The volume is opened first, because the name is looked
// up in the lists of the open one.
UsfSamp* UsfImportS13::locatePath(const char* path)
{
    if (!path || splitPath(path) != 4)
        return nullptr;
    const char* last = std::strrchr(path, kUsfSeparator);
    const std::string volume(path, size_t(last - path));
    const std::string name = last + 1;
    if (UsfOpenFile(volume.c_str()) != kUsfOk)
        return nullptr;
    const int32_t index = samples.find(name.c_str(), -1);
    return index >= 0 ? newSample(index) : nullptr;
}

UsfStream* UsfImportS13::newSampleStream(UsfSamp* sample)
{
    if (!sample)
        return nullptr;
    char folder[kPathSize];
    // Frames are found through the current block map, so the sample's own partition is selected in
    // case another one was browsed since.
    if (sample->getFolderPath(folder, kPathSize) > 0 && splitPath(folder) == 3)
        selectPartition(partitionOfName(getPathPart(1)));
    auto* stream = new UsfStreamDisk();
    stream->attach(this, sample);
    return stream;
}

// Walks the chain from the first block on each call and returns the frames read, fewer than
// `count` if the data ends or a read fails. `base` is the number of the first frame in the current
// block and `f` the next one wanted. If the first block holds N frames, a request for 30 from N -
// 10 takes 10 there and 20 from the next data block.
int32_t UsfImportS13::readSampleFrames(UsfSamp* sample, int16_t* buffer, int32_t first, int32_t count)
{
    if (!sample || !buffer || first < 0 || count <= 0 || currentPartition < 0)
        return 0;
    const Partition& part = partitions[currentPartition];
    int64_t position = sample->sourceOffset;
    int32_t block = int32_t((position - part.start) / kBlockBytes);
    if (position < part.start || block <= 0 || block >= kBlockMapEntries)
        return 0;
    setSwapBytes(false);
    // A chain that loops back would otherwise never end.
    std::vector<bool> seen(kBlockMapEntries, false);
    int32_t h = layout;
    int64_t base = 0, f = first;
    int32_t got = 0;
    while (!seen[size_t(block)]) {
        seen[size_t(block)] = true;
        const uint16_t e = blockMap[block];
        // Skipped blocks advance neither `base` nor the header, just as in chainFrames, so frame
        // numbers agree with the sample's length.
        if (e != kNoData) {
            const int64_t n = (kBlockBytes - h) / 2;
            if (f >= base && f < base + n) {
                const int32_t k = int32_t(std::min<int64_t>(base + n - f, count - got));
                if (!readItemsAt(position + h + (f - base) * 2, buffer + got, 2, k))
                    return got;
                got += k;
                f += k;
            }
            base += n;
            h = 0;
            if (got == count)
                break;
        }
        block = nextBlock(block);
        if (block < 0)
            break;
        position = part.start + int64_t(block) * kBlockBytes;
    }
    return got;
}

// Zones that name the same sample share one object in the folder; it is created and filled at
// first use.
void UsfImportS13::addSampleOf(UsfFolder* folder, UsfVoice* voice, int32_t file)
{
    const char* name = samples.getName(file);
    UsfSamp* sample = folder->findSample(name);
    if (!sample) {
        sample = folder->newSample(name);
        fillSampleInfo(file, sample);
        sample->setKind(kUsfKindAkaiDisk);
    }
    voice->addSample(sample);
}

// Builds one program from its file: the header at offset 0, then one keygroup per `layout` bytes.
// The volume must be open. If a keygroup cannot be read, the error comes after the program was
// made in the bank with the groups read so far.
int32_t UsfImportS13::loadProgram(int32_t position, UsfBank* bank)
{
    const t_prog* entry = programs.getRecord(position);
    if (!entry || !bank)
        return kUsfErrNotFound;
    const t_prog prog = *entry;
    // A program file is a chain of blocks like any other file; a short read
    // would leave bytes of another program in the buffers.
    uint8_t p[115] = {};
    if (!readFileBytes(prog.firstBlock, 0, p, int32_t(sizeof p)))
        return kUsfErrReading;
    char name[16];
    if (!decodeName(p + 3, name))
        std::snprintf(name, sizeof name, "%s", programs.getName(position));
    // Programs of one volume share a folder, and with it their samples.
    UsfFolder* folder = bank->findFolder(getCurrentFile());
    if (!folder)
        folder = bank->newFolder(getCurrentFile(), this);
    UsfProg* program = bank->newProgram(name);
    const bool s3000 = layout == 192;

    program->setBendRange(p[39], 0);
    program->setKeyRange(p[19], p[20]);
    program->setTune(tuningCents(int16_t(s13Le16(p + 65))));
    // Each step of the byte is a factor of 10^0.03, about 0.6 dB: 80 gives 0.28 and 98 gives 0.98,
    // while 99 comes out at 1.05 and is clamped to 1.
    const double g1 = clampValue(std::pow(10.0, 0.03 * p[25]) * 0.00112, 0.0, 1.0);
    const double g2 = clampValue(std::pow(10.0, 0.03 * (p[25] + p[26])) * 0.00112, 0.0, 1.0);
    program->setVolumeRange(float(g1), float(g2));
    UsfLfo* lfo1 = program->newLfo();
    lfo1->setRate(float(p[33] / 8.5 + 0.034), false);
    lfo1->setDelay(float(std::exp(p[35] / 18.0) * 5 - 4));
    UsfLfo* lfo2 = program->newLfo();
    lfo2->setRate(float(p[29] / 8.5 + 0.034), false);
    lfo2->setDelay(float(std::exp(p[31] / 18.0) * 5 - 4));
    if (s3000) {
        static const int32_t kWaves[3] = {1, 2, 4};
        // Values beyond the table leave the waveform as it is.
        if (p[97] <= 2)
            lfo1->setWaveform(kWaves[p[97]]);
        if (p[98] <= 2)
            lfo2->setWaveform(kWaves[p[98]]);
    }

    const int32_t slope = s3000 ? 12 : 18;
    for (int32_t k = 0; k < p[42]; ++k) {
        uint8_t g[161] = {};
        if (!readFileBytes(prog.firstBlock, int64_t(k + 1) * layout, g, int32_t(sizeof g)))
            return kUsfErrReading;
        char low[16], high[16];
        const std::string keys = std::string(getNoteName(g[3], low)) + ":" + getNoteName(g[4], high);
        // Created after the read, so a failed read leaves nothing to free. The loop owns the group
        // until it is appended to the program.
        auto* group = new UsfProg(keys.c_str());
        group->setKeyRange(g[3], g[4]);
        group->setTune(tuningCents(int16_t(s13Le16(g + 5))));

        // The four zones are 24 bytes each from byte 34, so zone 2 starts at 82. An upper velocity
        // of 0 marks an unused zone; that, a bad name or an unknown sample leaves -1.
        int32_t files[4] = {-1, -1, -1, -1};
        for (int32_t z = 0; z < 4; ++z) {
            const uint8_t* zone = g + 34 + 24 * z;
            char sampleName[16];
            if (zone[13] != 0 && decodeName(zone, sampleName))
                files[z] = samples.find(sampleName, -1);
        }
        // When one zone holds the left sample and another its right mate, the right one moves into
        // the left one's layer and its own zone is cleared. With L in zone 0 and R in zone 1, one
        // layer remains. A right sample without its left keeps its own layer.
        int32_t partners[4] = {-1, -1, -1, -1};
        for (int32_t z = 0; z < 4; ++z) {
            const t_smpl* s = files[z] >= 0 ? samples.getRecord(files[z]) : nullptr;
            if (!s || s->channel != 1)
                continue;
            for (int32_t o = 0; o < 4; ++o)
                if (o != z && files[o] >= 0 && files[o] == s->partner && samples.getRecord(files[o])->channel == 2) {
                    partners[z] = files[o];
                    files[o] = -1;
                    break;
                }
        }

        const float resonance = s3000 ? g[149] / 15.0f : 0.0f;
        // Each ten steps double the cutoff: 50 gives 32 * 5.86 = 187.52. At 99 the group gets no
        // filter.
        if (g[7] < 99)
            group->setFilter(1, slope, float(std::pow(2.0, g[7] / 10.0) * 5.86), resonance, true);
        if (!s3000) {
            group->setVelocitySensitivity(int8_t(g[9]) / 100.0f);
            group->setFilterEnvelopeDepth(int8_t(g[11]) / 100.0f);
        } else {
            for (int32_t m = 151; m <= 153; ++m) {
                // Signed hundredths: byte 0xCE is -50 and gives -0.5.
                const float v = int8_t(g[m]) / 100.0f;
                if (v == 0.0f)
                    continue;
                switch (p[84]) {
                case 1:
                case 3: {
                    UsfMod* mod = group->newModulation(0, 3);
                    mod->setViaSource(p[84] == 1 ? 1 : 131);
                    mod->setViaAmount(v);
                    break;
                }
                case 5: group->setFilterVelocity(v); break;
                case 7: group->newModulation(1, 3)->setAmount(v); break;
                case 8: group->newModulation(2, 3)->setAmount(v); break;
                case 10: group->setFilterEnvelopeDepth(v); break;
                default: break;
                }
            }
            if (g[150] != 0) {
                UsfMod* mod = group->newModulation(1, 2);
                // The amounts come from the program header, so all groups that switch this on get
                // the same depth.
                mod->setAmount(p[34] / 99.0f);
                if (p[36] / 99.0f > 0) {
                    mod->setViaSource(1);
                    mod->setViaAmount(p[36] / 99.0f);
                }
            }
        }
        if (g[8] != 0)
            group->setFilterKeyFollow(64, int8_t(g[8]) / 24.0f);

        for (int32_t z = 0; z < 4; ++z) {
            if (files[z] < 0)
                continue;
            const uint8_t* zone = g + 34 + 24 * z;
            const int32_t constantPitch = g[132 + z] == 1 ? 1 : 0;
            UsfProg* layer = group->newChild(nullptr);
            layer->setVelocityRange(zone[12], zone[13]);
            layer->setTune(tuningCents(int16_t(s13Le16(zone + 14))));
            layer->setPan(int8_t(zone[18]) / 50.0f);
            layer->setKeyFollow(float(1 - constantPitch));
            layer->setVolume(1.0f + int8_t(zone[16]) / 100.0f);
            const int32_t offset = int8_t(zone[17]);
            // A zone with an offset gets its own filter, from the sum: 40 with offset 10 gives the
            // cutoff of 50. Without an offset, or from 99 up, the layer sets none.
            if (offset != 0 && offset + g[7] < 99)
                layer->setFilter(1, slope, float(std::pow(2.0, (g[7] + offset) / 10.0) * 5.86), resonance, true);
            UsfVoice* voice = layer->getOrCreateVoice();
            static const int32_t kModes[5] = {0, 1, 4, -1, -3};
            // Zone values 1 to 4 set a loop mode on the voice; 0 and anything higher set none.
            if (zone[19] >= 1 && zone[19] <= 4)
                voice->setLoopMode(kModes[zone[19]]);
            addSampleOf(folder, voice, files[z]);
            if (partners[z] >= 0) {
                addSampleOf(folder, voice, partners[z]);
                // Replaces the zone's pan, as the two samples are the left and right sides.
                layer->setPan(0.0f);
            }
            const UsfSamp* first = voice->getSample(0);
            // A zone that ignores the keys is tuned by the distance from its root key to 60: root
            // key 64 gives -400 cents.
            if (constantPitch && first && first->rootKey != 60)
                voice->setTune((60 - first->rootKey) * 100);
        }
        // No zone led to a sample of this volume, so the group is dropped before the program takes
        // it.
        if (!group->getFirstChild()) {
            delete group;
            continue;
        }
        // Comes after the loop above, when the layers and their velocity ranges are in place.
        if (g[30])
            group->computeVelocityFades(127, 127);
        UsfEnv* amp = group->newEnvelope(kUsfEnvAkai, 0);
        amp->addStage(1, 0, g[12]);
        amp->addStage(3, 99, g[13]);
        amp->addStage(4, g[14], g[15]);
        amp->addMod(130, 0, int8_t(g[16]));
        amp->addMod(130, 2, int8_t(g[17]));
        amp->addMod(136, 1, int8_t(g[19]));
        amp->addMod(136, 2, int8_t(g[19]));
        amp->addMod(137, 2, int8_t(g[18]));
        UsfEnv* filter = group->newEnvelope(kUsfEnvAkai, 1);
        filter->addStage(1, 0, g[20]);
        // S3000 envelopes have one more stage here, and the level of the stage after it is read
        // from the file instead of being fixed at 99.
        if (s3000)
            filter->addStage(3, g[156], g[157]);
        filter->addStage(3, s3000 ? g[158] : 99, g[21]);
        filter->addStage(4, g[22], g[23]);
        filter->addMod(130, 0, int8_t(g[24]));
        filter->addMod(130, 2, int8_t(g[25]));
        filter->addMod(136, 1, int8_t(g[27]));
        filter->addMod(136, 2, int8_t(g[27]));
        filter->addMod(137, 2, int8_t(g[26]));
        program->appendChild(group);
    }
    // Needs all groups appended, so it stands after the loop.
    if (p[41])
        program->computeKeyFades(127, 127);
    return kUsfOk;
}
