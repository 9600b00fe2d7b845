/*
 * Reads sound files for the importers built on this class and finds the folders and sample files
 * around them. File reads go through one UsfData source, so the chunk walker, the plain reads and
 * the inflating element reader share a single read position. openDataFile opens the source and
 * puts the walker at its start; readNextChunk then moves from level to level by the stored ends of
 * the open chunks. seekTo also leaves inflate mode, so startInflate has to come after it. For
 * external samples buildSampleSearchFolders must run first, because findExternalSample looks
 * nowhere else.
 */
#include "sampler/import/UsfImportAdv.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Text.h"
#include "platform/Volumes.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"

UsfImportAdv::UsfImportAdv(UsfData* data) : UsfImport(data)
{
    // Control characters become blanks here, which lets cleanName trim them off the end of a name
    // along with real blanks.
    for (int c = 0; c < 128; ++c)
        nameTable[c] = uint8_t(c < 32 ? ' ' : c);
    for (char c : {'/', '\\', ':', '*', '?', '"', '\'', '|', '~'})
        nameTable[uint8_t(c)] = '_';
    nameTable[uint8_t('<')] = '(';
    nameTable[uint8_t('>')] = ')';
    nameTable[127] = '-';
    for (int64_t& end : chunkEnds)
        end = 0;
}

UsfImportAdv::~UsfImportAdv()
{
    // The zlib stream is held as a void pointer, so nothing frees it or its two buffers unless
    // this call does.
    endInflate();
}

const char* UsfImportAdv::getFormatName(int32_t position)
{
    // Calling listDrives here fills the list when needed, so a name can be asked for before the
    // count.
    if (position < 0 || position >= listDrives())
        return nullptr;
    return drives.getAt(position);
}

void UsfImportAdv::setFormatInfo(int32_t typeCode, const char* formatName, int32_t version)
{
    formatCode = typeCode;
    std::snprintf(formatLabel, sizeof formatLabel, "%s", formatName ? formatName : "");
    formatValue = version;
}

bool UsfImportAdv::openDataFile(const char* path, bool swap)
{
    if (!data || !data->open(path))
        return false;
    data->setSwapBytes(swap);
    // Puts the source at 0 and turns padding off; a format that pads odd chunks must ask for it
    // after this call, by beginChunks or setChunkPadding.
    beginChunks(false);
    return true;
}

void UsfImportAdv::setSwapBytes(bool flag)
{
    if (data)
        data->setSwapBytes(flag);
}

bool UsfImportAdv::readItems(void* buffer, int32_t itemSize, int32_t count)
{
    return data && data->read(buffer, itemSize, count);
}

bool UsfImportAdv::readItemsAt(int64_t position, void* buffer, int32_t itemSize, int32_t count)
{
    return data && data->readAt(position, buffer, itemSize, count);
}

bool UsfImportAdv::readText(char* buffer, int32_t length)
{
    return data && data->readString(buffer, length);
}

void UsfImportAdv::skipBytes(int64_t n)
{
    if (data)
        data->skip(n);
}

void UsfImportAdv::seekTo(int64_t position)
{
    if (data)
        data->seek(position);
    // Depth, pending tag and attributes belong to the old position and would mislead the next
    // readElement. The inflater itself is kept, ready for startInflate to reuse.
    resetElementReader();
    inflateMode = false;
}

int64_t UsfImportAdv::getPosition() const
{
    // In inflate mode this is how far compressed blocks have been fetched, not the place of the
    // byte last handed out.
    return data ? data->getPosition() : 0;
}

void UsfImportAdv::markPosition()
{
    if (data)
        data->markPosition();
}

void UsfImportAdv::returnToMark()
{
    if (data)
        data->returnToMark();
}

void UsfImportAdv::swapItemBytes(void* buffer, int32_t itemSize, int32_t count)
{
    UsfData::swapItems(buffer, itemSize, count);
}

// --- chunks

void UsfImportAdv::beginChunks(bool padOdd)
{
    padOddSizes = padOdd;
    seekTo(0);
    // Depth -1 means no chunk is open, so only depth 0 can be read next.
    chunkDepth = -1;
    for (int64_t& end : chunkEnds)
        end = 0;
    chunkId[0] = chunkForm[0] = 0;
    chunkSize = 0;
    chunkDataStart = 0;
}

