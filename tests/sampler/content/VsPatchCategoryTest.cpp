/*
 * Checks how program categories are named, stored and looked up: the name table, the binary index
 * format, and a cache that listens to a file system and answers for the archives mounted there.
 * Index bytes are made and parsed in memory, so tests can compare whole byte strings. The cache
 * tests pack a small archive, mount it and ask for categories. The packed index and the packed
 * program disagree about one path, {3, 4} against {3, 3}, so an answer tells which of them it came
 * from.
 */
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FResourceArchive.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "tests/sampler/content/ContentTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"

using namespace contenttest;

namespace {

// Entries go in as given, order and duplicates included. The result is built from pointer and
// size, so the zero bytes of the format survive in the string.
std::string indexBytes(const std::vector<std::pair<std::string, VsPatchCategory>>& entries)
{
    VsPatchCategoryIndex index;
    for (const auto& [path, category] : entries)
        index.addEntry(path.c_str(), category);
    FMemoryStream stream;
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning a
    // string cannot do.
    EXPECT_TRUE(index.writeToStream(stream));
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// Returns what the parser reports. Failing input is a normal case here, so nothing is asserted and
// the caller can look at the index afterwards.
bool readIndex(VsPatchCategoryIndex& index, const std::string& bytes)
{
    FMemoryStream stream(const_cast<char*>(bytes.data()), int32_t(bytes.size()));
    return index.readFromStream(stream);
}

// The test programs hold their two codes as their first four bytes.
bool readTestProgram(const VstPath& path, VsPatchCategory& category, bool write)
{
    VstFileStream stream(&path);
    int16_t codes[2];
    // Requests to write are refused before the file is opened. The category is assigned only once
    // all four bytes are read, so a failed call leaves the caller's value alone.
    if (write || !stream.open(kVstStreamRead) || stream.read(codes, 4) != 4)
        return false;
    category = {codes[0], codes[1]};
    return true;
}

// The codes are copied in the machine's own byte order, the same way readTestProgram takes them
// back, so the two must change together.
std::string program(int16_t category, int16_t sub)
{
    const int16_t codes[2] = {category, sub};
    return std::string(reinterpret_cast<const char*>(codes), 4) + "rest of the program";
}

// Sets the access and the modification time to a whole second. A failed assertion ends only this
// helper; the calling test goes on.
void setModificationTime(const std::string& file, time_t seconds)
{
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
}

// A null name in a row means the pair has no entry. Favourites are numbered from sub-category 2,
// so {1, 6} is "Fav 5". Sub-category -1 gives "All" for category 21, although {21, 0} has no name.
TEST(VsPatchCategoryNames, TableGivesNamesAndShortNames)
{
    struct Case
    {
        int16_t category, sub;
        const char* name;
        const char* shortName;
    };
    const Case cases[] = {
        {7, 2, "DrumElectric", "DrE"}, {7, 12, "Loops3", "LP3"}, {7, 13, nullptr, nullptr},
        {8, 2, nullptr, nullptr},      {8, 1, "Loops", "LPs"},    {3, -1, "All", "All"},
        {21, -1, "All", "All"},        {0, 0, "-", "-"},          {0, 1, nullptr, nullptr},
        {1, 0, "Favorite", "Fav"},     {1, 6, "Fav 5", "Fv5"},    {20, 8, "Saxophone", "Sax"},
        {4, 7, "Tuba", "Tub"},         {13, 3, "E.Grand", "Egr"}, {21, 0, nullptr, nullptr},
        {-1, 0, nullptr, nullptr},     {5, -2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const VsPatchCategory category{c.category, c.sub};
        for (bool shortForm : {false, true}) {
            const char* expected = shortForm ? c.shortName : c.name;
            const char* got = VsPatchCategoryIndex::getSubCategoryName(category, shortForm);
            if (!expected)
                EXPECT_EQ(got, nullptr) << c.category << "/" << c.sub;
            else
                EXPECT_STREQ(got, expected) << c.category << "/" << c.sub;
        }
    }
    // Category -1 has a name here, while getSubCategoryName finds none for the same {-1, 0}. The
    // two null results mark the ends of the range: 21 above and -2 below.
    EXPECT_STREQ(VsPatchCategoryIndex::getCategoryName({-1, 0}, false), "All");
    EXPECT_STREQ(VsPatchCategoryIndex::getCategoryName({5, 0}, false), "Chrom. Perc.");
    EXPECT_STREQ(VsPatchCategoryIndex::getCategoryName({5, 0}, true), "CPc");
    EXPECT_EQ(VsPatchCategoryIndex::getCategoryName({21, 0}, false), nullptr);
    EXPECT_EQ(VsPatchCategoryIndex::getCategoryName({-2, 0}, false), nullptr);
}

// Slot n renames sub-category n + 2 of category 1: slot 0 is {1, 2} and slot 4 is {1, 6}. A user
// name replaces the long and the short form alike.
TEST(VsPatchCategoryNames, UserFavouritesRenameTheFavouriteSlots)
{
    setUserSubCategoryName(0, "My Kit");
    EXPECT_STREQ(VsPatchCategoryIndex::getSubCategoryName({1, 2}, false), "My Kit");
    EXPECT_STREQ(VsPatchCategoryIndex::getSubCategoryName({1, 2}, true), "My Kit");
    EXPECT_STREQ(VsPatchCategoryIndex::getSubCategoryName({1, 3}, false), "Fav 2");
    // A long name is cut, not refused: 300 characters come back as 127.
    setUserSubCategoryName(4, std::string(300, 'z').c_str());
    EXPECT_EQ(std::strlen(VsPatchCategoryIndex::getSubCategoryName({1, 6}, false)), 127u);
    // Slot 5 lies past the last favourite and is ignored. A null name is ignored too, so slot 0
    // keeps "My Kit".
    setUserSubCategoryName(5, "ignored");
    setUserSubCategoryName(0, nullptr);
    EXPECT_STREQ(VsPatchCategoryIndex::getSubCategoryName({1, 2}, false), "My Kit");
    // The names are held outside the test's own objects. Slots 0 and 4 must show the table's names
    // again at the end, because the table test expects "Fav 5" and "Fv5" for {1, 6}.
    setUserSubCategoryName(0, "");
    setUserSubCategoryName(4, "");
    EXPECT_STREQ(VsPatchCategoryIndex::getSubCategoryName({1, 2}, false), "Fav 1");
    EXPECT_STREQ(VsPatchCategoryIndex::getSubCategoryName({1, 6}, true), "Fv5");
}

TEST(VsPatchCategoryIndexFile, RoundTripKeepsPathsCodesAndOrder)
{
    using namespace std::string_literals;
    // Pins the layout byte by byte: tag, 32-bit version, 32-bit count, then for the entry its path
    // with a closing zero and two 16-bit codes, low byte first. That makes 4 + 4 + 4 + 6 + 4 = 22
    // bytes. The s suffix keeps the zeros, at the first of which a plain C string would end.
    EXPECT_EQ(indexBytes({{"a.fxp", {3, 7}}}), "PCat\x01\0\0\0\x01\0\0\0a.fxp\0\x03\0\x07\0"s);

    // Covers multi-byte characters, negative codes, a path of 4095 characters (4096 bytes with its
    // closing zero) and one path entered twice with different codes.
    const std::vector<std::pair<std::string, VsPatchCategory>> entries = {
        {"Programs/Piano 1.fxp", {13, 2}},
        {"Ünïcødé/音.fxp", {-1, -1}},
        {"", {0, 0}},
        {std::string(4095, 'p'), {20, 8}},
        {"Programs/Piano 1.fxp", {1, 2}},
    };
    VsPatchCategoryIndex index;
    ASSERT_TRUE(readIndex(index, indexBytes(entries)));
    ASSERT_EQ(index.getEntries().size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(index.getEntries()[i].path, entries[i].first);
        EXPECT_EQ(index.getEntries()[i].category, entries[i].second);
    }
    // Both entries of the repeated path are kept, but find answers with the first, {13, 2}, not
    // the later {1, 2}.
    VsPatchCategory found;
    ASSERT_TRUE(index.find("Programs/Piano 1.fxp", found));
    EXPECT_EQ(found, (VsPatchCategory{13, 2}));
    EXPECT_FALSE(index.find("Programs/Piano 2.fxp", found));
}

TEST(VsPatchCategoryIndexFile, DamagedFilesAreRefusedWithoutHarm)
{
    using namespace std::string_literals;
    const std::string good = indexBytes({{"one.fxp", {2, 1}}, {"two.fxp", {3, 4}}});
    VsPatchCategoryIndex index;
    ASSERT_TRUE(readIndex(index, good));
    // Every cut of the file fails, and the index keeps what it held.
    for (size_t length = 0; length < good.size(); ++length) {
        // The same index object is used for each cut, so a parser that cleared or filled it before
        // finishing would show up in the size check.
        EXPECT_FALSE(readIndex(index, good.substr(0, length))) << length;
        EXPECT_EQ(index.getEntries().size(), 2u);
    }
    struct Case
    {
        const char* label;
        std::string bytes;
    };
    // The count in the fourth row is 2147483647 with bytes for a single entry behind it. Its
    // literal is split before "a" because that letter is a hex digit and would be taken into the
    // \x7f escape. The last path runs 5000 characters before its zero, beyond the 4095 that the
    // round trip keeps.
    const Case cases[] = {
        {"wrong tag", "PCAT\x01\0\0\0\0\0\0\0"s},
        {"version 2", "PCat\x02\0\0\0\0\0\0\0"s},
        {"negative count", "PCat\x01\0\0\0\xff\xff\xff\xff"s},
        {"count beyond the bytes", "PCat\x01\0\0\0\xff\xff\xff\x7f" "a\0\0\0\0\0"s},
        {"path without end", "PCat\x01\0\0\0\x01\0\0\0"s + std::string(5000, 'x') + "\0\0\0\0\0"s},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(readIndex(index, c.bytes)) << c.label;
    // A header with a count of zero is a valid file. Reading it succeeds and replaces the two
    // entries held until now.
    EXPECT_TRUE(readIndex(index, "PCat\x01\0\0\0\0\0\0\0"s));
    EXPECT_TRUE(index.isEmpty());
}

// Gives each test a file system with the cache attached as a listener, plus temporary folders for
// the archive and for the cached copies. Mounting and unmounting through the file system is what
// makes the cache load and drop an index.
class VsPatchCategoryCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerStandardFolders("Tessel"));
        setProgramCategoryReader(readTestProgram);
        fileSystem = std::make_unique<FVstFileSystem>();
        fileSystem->setFlags(FVstFileSystem::kReadDescriptions);
        FVstFileSystem::setInstance(fileSystem.get());
        setVstFileSystem(fileSystem.get());
        cache = new VsPatchCategoryCache();
        fileSystem->addListener(cache);
    }
    // The file system goes first, while the cache it was told to notify still exists; only then is
    // the cache's own reference given up. In the test that has already destroyed the file system,
    // the reset does nothing.
    void TearDown() override
    {
        setVstFileSystem(nullptr);
        fileSystem.reset();
        cache->removeReference();
        setProgramCategoryReader(nullptr);
        unregisterStandardFolders();
    }

    // Always packs to the same path, lib.kvb. The optional index lists only Bass.fxp, and with {3,
    // 4} where the program itself holds {3, 3}; Pad.fxp is left out of it.
    std::string makeArchive(bool withIndex)
    {
        const std::string file = dir.path() + "/lib.kvb";
        std::map<std::string, std::string> files = {{"archive.xml", descriptionXml(kGuidA, "Lib", "L")},
                                                    {"Programs/Bass.fxp", program(3, 3)},
                                                    {"Programs/Deep/Pad.fxp", program(18, 4)},
                                                    {"Samples/bass.wav", "RIFF"}};
        if (withIndex)
            files["patchcategories.bin"] = indexBytes({{"Programs/Bass.fxp", {3, 4}}});
        EXPECT_TRUE(packArchive(file, dir.path() + "/src", files));
        return file;
    }

    bool mount(const std::string& file)
    {
        Held<FNPath> path(new FNPath(file.c_str(), kPathFile));
        FString name;
        return fileSystem->mountArchive(path.get(), name, false);
    }

    // The inner path is relative to the archive's root and is put behind its token, which is how
    // the cache tells one archive from another.
    bool lookup(const char* inner, VsPatchCategory& category)
    {
        return cache->lookup(category, VstUrl((std::string("archive://") + kTokenA + "/" + inner).c_str()));
    }

    std::string cachedCopy() const
    {
        return home.path() + "/Tessel/Patch Categories/" + kTokenA + ".bin";
    }

    // Members are destroyed in reverse order, so both temporary folders are declared before the
    // file system and outlast it.
    testsupport::TempHome home;
    testsupport::TempDir dir;
    std::unique_ptr<FVstFileSystem> fileSystem;
    VsPatchCategoryCache* cache = nullptr;
};

TEST_F(VsPatchCategoryCacheTest, MountedArchiveIndexAnswersLookupsUntilUnmounted)
{
    const std::string file = makeArchive(true);
    ASSERT_TRUE(mount(file));
    EXPECT_TRUE(cache->hasIndex(kTokenA));
    VsPatchCategory category;
    ASSERT_TRUE(lookup("Programs/Bass.fxp", category));
    EXPECT_EQ(category, (VsPatchCategory{3, 4}));
    // An archive that brings its own index is not searched further: Pad.fxp is packed but not
    // listed, so it has no answer. A native path gets none either, even when its end matches an
    // entry.
    EXPECT_FALSE(lookup("Programs/Deep/Pad.fxp", category));
    EXPECT_FALSE(cache->lookup(category, VstPath("/native/Programs/Bass.fxp")));
    EXPECT_EQ(readFile(cachedCopy()), indexBytes({{"Programs/Bass.fxp", {3, 4}}}));

    // After this call the archive is no longer mounted, and its index has left the cache. Other
    // tests use the same call before they mount the file again.
    ASSERT_TRUE(fileSystem->buildArchive(kTokenA, false, false));
    EXPECT_FALSE(cache->hasIndex(kTokenA));
    EXPECT_FALSE(lookup("Programs/Bass.fxp", category));
}

TEST_F(VsPatchCategoryCacheTest, CachedCopyIsUsedOnlyWhenNotOlderThanTheArchive)
{
    const std::string file = makeArchive(true);
    const std::string copy = cachedCopy();
    const std::string stale = indexBytes({{"Programs/Bass.fxp", {9, 9}}});
    VsPatchCategory category;

    // Older than the archive: replaced by a fresh copy of the archive's index.
    ASSERT_TRUE(mount(file));
    // The archive is taken off before the copy is overwritten, so the next mount has to choose
    // between the copy and the archive's own index.
    ASSERT_TRUE(fileSystem->buildArchive(kTokenA, false, false));
    writeFile(copy, stale);
    // The archive was packed moments ago, so an hour either way makes the copy clearly older or
    // newer, whatever the resolution of file times.
    setModificationTime(copy, time(nullptr) - 3600);
    ASSERT_TRUE(mount(file));
    ASSERT_TRUE(lookup("Programs/Bass.fxp", category));
    EXPECT_EQ(category, (VsPatchCategory{3, 4}));
    EXPECT_EQ(readFile(copy), indexBytes({{"Programs/Bass.fxp", {3, 4}}}));
    ASSERT_TRUE(fileSystem->buildArchive(kTokenA, false, false));

    // Newer: the copy is read.
    writeFile(copy, stale);
    setModificationTime(copy, time(nullptr) + 3600);
    ASSERT_TRUE(mount(file));
    ASSERT_TRUE(lookup("Programs/Bass.fxp", category));
    EXPECT_EQ(category, (VsPatchCategory{9, 9}));
    ASSERT_TRUE(fileSystem->buildArchive(kTokenA, false, false));

    // Damaged: deleted, and the archive's own index is read again.
    writeFile(copy, "PCat junk");
    // The junk is dated newer than the archive as well, so it is its content and not its age that
    // gets it rejected.
    setModificationTime(copy, time(nullptr) + 3600);
    ASSERT_TRUE(mount(file));
    ASSERT_TRUE(lookup("Programs/Bass.fxp", category));
    EXPECT_EQ(category, (VsPatchCategory{3, 4}));
}

TEST_F(VsPatchCategoryCacheTest, MissingIndexIsBuiltOnlyWhenAskedFor)
{
    const std::string file = makeArchive(false);
    ASSERT_TRUE(mount(file));
    EXPECT_FALSE(cache->hasIndex(kTokenA));
    ASSERT_TRUE(fileSystem->buildArchive(kTokenA, false, false));

    // The switch takes effect at the next mount, which is why the archive was taken off first.
    // Categories then come from the programs themselves, so Bass.fxp now answers {3, 3}.
    cache->setBuildMissingIndexes(true);
    ASSERT_TRUE(mount(file));
    VsPatchCategory category;
    ASSERT_TRUE(lookup("Programs/Deep/Pad.fxp", category));
    EXPECT_EQ(category, (VsPatchCategory{18, 4}));
    ASSERT_TRUE(lookup("Programs/Bass.fxp", category));
    EXPECT_EQ(category, (VsPatchCategory{3, 3}));
    // The sample holds four bytes, enough for readTestProgram to succeed on it. It stays out
    // because it is not taken for a program, not because reading it fails.
    EXPECT_FALSE(lookup("Samples/bass.wav", category));
    // Written beside the archive, in the folder named after it.
    VsPatchCategoryIndex side;
    ASSERT_TRUE(readIndex(side, readFile(dir.path() + "/lib/patchcategories.bin")));
    EXPECT_EQ(side.getEntries().size(), 2u);
}

// The index beside the archive is replaced whole or not at all.
TEST_F(VsPatchCategoryCacheTest, AnIndexThatCannotBeWrittenKeepsTheOldOne)
{
    ASSERT_TRUE(mount(makeArchive(false)));
    Held<FResourceArchive> archive(fileSystem->findArchive(kTokenA));
    ASSERT_TRUE(archive);
    const std::string folder = dir.path() + "/lib";
    std::filesystem::create_directories(folder);
    writeFile(folder + "/patchcategories.bin", "the old index");
    VsPatchCategoryIndex index;
    {
        // The header alone takes 12 bytes, so no index fits in 8. The limit ends with the block,
        // before the second build needs to write.
        testsupport::FileSizeLimit full(8);
        EXPECT_FALSE(buildIndex(index, *archive.get(), false));
    }
    EXPECT_EQ(readFile(folder + "/patchcategories.bin"), "the old index");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"patchcategories.bin"}) << "no temporary file left";

    ASSERT_TRUE(buildIndex(index, *archive.get(), false));
    VsPatchCategoryIndex side;
    ASSERT_TRUE(readIndex(side, readFile(folder + "/patchcategories.bin")));
    // The index object is the one from the failed build. Two entries, not four, show that nothing
    // from the first attempt was added to the second.
    EXPECT_EQ(side.getEntries().size(), 2u);
}

