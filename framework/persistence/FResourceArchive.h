#pragma once
// Resource archive files ("qrf"): a header line, the entries' data one after
// another, a directory of every entry and a trailer that says where the
// directory is, how wide its numbers are and which compression engine packed
// the data. FResourceArchive reads and writes the format and serves the
// archive as a file system; entries stored compressed open as decompressing
// streams.

#include <cstdint>

#include "framework/persistence/FFileArchive.h"

class FCompressionEngine;
class FFileType;
class FResourceArchive;
class FResourceEntry;

// Record flags.
inline constexpr int32_t kResourceFolder = 0x01;
inline constexpr int32_t kResourceFile = 0x02;
inline constexpr int32_t kResourceCompressed = 0x04;

// Build flags of createFromFolder, create and rebuild.
inline constexpr int32_t kResourceRecurse = 0x01;
inline constexpr int32_t kResourceCompress = 0x02;
inline constexpr int32_t kResourceDropEmptyFolders = 0x04;

// The tags as little-endian values of their four bytes.
inline constexpr int32_t kResourceTagV1 = 'Q' | ('R' << 8) | ('F' << 16) | ('F' << 24);
inline constexpr int32_t kResourceTagV2 = 'Q' | ('R' << 8) | ('F' << 16) | ('2' << 24);
inline constexpr int32_t kResourceTagV3 = 'Q' | ('R' << 8) | ('F' << 16) | ('3' << 24);

inline constexpr const char kResourceHeader[] = "Quillmark Resource File\r\n";
inline constexpr int32_t kResourceHeaderSize = 25;
inline constexpr int32_t kResourceMaxNameSize = 255;

// Installed by the owner of an archive to steer builds and rebuilds.
class FResourceArchiveFilter
{
public:
    virtual ~FResourceArchiveFilter() = default;
    // False keeps a file or folder of the source folder out of the archive.
    virtual bool acceptSource(FPath* source) = 0;
    virtual void beforeWrite(FResourceArchive* archive, FResourceEntry* entry, UProgressHook* progress) = 0;
    // A rebuild found no data for the entry; stop arrives true, and the
    // rebuild goes on only when it is set to false.
    virtual void onDataMissing(FResourceArchive* archive, FResourceEntry* entry, bool* stop) = 0;
};

class FResourceEntry : public FFileArchiveNode
{
    CM_DECLARE_REGISTERED_CLASS(FResourceEntry, FFileArchiveNode)

public:
    // A file entry.
    FResourceEntry() : FResourceEntry(false) {}
    explicit FResourceEntry(bool folder, const char* name = nullptr);
    FResourceEntry(const FResourceEntry& other) = default;

    bool isFolder() const override { return (entryFlags & kResourceFolder) != 0; }
    void getName(FString& out) const override { out = name; }
    void setName(const char* text) override { name.assign(text); }
    int64_t getOffset() const override { return offset; }
    int64_t getSize() const override { return storedSize; }
    int64_t getUncompressedSize() const override { return uncompressedSize; }

    int32_t getEntryFlags() const { return entryFlags; }
    void setEntryFlags(int32_t value) { entryFlags = value; }
    void setOffset(int64_t value) { offset = value; }
    void setStoredSize(int64_t value) { storedSize = value; }
    void setUncompressedSize(int64_t value) { uncompressedSize = value; }
    const FString& getNameText() const { return name; }

private:
    int32_t entryFlags = kResourceFile;
    int64_t offset = 0;
    int64_t storedSize = 0;
    int64_t uncompressedSize = 0;
    FString name;
};

class FResourceArchive : public FFileArchive
{
    CM_DECLARE_REGISTERED_CLASS(FResourceArchive, FFileArchive)

public:
    FResourceArchive() = default;
    explicit FResourceArchive(FPath* archivePath) : FFileArchive(archivePath) {}
    explicit FResourceArchive(FStream* archiveStream) : FFileArchive(archiveStream) {}
    ~FResourceArchive() override;

    // ---- File system ----
    FStream* openStream(FPath* archivePath, int32_t mode, int32_t* error) override;
    int64_t getStreamSize(FStream* sized) override;

    // ---- Archive ----
    bool createFromFolder(FPath* folder, int16_t buildFlags, UProgressHook* progress, const FUID* engineId) override;
    bool open() override;
    // With a target the archive's own file stays as it is; without one the
    // new file replaces it only once it is complete.
    bool rebuild(int32_t buildFlags, FPath* target, UProgressHook* progress) override;
    // Releases the engine, closes the file and drops the tree. True.
    bool close() override;
    FFileArchiveNode* newNode(bool folder) override;

    // Starts a new archive file: the header is written, the tree is empty.
    bool create(int32_t buildFlags, const FUID* engineId);
    void setFilter(FResourceArchiveFilter* value) { filter = value; }
    FResourceArchiveFilter* getFilter() const { return filter; }
    // Null asks for the first engine. True when an engine is set now.
    bool setCompressionEngine(const FUID* engineId);
    FCompressionEngine* getCompressionEngine() const { return engine; }
    // Writes directory and trailer after the data. False when the file
    // cannot be completed: a write that falls short, or offsets and sizes
    // that the chosen format version cannot hold.
    bool save();

    // Writes one entry's data from the source at the archive stream's
    // position, filling in the entry's offset, sizes and flags.
    bool writeEntryData(FResourceEntry* entry, FStream& source, UProgressHook* progress);
    // Adds a file of the source folder as an entry of the folder entry.
    bool addFile(FResourceEntry* folder, FPath* file, UProgressHook* progress);

    // ---- Global settings and the tag table ----
    static void registerFileType();
    static const FFileType& getFileType();
    static void registerTag(int32_t tag, int16_t version, bool active);
    static void setDefaultVersion(int16_t version);
    static int16_t getDefaultVersion();
    static void setShowErrors(bool show);
    static bool getShowErrors();
    static int32_t trailerSizeForVersion(int32_t version);
    static int32_t tagForVersion(int32_t version);
    static int32_t versionOfTag(int32_t tag);
    static bool isKnownTag(int32_t tag);
    // 32 upper-case hexadecimal digits; false unless exactly 32 digits give a non-null id.
    static bool engineIdFromText(const char* text, int32_t length, FUID& out);
    static void engineIdToText(const FUID& id, char out[32]);

private:
    bool readDirectory(FResourceEntry* folder, int32_t& remaining, int32_t version, int32_t depth);
    bool writeDirectory(FStream& out, FResourceEntry* folder, int32_t version, int32_t& records);
    bool addFolderContents(FResourceEntry* folder, FPath* source, int16_t buildFlags, UProgressHook* progress,
                           bool& canceled);
    bool copyEntries(FResourceArchive& target, FResourceEntry* folder, UProgressHook* progress);

    FCompressionEngine* engine = nullptr;
    FResourceArchiveFilter* filter = nullptr;
};
