/*
 * Turns a FAT volume into one flat list of entries and answers folder and file questions from that
 * list. Mounting reads the boot sector into the volume's geometry, loads the allocation table,
 * then walks the directories level by level, appending what it finds. The entries of one folder
 * lie next to each other: the folder's firstChild points at the first and each next at the
 * following one, with index 0 kept for the root. Folder and name queries work on this list alone
 * and depend on the folder opened last; opening a file sets the data source's cluster chain and
 * base. Mounting has to come first, since it empties and refills everything the other calls use.
 */
#include "sampler/import/UsfImportDos.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sampler/import/UsfData.h"

namespace {

// Built from single bytes, so the result depends neither on the host's byte order nor on the
// alignment of p.
uint32_t dosLe16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t dosLe32(const uint8_t* p)
{
    return dosLe16(p) | dosLe16(p + 2) << 16;
}

bool isPowerOfTwo(uint32_t v)
{
    return v && !(v & (v - 1));
}

} // namespace

UsfImportDos::UsfImportDos(UsfData* data) : UsfImportAdv(data) {}

UsfImportDos::~UsfImportDos() = default;

// The list is kept unsorted and with duplicates (see mountFileSystem), so the index of an entry is
// also its position in records. Entries must be added through here, or entry() would answer with
// the wrong record.
int32_t UsfImportDos::addEntry(const char* name, const t_folder& record)
{
    const int32_t index = entries.add(name, record);
    records.push_back(entries.getLastRecord());
    return index;
}

// Cluster numbers start at 2. The upper bound is the number of table entries loaded, which also
// keeps an index into walked in range.
bool UsfImportDos::isDataCluster(uint32_t cluster) const
{
    return cluster >= 2 && int64_t(cluster) < clusterTotal;
}

// Fills the geometry that clusterPosition, isDataCluster and readDirectory calculate with. fatBits
// stays 0, or goes back to 0, on every failure, which is how getFatBits tells that nothing is
// mounted.
bool UsfImportDos::readBootSector()
{
    uint8_t b[64] = {};
    if (!data->readRawAt(volumeOffset, b, 1, 64))
        return false;
    const uint32_t sectorBytes = dosLe16(b + 11);
    const uint32_t sectorsPerCluster = b[13];
    const uint32_t reserved = dosLe16(b + 14);
    const uint32_t fats = b[16];
    const uint32_t rootEntries = dosLe16(b + 17);
    // FAT32 volumes leave the 16-bit count at zero and keep the count in a 32-bit field; the
    // sector total below is chosen the same way.
    const uint32_t fatSectors = dosLe16(b + 22) ? dosLe16(b + 22) : dosLe32(b + 36);
    int64_t totalSectors = dosLe16(b + 19) ? dosLe16(b + 19) : dosLe32(b + 32);
    // Values no FAT volume has: reading on would walk nonsense or not at all.
    if (!isPowerOfTwo(sectorBytes) || sectorBytes < 128 || sectorBytes > 4096 || !isPowerOfTwo(sectorsPerCluster) ||
        reserved == 0 || fats == 0 || fatSectors == 0) {
        trace("FAT: no usable boot sector");
        return false;
    }
    bytesPerSector = int32_t(sectorBytes);
    clusterSize = int32_t(sectorBytes * sectorsPerCluster);
    // Without a stored total, everything from the volume's start to the end of the medium counts
    // as the volume.
    if (totalSectors == 0 && data->getSize() > volumeOffset)
        totalSectors = (data->getSize() - volumeOffset) / sectorBytes;
    // Rounded up to whole sectors: 512 entries of 32 bytes take 32 sectors of 512 bytes, 513
    // entries would take 33.
    const int64_t rootSectors = (int64_t(rootEntries) * 32 + sectorBytes - 1) / sectorBytes;
    const int64_t fatPosition = volumeOffset + int64_t(sectorBytes) * reserved;
    const int64_t metaSectors = reserved + int64_t(fats) * fatSectors + rootSectors;
    if (totalSectors <= metaSectors) {
        trace("FAT: no data area");
        return false;
    }
    const int64_t clusters = (totalSectors - metaSectors) / sectorsPerCluster;
    // The FAT type follows from the cluster count alone.
    fatBits = clusters < 4085 ? 12 : clusters < 65525 ? 16 : 32;
    // Two entries more than clusters, because numbering starts at 2, but no more than the table's
    // sectors can hold: 9 sectors of 512 bytes at 12 bits give at most 3072.
    const int64_t tableEntries = std::min<int64_t>(clusters + 2, int64_t(fatSectors) * sectorBytes * 8 / fatBits);
    // The fixed root directory follows the last copy of the table, and the data area follows the
    // root. FAT32 replaces rootPosition further down, once dataStart is known.
    rootPosition = fatPosition + int64_t(sectorBytes) * fats * fatSectors;
    dataStart = rootPosition + rootSectors * sectorBytes;
    rootEntryCount = int32_t(rootEntries);
    // Three entries are the least that leave one data cluster; the upper limit keeps the count
    // within the 32-bit argument.
    if (tableEntries < 3 || tableEntries > (1 << 28) ||
        !data->loadClusterTable(fatPosition, int32_t(tableEntries), clusterSize, fatBits)) {
        trace("FAT: allocation table not readable");
        fatBits = 0;
        return false;
    }
    clusterTotal = tableEntries;
    rootCluster = 0;
    if (fatBits == 32) {
        // FAT32 cluster numbers have 28 significant bits, so the top four are masked off.
        rootCluster = dosLe32(b + 44) & 0x0FFFFFFFu;
        if (!isDataCluster(rootCluster)) {
            trace("FAT: root cluster outside the table");
            fatBits = 0;
            // The table was loaded before this check, so it has to be dropped again for a volume
            // that is refused.
            data->dropClusterTable();
            return false;
        }
        rootPosition = clusterPosition(rootCluster);
    }
    return true;
}