TEST_F(VsPatchCategoryCacheTest, ProgramsReplacedFromOutsideLeaveTheIndex)
{
    const std::string file = makeArchive(true);
    ASSERT_TRUE(mount(file));
    Held<FResourceArchive> archive(fileSystem->findArchive(kTokenA));
    ASSERT_TRUE(archive);
    VsPatchCategoryIndex index;
    index.addEntry("Programs/Bass.fxp", {3, 4});
    index.addEntry("Programs/Deep/Pad.fxp", {18, 4});
    const std::string base = std::string("archive://") + kTokenA + "/";

    // The program changed after the archive was built: its entry goes.
    const std::string outside = dir.path() + "/Bass.fxp";
    writeFile(outside, program(4, 2));
    // Dated a minute back, the program is older than the index file written further down, and the
    // second half depends on that order.
    setModificationTime(outside, time(nullptr) - 60);
    ASSERT_TRUE(fileSystem->copyFile(VstPath(outside.c_str()), VstUrl((base + "Programs/Bass.fxp").c_str()), 1,
                                     nullptr));
    VsPatchCategoryIndex pruned = index;
    pruneIndex(pruned, *archive.get());
    ASSERT_EQ(pruned.getEntries().size(), 1u);
    EXPECT_EQ(pruned.getEntries()[0].path, "Programs/Deep/Pad.fxp");

    // Unless the index was replaced as well, after the program.
    const std::string newIndex = dir.path() + "/patchcategories.bin";
    writeFile(newIndex, indexBytes({{"Programs/Bass.fxp", {4, 2}}}));
    ASSERT_TRUE(fileSystem->copyFile(VstPath(newIndex.c_str()), VstUrl((base + "patchcategories.bin").c_str()), 1,
                                     nullptr));
    // Pruning works in place, so this starts again from a full copy; the earlier one has already
    // lost its entry.
    VsPatchCategoryIndex kept = index;
    pruneIndex(kept, *archive.get());
    EXPECT_EQ(kept.getEntries().size(), 2u);
}