// Reads the next chunk header at the given depth. With a chunk already open at that depth or below
// it, the walk first jumps to the end of the one at that depth, so unread data and open children
// are skipped. Otherwise the header is taken at the current position, as the first child of the
// open chunk. After a false the open levels stand as they were, and the caller can go on at a
// lower depth.
bool UsfImportAdv::readNextChunk(int32_t depth)
{
    // Levels are entered one at a time and never deeper than the stack.
    if (!data || depth < 0 || depth >= kMaxChunkDepth || depth > chunkDepth + 1)
        return false;
    if (chunkDepth >= depth)
        seekTo(chunkEnds[depth]);
    int64_t limit = -1;
    if (depth > 0) {
        // A header takes 8 bytes: with the parent ending at 100 and the position at 95, 103 is
        // past the end and the level is finished.
        limit = chunkEnds[depth - 1];
        // At or past the end of the enclosing chunk there is no further chunk.
        if (getPosition() + 8 > limit)
            return false;
    }
    char id[4];
    if (!data->readRaw(id, 4))
        return false;
    uint32_t size = 0;
    if (!data->read(&size, 4, 1))
        return false;
    // An odd size of 5 becomes 6, so the next sibling is looked for behind the pad byte. The
    // largest 32-bit value is odd too and is left alone, as adding one would wrap it to 0. Both
    // chunkSize and chunkClaimed include the pad byte.
    if (padOddSizes && (size & 1) && size < 0xFFFFFFFFu)
        ++size;
    const int64_t start = getPosition();
    int64_t end = start + int64_t(size);
    chunkClaimed = size;
    // A chunk that claims more than its parent holds ends with the parent.
    if (limit >= 0 && end > limit) {
        // With data starting at 20, a claim of 100 and a parent ending at 80, the end becomes 80
        // and the size 60. The check for 8 header bytes above keeps start from lying past limit,
        // so the difference can't go negative.
        end = limit;
        size = uint32_t(end - start);
    }
    chunkDepth = depth;
    chunkEnds[depth] = end;
    std::memcpy(chunkId, id, 4);
    chunkId[4] = 0;
    chunkForm[0] = 0;
    chunkSize = size;
    chunkDataStart = start;
    // These containers begin with a four-letter form type. Reading it moves the position past it,
    // to where the first child's header starts, so readNextChunk can be called with depth + 1
    // right away.
    if (std::memcmp(id, "RIFF", 4) == 0 || std::memcmp(id, "FORM", 4) == 0 || std::memcmp(id, "LIST", 4) == 0) {
        char form[4] = {};
        if (size >= 4 && data->readRaw(form, 4)) {
            std::memcpy(chunkForm, form, 4);
            chunkForm[4] = 0;
        }
    }
    return true;
}

void UsfImportAdv::noteCutHeader()
{
    const int64_t size = data ? data->getSize() : 0;
    // The outermost chunk has no parent to be checked against, so a file of 8 to 11 bytes can
    // still yield a RIFF chunk without a form type.
    if (isChunk("RIFF", nullptr) && size < 12)
        setOpenDetail("The file holds only " + std::to_string(size) +
                      " bytes: it ends inside its header, so it was cut short.");
}

// Compares only as many letters as the argument has, so "fm" matches a chunk "fmt "; nullptr
// leaves that part unchecked. No chunk matches before the first one is read.
bool UsfImportAdv::isChunk(const char* id, const char* formType) const
{
    if (chunkDepth < 0)
        return false;
    if (id && std::strncmp(chunkId, id, std::strlen(id)) != 0)
        return false;
    if (formType && std::strncmp(chunkForm, formType, std::strlen(formType)) != 0)
        return false;
    return true;
}

int64_t UsfImportAdv::getChunkEnd() const
{
    return chunkDepth >= 0 ? chunkEnds[chunkDepth] : 0;
}

void UsfImportAdv::seekChunkData()
{
    // For RIFF, FORM and LIST this is the form type itself, so four bytes have to be passed again
    // before the first child.
    seekTo(chunkDataStart);
}

