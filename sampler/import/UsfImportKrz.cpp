/*
 * Indexes a Kurzweil object file and turns its objects into program nodes, zones and 16-bit mono
 * samples. openFile scans the block list once, filling the object table, the program names and the
 * sound list, while details wait until they are asked for. loadProgram gathers a program's
 * segments into the layer table, then readKeymap builds zones from each layer's keymap and fetches
 * samples by way of fillSound. Objects, split links and the visible list refer to sounds by index,
 * so these indices hold just until the next openFile or clearFile.
 */
#include "sampler/import/UsfImportKrz.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"

namespace {

constexpr int32_t kProgramObject = 36;
constexpr int32_t kKeymapObject = 37;
constexpr int32_t kSampleObject = 38;

// Builds the value from single bytes, so the result depends neither on the host's byte order nor
// on the setSwapBytes state.
uint32_t krzBe16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

uint32_t krzBe32(const uint8_t* p)
{
    return krzBe16(p) << 16 | krzBe16(p + 2);
}

// Body length of each program segment by its tag; other tags have none.
int32_t segmentLength(int32_t tag)
{
    // Lengths do not count the tag byte. The longest, 31, is also the size of the buffer in
    // loadProgram, so a longer segment needs a larger buffer there. A tag without a length makes
    // that loop step on by one byte.
    switch (tag) {
    case 8: case 9: case 32: case 33: case 34: case 35: case 39: case 80: case 81: case 82: case 83:
        return 15;
    case 15: case 16: case 17: case 20: case 21: case 104: case 105:
        return 7;
    case 24: case 25: case 26: case 27:
        return 3;
    case 64:
        return 31;
    default:
        return 0;
    }
}

// Maps the signed byte to a factor along three straight pieces that meet at 8 (0.4) and 33 (0.9),
// getting flatter outwards. For example, 20 gives 0.4 + 12 * 0.02 = 0.64, and -20 gives -0.64. The
// magnitude is taken in 32 bits, so -128 does not overflow.
float keyFollowFactor(int8_t v)
{
    const int32_t a = v < 0 ? -v : v;
    const float sign = v < 0 ? -1.0f : 1.0f;
    if (a <= 8)
        return float(v) * 0.05f;
    if (a <= 33)
        return sign * (0.4f + float(a - 8) * 0.02f);
    return sign * (0.9f + float(a - 33) * 0.01f);
}

} // namespace

UsfImportKrz::UsfImportKrz(UsfData* data) : UsfImportDos(data)
{
    trace("*** New UsfImportKrz ***");
    setFormatInfo(kUsfFileKurzweil, "Kurzweil", 0);
    addFileExtension(".krz", kUsfFileKurzweil);
    addFileExtension(".k25", kUsfFileKurzweil);
    addFileExtension(".k26", kUsfFileKurzweil);
    // Without data, or with empty data, the importer works on host files that openFile opens
    // later. Data that already has content is taken as a disk and mounted at once. The folder and
    // format methods below branch on this flag.
    fileMode = !data || data->getSize() == 0;
    if (!fileMode)
        mountFileSystem("Kurzweil");
}

UsfImportKrz::~UsfImportKrz()
{
    sounds.clear();
    programs.clear();
}

// Mounts the disk again and reports whether that worked, which the constructor does not. The
// tables of a file opened before are dropped first.
bool UsfImportKrz::isDiskImport()
{
    if (fileMode)
        return false;
    clearFile();
    return mountFileSystem("Kurzweil");
}

int32_t UsfImportKrz::getFormatCount()
{
    return fileMode ? listDrives() : 1;
}

const char* UsfImportKrz::getFormatName(int32_t position)
{
    if (fileMode)
        return UsfImportAdv::getFormatName(position);
    return position == 0 ? "Kurzweil" : nullptr;
}

int32_t UsfImportKrz::openFolder(const char* folder)
{
    return fileMode ? listFolder(folder) : openFolderByPath(folder);
}

int32_t UsfImportKrz::getFolderCount()
{
    return fileMode ? getSubFolderCount() : getCurrentSubFolderCount();
}

// Both base classes offer a getSubFolderName, so the calls are qualified to pick host folders in
// file mode and folders of the mounted disk otherwise.
const char* UsfImportKrz::getFolderName(int32_t position)
{
    return fileMode ? UsfImportAdv::getSubFolderName(position) : UsfImportDos::getSubFolderName(position);
}

int32_t UsfImportKrz::getFolderProgramCount()
{
    return fileMode ? getFileCount() : countFiles(0);
}

