#pragma once
// Reads the FAT file system of a sampler disk or disk image (Kurzweil disks
// are FAT media): the boot sector, the allocation table and, once at mount
// time, every folder into a flat list of entries. Opening a file points the
// data source at its cluster chain, so the subclass reads the file as if it
// were a file of its own. Reads only.

#include <cstdint>
#include <vector>

#include "sampler/import/UsfImportAdv.h"
#include "sampler/import/UsfList1.h"

class UsfImportDos : public UsfImportAdv
{
public:
    // The offset of the volume on disks that carry this tag at byte 2.
    static constexpr int32_t kInsigniaOffset = 8704;
    // More entries than any real disk holds; a damaged one stops here.
    static constexpr int32_t kMaxEntries = 65536;

    struct t_folder
    {
        int32_t firstChild; // folder: index of its first entry, 0 when none; file: -1
        int32_t next;       // next entry of the same folder, -1 for the last
        int64_t position;   // byte position of the folder's directory or the file's first cluster
        int32_t typeCode;   // file: the type code of its extension
        uint32_t cluster;   // first cluster (0: the fixed root directory of FAT12/16)
        uint32_t size;      // file: its size in bytes
    };

    explicit UsfImportDos(UsfData* data);
    ~UsfImportDos() override;

    // False without a data source or when the boot sector describes no
    // readable FAT volume (the entry list then holds only the root).
    bool mountFileSystem(const char* rootName);
    int32_t openFolderByPath(const char* path);
    bool openFileByPath(const char* path);
    const char* getSubFolderName(int32_t i);
    int32_t countFiles(int32_t typeCode);
    const char* getFileEntryName(int32_t i, int32_t typeCode);
    int32_t getCurrentSubFolderCount() const { return subFolderCount; }
    int32_t getCurrentFileCount() const { return fileCount; }

    int32_t getEntryCount() const { return entries.getCount(); }
    const char* getEntryName(int32_t i) { return entries.getName(i); }
    const t_folder* getEntry(int32_t i) { return entry(i); }
    // 12, 16 or 32 after a successful mount, else 0.
    int32_t getFatBits() const { return fatBits; }
    // The size of the file opened last (from its directory entry).
    uint32_t getOpenFileSize() const { return openFileSize; }
    int64_t getDataStart() const { return dataStart; }
    int32_t getClusterBytes() const { return clusterSize; }

private:
    // Entries by index in constant time (the list's records do not move).
    t_folder* entry(int32_t i) const { return i >= 0 && i < int32_t(records.size()) ? records[size_t(i)] : nullptr; }
    int32_t addEntry(const char* name, const t_folder& record);
    bool readBootSector();
    // Appends the entries of one directory below entry folderIndex.
    void readDirectory(int32_t folderIndex);
    void walkLevel(int32_t first, int32_t end, int32_t depth);
    // -1 when the path names no entry.
    int32_t findEntry(const char* path, bool folder);
    int64_t clusterPosition(uint32_t cluster) const { return dataStart + (int64_t(cluster) - 2) * clusterSize; }
    bool isDataCluster(uint32_t cluster) const;

    int32_t currentFolder = -1;
    int32_t currentFile = -1;
    int32_t subFolderCount = 0;
    int32_t fileCount = 0;
    UsfList1<t_folder> entries;
    std::vector<t_folder*> records;
    int64_t volumeOffset = 0;
    int64_t rootPosition = 0;
    int64_t dataStart = 0;
    int32_t bytesPerSector = 0;
    int32_t clusterSize = 0;
    int32_t logIndent = 0;

    int32_t fatBits = 0;
    int32_t rootEntryCount = 0;
    uint32_t rootCluster = 0;
    int64_t clusterTotal = 0;
    uint32_t openFileSize = 0;
    // Directory clusters already read: a folder that leads back to one is not walked again.
    std::vector<uint8_t> walked;
};
