#include "sampler/content/VsPatchCategory.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>

#include "framework/core/FMemoryStream.h"
#include "framework/core/FStream.h"
#include "framework/foundation/CmTime.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FFileArchive.h"
#include "framework/persistence/FResourceArchive.h"
#include "platform/Paths.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/files/VstPath.h"

namespace {

std::atomic<VsProgramCategoryReader> categoryReader{nullptr};

struct CategoryRow
{
    int16_t code;
    const char* name;
    const char* shortName;
};

constexpr CategoryRow kCategories[] = {
    {-1, "All", "All"},          {0, "-", "-"},
    {1, "Favorites", "FAV"},     {2, "Accordion", "ACD"},
    {3, "Bass", "BS"},           {4, "Brass", "BRS"},
    {5, "Chrom. Perc.", "CPc"},  {6, "Combination", "CBM"},
    {7, "Drum&Perc", "DRM"},     {8, "Ethnic", "ETH"},
    {9, "Guitar", "GIT"},        {10, "Keyboard", "KEY"},
    {11, "MusicalFX", "MFX"},    {12, "Organ", "ORG"},
    {13, "Piano", "PNO"},        {14, "SoundFX", "SFX"},
    {15, "Strings", "STR"},      {16, "Synth Comp", "Sco"},
    {17, "Synth Lead", "Sld"},   {18, "Synth Pad", "Spd"},
    {19, "Vocal", "VOX"},        {20, "WoodWind", "WOD"},
};

struct SubRow
{
    const char* name;
    const char* shortName;
};

// Sub-categories 2 and up of each category (every category but 0 starts
// with "Favorite" and "Loops").
const std::vector<SubRow>& furtherRows(int16_t category)
{
    static const std::vector<SubRow> rows[21] = {
        {},
        {{"Fav 1", "Fv1"}, {"Fav 2", "Fv2"}, {"Fav 3", "Fv3"}, {"Fav 4", "Fv4"}, {"Fav 5", "Fv5"}},
        {{"Accordion", "Acd"}, {"Harmonica", "Hrm"}},
        {{"A.Bass", "Abs"}, {"E.Bass", "Ebs"}, {"Synth.B", "Sbs"}},
        {{"FrenchHorn", "Fho"}, {"Section", "Sec"}, {"Synth", "Syn"}, {"Trombone", "Trb"}, {"Trumpet", "Trp"},
         {"Tuba", "Tub"}},
        {{"Bell", "Bel"}, {"Mallet", "Mlt"}, {"Percussion", "Prc"}, {"Timpani", "Tim"}},
        {{"Seq", "Seq"}, {"Split", "Spl"}},
        {{"DrumElectric", "DrE"}, {"DrumKits", "DrK"}, {"DrumMenues", "DrM"}, {"Percussion", "Prc"},
         {"BassDrum", "Bd"}, {"SnareDrum", "Sn"}, {"Toms", "Tom"}, {"HiHats", "HH"}, {"Cymbals", "Cym"},
         {"Loops2", "LP2"}, {"Loops3", "LP3"}},
        {},
        {{"A.Guitar", "Agt"}, {"Dist.Guitar", "Dgt"}, {"E.Guitar", "Egt"}, {"Ethnic", "Eth"}, {"Plucked", "Plk"}},
        {{"Clavi", "Clv"}, {"E.Piano", "Ep"}, {"Harpsichord", "Hrp"}},
        {{"Hit&Stab", "Hit"}, {"Motion", "Mot"}},
        {{"Electric", "Elc"}, {"Pipe", "Pip"}},
        {{"A.Piano", "Ap"}, {"E.Grand", "Egr"}},
        {{"Nature", "Nat"}, {"Synth", "Syn"}},
        {{"Bass", "Bas"}, {"Cello", "Cel"}, {"Ensemble", "Ens"}, {"Viola", "Vio"}, {"Violin", "Vln"},
         {"Synth", "Syn"}},
        {{"Hard", "Hrd"}, {"Pulsating", "Pul"}, {"Soft", "Sft"}, {"SynPoly", "Spl"}, {"Techno Synth", "Tsy"}},
        {{"Hard", "Hrd"}, {"Soft", "Sft"}},
        {{"Choir", "Cho"}, {"Bright", "Bri"}, {"Moving", "Mov"}, {"Soft", "Sft"}, {"Soundscape", "Ssc"}},
        {{"Adlibs", "Adl"}, {"Choir", "Cho"}, {"FX", "Fx"}, {"Spoken", "Spk"}},
        {{"Bassoon", "Bsn"}, {"Clarinet", "Cla"}, {"E.Horn", "Ehn"}, {"Ethnic", "Eth"}, {"Flute", "Flu"},
         {"Oboe", "Obo"}, {"Saxophone", "Sax"}},
    };
    return rows[category];
}

std::mutex favouriteLock;
char favouriteNames[5][128] = {};

bool readExactly(FStream& stream, void* data, int64_t count)
{
    return stream.read(data, count) == count;
}

bool writeExactly(FStream& stream, const void* data, int64_t count)
{
    return stream.write(data, count) == count;
}

// The index replaces the file whole or not at all: written aside, flushed and
// renamed over it, so a reader never finds half an index and a failed write
// keeps the old one.
bool writeIndexFile(const VsPatchCategoryIndex& index, const FNPath& file)
{
    FMemoryStream memory;
    FString text;
    if (!index.writeToStream(memory) || !file.getFullPath(text) || text.isEmpty())
        return false;
    const auto* data = reinterpret_cast<const char*>(memory.getData());
    return platform::writeFileAtomically(text.text(), std::string_view(data ? data : "", size_t(memory.getSize())));
}

FNPath* cachedCopyPath(const char* mountName)
{
    std::string name = std::string(mountName) + ".bin";
    return new FNPath(name.c_str(), kFolderUserData, kPathFile, VsPatchCategoryCache::kFolderName, true);
}

bool readIndexFile(VsPatchCategoryIndex& index, FFileSystem& system, FPath* path)
{
    FStream* stream = system.openStream(path, kOpenReadShared, nullptr);
    if (!stream)
        return false;
    const bool read = index.readFromStream(*stream);
    system.closeStream(stream);
    return read;
}

} // namespace