const char* UsfImportKrz::getFolderProgramName(int32_t position)
{
    return fileMode ? getFileName(position) : getFileEntryName(position, 0);
}

// Old entries stay in the objects and visible arrays. Setting the counts to zero is what retires
// them, so loops over these arrays must stop at the counts.
void UsfImportKrz::clearFile()
{
    programs.clear();
    sounds.clear();
    objectCount = 0;
    visibleCount = 0;
    channelEntries = 0;
    sampleDataOffset = 0;
    layerCount = 0;
}

// Fails when the file cannot be opened or does not begin with a valid header. Damage further on
// just ends the scan: the objects found up to there stay usable and the result is still kUsfOk.
int32_t UsfImportKrz::openFile(const char* path)
{
    if (!data || !path)
        return kUsfErrNotFound;
    if (fileMode) {
        if (!data->open(path))
            return kUsfErrNotFound;
        fileLength = data->getSize();
    } else {
        if (!openFileByPath(path))
            return kUsfErrNotFound;
        fileLength = getOpenFileSize();
    }
    seekTo(0);
    setSwapBytes(true);
    clearFile();
    sounds.unique = true;
    // Object::firstSound, krz_sound::link and visible hold positions in this list, so it must keep
    // the order of adding.
    sounds.sorted = false;

    uint8_t header[32];
    // The header is 32 bytes long: the mark "PRAM", then at byte 4 the file offset where the
    // sample words begin. The object blocks follow directly behind it.
    if (fileLength < 32 || !readItems(header, 1, 32) || std::memcmp(header, "PRAM", 4) != 0)
        return kUsfErrInvalid;
    sampleDataOffset = int32_t(krzBe32(header + 4));

    int64_t position = 32;
    while (position + 10 <= fileLength) {
        if (objectCount >= kMaxObjects) {
            trace("Krz: more than %d objects", kMaxObjects);
            break;
        }
        // Ten bytes open each block: the block size (4), type and id (2), the object size (2) and
        // the name field's length (2).
        uint8_t head[10];
        if (!readItemsAt(position, head, 1, 10))
            break;
        const int32_t size = int32_t(krzBe32(head));
        if (size == 0)
            break;
        // The length is the size's magnitude; a block too short for its own
        // head, or leading out of the file, ends the list.
        const int64_t length = size < 0 ? -int64_t(size) : int64_t(size);
        if (length < 10 || position + length > fileLength)
            break;
        const int32_t t = head[4], i = head[5];
        Object& object = objects[objectCount];
        // For these types the first byte holds the type in its upper six bits and the id's two
        // high bits in the lower two. Bytes 153 and 44 give type 38 and id 256 + 44 = 300.
        // Otherwise the two bytes are type and id as they stand.
        if (t / 4 >= 36 && t / 4 <= 42) {
            object.type = int16_t(t / 4);
            object.id = int16_t((t % 4) * 256 + i);
        } else {
            object.type = int16_t(t);
            object.id = int16_t(i);
        }
        // Stays -1 unless readSampleObject finds sounds for the object; readKeymap then makes no
        // zone for it.
        object.firstSound = -1;
        object.position = position + 6;
        object.end = position + length;
        ++objectCount;
        const int32_t nameField = int32_t(krzBe16(head + 8));
        // The name field's length counts its own two bytes, so a length of 20 means 18 characters,
        // and anything below 2 is treated as 2. The text is read on from the current position,
        // right behind the ten bytes, so no other read may come between.
        if (nameField > 20 || position + 8 + std::max(nameField, 2) > object.end)
            break;
        char name[32] = {};
        if (nameField > 2 && !readText(name, nameField - 2))
            break;
        for (int32_t c = 0; c < 20 && name[c]; ++c)
            if (name[c] == 127)
                name[c] = '-';
        cleanName(name);
        // Names are added in file order. loadProgram finds its object by counting program objects
        // up to the same position, so the two orders must agree.
        if (object.type == kProgramObject)
            programs.add(name);
        else if (object.type == kSampleObject &&
                 !readSampleObject(object.end, position + 8 + std::max(nameField, 2), objectCount - 1, name))
            break;
        position += length;
    }

    // Right halves of split pairs are not listed on their own, since getSample adds them to the
    // voice of their left half.
    for (int32_t s = 0; s < sounds.getCount() && visibleCount < kMaxVisible; ++s)
        if (sounds.getRecord(s)->kind != kSplitRight)
            visible[visibleCount++] = int16_t(s);
    return kUsfOk;
}

