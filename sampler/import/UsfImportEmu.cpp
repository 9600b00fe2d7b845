/*
 * Reads E-mu sampler disks and converts their presets into program trees. scanDisk lists the
 * folders and the banks in them; openFile then parses one bank, either as tagged chunks or as the
 * older layout with offset tables, into a list of presets and a list of voices; loadProgram builds
 * a tree from one preset and ties its zones to the voices. Presets and voices belong to the bank
 * opened last, and moving to another folder forgets them, so a bank must be open before its
 * programs or samples are asked for. Outside callers mostly address samples by channel number,
 * where a stereo voice takes two numbers in a row.
 */
#include "sampler/import/UsfImportEmu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"

namespace {

// Both byte orders are needed: the disk directories, the older banks and the sample position
// tables are little-endian, while chunk lengths and sample numbers of the newer banks are
// big-endian.
uint32_t emuLe16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t emuLe32(const uint8_t* p)
{
    return emuLe16(p) | emuLe16(p + 2) << 16;
}

uint32_t emuBe16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

uint32_t emuBe32(const uint8_t* p)
{
    return emuBe16(p) << 16 | emuBe16(p + 2);
}

// A preset record read whole; bytes outside it read as zero.
struct Record
{
    std::vector<uint8_t> bytes;
    uint8_t at(size_t i) const { return i < bytes.size() ? bytes[i] : 0; }
    // The same byte as a signed value, 0xFF being -1; used for tunings, levels and modulation
    // amounts.
    int8_t s(size_t i) const { return int8_t(at(i)); }
};

} // namespace

UsfImportEmu::UsfImportEmu(UsfData* data) : UsfImportAdv(data)
{
    setFormatInfo(kUsfDiskEmu, "EMU 3/4", 0);
    scanDisk();
}

UsfImportEmu::~UsfImportEmu() = default;

// Scans the disk again rather than remembering the first answer, so the open folder and bank are
// lost by the call.
bool UsfImportEmu::isDiskImport()
{
    return scanDisk();
}

// The format flags keep their old values, which does no harm: with the preset list empty,
// loadProgram returns before it looks at them.
void UsfImportEmu::forgetBank()
{
    currentBank = -1;
    presets.clear();
    voices.clear();
    e3Numbers.clear();
    channelTotal = 0;
}

// Rebuilds the folder table and the bank list from the medium. True means that at least one folder
// was found.
bool UsfImportEmu::scanDisk()
{
    currentFolder = -1;
    forgetBank();
    folderCount = 0;
    banks.clear();
    setSwapBytes(false);
    setFormatInfo(kUsfDiskEmu, "EMU 3/4", 3000);
    uint8_t header[40] = {};
    if (!readItemsAt(8, header, 1, 40))
        return false;
    const int64_t rootBlock = emuLe32(header), rootBlocks = emuLe32(header + 4);
    dataBlock = emuLe32(header + 24);
    const int32_t code = header[32];
    // The code doubles the size from 64 KB upwards: 1 gives 65536 bytes, 4 gives 524288. A code
    // outside 1 to 9 falls back to 524288.
    clusterSize = code >= 1 && code <= 9 ? int64_t(65536) << (code - 1) : 524288;

    // A damaged count ends with the folder table or the medium.
    for (int64_t e = 0; e < rootBlocks * 16 && folderCount < kMaxFolders; ++e) {
        uint8_t entry[32];
        if (!readItemsAt(rootBlock * 512 + e * 32, entry, 1, 32))
            break;
        const uint32_t type = emuLe16(entry + 16);
        // Entries of another type are passed over and do not end the table.
        if (type != 0x8000 && type != 0x4000)
            continue;
        Folder& f = folders[folderCount++];
        std::memcpy(f.name, entry, 16);
        f.name[16] = 0;
        cleanName(f.name);
        f.offset = int64_t(emuLe16(entry + 18)) * 512;
        // -1 in both marks a folder without banks; the loops over banks rely on it to do nothing.
        f.firstBank = f.lastBank = -1;
    }
    // The banks of all folders go into one list, folder after folder, so each folder needs only
    // the first and last index of its own.
    for (int32_t i = 0; i < folderCount; ++i) {
        Folder& f = folders[i];
        int32_t taken = 0;
        // The limit on entries ends the search in a directory that never shows an end mark.
        for (int32_t e = 0; taken < kMaxBanksPerFolder && e < 4096; ++e) {
            uint8_t entry[32];
            if (!readItemsAt(f.offset + int64_t(e) * 32, entry, 1, 32))
                break;
            const uint8_t flags = entry[26];
            // An entry counts as a bank when bit 7 of its flags is set. One whose byte 17 is 107
            // or more is taken only after three banks of this folder were.
            if ((flags & 0x80) && (entry[17] < 107 || taken > 2)) {
                const int64_t cluster = emuLe16(entry + 18);
                char name[17];
                std::memcpy(name, entry, 16);
                name[16] = 0;
                cleanName(name);
                // Clusters count from 1, and cluster 1 starts at dataBlock. With clusters of
                // 524288 bytes and dataBlock 100, cluster 3 starts at 2 * 524288 + 51200 =
                // 1099776.
                const int32_t index = banks.add(name, t_bank{(cluster - 1) * clusterSize + dataBlock * 512});
                f.lastBank = index;
                if (f.firstBank < 0)
                    f.firstBank = index;
                ++taken;
            }
            // Tested after the entry was handled, since these flags mark the end of the directory.
            if (flags == 0 || flags == 0x42)
                break;
        }
    }
    return folderCount > 0;
}