void setProgramCategoryReader(VsProgramCategoryReader reader)
{
    categoryReader.store(reader);
}

bool readProgramCategory(const VstPath& path, VsPatchCategory& category)
{
    VsProgramCategoryReader reader = categoryReader.load();
    return reader && reader(path, category, false);
}

void setUserSubCategoryName(int32_t slot, const char* text)
{
    if (slot < 0 || slot > 4 || !text)
        return;
    std::lock_guard<std::mutex> hold(favouriteLock);
    std::strncpy(favouriteNames[slot], text, 127);
    favouriteNames[slot][127] = 0;
}

const char* VsPatchCategoryIndex::getCategoryName(const VsPatchCategory& category, bool shortForm)
{
    for (const CategoryRow& row : kCategories)
        if (row.code == category.category)
            return shortForm ? row.shortName : row.name;
    return nullptr;
}

const char* VsPatchCategoryIndex::getSubCategoryName(const VsPatchCategory& category, bool shortForm)
{
    if (category.subCategory == -1)
        return "All";
    if (category.category < 0 || category.category > 20 || category.subCategory < 0)
        return nullptr;
    if (category.category == 0)
        return category.subCategory == 0 ? "-" : nullptr;
    if (category.subCategory == 0)
        return shortForm ? "Fav" : "Favorite";
    if (category.subCategory == 1)
        return shortForm ? "LPs" : "Loops";
    const std::vector<SubRow>& rows = furtherRows(category.category);
    const size_t index = size_t(category.subCategory - 2);
    if (index >= rows.size())
        return nullptr;
    if (category.category == 1) {
        std::lock_guard<std::mutex> hold(favouriteLock);
        if (favouriteNames[index][0])
            return favouriteNames[index];
    }
    return shortForm ? rows[index].shortName : rows[index].name;
}

void VsPatchCategoryIndex::addEntry(const char* path, const VsPatchCategory& category)
{
    entries.push_back({path ? path : "", category});
}

bool VsPatchCategoryIndex::find(const char* path, VsPatchCategory& category) const
{
    if (!path)
        return false;
    for (const CategoryEntry& entry : entries)
        if (cmNameEquals(entry.path.c_str(), path)) {
            category = entry.category;
            return true;
        }
    return false;
}