// Adds one sound per header, or per pair of headers when the object is stereo. Just the first two
// bytes of a header are read here; readHeaders fetches the rest when the sound is first used.
bool UsfImportKrz::readSampleObject(int64_t blockEnd, int64_t bodyStart, int32_t objectIndex, const char* name)
{
    trace("Sample: %s", name);
    Object& object = objects[objectIndex];
    uint8_t body[12];
    if (bodyStart + 12 > blockEnd || !readItemsAt(bodyStart, body, 1, 12))
        return false;
    object.firstSound = int16_t(sounds.getCount());
    const int32_t lastHeader = int32_t(krzBe16(body + 2));
    const bool stereo = body[6] & 1;
    const int32_t step = stereo ? 2 : 1;
    // The body gives the index of the last header, not a count, so the bound is inclusive. A
    // stereo object with last index 3 gives sounds at headers 0 and 2; with last index 2, header 2
    // has no partner and is passed over.
    for (int32_t h = 0; h + step - 1 <= lastHeader; h += step) {
        const int64_t at = bodyStart + 12 + int64_t(h) * 32;
        uint8_t header[2];
        if (at + 32 * step > blockEnd || !readItemsAt(at, header, 1, 2))
            return false;
        if (sounds.getCount() >= kMaxSounds) {
            trace("Krz: more than %d sounds", kMaxSounds);
            return false;
        }
        krz_sound sound{};
        sound.kind = stereo ? kStereo : kMono;
        sound.link = -1;
        sound.objectId = object.id;
        sound.headerIndex = int16_t(h);
        sound.rootKey = header[0];
        sound.objectPosition = object.position;
        channelEntries += step;
        char soundName[64];
        // Samples are looked up by name in locatePath and addChannel, so a name already in the
        // list gets the note of its root key appended.
        if (sounds.find(name, -1) >= 0) {
            char note[16];
            std::snprintf(soundName, sizeof soundName, "%s-%s", name, getNoteName(header[0] + 12, note));
        } else {
            std::snprintf(soundName, sizeof soundName, "%s", name);
        }
        // A header without this bit marks the sound as having no data. The id -1 also hides the
        // whole object from findObject, because keymaps name samples by unsigned 16-bit numbers
        // and so cannot match it.
        if (!(header[1] & 0x10)) {
            sound.kind = kNoData;
            object.id = -1;
        }
        sounds.add(soundName, sound);
        trace("Krz: AddSample(%s) channel=%d", soundName, step);
    }
    const size_t nameLength = std::strlen(name);
    // Two mono objects whose names differ just in a final L and R are joined as one stereo sound,
    // such as "Strings L" and "Strings R". The search runs when the right half is added, so the
    // left half must stand earlier in the file; otherwise both stay separate.
    if (!stereo && lastHeader == 0 && sounds.getCount() > 1 && nameLength > 2 && name[nameLength - 1] == 'R') {
        std::string left = name;
        left.back() = 'L';
        const int32_t found = sounds.find(left.c_str(), -1);
        const int32_t added = sounds.getCount() - 1;
        if (found >= 0 && found != added) {
            krz_sound* l = sounds.getRecord(found);
            krz_sound* r = sounds.getRecord(added);
            l->kind = kSplitLeft;
            l->link = int16_t(added);
            r->kind = kSplitRight;
            r->link = int16_t(found);
            trace("  Stereo split sample %d - %d", found, added);
        }
    }
    return true;
}

// Counts in 16-bit words from the start of the sample data. With a file of 1,000,000 bytes, data
// from 200,000 and a base of 300,000, 400,000 - 300,000 = 100,000 frames remain. A base behind the
// end gives 0.
int64_t UsfImportKrz::framesInFile(int64_t base) const
{
    const int64_t frames = (fileLength - sampleDataOffset) / 2 - base;
    return frames > 0 ? frames : 0;
}