// Every piece of state from an earlier mount is reset first, so the same object can mount again.
bool UsfImportDos::mountFileSystem(const char* rootName)
{
    if (!data)
        return false;
    setSwapBytes(false);
    data->dropClusterTable();
    data->setBase(0);
    entries.clear();
    records.clear();
    // Indices are links here: sorting would break every firstChild and next, and dropping
    // duplicates would merge files of equal name from different folders.
    entries.sorted = false;
    entries.unique = false;
    currentFolder = currentFile = -1;
    subFolderCount = fileCount = 0;
    fatBits = 0;
    clusterTotal = 0;
    char tag[10] = {};
    volumeOffset = data->readRawAt(2, tag, 1, 9) && std::memcmp(tag, "IINSIGNIA", 9) == 0 ? kInsigniaOffset : 0;
    const bool mounted = readBootSector();
    // Added even after a failed mount, and always first, so that index 0 is the root and can
    // double as "no child" in firstChild.
    addEntry(rootName, t_folder{0, -1, rootPosition, 0, rootCluster, 0});
    if (!mounted)
        return false;
    // One mark for each table entry, needed during the walk only and released right after it.
    walked.assign(size_t(clusterTotal), 0);
    logIndent = 2;
    walkLevel(0, 1, 0);
    logIndent = 0;
    UsfLog::setIndent(0);
    walked.clear();
    walked.shrink_to_fit();
    const int32_t count = entries.getCount();
    for (int32_t i = 0; i < count; ++i) {
        t_folder* e = entry(i);
        if (e->firstChild >= count)
            e->firstChild = 0;
    }
    return true;
}

// Reads the folders among entries first to end - 1; what they hold is appended behind end and
// forms the next level. A root with three entries gives the passes 0 to 1, then 1 to 4. A pass
// that appends nothing makes first equal to end and stops the loop.
void UsfImportDos::walkLevel(int32_t first, int32_t end, int32_t depth)
{
    // Level by level, without recursion: a deep tree costs no stack.
    while (first < end) {
        logIndent += 2;
        UsfLog::setIndent(logIndent);
        for (int32_t i = first; i < end; ++i) {
            const t_folder* e = entry(i);
            if (!e || e->firstChild == -1)
                continue;
            trace("[Folder: %s]", entries.getName(i));
            readDirectory(i);
        }
        first = end;
        end = entries.getCount();
        ++depth;
    }
}

