#pragma once
// The category codes of a program: a category and a sub-category, both
// 16-bit. Programs carry them in their records; archive descriptions and the
// patch-category index collect them.

#include <cstdint>

struct VsPatchCategory
{
    int16_t category = 0;
    int16_t subCategory = 0;

    friend bool operator==(const VsPatchCategory& a, const VsPatchCategory& b)
    {
        return a.category == b.category && a.subCategory == b.subCategory;
    }
};

class VstPath;

// Reads (or, with write set, writes) the category codes of a program file.
// The program layer installs the reader; without one no file has codes.
using VsProgramCategoryReader = bool (*)(const VstPath& path, VsPatchCategory& category, bool write);
void setProgramCategoryReader(VsProgramCategoryReader reader);
bool readProgramCategory(const VstPath& path, VsPatchCategory& category);

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/CmObject.h"

class FResourceArchive;
class FStream;

// One program of an archive and its codes.
struct CategoryEntry
{
    std::string path;
    VsPatchCategory category;
};

// The codes of the programs of one archive ("patchcategories.bin", tag "PCat").
class VsPatchCategoryIndex : public CmObject
{
    CM_DECLARE_CLASS(VsPatchCategoryIndex, CmObject)

public:
    static constexpr const char* kFileName = "patchcategories.bin";
    static constexpr int32_t kTag = 'P' | ('C' << 8) | ('a' << 16) | ('t' << 24);
    static constexpr int32_t kVersion = 1;
    static constexpr int32_t kMaxPathSize = 4096;

    // Null when the table has no such row.
    static const char* getCategoryName(const VsPatchCategory& category, bool shortForm);
    static const char* getSubCategoryName(const VsPatchCategory& category, bool shortForm);

    void addEntry(const char* path, const VsPatchCategory& category);
    bool find(const char* path, VsPatchCategory& category) const;
    bool isEmpty() const { return entries.empty(); }
    const std::vector<CategoryEntry>& getEntries() const { return entries; }
    void clear() { entries.clear(); }

    // Little-endian; false for a wrong tag or version or a file that ends early.
    bool readFromStream(FStream& stream);
    bool writeToStream(FStream& stream) const;

private:
    std::vector<CategoryEntry> entries;
};

// Slot 0 to 4 renames sub-category slot + 2 of category 1 while not empty.
void setUserSubCategoryName(int32_t slot, const char* text);

// The index of an archive: the cached copy under the mount name when it is
// not older, else the archive's own (then copied to the cache).
bool loadIndex(VsPatchCategoryIndex& index, FResourceArchive& archive, const char* mountName);
bool saveIndexToArchive(VsPatchCategoryIndex& index, FResourceArchive& archive);
// Reads the codes of every program of a mounted archive and writes the index
// beside the archive file (folder named after it); with write back, the
// archive takes that file in as its index. The answer is the write's success.
bool buildIndex(VsPatchCategoryIndex& index, FResourceArchive& archive, bool writeBack);
// Drops entries whose program was replaced by a file outside the archive,
// unless the archive's index was replaced too and is not older.
void pruneIndex(VsPatchCategoryIndex& index, FResourceArchive& archive);

// One index per mounted archive, kept up to date from the file system's messages.
class VsPatchCategoryCache : public CmObject
{
    CM_DECLARE_CLASS(VsPatchCategoryCache, CmObject)

public:
    static constexpr const char* kFolderName = "Patch Categories";

    // The process-wide cache (not owned here), or null.
    static VsPatchCategoryCache* instance();
    static void setInstance(VsPatchCategoryCache* cache);

    VsPatchCategoryCache() = default;
    VsPatchCategoryCache(const VsPatchCategoryCache&) = delete;
    VsPatchCategoryCache& operator=(const VsPatchCategoryCache&) = delete;
    ~VsPatchCategoryCache() override;

    int32_t notify(FMessage& message) override;
    // The codes of an archive URL's program, from its archive's index.
    bool lookup(VsPatchCategory& category, const VstPath& path);
    bool hasIndex(const char* mountName);
    // Off at start: an archive without an index then gets none.
    void setBuildMissingIndexes(bool on) { buildMissing = on; }

private:
    std::mutex lock;
    std::unordered_map<std::string, VsPatchCategoryIndex*> indexes;
    bool buildMissing = false;
};