// Fills in rate, tuning, range and loop from the full 32-byte headers. When the object cannot be
// read, sampleRate stays 0 and the next fillSound tries again.
void UsfImportKrz::readHeaders(krz_sound& sound)
{
    // The object's size, name field and body before the headers.
    uint8_t head[4];
    if (!readItemsAt(sound.objectPosition, head, 1, 4))
        return;
    const int32_t nameField = std::max<int32_t>(int32_t(krzBe16(head + 2)), 2);
    const int64_t headers = sound.objectPosition + 2 + nameField + 12 + 32 * int64_t(sound.headerIndex);
    const int32_t channels = sound.kind == kStereo ? 2 : 1;
    for (int32_t c = 0; c < channels; ++c) {
        uint8_t h[32] = {};
        readItemsAt(headers + 32 * c, h, 1, 32);
        const uint32_t period = krzBe32(h + 28);
        // The period is the time of one frame in nanoseconds, so 31250 gives 32000 Hz. A period of
        // 22675 would round to 44101 and is set to 44100 instead. The rate never ends up 0, which
        // fillSound takes as the sign that the headers are still unread.
        int32_t rate = period ? int32_t((1000000000ull + period / 2) / period) : 0;
        if (period == 22675 || period == 0xFFFFFFFFu || rate == 0)
            rate = 44100;
        sound.sampleRate = rate;
        // The sample files carry their own rate, so a sample plays at its
        // pitch without a rate correction; the header's fine tuning is
        // subtracted from it.
        sound.tuneCents = -int32_t(krzBe16(h + 4));
        const uint32_t start = krzBe32(h + 8), loopStart = krzBe32(h + 16), end = krzBe32(h + 20);
        // Positions become relative to the earlier of start and loop start, so neither can turn
        // negative. Start 1000, loop start 3000 and end 5000 give base 1000, start 0, loop start
        // 2000 and end 4000.
        const uint32_t base = std::min(start, loopStart);
        const bool looped = !(h[1] & 0x80) && loopStart < end;
        if (c == 0) {
            sound.base = int32_t(base);
            // Positions are clamped to the frames the file holds.
            const int64_t last = framesInFile(base) - 1;
            // When the base lies behind the file's end, last is -1. The inner max keeps the upper
            // bound at 0, as std::clamp requires a bound no lower than the lower one.
            const auto clampFrame = [last](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, std::max<int64_t>(last, 0))); };
            sound.start = clampFrame(int64_t(start) - base);
            sound.end = clampFrame(int64_t(end) - base);
            sound.start = std::min(sound.start, sound.end);
            sound.rootKey = h[0];
            // A loop runs to the last frame of the sound. Without one, loopEnd stays 0, and
            // fillSound then sets no loop.
            if (looped) {
                sound.loopStart = clampFrame(int64_t(loopStart) - base);
                sound.loopEnd = sound.end;
            }
        } else {
            // The second channel has a base of its own but shares the range, loop and root key of
            // the first. Rate and tuning are taken from whichever header was read last.
            sound.base2 = int32_t(base);
        }
    }
}

std::string UsfImportKrz::channelName(int32_t soundIndex, int32_t channel)
{
    const krz_sound* sound = sounds.getRecord(soundIndex);
    std::string name = sounds.getName(soundIndex) ? sounds.getName(soundIndex) : "";
    if (sound && sound->kind == kStereo)
        name += channel == 0 ? "-L" : "-R";
    return name;
}

// Describes one channel as a mono 16-bit sample. The channel number matters for the name and the
// data offset; the other values are common to both channels.
bool UsfImportKrz::fillSound(int32_t soundIndex, int32_t channel, UsfSamp* sample)
{
    krz_sound* sound = sounds.getRecord(soundIndex);
    if (!sound || !sample)
        return false;
    if (sound->sampleRate == 0)
        readHeaders(*sound);
    sample->setName(channelName(soundIndex, channel).c_str());
    sample->bitsPerSample = 16;
    sample->channels = 1;
    sample->sampleRate = uint32_t(sound->sampleRate);
    sample->setRootKey(sound->rootKey);
    sample->setTune(sound->tuneCents, 0);
    // The stored end is the last frame itself, so one is added to turn it into a length.
    sample->setRange(uint32_t(sound->end) + 1, uint32_t(sound->start), 0);
    if (sound->loopEnd != 0) {
        sample->setLoop(uint32_t(sound->loopStart), uint32_t(sound->loopEnd));
        sample->setLoopMode(1);
    }
    // This offset counts frames from the start of the sample data, not bytes of the file;
    // readSampleFrames doubles it and adds sampleDataOffset.
    sample->sourceOffset = uint32_t(channel == 1 ? sound->base2 : sound->base);
    sample->setKind(kUsfKindKurzweil);
    return true;
}

int32_t UsfImportKrz::readSampleFrames(UsfSamp* sample, int16_t* buffer, int32_t first, int32_t count)
{
    if (!sample || !buffer || first < 0 || count <= 0)
        return 0;
    // The buffer is cleared first because the result of the read is not checked: frames that
    // cannot be read stay silent, and the full count is still returned.
    std::memset(buffer, 0, size_t(count) * sizeof(int16_t));
    setSwapBytes(true);
    seekTo(0);
    readItemsAt(int64_t(sampleDataOffset) + 2 * (int64_t(sample->sourceOffset) + first), buffer, 2, count);
    return count;
}