void UsfImportDos::readDirectory(int32_t folderIndex)
{
    const t_folder folder = *entry(folderIndex);
    // The root of FAT12/16 is a region of fixed size outside the clusters, read in one piece; all
    // other directories follow a cluster chain.
    const bool fixedRoot = folderIndex == 0 && fatBits != 32;
    if (!fixedRoot && !isDataCluster(folder.cluster))
        return;
    std::vector<uint8_t> buffer;
    uint32_t cluster = folder.cluster;
    int32_t firstAppended = -1;
    bool done = false;
    while (!done) {
        if (fixedRoot) {
            buffer.assign(size_t(rootEntryCount) * 32, 0);
            if (buffer.empty() || !data->readRawAt(rootPosition, buffer.data(), 1, int32_t(buffer.size())))
                break;
            done = true;
        } else {
            // Every directory cluster is read once: a chain or a folder that
            // leads back to one already read ends there.
            if (!isDataCluster(cluster) || walked[cluster])
                break;
            walked[cluster] = 1;
            buffer.assign(size_t(clusterSize), 0);
            if (!data->readRawAt(clusterPosition(cluster), buffer.data(), 1, clusterSize))
                break;
        }
        for (size_t at = 0; at + 32 <= buffer.size(); at += 32) {
            const uint8_t* d = buffer.data() + at;
            // A zero first byte ends the whole directory, not just this cluster, so the chain is
            // not followed further.
            if (d[0] == 0) {
                done = true;
                break;
            }
            if (d[0] == 0xE5)
                continue;
            // Compared as a whole byte, not bit by bit: only plain folders, plain files and files
            // with the archive bit pass. Volume labels (8) and long-name pieces (15) drop out
            // here.
            const uint8_t attribute = d[11];
            if (attribute != 16 && attribute != 0 && attribute != 32)
                continue;
            if (entries.getCount() >= kMaxEntries) {
                done = true;
                break;
            }
            // Larger than the eight characters copied and zeroed, so the name is terminated even
            // when it fills all eight.
            char name[16] = {};
            std::memcpy(name, d, 8);
            cleanName(name);
            uint32_t start = dosLe16(d + 26);
            if (fatBits == 32)
                start |= dosLe16(d + 20) << 16;
            int32_t index;
            if (attribute == 16) {
                // Skips "." and "..", which would lead back to this folder and its parent.
                if (name[0] == '.')
                    continue;
                index = entries.getCount();
                // next is set to the following index in advance, as the entries of one directory
                // are appended without a gap; the end of this method corrects the last one.
                addEntry(name, t_folder{0, index + 1, clusterPosition(start), 0, start, 0});
                trace("[%s]", name);
            } else {
                std::string full = name;
                full += '.';
                full.append(reinterpret_cast<const char*>(d + 8), strnlen(reinterpret_cast<const char*>(d + 8), 3));
                trace("%s", full.c_str());
                // A file whose extension has no type code gets no entry, so it is neither counted
                // nor found by path.
                const int32_t type = getFileTypeOfName(full.c_str());
                if (type == 0)
                    continue;
                index = entries.getCount();
                addEntry(full.c_str(), t_folder{-1, index + 1, clusterPosition(start), type, start, dosLe32(d + 28)});
            }
            if (firstAppended < 0) {
                firstAppended = index;
                entry(folderIndex)->firstChild = index;
            }
        }
        if (!fixedRoot && !done) {
            const uint32_t next = data->getClusterEntry(cluster);
            // Only the end of the chain is tested here; a number beyond the table is caught by
            // isDataCluster at the top of the loop.
            if (next == UsfData::kChainEnd || next < 2)
                break;
            cluster = next;
        }
    }
    // Nothing else appends while a directory is read, so the last entry of the list is also the
    // last of this folder.
    if (firstAppended >= 0)
        entry(entries.getCount() - 1)->next = -1;
}