bool VsPatchCategoryIndex::readFromStream(FStream& stream)
{
    uint8_t header[12];
    if (!readExactly(stream, header, 12))
        return false;
    auto int32At = [&](int offset) {
        return int32_t(uint32_t(header[offset]) | uint32_t(header[offset + 1]) << 8 |
                       uint32_t(header[offset + 2]) << 16 | uint32_t(header[offset + 3]) << 24);
    };
    if (int32At(0) != kTag || int32At(4) != kVersion)
        return false;
    const int32_t count = int32At(8);
    if (count < 0)
        return false;
    // Entries are read one by one against the bytes that are there: a
    // count the file cannot hold ends in a failed read, not a huge list.
    std::vector<CategoryEntry> loaded;
    char text[kMaxPathSize];
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = 0;
        for (;;) {
            char c;
            if (!readExactly(stream, &c, 1))
                return false;
            if (c == 0)
                break;
            if (length + 1 >= kMaxPathSize)
                return false;
            text[length++] = c;
        }
        uint8_t codes[4];
        if (!readExactly(stream, codes, 4))
            return false;
        CategoryEntry entry;
        entry.path.assign(text, size_t(length));
        entry.category.category = int16_t(codes[0] | codes[1] << 8);
        entry.category.subCategory = int16_t(codes[2] | codes[3] << 8);
        loaded.push_back(std::move(entry));
    }
    entries.swap(loaded);
    return true;
}

bool VsPatchCategoryIndex::writeToStream(FStream& stream) const
{
    auto put32 = [&](uint32_t value) {
        const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        return writeExactly(stream, bytes, 4);
    };
    bool ok = put32(uint32_t(kTag)) && put32(kVersion) && put32(uint32_t(entries.size()));
    for (const CategoryEntry& entry : entries) {
        if (!ok)
            break;
        const uint16_t category = uint16_t(entry.category.category);
        const uint16_t sub = uint16_t(entry.category.subCategory);
        const uint8_t codes[4] = {uint8_t(category), uint8_t(category >> 8), uint8_t(sub), uint8_t(sub >> 8)};
        ok = writeExactly(stream, entry.path.c_str(), int64_t(entry.path.size() + 1)) &&
             writeExactly(stream, codes, 4);
    }
    return ok;
}

bool loadIndex(VsPatchCategoryIndex& index, FResourceArchive& archive, const char* mountName)
{
    FPath inArchive((std::string("/") + VsPatchCategoryIndex::kFileName).c_str(), kPathFile);
    FNPath* copy = cachedCopyPath(mountName);
    FNFileSystem* native = nativeFileSystem();
    if (native->exists(copy)) {
        CmTime archiveTime, copyTime;
        const bool haveArchiveTime = archive.getFileTime(&inArchive, &archiveTime, nullptr);
        native->getFileTime(copy, &copyTime, nullptr);
        if ((!haveArchiveTime || copyTime.getSeconds() >= archiveTime.getSeconds()) &&
            readIndexFile(index, *native, copy)) {
            copy->removeReference();
            return true;
        }
        native->removeFile(copy);
    }
    const bool read = readIndexFile(index, archive, &inArchive);
    if (read)
        writeIndexFile(index, *copy);
    copy->removeReference();
    return read;
}

bool saveIndexToArchive(VsPatchCategoryIndex& index, FResourceArchive& archive)
{
    FPath inArchive((std::string("/") + VsPatchCategoryIndex::kFileName).c_str(), kPathFile);
    FStream* out = archive.createStream(&inArchive, kOpenWrite, nullptr);
    if (!out)
        return false;
    const bool written = index.writeToStream(*out);
    return archive.closeStream(out) && written;
}

bool buildIndex(VsPatchCategoryIndex& index, FResourceArchive& archive, bool writeBack)
{
    index.clear();
    FVstFileSystem* fileSystem = FVstFileSystem::instance();
    FString mountName;
    if (!fileSystem || !fileSystem->getMountName(&archive, mountName) || !archive.getPath())
        return false;
    std::vector<std::string> files;
    FVstFileSystem::listFiles(archive, files);
    for (const std::string& file : files) {
        if (!FVstFileSystem::isProgramFile(file))
            continue;
        const std::string url = std::string("archive://") + mountName.text() + "/" + file;
        if (url.size() >= size_t(VstPath::kTextSize))
            continue;
        VsPatchCategory category;
        if (readProgramCategory(VstUrl(url.c_str()), category))
            index.addEntry(file.c_str(), category);
    }

    // The side folder of the archive: its folder, its name without extension.
    FNFileSystem* native = nativeFileSystem();
    FString full, baseName;
    archive.getPath()->getFullPath(full);
    archive.getPath()->getNameWithoutExtension(baseName);
    std::string sideText = full.text();
    sideText = sideText.substr(0, sideText.rfind('/') + 1) + baseName.text();
    FNPath folder(sideText.c_str(), kPathFolder);
    native->createFolder(&folder);
    FNPath target(VsPatchCategoryIndex::kFileName, folder, kPathFile);
    if (!writeIndexFile(index, target))
        return false;
    if (writeBack) {
        FString targetText;
        target.getFullPath(targetText);
        const std::string url = std::string("archive://") + mountName.text() + "/" + VsPatchCategoryIndex::kFileName;
        fileSystem->copyFile(VstPath(targetText.text()), VstUrl(url.c_str()), 1, nullptr);
    }
    return true;
}