UsfStream* UsfImportKrz::newSampleStream(UsfSamp* sample)
{
    if (!sample)
        return nullptr;
    auto* stream = new UsfStreamDisk();
    stream->attach(this, sample);
    return stream;
}

const char* UsfImportKrz::getProgramName(int32_t position)
{
    return position >= 0 && position < programs.getCount() ? programs.getAt(position) : nullptr;
}

// The text lives in nameBuffer, which getInstrumentName uses too, so the pointer is good until the
// next call of either. A split pair is shown without its side: "Strings-L" becomes "Strings".
const char* UsfImportKrz::getSampleName(int32_t position)
{
    if (position < 0 || position >= visibleCount)
        return nullptr;
    const int32_t s = visible[position];
    const krz_sound* sound = sounds.getRecord(s);
    nameBuffer = sounds.getName(s);
    if (sound->kind == kSplitLeft && !nameBuffer.empty() && nameBuffer.back() == 'L') {
        nameBuffer.pop_back();
        if (!nameBuffer.empty() && nameBuffer.back() == '-')
            nameBuffer.pop_back();
    }
    return nameBuffer.c_str();
}

// The voice gets one sample for a mono sound and two for a stereo sound or a split pair. Since
// right halves are not visible, a link met here leads from left to right.
UsfVoice* UsfImportKrz::getSample(int32_t position)
{
    if (position < 0 || position >= visibleCount)
        return nullptr;
    const int32_t s = visible[position];
    auto* voice = new UsfVoice();
    fillSound(s, 0, voice->newSample());
    const krz_sound* sound = sounds.getRecord(s);
    if (sound->kind == kStereo)
        fillSound(s, 1, voice->newSample());
    else if (sound->link >= 0)
        fillSound(sound->link, 0, voice->newSample());
    return voice;
}

// Positions count channels, not sounds, so a stereo sound takes two. With a mono sound followed by
// a stereo one, position 2 is the stereo sound's right channel. newSample walks the list in the
// same way, and the two must keep the same numbering.
const char* UsfImportKrz::getInstrumentName(int32_t position)
{
    for (int32_t s = 0; s < sounds.getCount() && position >= 0; ++s) {
        const int32_t channels = sounds.getRecord(s)->kind == kStereo ? 2 : 1;
        if (position < channels) {
            nameBuffer = channelName(s, position);
            return nameBuffer.c_str();
        }
        position -= channels;
    }
    return nullptr;
}

UsfSamp* UsfImportKrz::newSample(int32_t position)
{
    for (int32_t s = 0; s < sounds.getCount() && position >= 0; ++s) {
        const int32_t channels = sounds.getRecord(s)->kind == kStereo ? 2 : 1;
        if (position < channels) {
            auto* sample = new UsfSamp();
            fillSound(s, position, sample);
            return sample;
        }
        position -= channels;
    }
    return nullptr;
}

// The last part of the path is a channel name as channelName builds it; what stands before it is
// the file, which is opened first because the search runs over the open file's sounds.
UsfSamp* UsfImportKrz::locatePath(const char* path)
{
    if (!path || splitPath(path) < 3)
        return nullptr;
    const char* last = std::strrchr(path, kUsfSeparator);
    if (!last)
        return nullptr;
    const std::string file(path, size_t(last - path));
    const std::string name = last + 1;
    if (UsfOpenFile(file.c_str()) != kUsfOk)
        return nullptr;
    int32_t channel = 0;
    // The full name is tried before a side is split off, so a mono sound whose own name ends in
    // "-L" is found as itself. Otherwise "Choir-R" leads to channel 1 of "Choir".
    int32_t s = sounds.find(name.c_str(), -1);
    if (s < 0 && name.size() > 2 && name[name.size() - 2] == '-' &&
        (name.back() == 'L' || name.back() == 'R')) {
        channel = name.back() == 'R' ? 1 : 0;
        s = sounds.find(name.substr(0, name.size() - 2).c_str(), -1);
    }
    if (s < 0)
        return nullptr;
    auto* sample = new UsfSamp();
    fillSound(s, channel, sample);
    return sample;
}

// When several objects share type and id, the first in the file wins.
int32_t UsfImportKrz::findObject(int32_t type, int32_t id) const
{
    for (int32_t i = 0; i < objectCount; ++i)
        if (objects[i].type == type && objects[i].id == id)
            return i;
    return -1;
}