// --- paths and names

int32_t UsfImportAdv::splitPath(const char* path)
{
    pathPartCount = 0;
    if (!path || !*path)
        return 0;
    std::snprintf(splitBuffer, sizeof splitBuffer, "%s", path);
    char* p = splitBuffer;
    if (*p == kUsfSeparator)
        ++p;
    while (*p && pathPartCount < kMaxPathParts) {
        pathParts[pathPartCount++] = p;
        char* sep = std::strchr(p, kUsfSeparator);
        if (!sep)
            break;
        *sep = 0;
        p = sep + 1;
    }
    return pathPartCount;
}

const char* UsfImportAdv::openFileOfPath(const char* path)
{
    // At least three parts are needed. "/bank/kit.x/Snare" has three: "/bank/kit.x" is opened and
    // "Snare" is returned, as a pointer into path that lives no longer than path does.
    if (!path || splitPath(path) <= 2)
        return nullptr;
    const char* last = std::strrchr(path, kUsfSeparator);
    if (!last)
        return nullptr;
    const std::string file(path, size_t(last - path));
    return UsfOpenFile(file.c_str()) == kUsfOk ? last + 1 : nullptr;
}

const char* UsfImportAdv::getPathPart(int32_t i) const
{
    return i >= 0 && i < pathPartCount ? pathParts[i] : nullptr;
}

const char* UsfImportAdv::getFileNameOfPath(const char* path)
{
    if (!path)
        return "";
    const char* last = std::strrchr(path, kUsfSeparator);
    return last ? last + 1 : path;
}

void UsfImportAdv::cleanName(char* text) const
{
    if (!text)
        return;
    size_t lead = 0;
    while (text[lead] == ' ')
        ++lead;
    // The ranges overlap, hence memmove; the added one carries the terminator along.
    if (lead)
        std::memmove(text, text + lead, std::strlen(text + lead) + 1);
    const size_t length = std::strlen(text);
    // Text from foreign media that is not UTF-8 is of some 8-bit code page
    // we cannot know: its upper half becomes '_' rather than broken text.
    const bool utf8 = platform::isValidUtf8(std::string_view(text, length));
    // UTF-8 is judged over the whole text, so one bad sequence turns every byte from 128 up into
    // '_'. Trimming comes after the mapping: " Kick/01" with a tab at its end becomes "Kick_01 "
    // and then "Kick_01".
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = uint8_t(text[i]);
        text[i] = char(c < 128 ? nameTable[c] : (utf8 ? c : '_'));
    }
    trimTrailingBlanks(text);
}

void UsfImportAdv::trimTrailingBlanks(char* text)
{
    if (!text)
        return;
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ')
        text[--length] = 0;
}

// Folds the letters A to Z only, whatever the locale. It doesn't stop at a terminator, so both
// sides must hold n readable bytes; equalTextNoCase compares the lengths first for that reason.
bool UsfImportAdv::equalBytesNoCase(const char* a, const char* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

bool UsfImportAdv::equalTextNoCase(const char* a, const char* b)
{
    const size_t n = std::strlen(a);
    return n == std::strlen(b) && equalBytesNoCase(a, b, int32_t(n));
}

char* UsfImportAdv::getNoteName(int32_t key, char* buffer)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    int32_t note = key % 12;
    if (note < 0)
        note += 12;
    // Key 60 has note 0 and octave 60 / 12 - 2 = 3, which gives "C3"; key 0 gives "C-2".
    std::snprintf(buffer, 16, "%s%d", names[note], key / 12 - 2);
    return buffer;
}

float UsfImportAdv::decibelToGain(float dB)
{
    // An amplitude ratio: 0 dB gives 1, 20 dB gives 10 and -20 dB gives 0.1.
    return float(std::pow(10.0, dB / 20.0));
}

int32_t UsfImportAdv::roundToInt(double x)
{
    // The cast drops the fraction, so half is added away from zero first: 2.5 gives 3 and -2.5
    // gives -3.
    return int32_t(x > 0 ? x + 0.5 : x < 0 ? x - 0.5 : 0);
}

double UsfImportAdv::clampValue(double x, double low, double high)
{
    if (x > high)
        x = high;
    if (x < low)
        x = low;
    return x;
}