// With several folders of the same name the first is found; a null name gives -1.
int32_t UsfImportEmu::findFolder(const char* name) const
{
    for (int32_t i = 0; name && i < folderCount; ++i)
        if (std::strcmp(folders[i].name, name) == 0)
            return i;
    return -1;
}

// Looks only within the folder's own range, so banks of equal name in different folders stay
// apart.
int32_t UsfImportEmu::findBank(int32_t folder, const char* name)
{
    if (folder < 0 || !name)
        return -1;
    for (int32_t b = folders[folder].firstBank; b >= 0 && b <= folders[folder].lastBank; ++b)
        if (std::strcmp(banks.getName(b), name) == 0)
            return b;
    return -1;
}

// The depth of the path decides the answer: an empty path lists the disk itself, one part its
// folders, two parts the banks of a folder. Folders go to list and banks to items, and either may
// be null. The folder of a two-part path also becomes the current one.
int32_t UsfImportEmu::describePath(const char* folder, UsfList* items, UsfList* list)
{
    currentFolder = -1;
    forgetBank();
    const int32_t parts = splitPath(folder);
    if (parts == 0) {
        if (list)
            list->add("EMU");
    } else if (parts == 1) {
        for (int32_t i = 0; i < folderCount && list; ++i)
            list->add(folders[i].name);
    } else if (parts == 2) {
        currentFolder = findFolder(getPathPart(1));
        if (currentFolder < 0)
            return kUsfErrNotFound;
        const Folder& f = folders[currentFolder];
        for (int32_t b = f.firstBank; b >= 0 && b <= f.lastBank && items; ++b)
            items->add(banks.getName(b));
    } else {
        return kUsfErrNotFound;
    }
    return kUsfOk;
}

// A path of one part is the disk itself, expressed by currentFolder staying -1.
int32_t UsfImportEmu::openFolder(const char* folder)
{
    currentFolder = -1;
    forgetBank();
    const int32_t parts = splitPath(folder);
    if (parts == 1)
        return kUsfOk;
    if (parts != 2)
        return kUsfErrNotFound;
    currentFolder = findFolder(getPathPart(1));
    return currentFolder < 0 ? kUsfErrNotFound : kUsfOk;
}

// Folders do not nest, so there are none to count inside an open folder.
int32_t UsfImportEmu::getFolderCount()
{
    return currentFolder < 0 ? folderCount : 0;
}

const char* UsfImportEmu::getFolderName(int32_t position)
{
    return currentFolder < 0 && position >= 0 && position < folderCount ? folders[position].name : nullptr;
}

// What is counted here are banks: to the caller a bank is a file in the folder, and its presets
// appear only after openFile.
int32_t UsfImportEmu::getFolderProgramCount()
{
    if (currentFolder < 0 || folders[currentFolder].firstBank < 0)
        return 0;
    return folders[currentFolder].lastBank - folders[currentFolder].firstBank + 1;
}

const char* UsfImportEmu::getFolderProgramName(int32_t position)
{
    if (position < 0 || position >= getFolderProgramCount())
        return nullptr;
    return banks.getName(folders[currentFolder].firstBank + position);
}

// Expects disk, folder and bank as the three parts of the path. An unknown folder leaves the bank
// that is open untouched, an unknown bank closes it.
int32_t UsfImportEmu::openFile(const char* path)
{
    if (splitPath(path) != 3)
        return kUsfErrBadPath;
    const std::string bankName = getPathPart(2);
    const int32_t folder = findFolder(getPathPart(1));
    if (folder < 0)
        return kUsfErrNotFound;
    const int32_t bank = findBank(folder, bankName.c_str());
    // The bank already open keeps its parsed lists, so repeated calls for its samples cost no
    // reading.
    if (bank >= 0 && bank == currentBank)
        return kUsfOk;
    forgetBank();
    voices.unique = true;
    if (bank < 0)
        return kUsfErrNotFound;
    currentBank = bank;
    const int64_t start = banks.getRecord(bank)->offset;
    uint8_t head[16] = {};
    setSwapBytes(false);
    readItemsAt(start, head, 1, 16);
    // The chunked banks start with this tag. For the others the first bytes are kept, because
    // parseE3 and loadE3Preset tell their variants apart by them.
    if (std::memcmp(head, "FORM", 4) == 0) {
        setFormatInfo(kUsfDiskEmu, "EMU 4", 4000);
        e4 = true;
        parseE4(start);
    } else {
        e4 = false;
        std::memcpy(bankHeader, head, 14);
        parseE3(start);
    }
    return kUsfOk;
}