// Leaves bodyStart at the first byte behind the name field, which may equal the object's end when
// there is no body. The name buffer must hold more than the 18 characters a field can carry;
// callers pass 32 bytes.
bool UsfImportKrz::readObjectName(const Object& object, char* name, int64_t& bodyStart)
{
    uint8_t head[4];
    if (!readItemsAt(object.position, head, 1, 4))
        return false;
    const int32_t nameField = std::max<int32_t>(int32_t(krzBe16(head + 2)), 2);
    if (nameField > 20)
        return false;
    name[0] = 0;
    if (nameField > 2 && !readText(name, nameField - 2))
        return false;
    for (int32_t c = 0; name[c]; ++c)
        if (name[c] == 127)
            name[c] = '-';
    cleanName(name);
    bodyStart = object.position + 2 + nameField;
    return bodyStart <= object.end;
}

// The program node is created before its object is read, so an object that is missing or
// unreadable leaves an empty program and still returns kUsfOk.
int32_t UsfImportKrz::loadProgram(int32_t position, UsfBank* bank)
{
    if (!bank || position < 0 || position >= programs.getCount())
        return kUsfErrNotFound;
    UsfProg* program = bank->newProgram(programs.getAt(position));
    // Programs of one file share a folder, which lets addChannel reuse samples that an earlier
    // program already brought in.
    UsfFolder* folder = bank->findFolder(getCurrentFile());
    if (!folder)
        folder = bank->newFolder(getCurrentFile(), this);
    int32_t object = -1;
    for (int32_t i = 0, n = 0; i < objectCount; ++i)
        if (objects[i].type == kProgramObject && n++ == position) {
            object = i;
            break;
        }
    if (object < 0)
        return kUsfOk;
    setSwapBytes(true);
    seekTo(0);
    char name[32];
    int64_t at = 0;
    if (!readObjectName(objects[object], name, at))
        return kUsfOk;
    program->setName(name);

    layerCount = 0;
    // Layers start from zero, so a layer that lacks one of the segments below keeps keymap 0,
    // centre pan or an empty envelope from here.
    std::memset(layers, 0, sizeof layers);
    Layer* layer = nullptr;
    const int64_t end = objects[object].end;
    while (at < end) {
        uint8_t tag = 0;
        if (!readItemsAt(at, &tag, 1, 1) || tag == 0)
            break;
        const int32_t length = segmentLength(tag);
        uint8_t b[31] = {};
        if (at + 1 + length > end || (length > 0 && !readItems(b, 1, length)))
            break;
        at += 1 + length;
        // This segment opens a new layer, and the segments behind it apply to that layer until the
        // next one.
        if (tag == 9) {
            // Layers beyond the table are not read; their segments apply to none.
            layer = layerCount < kMaxLayers ? &layers[layerCount++] : nullptr;
            if (layer) {
                layer->lowKey = b[3];
                layer->highKey = b[4];
                // One byte holds both velocity limits in steps of 16, the upper limit in its low
                // three bits counted down from 127. A value of 18 gives 16 * 2 = 32 as the lowest
                // and 127 - 16 * 2 = 95 as the highest velocity.
                layer->lowVelocity = uint8_t(16 * ((b[5] / 8) % 8));
                layer->highVelocity = uint8_t(127 - 16 * (b[5] % 8));
                layer->enabled = b[6] != 0;
                layer->keyFollow = 0.0f;
            }
            continue;
        }
        if (!layer)
            continue; // segments before the first layer belong to none
        switch (tag) {
        case 32:
            // The flag is used at the moment segment 33 is read, so it takes effect just when this
            // segment comes before that one.
            layer->defaultEnvelope = b[1] & 1;
            break;
        case 33:
            for (int32_t k = 0; k < 7; ++k) {
                static const uint8_t kLevels[7] = {255, 255, 255, 200, 0, 0, 0};
                static const uint8_t kTimes[7] = {0, 0, 0, 100, 120, 0, 0};
                layer->levels[k] = layer->defaultEnvelope ? kLevels[k] : b[1 + 2 * k];
                layer->times[k] = layer->defaultEnvelope ? kTimes[k] : b[2 + 2 * k];
            }
            break;
        case 64:
            layer->transpose = int8_t(b[1]);
            layer->keymap[1] = int16_t(krzBe16(b + 7));
            layer->keymap[0] = int16_t(krzBe16(b + 11));
            // Semitones and cents are joined into cents: 2 and -30 give 170.
            layer->tuning = int16_t(100 * int8_t(b[17]) + int8_t(b[18]));
            layer->keyFollow = keyFollowFactor(int8_t(b[3])) + keyFollowFactor(int8_t(b[19]));
            break;
        case 83: {
            // The upper four bits are a signed number: 12 stands for -4 and gives a pan of -4 / 7,
            // about -0.57.
            int32_t v = b[14] >> 4;
            if (v >= 8)
                v -= 16;
            layer->pan = float(v) / 7.0f;
            break;
        }
        default:
            break;
        }
    }
    // Keymaps wait until all segments are read, because a layer's keymap, tuning, pan and envelope
    // arrive in separate segments behind the one that opens it.
    for (int32_t l = 0; l < layerCount; ++l)
        readKeymap(l, program, folder);
    return kUsfOk;
}