void pruneIndex(VsPatchCategoryIndex& index, FResourceArchive& archive)
{
    FPath indexPath((std::string("/") + VsPatchCategoryIndex::kFileName).c_str(), kPathFile);
    FFileArchiveNode* indexNode = archive.findNode(&indexPath);
    CmTime indexTime;
    const bool indexReplaced =
        indexNode && indexNode->isCached() && archive.getFileTime(&indexPath, &indexTime, nullptr);
    std::vector<CategoryEntry> kept;
    for (const CategoryEntry& entry : index.getEntries()) {
        FPath programPath(("/" + entry.path).c_str(), kPathFile);
        FFileArchiveNode* node = archive.findNode(&programPath);
        if (node && node->isCached()) {
            CmTime programTime;
            archive.getFileTime(&programPath, &programTime, nullptr);
            if (!indexReplaced || indexTime.getSeconds() < programTime.getSeconds())
                continue;
        }
        kept.push_back(entry);
    }
    index.clear();
    for (const CategoryEntry& entry : kept)
        index.addEntry(entry.path.c_str(), entry.category);
}

bool VsPatchCategoryCache::hasIndex(const char* mountName)
{
    std::lock_guard<std::mutex> hold(lock);
    return mountName && indexes.count(mountName) != 0;
}

namespace {

std::atomic<VsPatchCategoryCache*> theCategoryCache{nullptr};

} // namespace

VsPatchCategoryCache* VsPatchCategoryCache::instance()
{
    return theCategoryCache.load();
}

void VsPatchCategoryCache::setInstance(VsPatchCategoryCache* cache)
{
    theCategoryCache.store(cache);
}

VsPatchCategoryCache::~VsPatchCategoryCache()
{
    VsPatchCategoryCache* self = this;
    theCategoryCache.compare_exchange_strong(self, nullptr);
    for (auto& [name, index] : indexes)
        index->removeReference();
}

int32_t VsPatchCategoryCache::notify(FMessage& message)
{
    if (message.isNamed(FVstFileSystem::kKilledMessage)) {
        if (FVstFileSystem* fileSystem = FVstFileSystem::instance())
            fileSystem->removeListener(this);
        return 1;
    }
    if (!message.isNamed(FVstFileSystem::kChangedMessage))
        return 1;
    const char* token = message.getStringAttribute("token");
    if (isEmptyText(token) || message.getIntAttribute("created") != 0)
        return 1;
    if (message.getIntAttribute("mounted") != 0) {
        FVstFileSystem* fileSystem = FVstFileSystem::instance();
        FResourceArchive* archive = fileSystem ? fileSystem->findArchive(token) : nullptr;
        if (!archive)
            return 1;
        auto* index = new VsPatchCategoryIndex();
        bool have = loadIndex(*index, *archive, token);
        if (!have && buildMissing)
            have = buildIndex(*index, *archive, true);
        if (have) {
            pruneIndex(*index, *archive);
            std::lock_guard<std::mutex> hold(lock);
            if (!index->isEmpty() && !indexes.count(token)) {
                indexes[token] = index;
                index = nullptr;
            }
        }
        if (index)
            index->removeReference();
        archive->removeReference();
    } else {
        std::lock_guard<std::mutex> hold(lock);
        if (auto found = indexes.find(token); found != indexes.end()) {
            found->second->removeReference();
            indexes.erase(found);
        }
    }
    return 1;
}

bool VsPatchCategoryCache::lookup(VsPatchCategory& category, const VstPath& path)
{
    if (!path.isUrl())
        return false;
    char host[VstPath::kTextSize];
    char inner[VstPath::kTextSize];
    if (!path.getHost(host) || !path.getUrlPath(inner))
        return false;
    std::lock_guard<std::mutex> hold(lock);
    auto found = indexes.find(host);
    return found != indexes.end() && found->second->find(inner, category);
}