// Takes the position table at p, the 16 bytes after the sample's name, and stores one voice with
// one or two channels. The positions in it count bytes from the start of the name, hence
// nameOffset is added to them. A negative size asks for the size to be worked out from the
// positions.
void UsfImportEmu::addVoice(const char* name, const uint8_t* p, int64_t nameOffset, int64_t size, int32_t number)
{
    if (voices.getCount() >= kMaxSamples)
        return;
    uint32_t first[2] = {emuLe32(p + 4), emuLe32(p + 8)}, last[2] = {emuLe32(p + 12), emuLe32(p + 16)};
    uint32_t loopStart[2] = {emuLe32(p + 20), emuLe32(p + 24)}, loopEnd[2] = {emuLe32(p + 28), emuLe32(p + 32)};
    const uint32_t flags = emuLe16(p + 42);
    // Bits 5 and 6 tell which channels exist: 3 is stereo, and 2 means only the second is used.
    // That one is swapped into slot 0, so the code below finds a mono sample in slot 0 in either
    // case.
    const uint32_t layout = (flags >> 5) & 3;
    if (layout == 2) {
        std::swap(first[0], first[1]);
        std::swap(last[0], last[1]);
        std::swap(loopStart[0], loopStart[1]);
        std::swap(loopEnd[0], loopEnd[1]);
    }
    const int32_t channels = layout == 3 ? 2 : 1;
    // A loop must not end past the sample's last position. This comes before the looped test
    // below, which uses the limited value.
    for (int32_t c = 0; c < 2; ++c)
        loopEnd[c] = std::min(loopEnd[c], last[c]);
    emu_voice v{};
    v.headerOffset = nameOffset;
    v.size = size >= 0 ? size : int64_t(last[0]) - first[0] + (channels == 2 ? int64_t(last[1]) - first[1] : 0);
    v.sampleNumber = number;
    // Channel numbers run on through all voices: after a stereo voice at 0 the next voice starts
    // at 2. channelOf turns such a number back into voice and channel.
    v.firstChannel = channelTotal;
    v.channels = channels;
    v.rootKey = 60;
    v.rate = int32_t(emuLe16(p + 36));
    // The flag alone is not enough: a loop whose end position is below half of the last position
    // is dropped and the sample plays without one.
    v.looped = (flags & 1) && loopEnd[0] >= last[0] / 2;
    // Positions are frames from the channel's first byte; a last byte
    // before the first leaves no frames.
    const int64_t frames = last[0] >= first[0] ? (int64_t(last[0]) - first[0]) / 2 : 0;
    // The index of the last frame, not the count: first 92 and last 292 give 100, and fillChannel
    // makes 101 frames of it.
    v.lastFrame = frames;
    v.loopStart = std::clamp<int64_t>((int64_t(loopStart[0]) - first[0]) / 2, 0, frames);
    v.loopEnd = std::clamp<int64_t>((int64_t(loopEnd[0]) - first[0]) / 2, 0, frames);
    v.dataOffset[0] = nameOffset + first[0];
    v.dataOffset[1] = nameOffset + first[1];
    voices.add(name, v);
    channelTotal += channels;
}

// Walks the chunks of the bank and collects presets and samples. The first 12 bytes are the
// container's own header; every chunk then has a four-byte tag and a big-endian length.
void UsfImportEmu::parseE4(int64_t start)
{
    setSwapBytes(true);
    const int64_t size = data ? data->getSize() : 0;
    int64_t at = start + 12;
    // A size of 0 or less means the medium's size is not known; then a failed read or an unknown
    // tag ends the walk.
    while (size <= 0 || at + 8 <= size) {
        uint8_t head[8];
        if (!readItemsAt(at, head, 1, 8))
            break;
        const int64_t length = emuBe32(head + 4);
        const bool preset = std::memcmp(head, "E4P1", 4) == 0, sample = std::memcmp(head, "E3S1", 4) == 0;
        // The last two tags are known but carry nothing used here, so they are stepped over. Any
        // other tag is taken as the end of the bank.
        if (!preset && !sample && std::memcmp(head, "E4Ma", 4) != 0 && std::memcmp(head, "TOC1", 4) != 0)
            break;
        if (preset && presets.getCount() < kMaxPresets) {
            uint8_t body[18] = {};
            readItemsAt(at + 8, body, 1, 18);
            char name[17];
            std::memcpy(name, body + 2, 16);
            name[16] = 0;
            // Presets under this name are not listed. The test runs on the stored name, before
            // cleanName can change it.
            if (std::strncmp(name, "E-mu System", 11) != 0) {
                cleanName(name);
                // The position kept is that of the chunk's header, because loadE4Preset reads the
                // length from there again.
                presets.add(name, emu_prog{at});
            }
        } else if (sample) {
            uint8_t body[86] = {};
            readItemsAt(at + 8, body, 1, 86);
            char name[17];
            std::memcpy(name, body + 2, 16);
            name[16] = 0;
            cleanName(name);
            // The chunk's body starts with the two-byte sample number, so the name is 10 bytes
            // after the chunk's start and the position table 18 bytes into the body.
            addVoice(name, body + 18, at + 10, length, int32_t(emuBe16(body)));
        }
        // The length is unsigned and held in 64 bits, so each round moves on by at least the
        // header's 8 bytes and the walk cannot stand still.
        at += 8 + length;
    }
    setSwapBytes(false);
}