// A sample is filled in when it is first added to the folder; later zones and programs that use
// the same channel name share it.
void UsfImportKrz::addChannel(UsfFolder* folder, UsfVoice* voice, int32_t soundIndex, int32_t channel)
{
    const std::string name = channelName(soundIndex, channel);
    UsfSamp* sample = folder->findSample(name.c_str());
    if (!sample) {
        sample = folder->newSample(name.c_str());
        fillSound(soundIndex, channel, sample);
    }
    voice->addSample(sample);
}

void UsfImportKrz::readKeymap(int32_t layerIndex, UsfProg* program, UsfFolder* folder)
{
    trace("Krz: ReadKeymap(%d)", layerIndex);
    const Layer& layer = layers[layerIndex];
    // One keymap supplies the entries, the second one standing in when the first is 0. Whether
    // both are set, and whether they are equal, decides further down how a zone gets its second
    // channel.
    const int32_t id = layer.keymap[0] ? layer.keymap[0] : layer.keymap[1];
    const bool same = layer.keymap[0] == layer.keymap[1];
    const bool two = layer.keymap[0] && layer.keymap[1] && layer.keymap[0] != layer.keymap[1];
    if (id == 0 || !layer.enabled)
        return;
    const int32_t keymap = findObject(kKeymapObject, id);
    if (keymap < 0)
        return;

    UsfProg* node = program->newChild(nullptr);
    UsfEnv* envelope = node->newEnvelope(kUsfEnvKurzweil, 0);
    static const int32_t kKinds[7] = {1, 1, 1, 3, 4, 4, 4};
    for (int32_t k = 0; k < 7; ++k)
        if (k == 0 || k == 3 || layer.times[k] != 0)
            envelope->addStageTo(kKinds[k], layer.times[k], layer.levels[k], 0.0f);
    node->setTune(100 * layer.transpose + layer.tuning);

    char name[32];
    int64_t at = 0;
    uint8_t body[30];
    if (!readObjectName(objects[keymap], name, at) || at + 30 > objects[keymap].end ||
        !readItemsAt(at, body, 1, 30)) {
        delete node;
        return;
    }
    node->setName(name);
    const int32_t defaultSample = int32_t(krzBe16(body));
    int32_t method = int32_t(krzBe16(body + 2));
    // Method 25 has both tuning bits set and is read as 17, that is two tuning bytes and one sub
    // byte. This must come before the entry size is worked out, which gives 3 bytes instead of 4.
    if (method == 25)
        method = 17;
    const int32_t entryCount = int32_t(krzBe16(body + 8));
    int32_t levels[8];
    for (int32_t i = 0; i < 8; ++i)
        levels[i] = int16_t(krzBe16(body + 12 + 2 * i));
    // The method's bits tell which fields an entry carries. With all of them set an entry has 7
    // bytes, the size of the buffer in readEntry.
    const int32_t entryBytes = ((method & 16) ? 2 : 0) + ((method & 8) ? 1 : 0) + ((method & 4) ? 1 : 0) +
                               ((method & 2) ? 2 : 0) + ((method & 1) ? 1 : 0);
    at += 30;
    const int64_t end = objects[keymap].end;

    struct Entry
    {
        int32_t tuning = 0, sample = 0, sub = 1;
        bool operator!=(const Entry& o) const { return tuning != o.tuning || sample != o.sample || sub != o.sub; }
    };
    // Reads the next entry and moves at behind it, so calls must follow the order of the file.
    // Fields the method leaves out take the keymap's default sample, sub 1 and tuning 0. An entry
    // of no bytes always succeeds; one that leads past the object's end fails.
    const auto readEntry = [&](Entry& e) {
        e = Entry{};
        e.sample = defaultSample;
        uint8_t b[7] = {};
        if (entryBytes > 0) {
            if (at + entryBytes > end || !readItemsAt(at, b, 1, entryBytes))
                return false;
            at += entryBytes;
        }
        int32_t k = 0;
        if (method & 16) {
            e.tuning = int16_t(krzBe16(b + k));
            k += 2;
        }
        if (method & 8)
            e.tuning = int8_t(b[k++]);
        if (method & 4)
            ++k;
        if (method & 2) {
            e.sample = int32_t(krzBe16(b + k));
            k += 2;
        }
        if (method & 1)
            e.sub = b[k];
        return true;
    };
    // Makes one zone for a run of equal entries, limited to the layer's own key and velocity
    // range. Runs that fall outside it, or whose sample is not found, give no zone.
    const auto mapRun = [&](const Entry& run, int32_t e0, int32_t e1, int32_t lowVelocity, int32_t highVelocity) {
        if (run.sample == 0 || run.sample == 168)
            return;
        const int32_t object = findObject(kSampleObject, run.sample);
        if (object < 0 || objects[object].firstSound < 0)
            return;
        // Sub numbers count from 1, so sub 1 is the object's first sound.
        const int32_t soundIndex = objects[object].firstSound + run.sub - 1;
        const krz_sound* sound = sounds.getRecord(soundIndex);
        if (!sound || run.sub < 1)
            return;
        // Entry 0 belongs to key 12, and a layer transposed upwards has its entries moved down by
        // as many keys. Entries 48 to 59 cover keys 60 to 71 without transposition and keys 48 to
        // 59 with a transposition of 12, where the node's tuning adds the 1200 cents.
        const int32_t lowKey = std::max<int32_t>(uint8_t(e0 + 12 - layer.transpose), layer.lowKey);
        const int32_t highKey = std::min<int32_t>(uint8_t(e1 + 12 - layer.transpose), layer.highKey);
        const int32_t low = std::max<int32_t>(lowVelocity, layer.lowVelocity);
        const int32_t high = std::min<int32_t>(highVelocity, layer.highVelocity);
        if (lowKey > highKey || low > high)
            return;
        UsfProg* zone = node->newChild(nullptr);
        zone->setKeyRange(lowKey, std::min(highKey, 127));
        zone->setTune(run.tuning);
        zone->setPan(layer.pan);
        zone->setVelocityRange(low, high);
        zone->setKeyFollow(layer.keyFollow);
        UsfVoice* voice = zone->getOrCreateVoice();
        addChannel(folder, voice, soundIndex, 0);
        // Zones with two channels are centred instead of taking the layer's pan. The second
        // channel is the other side of a stereo sound, the same sound again when both keymaps are
        // equal, or the linked right half when the keymaps differ.
        if (sound->kind == kStereo) {
            zone->setPan(0.0f);
            addChannel(folder, voice, soundIndex, 1);
        } else if (same) {
            zone->setPan(0.0f);
            addChannel(folder, voice, soundIndex, 0);
        } else if (two && sound->kind == kSplitLeft && sound->link >= 0) {
            zone->setPan(0.0f);
            addChannel(folder, voice, sound->link, 0);
        }
    };

    int32_t zoneStart = 0;
    bool ok = true;
    for (int32_t level = 1; level <= 8 && ok; ++level) {
        // Each of the eight levels spans 16 velocities, and a rise in the offsets starts a new
        // entry table. Offsets 0, 0, 0, 300 and 300 from there on give two tables: velocities 0 to
        // 47 and 48 to 127. Level 8 closes the last range.
        if (level < 8 && !(levels[level] > levels[level - 1]))
            continue;
        const int32_t lowVelocity = 16 * zoneStart, highVelocity = 16 * level - 1;
        zoneStart = level;
        Entry run, entry;
        int32_t runStart = 0;
        // Neighbouring equal entries are joined into one run: if entries 0 to 11 agree and 12
        // differs, mapRun gets 0 to 11 and a new run starts at 12.
        for (int32_t e = 0; e <= entryCount; ++e) {
            if (!readEntry(entry)) {
                // A table cut short ends the keymap, but the zones made so far are kept.
                ok = false;
                break;
            }
            if (e == 0) {
                run = entry;
                continue;
            }
            if (e == entryCount || entry != run) {
                mapRun(run, runStart, e - 1, lowVelocity, highVelocity);
                run = entry;
                runStart = e;
            }
        }
    }
    // A layer that produced no zone leaves no node in the program.
    if (!node->getFirstChild())
        delete node;
}