// The first path part stands for the root and its text is not compared; the remaining parts are
// matched level by level with exact case.
int32_t UsfImportDos::findEntry(const char* path, bool folder)
{
    const int32_t parts = splitPath(path);
    if (parts <= 0 || entries.getCount() == 0)
        return -1;
    if (parts == 1)
        return 0;
    int32_t index = entry(0)->firstChild;
    for (int32_t k = 1; k < parts; ++k) {
        if (index <= 0)
            return -1;
        const char* name = getPathPart(k);
        const bool last = k == parts - 1;
        int32_t found = -1;
        for (int32_t i = index; i > 0 && i < entries.getCount();) {
            const t_folder* e = entry(i);
            // Parts before the last must be folders with content to go on from. For the last part
            // of a file search folders qualify too, and openFileByPath refuses them afterwards.
            const bool candidate = (last && !folder) || e->firstChild > 0;
            if (candidate && std::strcmp(entries.getName(i), name) == 0) {
                found = i;
                break;
            }
            // Links run strictly forward, so stopping at one that does not also rules out an
            // endless loop.
            if (e->next <= i)
                break;
            i = e->next;
        }
        if (found < 0 || last)
            return found;
        index = entry(found)->firstChild;
    }
    return -1;
}

// The counts are taken here once for the getters. A path that is not found leaves the earlier
// folder and its counts in place.
int32_t UsfImportDos::openFolderByPath(const char* path)
{
    setSwapBytes(false);
    const int32_t index = findEntry(path, true);
    if (index < 0)
        return kUsfErrNotFound;
    currentFolder = index;
    subFolderCount = fileCount = 0;
    for (int32_t i = entry(index)->firstChild; i > 0 && i < entries.getCount();) {
        const t_folder* e = entry(i);
        if (e->firstChild == -1)
            ++fileCount;
        else
            ++subFolderCount;
        if (e->next <= i)
            break;
        i = e->next;
    }
    return kUsfOk;
}

// Refuses folders and the root. The chain starts at the file's first cluster, and the base makes
// position 0 its first byte.
bool UsfImportDos::openFileByPath(const char* path)
{
    const int32_t index = findEntry(path, false);
    if (index <= 0 || entry(index)->firstChild != -1 || !data)
        return false;
    currentFile = index;
    const t_folder* e = entry(index);
    openFileSize = e->size;
    data->setClusterChain(e->position, dataStart);
    data->setBase(e->position);
    data->seek(0);
    return true;
}

const char* UsfImportDos::getSubFolderName(int32_t n)
{
    if (currentFolder < 0 || n < 0)
        return nullptr;
    for (int32_t i = entry(currentFolder)->firstChild; i > 0 && i < entries.getCount();) {
        const t_folder* e = entry(i);
        if (e->firstChild != -1 && n-- == 0)
            return entries.getName(i);
        if (e->next <= i)
            break;
        i = e->next;
    }
    return nullptr;
}

// Type code 0 stands for all files and uses the count openFolderByPath took.
int32_t UsfImportDos::countFiles(int32_t typeCode)
{
    if (currentFolder < 0)
        return 0;
    if (typeCode == 0)
        return fileCount;
    int32_t count = 0;
    for (int32_t i = entry(currentFolder)->firstChild; i > 0 && i < entries.getCount();) {
        const t_folder* e = entry(i);
        if (e->firstChild == -1 && e->typeCode == typeCode)
            ++count;
        if (e->next <= i)
            break;
        i = e->next;
    }
    return count;
}

// Filters exactly as countFiles does, so n runs from 0 to countFiles(typeCode) - 1 for the same
// type code.
const char* UsfImportDos::getFileEntryName(int32_t n, int32_t typeCode)
{
    if (currentFolder < 0 || n < 0)
        return nullptr;
    for (int32_t i = entry(currentFolder)->firstChild; i > 0 && i < entries.getCount();) {
        const t_folder* e = entry(i);
        if (e->firstChild == -1 && (typeCode == 0 || e->typeCode == typeCode) && n-- == 0)
            return entries.getName(i);
        if (e->next <= i)
            break;
        i = e->next;
    }
    return nullptr;
}