// These banks have no tags: a table of preset offsets and one of sample offsets lie at fixed
// places, which differ between the two variants told apart by eIII.
void UsfImportEmu::parseE3(int64_t start)
{
    setSwapBytes(false);
    eIII = std::memcmp(bankHeader, "EMULATOR THREE", 14) == 0;
    // The bank then opens without presets and samples.
    if (bankHeader[0] == 'J')
        return;
    // The preset table has one entry more than there are presets, since the last one marks where
    // the presets end: 101 entries describe 100 presets.
    const int32_t presetCount = eIII ? 101 : 257, sampleCount = eIII ? 99 : 999;
    std::vector<uint8_t> table(size_t(presetCount + sampleCount) * 4, 0);
    readItemsAt(start + (eIII ? 108 : 6090), table.data(), 1, presetCount * 4);
    readItemsAt(start + (eIII ? 516 : 7122), table.data() + presetCount * 4, 1, sampleCount * 4);
    std::vector<int64_t> presetOffsets(static_cast<size_t>(presetCount), 0);
    for (int32_t i = 0; i < presetCount; ++i)
        presetOffsets[size_t(i)] = emuLe32(table.data() + 4 * i);
    if (eIII)
        for (int32_t i = presetCount - 1; i >= 0; --i)
            presetOffsets[size_t(i)] -= presetOffsets[0];
    const int64_t base = start + (eIII ? 1866 : 11122);
    for (int32_t i = 0; i + 1 < presetCount; ++i) {
        // Two equal neighbours enclose no bytes, so the slot is empty. Positions in presets
        // therefore count used slots, not slot numbers.
        if (presetOffsets[size_t(i + 1)] == presetOffsets[size_t(i)])
            continue;
        char name[17] = {};
        readItemsAt(base + presetOffsets[size_t(i)], name, 1, 16);
        name[16] = 0;
        cleanName(name);
        presets.add(name, emu_prog{base + presetOffsets[size_t(i)]});
    }
    // The sample headers begin where the last preset ends.
    const int64_t headers = base + presetOffsets[size_t(presetCount - 1)];
    for (int32_t i = 0; i < sampleCount; ++i) {
        const uint32_t stored = emuLe32(table.data() + 4 * (presetCount + i));
        if (stored == 0)
            continue;
        // The stored value counts from 0x400000: 0x400100 leads to the byte 257 after headers.
        const int64_t e = headers + (int64_t(stored) - 0x400000) + 1;
        uint8_t record[16 + 68] = {};
        readItemsAt(e, record, 1, int32_t(sizeof record));
        char name[17];
        std::memcpy(name, record, 16);
        name[16] = 0;
        cleanName(name);
        // Presets of these banks refer to samples by their place among the used table entries, so
        // the index of the voice about to be added is noted here for voiceOfNumber.
        e3Numbers.push_back(voices.getCount());
        addVoice(name, record + 16, e, -1, 0);
    }
}

// Finds the voice whose channel range contains the position. With a stereo voice at 0 and 1 and a
// mono one at 2, position 1 is channel 1 of voice 0. The outputs are set only when the answer is
// true.
bool UsfImportEmu::channelOf(int32_t position, int32_t& voice, int32_t& channel)
{
    if (position < 0 || position >= channelTotal)
        return false;
    for (int32_t v = 0; v < voices.getCount(); ++v) {
        const emu_voice* e = voices.getRecord(v);
        if (position >= e->firstChannel && position < e->firstChannel + e->channels) {
            voice = v;
            channel = position - e->firstChannel;
            return true;
        }
    }
    return false;
}

// Describes one channel as a mono sample of 16 bits; the two channels of a stereo voice become
// separate samples told apart by "-L" and "-R".
void UsfImportEmu::fillChannel(int32_t voice, int32_t channel, UsfSamp* sample)
{
    const emu_voice* v = voices.getRecord(voice);
    if (!v || !sample)
        return;
    std::string name = voices.getName(voice);
    if (v->channels == 2)
        name += channel == 0 ? "-L" : "-R";
    sample->setName(name.c_str());
    sample->bitsPerSample = 16;
    sample->channels = 1;
    sample->sampleRate = uint32_t(v->rate);
    // The frames of a channel end with the medium.
    int64_t frames = v->lastFrame + 1;
    const int64_t size = data ? data->getSize() : 0;
    // Limited to the frames between the channel's start and the end of the medium, but at least
    // one, so that frames - 1 below cannot turn negative.
    if (size > 0)
        frames = std::min<int64_t>(frames, std::max<int64_t>((size - v->dataOffset[channel]) / 2, 1));
    sample->setRange(uint32_t(frames), 0, 0);
    if (v->looped) {
        sample->setLoopMode(1);
        // The loop is limited again, because the frame count may just have shrunk below the loop's
        // end.
        sample->setLoop(uint32_t(std::min(v->loopStart, frames - 1)), uint32_t(std::min(v->loopEnd, frames - 1)));
    }
    // A default only; the zones set the key they play the voice at on their own voice.
    sample->setRootKey(60);
    // The 64-bit byte position is split over two 32-bit fields, the low half here.
    // readSampleFrames puts them together again, so the two must change together.
    sample->sourceOffset = uint32_t(v->dataOffset[channel]);
    sample->sourceAux = uint32_t(uint64_t(v->dataOffset[channel]) >> 32);
}