TEST_F(VsPatchCategoryCacheTest, DescriptionsCollectCategoriesOfTheMountedArchive)
{
    ASSERT_TRUE(mount(makeArchive(false)));
    Held<ArchiveInfo> info(fileSystem->findArchiveInfo(kTokenA));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->hasCategory({18, 4}));
    // As a 16-bit number 0x8000 is -32768, and as a sub-category it matches whatever category 3
    // contains. {3, 4} is not found because Bass.fxp holds {3, 3}.
    EXPECT_TRUE(info->hasCategory({3, int16_t(0x8000)}));
    EXPECT_FALSE(info->hasCategory({3, 4}));
    ASSERT_TRUE(info->getCategories());
    EXPECT_EQ(info->getCategories()->size(), 2u);
}

TEST_F(VsPatchCategoryCacheTest, KilledFileSystemLosesTheListener)
{
    fileSystem.reset();
    FVstFileSystem other;
    FVstFileSystem::setInstance(&other);
    other.addListener(cache);
    FMessage killed(FVstFileSystem::kKilledMessage);
    // The message makes the cache let go of its file system. The mount below is therefore not
    // reported to it, and it has no index for the new archive.
    EXPECT_EQ(cache->notify(killed), 1);
    FString name;
    Held<FNPath> path(new FNPath(makeArchive(true).c_str(), kPathFile));
    ASSERT_TRUE(other.mountArchive(path.get(), name, false));
    EXPECT_FALSE(cache->hasIndex(name.text()));
    // The other file system is a local object, so it must stop being the instance before the
    // function ends.
    FVstFileSystem::setInstance(nullptr);
}

} // namespace