// --- extensions and lists

bool UsfImportAdv::addFileExtension(const char* extension, int32_t typeCode)
{
    // Seven characters and the terminator fill Extension::text; a longer one is refused, since a
    // cut extension would match the wrong names.
    if (!extension || extensionCount >= kMaxExtensions || std::strlen(extension) > 7)
        return false;
    Extension& e = extensions[extensionCount++];
    std::snprintf(e.text, sizeof e.text, "%s", extension);
    e.length = int32_t(std::strlen(e.text));
    // A fileTypeCode of 0 marks an entry matched by name; entries from addFileTypeCode carry a
    // code and an empty text.
    e.fileTypeCode = 0;
    e.typeCode = typeCode;
    return true;
}

bool UsfImportAdv::addFileTypeCode(int32_t fileTypeCode, int32_t typeCode)
{
    if (extensionCount >= kMaxExtensions)
        return false;
    Extension& e = extensions[extensionCount++];
    e.text[0] = 0;
    e.length = 0;
    e.fileTypeCode = fileTypeCode;
    e.typeCode = typeCode;
    return true;
}

// Answers -1 when the importer has registered nothing and 0 when no entry fits. Only
// four-character extensions are compared, so with ".wav" registered "Kick.WAV" is found, while the
// bare name ".wav" is too short.
int32_t UsfImportAdv::getFileTypeOfName(const char* name) const
{
    if (extensionCount == 0)
        return -1;
    const size_t length = name ? std::strlen(name) : 0;
    if (length <= 4)
        return 0;
    for (int32_t i = 0; i < extensionCount; ++i)
        if (extensions[i].fileTypeCode == 0 && extensions[i].length == 4 &&
            equalBytesNoCase(extensions[i].text, name + length - 4, 4))
            return extensions[i].typeCode;
    return 0;
}

void UsfImportAdv::addMatchingFile(const char* name)
{
    if (!name)
        return;
    // An importer without any extensions takes every file.
    if (extensionCount == 0) {
        files.add(name);
        return;
    }
    const int32_t length = int32_t(std::strlen(name));
    for (int32_t i = 0; i < extensionCount; ++i) {
        const Extension& e = extensions[i];
        // The name must be longer than the extension, which also keeps the pointer arithmetic
        // inside the name.
        if (e.fileTypeCode == 0 && e.length > 0 && e.length < length &&
            equalBytesNoCase(e.text, name + length - e.length, e.length))
            files.add(name);
    }
}

int32_t UsfImportAdv::listDrives()
{
    // The list is kept once it has entries, so names handed out by position stay in step with the
    // count; an empty one is tried again at the next call.
    if (drives.getCount() == 0) {
        // This system's drives are its mounted volumes.
        std::vector<platform::MountEntry> table;
        if (platform::readMountTable(table))
            for (const platform::MountEntry& m : platform::visibleMounts(table))
                if (platform::volumeKindOf(m) != platform::VolumeKind::Unknown)
                    drives.add(m.mountPoint.c_str());
    }
    return drives.getCount();
}