bool UsfImportEmu::fillSampleInfo(int32_t position, UsfSamp* sample)
{
    int32_t voice = 0, channel = 0;
    if (!channelOf(position, voice, channel))
        return false;
    fillChannel(voice, channel, sample);
    return true;
}

// The new sample is handed to the caller; this class keeps no pointer to it.
UsfSamp* UsfImportEmu::newSample(int32_t position)
{
    int32_t voice = 0, channel = 0;
    if (!channelOf(position, voice, channel))
        return nullptr;
    auto* sample = new UsfSamp();
    fillChannel(voice, channel, sample);
    return sample;
}

// The text lives in nameBuffer, so the pointer is good at most until the next call.
const char* UsfImportEmu::getInstrumentName(int32_t position)
{
    int32_t voice = 0, channel = 0;
    if (!channelOf(position, voice, channel))
        return nullptr;
    nameBuffer = voices.getName(voice);
    if (voices.getRecord(voice)->channels == 2)
        nameBuffer += channel == 0 ? "-L" : "-R";
    return nameBuffer.c_str();
}

// The position counts voices here, not channels as in newSample: a stereo voice comes back whole,
// with a sample for each of its channels.
UsfVoice* UsfImportEmu::getSample(int32_t position)
{
    const emu_voice* v = voices.getRecord(position);
    if (!v)
        return nullptr;
    auto* voice = new UsfVoice();
    for (int32_t c = 0; c < v->channels; ++c)
        fillChannel(position, c, voice->newSample());
    return voice;
}

// Finds a sample from a path of four parts. The bank is opened first, as voices holds the names of
// the open bank only.
UsfSamp* UsfImportEmu::locatePath(const char* path)
{
    if (!path || splitPath(path) != 4)
        return nullptr;
    const char* last = std::strrchr(path, kUsfSeparator);
    const std::string bank(path, size_t(last - path));
    std::string name = last + 1;
    if (UsfOpenFile(bank.c_str()) != kUsfOk)
        return nullptr;
    int32_t channel = 0;
    // The full name is tried before a channel ending is cut off, so a sample that is itself called
    // "Pad-L" is found under its own name.
    int32_t v = voices.find(name.c_str(), -1);
    if (v < 0 && name.size() > 2 && name[name.size() - 2] == '-' && (name.back() == 'L' || name.back() == 'R')) {
        channel = name.back() == 'R' ? 1 : 0;
        v = voices.find(name.substr(0, name.size() - 2).c_str(), -1);
    }
    // A mono voice has channel 0 only, so its name with "-R" added finds nothing while "-L" is
    // accepted.
    if (v < 0 || channel >= voices.getRecord(v)->channels)
        return nullptr;
    auto* sample = new UsfSamp();
    fillChannel(v, channel, sample);
    return sample;
}

UsfStream* UsfImportEmu::newSampleStream(UsfSamp* sample)
{
    if (!sample)
        return nullptr;
    auto* stream = new UsfStreamDisk();
    stream->attach(this, sample);
    return stream;
}

// Gives back the frames asked for even when fewer could be read: the buffer is cleared first, so
// what is missing is silence. The data is read without swapping for both bank formats, hence the
// swap switch is set anew here.
int32_t UsfImportEmu::readSampleFrames(UsfSamp* sample, int16_t* buffer, int32_t first, int32_t count)
{
    if (!sample || !buffer || first < 0 || count <= 0)
        return 0;
    std::memset(buffer, 0, size_t(count) * 2);
    setSwapBytes(false);
    const int64_t offset = int64_t(uint64_t(sample->sourceAux) << 32 | sample->sourceOffset);
    readItemsAt(offset + 2 * int64_t(first), buffer, 2, count);
    return count;
}

// Newer banks store a number with each sample, and the first voice carrying it wins. In older
// banks the number is a place counted from 1, so number 1 is e3Numbers[0].
int32_t UsfImportEmu::voiceOfNumber(int32_t number)
{
    if (!e4)
        return number >= 1 && number <= int32_t(e3Numbers.size()) ? e3Numbers[size_t(number - 1)] : -1;
    for (int32_t v = 0; v < voices.getCount(); ++v)
        if (voices.getRecord(v)->sampleNumber == number)
            return v;
    return -1;
}

// Samples are shared within the folder under their channel number: the first zone that needs a
// channel creates its sample, later zones and other presets of the bank get the same one. A voice
// that does not exist adds nothing.
void UsfImportEmu::addChannels(UsfFolder* folder, UsfVoice* target, int32_t voice)
{
    const emu_voice* v = voices.getRecord(voice);
    for (int32_t c = 0; v && c < v->channels; ++c) {
        const int32_t id = v->firstChannel + c;
        UsfSamp* sample = folder->findSampleByIndex(id);
        if (!sample) {
            std::string name = voices.getName(voice);
            if (v->channels == 2)
                name += c == 0 ? "-L" : "-R";
            sample = folder->newSample(name.c_str());
            sample->setIndex(id);
            sample->setKind(kUsfKindEmu);
            fillChannel(voice, c, sample);
        }
        target->addSample(sample);
    }
}

int32_t UsfImportEmu::loadProgram(int32_t position, UsfBank* bank)
{
    const emu_prog* preset = presets.getRecord(position);
    if (!preset || !bank)
        return kUsfErrNotFound;
    const int64_t offset = preset->offset;
    UsfProg* program = bank->newProgram(presets.getName(position));
    // One folder per bank file, because channel numbers start again at 0 in each bank and would
    // otherwise mix up samples of different banks.
    UsfFolder* folder = bank->findFolder(getCurrentFile());
    if (!folder)
        folder = bank->newFolder(getCurrentFile(), this);
    return e4 ? loadE4Preset(offset, program, folder) : loadE3Preset(offset, program, folder);
}

// Builds one child of the program for each voice of the preset and below it one child for each
// zone. All offsets count from the chunk's start, its 8-byte header included.
int32_t UsfImportEmu::loadE4Preset(int64_t offset, UsfProg* program, UsfFolder* folder)
{
    uint8_t head[8] = {};
    readItemsAt(offset, head, 1, 8);
    // The record is the chunk; a preset is far below a megabyte.
    const int64_t length = std::min<int64_t>(emuBe32(head + 4), 1 << 20);
    Record r;
    r.bytes.assign(size_t(8 + length), 0);
    readItemsAt(offset, r.bytes.data(), 1, int32_t(r.bytes.size()));
    const int32_t voiceCount = r.at(29);
    if (voiceCount == 0)
        return kUsfErrNothingToImport;
    program->setKeyRange(0, 127);
    program->setTune(r.s(34) * 100);
    // 0 leaves the level unchanged and -32 gives a tenth of it.
    program->setVolume(float(std::pow(10.0, r.s(35) / 32.0)));
    // The voices start at byte 92. Each takes 284 bytes followed by its zones of 22 bytes, so
    // where a voice begins depends on the zones of those before it, and at has to walk through all
    // of them.
    size_t at = 92;
    // A voice that does not lie wholly within the record ends the list.
    for (int32_t i = 0; i < voiceCount && at + 284 <= r.bytes.size(); ++i) {
        const size_t v = at;
        const int32_t zones = std::max<int32_t>(r.s(v + 2), 0);
        char name[16];
        std::snprintf(name, sizeof name, "V%d", i + 1);
        UsfProg* node = program->newChild(name);
        // Ranges are groups of four bytes: low end, low fade, high fade, high end. Keys start at
        // 12 and velocities at 16.
        node->setKeyRange(r.s(v + 12), r.s(v + 15));
        node->setVelocityRange(r.s(v + 16), r.s(v + 19));
        if (r.at(v + 13) || r.at(v + 14))
            node->setKeyFade(r.s(v + 13), r.s(v + 14));
        if (r.at(v + 17) || r.at(v + 18))
            node->setVelocityFade(r.s(v + 17), r.s(v + 18));
        node->setVolume(float(std::pow(10.0, r.s(v + 52) / 32.0)));
        // The stored value is turned round: 0 means full key tracking and gives 1, while 1 gives
        // 0.
        node->setKeyFollow(float(1 - r.s(v + 36)));
        // The coarse part counts in hundreds, the fine part in 64 steps to a hundred: 1 and 32
        // give 100 + 50 = 150.
        node->setTune(r.s(v + 33) * 100 + int32_t(r.s(v + 34) / 0.64));
        node->setTranspose(r.s(v + 32));
        for (int32_t role = 0; role < 2; ++role) {
            UsfEnv* env = node->newEnvelope(kUsfEnvEmu2, role);
            static const int32_t kKinds[6] = {1, 1, 3, 3, 4, 4};
            const size_t pairs = v + (role == 0 ? 108 : 122);
            int32_t previous = 0;
            for (int32_t k = 0; k < 6; ++k) {
                const int32_t t = r.s(pairs + 2 * k), level = k == 5 ? 0 : r.s(pairs + 2 * k + 1);
                // Six pairs of time and level, two for each of the three kinds. A pair with
                // neither time nor change of level is left out, and the last level is taken as 0
                // whatever is stored. The time is scaled by the distance covered: 40 from level
                // 127 down to 64 gives 40 * 63 / 127, about 19.8. The fifth stage keeps its time
                // as stored.
                if (level != previous || t != 0)
                    env->addStage(kKinds[k], float(previous),
                                  k == 4 ? float(t) : float(t) * float(std::abs(level - previous)) / 127.0f);
                previous = level;
            }
        }
        // The 18 modulation connections of 4 bytes each; three pairs of source and target have a
        // counterpart in the program and are taken over, the rest are ignored.
        for (int32_t c = 0; c < 18; ++c) {
            const int32_t source = r.at(v + 188 + 4 * c), target = r.at(v + 189 + 4 * c), amount = r.s(v + 190 + 4 * c);
            if (!source || !target || !amount)
                continue;
            if (source == 12 && target == 64)
                node->setVelocitySensitivity(amount / 127.0f);
            else if (source == 12 && target == 56)
                node->setFilterVelocity(amount / 127.0f);
            else if (source == 16 && target == 48)
                node->setBendRange(amount / 4, amount / 4);
        }
        at += 284;
        // at moves on in the loop's header, so a zone skipped for want of its sample still counts
        // as passed and the next one is read from the right place.
        for (int32_t z = 0; z < zones && at + 22 <= r.bytes.size(); ++z, at += 22) {
            const int32_t voice = voiceOfNumber(int32_t(emuBe16(r.bytes.data() + at + 8)));
            if (voice < 0)
                continue;
            UsfProg* zone = node->newChild(nullptr);
            zone->setKeyRange(r.at(at), r.at(at + 3));
            zone->setVelocityRange(r.at(at + 4), r.at(at + 7));
            // The zone adds a fine part only, in the same 64 steps to a hundred as its voice.
            zone->setTune(int32_t(r.s(at + 11) / 0.64));
            UsfVoice* target = zone->getOrCreateVoice();
            addChannels(folder, target, voice);
            // Belongs to the zone and not to the shared sample, as two zones may play one sample
            // at different root keys.
            target->setRootKey(r.at(at + 12));
            zone->setPan(r.s(at + 14) / 64.0f);
        }
        // Happens when none of the voice's zones found its sample; an empty child would otherwise
        // remain in the program.
        if (!node->getFirstChild())
            delete node;
    }
    return kUsfOk;
}