int32_t UsfImportAdv::listFolder(const char* path)
{
    // Both lists are emptied before anything can fail, so after an error they don't show the
    // previous folder.
    subFolders.clear();
    files.clear();
    if (!path)
        return kUsfErrNotFound;
    std::string folder = path;
    if (folder.empty() || folder.back() != kUsfSeparator)
        folder += kUsfSeparator;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return kUsfErrNotFound;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue; // hidden, and . and ..
        struct stat st {};
        // stat follows symbolic links, so a link to a folder is listed as a folder; entries that
        // can't be examined are left out.
        if (stat((folder + name).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            subFolders.add(name);
        else
            addMatchingFile(name);
    }
    closedir(dir);
    return kUsfOk;
}

// --- external samples

void UsfImportAdv::buildSampleSearchFolders()
{
    searchFolderCount = 0;
    const char* file = getCurrentFile();
    const char* last = std::strrchr(file, kUsfSeparator);
    if (!last)
        return;
    const size_t keep = size_t(last - file) + 1;
    // Nine more characters are "samples", its separator and the terminator, so the check covers
    // both copies below.
    if (keep + 9 > sizeof searchFolders[0])
        return;
    std::memcpy(searchFolders[0], file, keep);
    searchFolders[0][keep] = 0;
    searchFolderCount = 1;
    const std::string samples = std::string(searchFolders[0]) + "samples" + kUsfSeparator;
    std::memcpy(searchFolders[1], samples.c_str(), samples.size() + 1);
    // The second slot is already written but counts only when the folder exists.
    if (folderExists(searchFolders[1]))
        searchFolderCount = 2;
}

// Tries the caller's folder first, then the search folders in order, and writes the one that
// matched back into folder. Folder and name are joined as they stand, so folder must end with a
// separator.
bool UsfImportAdv::findSampleFile(char* folder, const char* fileName) const
{
    if (!fileName)
        return false;
    if (folder && *folder && folderExists(folder) && fileExists((std::string(folder) + fileName).c_str()))
        return true;
    for (int32_t i = 0; i < searchFolderCount; ++i)
        if (fileExists((std::string(searchFolders[i]) + fileName).c_str())) {
            if (folder)
                std::snprintf(folder, size_t(kPathSize), "%s", searchFolders[i]);
            return true;
        }
    return false;
}

bool UsfImportAdv::folderExists(const char* path)
{
    struct stat st {};
    // Execute permission on a folder is the right to reach the files in it.
    return path && std::strlen(path) >= 2 && stat(path, &st) == 0 && S_ISDIR(st.st_mode) && access(path, X_OK) == 0;
}

bool UsfImportAdv::fileExists(const char* path)
{
    if (!path)
        return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool UsfImportAdv::isInsideSearchFolders(const char* folder) const
{
    if (!folder || !*folder)
        return false;
    const std::string path = folder;
    // No component may climb out again.
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find_first_of("/\\", at);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == ".." || part == ".")
            return false;
        at = end + 1;
    }
    for (int32_t i = 0; i < searchFolderCount; ++i) {
        // Search folders end with a separator, so a plain prefix test is enough: "/a/kit/" doesn't
        // match "/a/kit2/".
        const size_t n = std::strlen(searchFolders[i]);
        if (n > 0 && path.compare(0, n, searchFolders[i]) == 0)
            return true;
    }
    return false;
}

bool UsfImportAdv::findExternalSample(char* folder, char* fileName) const
{
    if (!folder || !fileName)
        return false;
    // Names from other systems may carry their own separators.
    const char* last = fileName;
    // Keeps what follows the last separator of any kind, so "C:\Drums\Kick.wav" becomes
    // "Kick.wav".
    for (const char* p = fileName; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            last = p + 1;
    std::memmove(fileName, last, std::strlen(last) + 1);
    const bool usable = *fileName && std::strcmp(fileName, ".") != 0 && std::strcmp(fileName, "..") != 0;
    // Must come before findSampleFile, which would try the given folder first; emptied, it is
    // passed over.
    if (!isInsideSearchFolders(folder))
        folder[0] = 0;
    if (usable && findSampleFile(folder, fileName))
        return true;
    std::snprintf(folder, size_t(kPathSize), "%s", searchFolderCount > 0 ? searchFolders[0] : "");
    return false;
}

UsfSamp* UsfImportAdv::findOrMakeExternalSample(UsfFolder* folder, const char* fileName, bool& made)
{
    // The probe sends fileName through the same split into name and extension as the stored
    // samples, so like is compared with like. The cast below relies on the folder's children being
    // samples.
    UsfSamp probe;
    probe.setNameAndExtension(fileName, nullptr);
    for (UsfNode* n = folder->getFirstChild(); n; n = n->getNext()) {
        auto* s = static_cast<UsfSamp*>(n);
        if (((!s->getName() && !probe.getName()) || (s->getName() && probe.getName() && std::strcmp(s->getName(), probe.getName()) == 0)) &&
            std::strncmp(s->extension, probe.extension, sizeof s->extension) == 0) {
            made = false;
            return s;
        }
    }
    made = true;
    UsfSamp* sample = folder->newSample(nullptr);
    sample->setNameAndExtension(fileName, nullptr);
    return sample;
}