// Reads the preset in three steps, each telling the size of the next: a fixed part of 142 bytes,
// the entries of 4 bytes, and the zone definitions of 48 bytes. Each entry names up to two
// definitions, one for the primary and one for the secondary group.
int32_t UsfImportEmu::loadE3Preset(int64_t offset, UsfProg* program, UsfFolder* folder)
{
    Record r;
    r.bytes.assign(142, 0);
    readItemsAt(offset, r.bytes.data(), 1, 142);
    const int32_t entries = r.at(53);
    std::set<int32_t> distinct;
    r.bytes.resize(size_t(142 + 4 * entries), 0);
    readItemsAt(offset + 142, r.bytes.data() + 142, 1, 4 * entries);
    // The number of definitions is found by counting the different numbers in bytes 2 and 3 of the
    // entries, 255 meaning none. Entries with (0, 255) and (1, 0) use two definitions, so 96 bytes
    // follow.
    for (int32_t m = 0; m < entries; ++m)
        for (int32_t k = 2; k < 4; ++k)
            if (r.at(size_t(142 + 4 * m + k)) < 255)
                distinct.insert(r.at(size_t(142 + 4 * m + k)));
    const int32_t definitions = int32_t(distinct.size());
    const size_t defs = size_t(142 + 4 * entries);
    r.bytes.resize(defs + size_t(48 * definitions), 0);
    readItemsAt(offset + int64_t(defs), r.bytes.data() + defs, 1, 48 * definitions);

    // A 6 in byte 44 is no range itself but refers to byte 43.
    program->setBendRange(r.at(44) == 6 ? r.at(43) : r.at(44), r.at(44) == 6 ? r.at(43) : r.at(44));
    // Added in eight bits and read as signed: 0 gives 64 and 0xF0 gives 48. A result that turns
    // negative is limited where the split is used.
    const int32_t split = int8_t(uint8_t(r.at(50) + 64));
    std::vector<std::pair<int32_t, int32_t>> runs;
    // The map holds one byte for each of 88 keys, the first being key 21. Neighbours with the same
    // value form a run, and 0xFF marks keys without sound: 0, 0, 0, 1 starts with the run 21 to
    // 23.
    for (int32_t k = 0; k < 88;) {
        const uint8_t e = r.at(size_t(54 + k));
        int32_t end = k;
        while (end + 1 < 88 && r.at(size_t(54 + end + 1)) == e)
            ++end;
        if (e != 0xFF)
            runs.push_back({21 + k, 21 + end});
        k = end + 1;
    }
    if (!runs.empty())
        program->setKeyRange(runs.front().first, runs.back().second);
    program->setVelocityRange(0, 127);
    if (entries == 0) {
        // loadProgram has created the program already, so a preset without entries has to remove
        // it again.
        delete program;
        return kUsfErrNothingToImport;
    }
    UsfProg* groups[2] = {nullptr, nullptr};
    static const char* const kGroupNames[2] = {"Primary", "Secondary"};
    const bool lBank = bankHeader[3] == 'L';
    for (int32_t m = 0; m < entries; ++m) {
        const size_t entry = size_t(142 + 4 * m);
        const int32_t mode = r.at(entry) & 7;
        for (int32_t g = 0; g < 2; ++g) {
            const int32_t number = r.at(entry + 2 + size_t(g));
            if (number == 0xFF)
                continue;
            // Definitions beyond those read are all zeros.
            uint8_t d[48] = {};
            if (number < definitions)
                std::memcpy(d, r.bytes.data() + defs + size_t(48 * number), 48);
            int32_t sampleNumber = d[1];
            if (!eIII && (d[2] == 64 || (lBank && d[45] == 64)))
                sampleNumber += 256;
            // A definition of all zeros gives sample number 0 and so ends here without a zone.
            const int32_t voice = sampleNumber >= 1 && sampleNumber <= 1000 ? voiceOfNumber(sampleNumber) : -1;
            if (voice < 0)
                continue;
            // The group is created with its first zone, so a preset without secondary zones has no
            // empty "Secondary" child.
            if (!groups[g])
                groups[g] = program->newChild(kGroupNames[g]);
            UsfProg* node = groups[g]->newChild(nullptr);
            UsfVoice* target = node->getOrCreateVoice();
            addChannels(folder, target, voice);
            if (m < int32_t(runs.size()))
                node->setKeyRange(runs[size_t(m)].first, runs[size_t(m)].second);
            // In these modes velocity chooses between the groups: a split of 48 gives the primary
            // zone 0 to 47 and the secondary 48 to 127.
            if (mode == 1 || mode == 2) {
                if (g == 0)
                    node->setVelocityRange(0, std::max(split - 1, 0));
                else
                    node->setVelocityRange(std::clamp(split, 0, 127), 127);
            }
            node->setVolume(d[40] / 127.0f);
            node->setVelocitySensitivity(0.75f);
            UsfEnv* amp = node->newEnvelope(kUsfEnvEmu3, 0);
            // Each stage is given the level it starts from, then its time. The last stage
            // therefore starts at d[7], the level held until release; the second is added only
            // when it has a time.
            amp->addStage(1, 0, d[4]);
            if (d[5])
                amp->addStage(2, 127, d[5]);
            amp->addStage(3, 127, d[6]);
            amp->addStage(4, d[7], d[8]);
            bool filter = true;
            int32_t slope = 12;
            if (!lBank) {
                // The whole-number division sorts the byte into groups of eight: 9 to 16 give
                // slope 18, 17 to 24 give 24, and 25 to 136 mean no filter. Anything else keeps
                // 12.
                const int32_t h = (d[45] - 1) / 8;
                if (h >= 3 && h <= 16)
                    filter = false;
                else if (h == 1)
                    slope = 18;
                else if (h == 2)
                    slope = 24;
            }
            if (filter) {
                // The cutoff grows by a factor of ten every 74 steps: 0 gives 26 and 74 gives 260.
                // Resonance reaches its full value at 90 and stays there.
                node->setFilter(1, slope, float(std::pow(10.0, d[12] / 74.0) * 26.0), std::min(d[13] / 90.0f, 1.0f),
                                true);
                if (d[42])
                    node->setFilterKeyFollow(60, int8_t(d[42]) / 127.0f);
                // Without depth the filter envelope would have no effect, so it is not created.
                // The depth is signed, and 127 gives 0.5.
                if (d[14]) {
                    UsfEnv* env = node->newEnvelope(kUsfEnvEmu3, 1);
                    env->addStage(1, 0, d[15]);
                    if (d[16])
                        env->addStage(2, 127, d[16]);
                    env->addStage(3, 127, d[17]);
                    env->addStage(4, d[18], d[19]);
                    node->setFilterEnvelopeDepth(int8_t(d[14]) / 254.0f);
                }
                // A third envelope is created only when it has both an amount and one of the two
                // targets known here.
                if ((d[26] == 1 || d[26] == 2) && d[25]) {
                    UsfEnv* env = node->newEnvelope(kUsfEnvEmu3, 2);
                    env->addStage(1, 0, d[20]);
                    if (d[21])
                        env->addStage(2, 127, d[21]);
                    env->addStage(3, 127, d[22]);
                    env->addStage(4, d[23], d[24]);
                    node->newModulation(6, d[26] == 1 ? 2 : 5)->setAmount(int8_t(d[25]));
                }
            }
            // 63 is the centre, 0 gives -1 and 126 gives 1; the limit catches values above that.
            node->setPan(std::min((d[44] - 63) / 63.0f, 1.0f));
            node->setTune(int32_t(int8_t(d[41]) * 100 / 64));
            // Bit 2 switches key tracking off, so the zone sounds at one pitch over its whole
            // range.
            node->setKeyFollow((d[47] & 4) ? 0.0f : 1.0f);
            // Stored from the lowest key of the 88-key map, like the runs above: 39 gives key 60.
            target->setRootKey(d[0] + 21);
        }
    }
    return kUsfOk;
}
