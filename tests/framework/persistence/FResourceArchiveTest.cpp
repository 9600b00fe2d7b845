/*
 * Builds small archives from folders made on the spot and checks them as bytes, as trees and as
 * streams. An archive is a 25-byte header, the entry data, a directory of records and a trailer
 * that is found from the end of the file. The usual path is makeSource, build, openArchive and
 * then entryText, with some tests patching the file before it is opened. The default version and
 * the error display are settings of the class, shared by the tests, so SetUp puts them back to
 * fixed values.
 */
#include "framework/persistence/FResourceArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FCompressionStream.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FVFileSystem.h"
#include "framework/persistence/PZlibEngine.h"
#include "tests/framework/persistence/ArchiveTestSupport.h"
#include "tests/support/TempHome.h"

using namespace archivetest;

namespace {

class FResourceArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailer names the engine by its id, so the engine has to be registered before an
        // archive that uses it is opened.
        registerZlibEngine();
        FResourceArchive::setShowErrors(false);
        FResourceArchive::setDefaultVersion(0);
        ASSERT_TRUE(registerStandardFolders("ResourceArchiveTest"));
        source = dir.path() + "/source";
        archiveFile = dir.path() + "/pack.qrf";
    }
    void TearDown() override
    {
        // A test that sets version 3 may end early on a failed assertion, so the reset is done
        // here and not at the end of the test.
        FResourceArchive::setDefaultVersion(0);
        unregisterStandardFolders();
    }

    // source/a.txt, source/f/b.txt, source/c.txt, plus an empty file and an
    // empty folder that a build leaves out.
    void makeSource()
    {
        makeFolder(source);
        makeFolder(source + "/f");
        makeFolder(source + "/hollow");
        writeFile(source + "/a.txt", "alpha");
        // This text shrinks when compressed and the noise in c.txt does not, so a single build
        // covers both ways of storing an entry.
        writeFile(source + "/f/b.txt", repetitive(3000));
        writeFile(source + "/c.txt", noise(2000));
        writeFile(source + "/zero.txt", "");
    }

    // The archive is let go before the return, so callers find the finished file on disk and open
    // it anew. Building again at the same path replaces the file.
    bool build(int16_t flags, const FUID* engine = nullptr, UProgressHook* progress = nullptr)
    {
        FNPath path(archiveFile.c_str(), kPathFile);
        FNPath folder(source.c_str(), kPathFolder);
        Held<FResourceArchive> archive(new FResourceArchive(&path));
        return archive->createFromFolder(&folder, flags, progress, engine);
    }

    // The result carries a reference that the caller has to drop, usually through Held. On failure
    // the reference is dropped here and null comes back. It opens whatever is at archiveFile,
    // patched bytes included.
    FResourceArchive* openArchive()
    {
        FNPath path(archiveFile.c_str(), kPathFile);
        auto* archive = new FResourceArchive(&path);
        if (!archive->open()) {
            archive->removeReference();
            return nullptr;
        }
        return archive;
    }

    // An entry that cannot be opened gives a marker text, so it can be told from one that opens
    // and is empty. The stream goes back to the system that opened it.
    static std::string entryText(FFileSystem& system, const char* text)
    {
        FPath path(text, kPathFile);
        FStream* stream = system.openStream(&path, kOpenReadShared, nullptr);
        if (!stream)
            return "<none>";
        std::string bytes = readAll(*stream);
        system.closeStream(stream);
        return bytes;
    }

    testsupport::TempDir dir;
    std::string source;
    std::string archiveFile;
};

// One directory record in the narrow form: flags, offset and size with 4 bytes each in the
// machine's byte order, then the name with its closing zero. For "f" that is 12 + 2 = 14 bytes.
std::string record32(int32_t flags, int32_t offset, int32_t size, const char* name)
{
    std::string bytes;
    for (int32_t value : {flags, offset, size})
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    bytes.append(name, std::strlen(name) + 1);
    return bytes;
}

std::string int32Bytes(int32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

} // namespace

TEST_F(FResourceArchiveTest, FirstVersionFileIsWrittenByteForByte)
{
    makeFolder(source);
    makeFolder(source + "/f");
    writeFile(source + "/f/b", "xyz");
    ASSERT_TRUE(build(kResourceRecurse));

    // A folder record opens a level and the record named ".." closes it, so b belongs to f.
    // Folders carry offset and size 0, while b starts at 25, right behind the header. The
    // directory has 14 + 14 + 15 = 43 bytes.
    std::string directory = record32(1, 0, 0, "f") + record32(2, 25, 3, "b") + record32(1, 0, 0, "..");
    // The trailer holds the directory size 43, the record count 3, its own size 16 and the tag.
    // The whole file has 25 + 3 + 43 + 16 = 87 bytes.
    std::string expected = std::string("Quillmark Resource File\r\n") + "xyz" + directory
                           + int32Bytes(int32_t(directory.size())) + int32Bytes(3) + int32Bytes(16) + "QRFF";
    EXPECT_EQ(readFile(archiveFile), expected);
}

TEST_F(FResourceArchiveTest, ArchiveReadsBackWithItsTree)
{
    makeSource();
    // Without the second flag the hollow folder would be kept, as the record count in the next
    // test shows. The empty file is left out either way.
    ASSERT_TRUE(build(kResourceRecurse | kResourceDropEmptyFolders));

    Held<FResourceArchive> archive(openArchive());
    ASSERT_TRUE(archive);
    EXPECT_EQ(entryText(*archive.get(), "/a.txt"), "alpha");
    EXPECT_EQ(entryText(*archive.get(), "/f/b.txt"), repetitive(3000));
    EXPECT_EQ(entryText(*archive.get(), "/c.txt"), noise(2000));

    // The empty file and the folder without files were left out.
    std::set<std::string> top;
    FPath rootPath("/", kPathFolder);
    std::unique_ptr<FFileIterator> it(archive->createIterator(&rootPath, 1));
    ASSERT_TRUE(it);
    while (FPath* entry = it->next())
        top.insert(entry->getFullPathText().text());
    // Only entries directly below the root come back, so b.txt is not among them. A set is
    // compared because their order is not part of the check.
    EXPECT_EQ(top, (std::set<std::string>{"/a.txt", "/f", "/c.txt"}));

    // The lookup ignores case: the entry was stored as /f/b.txt.
    FPath b("/F/B.TXT", kPathFile);
    EXPECT_TRUE(archive->exists(&b));
    EXPECT_EQ(archive->getFileSize(&b), 3000);
}

TEST_F(FResourceArchiveTest, VersionTagAndFieldWidthFollowEngineAndDefault)
{
    makeSource();
    // With default version 0 the use of an engine decides between the first two tags; 3 gives the
    // third tag with or without one. The trailer has 16 bytes under the first tag and 48 under the
    // others, which put a 32-character engine id in front.
    struct Case
    {
        int16_t defaultVersion;
        bool compress;
        int32_t tag;
        int32_t trailer;
    } cases[] = {
        {0, false, kResourceTagV1, 16},
        {0, true, kResourceTagV2, 48},
        {3, false, kResourceTagV3, 48},
        {3, true, kResourceTagV3, 48},
    };
    for (const Case& c : cases) {
        FResourceArchive::setDefaultVersion(c.defaultVersion);
        ASSERT_TRUE(build(kResourceRecurse | (c.compress ? kResourceCompress : 0), &PZlibEngine::kClassId));
        std::string file = readFile(archiveFile);
        EXPECT_EQ(tagOf(file), c.tag);
        // The last 16 bytes have the same layout in the four cases, so size and count can be found
        // by counting from the end.
        EXPECT_EQ(int32At(file, file.size() - 8), c.trailer);
        if (c.trailer == 48) {
            std::string id = file.substr(file.size() - 48, 32);
            if (c.compress) {
                // Room for the 32 characters of the id and a closing zero.
                char text[33];
                PZlibEngine::kClassId.toString(text);
                EXPECT_EQ(id, text);
            } else {
                EXPECT_EQ(id, std::string(32, '\0'));
            }
        }
        // Record count: a, f, b, "..", c (the empty folder has a closing record too).
        EXPECT_EQ(int32At(file, file.size() - 12), 7);

        Held<FResourceArchive> archive(openArchive());
        ASSERT_TRUE(archive) << c.tag;
        EXPECT_EQ(entryText(*archive.get(), "/f/b.txt"), repetitive(3000));
        EXPECT_EQ(entryText(*archive.get(), "/c.txt"), noise(2000));
    }
}

TEST_F(FResourceArchiveTest, CompressedEntriesOpenExpandedAndNoiseStaysStored)
{
    makeSource();
    ASSERT_TRUE(build(kResourceRecurse | kResourceCompress, &PZlibEngine::kClassId));
    Held<FResourceArchive> archive(openArchive());
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->getCompressionEngine());

    FPath b("/f/b.txt", kPathFile);
    auto* entry = cmCast<FResourceEntry>(archive->findNode(&b));
    ASSERT_TRUE(entry);
    EXPECT_NE(entry->getEntryFlags() & kResourceCompressed, 0);
    EXPECT_LT(entry->getSize(), 3000);
    EXPECT_EQ(entry->getUncompressedSize(), 3000);
    // getFileSize answers with the packed size in the archive, while getStreamSize below gives the
    // expanded 3000. Code that needs room for the content has to ask the stream.
    EXPECT_EQ(archive->getFileSize(&b), entry->getSize());
    FStream* stream = archive->openStream(&b, kOpenReadShared, nullptr);
    ASSERT_TRUE(stream);
    EXPECT_EQ(archive->getStreamSize(stream), 3000);
    EXPECT_EQ(readAll(*stream), repetitive(3000));
    archive->closeStream(stream);

    FPath c("/c.txt", kPathFile);
    auto* stored = cmCast<FResourceEntry>(archive->findNode(&c));
    ASSERT_TRUE(stored);
    // Noise does not get smaller, so the entry is kept as it is, although the build asked for
    // compression: the flags are those of a plain file and the size stays at 2000.
    EXPECT_EQ(stored->getEntryFlags(), kResourceFile);
    EXPECT_EQ(stored->getSize(), 2000);
}

TEST_F(FResourceArchiveTest, EngineNamedInTheTrailerMustExist)
{
    makeSource();
    ASSERT_TRUE(build(kResourceRecurse | kResourceCompress, &PZlibEngine::kClassId));
    std::string file = readFile(archiveFile);
    // Another id in the trailer: no engine of that id exists.
    file.replace(file.size() - 48, 32, "0123456789ABCDEF0123456789ABCDEF");
    writeFile(archiveFile, file);
    EXPECT_EQ(openArchive(), nullptr);

    // With errors shown the user is told once, with a single button.
    static std::string shown;
    static int buttons = 0;
    setQuestionAlertFunction([](const char* message, const char* first, const char* second, const char*,
                                bool*) -> int32_t {
        shown = message;
        buttons = (first ? 1 : 0) + (second ? 1 : 0);
        return 1;
    });
    FResourceArchive::setShowErrors(true);
    EXPECT_EQ(openArchive(), nullptr);
    // Both settings outlast this test, and SetUp resets only the first of them, so the alert
    // function has to be taken out here.
    FResourceArchive::setShowErrors(false);
    setQuestionAlertFunction(nullptr);
    EXPECT_EQ(shown, "Resource File Error: Compression not supported!");
    EXPECT_EQ(buttons, 1);
}

TEST_F(FResourceArchiveTest, DamagedArchivesAreRefused)
{
    makeFolder(source);
    writeFile(source + "/a.txt", "alpha");
    ASSERT_TRUE(build(kResourceRecurse));
    const std::string good = readFile(archiveFile);
    const size_t n = good.size();
    // The directory is one record of 12 + 6 = 18 bytes. The file has 25 + 5 + 18 + 16 = 64 bytes,
    // with the directory starting at 30.
    const int32_t directorySize = int32At(good, n - 16);

    // Returns a copy of the good file with one number changed, so a case has a single fault.
    // Counted from the end, 16 is the place of the directory size, 12 of the record count, 8 of
    // the trailer size and 4 of the tag.
    auto withInt = [&](size_t position, int32_t value) {
        std::string bytes = good;
        std::memcpy(&bytes[position], &value, 4);
        return bytes;
    };
    // The two entry cases aim at the first record, 4 bytes in for its offset and 8 for its size.
    // An offset of 64 is the end of the file. A size of 64 from offset 25 would reach 89, far
    // beyond the directory's start at 30.
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"header only", good.substr(0, 25)},
        {"header ends in LF alone", "Quillmark Resource File\n" + good.substr(25)},
        {"unknown tag", good.substr(0, n - 4) + "QRFX"},
        {"directory larger than the file", withInt(n - 16, int32_t(n))},
        {"negative directory size", withInt(n - 16, -5)},
        {"more records than the directory holds", withInt(n - 12, 1 << 30)},
        {"trailer size below its fields", withInt(n - 8, 4)},
        {"entry beyond the data", withInt(n - 16 - size_t(directorySize) + 4, int32_t(n))},
        {"entry overlapping the directory", withInt(n - 16 - size_t(directorySize) + 8, int32_t(n))},
        {"cut inside the trailer", good.substr(0, n - 3)},
    };
    for (const Case& c : cases) {
        writeFile(archiveFile, c.bytes);
        Held<FResourceArchive> archive(openArchive());
        EXPECT_FALSE(archive) << c.what;
    }

    // Every shorter cut of the file is refused or read without harm.
    for (size_t cut = 0; cut < n; ++cut) {
        writeFile(archiveFile, good.substr(0, cut));
        Held<FResourceArchive> archive(openArchive());
        if (archive)
            entryText(*archive.get(), "/a.txt");
    }
}

TEST_F(FResourceArchiveTest, NamesAreCutTo255BytesOnReading)
{
    makeFolder(source);
    const std::string longName(300, 'n');
    // The file is put together by hand to get a name of 300 bytes into it. The directory size
    // counts the uncut name, 12 + 301 = 313, so the reader shortens the name only in memory.
    std::string file = std::string(kResourceHeader) + "abc";
    std::string directory = record32(2, 25, 3, longName.c_str());
    file += directory + int32Bytes(int32_t(directory.size())) + int32Bytes(1) + int32Bytes(16) + "QRFF";
    writeFile(archiveFile, file);
    Held<FResourceArchive> archive(openArchive());
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->getRoot()->getChildren().size(), 1u);
    FString name;
    archive->getRoot()->getChildren()[0]->getName(name);
    EXPECT_EQ(std::string(name.text()), longName.substr(0, 255));
}

TEST_F(FResourceArchiveTest, NarrowVersionsRefuseOffsetsBeyond32Bits)
{
    makeFolder(source);
    FNPath path(archiveFile.c_str(), kPathFile);
    for (int16_t version : {int16_t(0), int16_t(3)}) {
        FResourceArchive::setDefaultVersion(version);
        Held<FResourceArchive> archive(new FResourceArchive(&path));
        ASSERT_TRUE(archive->create(0, nullptr));
        FPath far("/far.bin", kPathFile);
        auto* entry = cmCast<FResourceEntry>(archive->makeNodePath(&far));
        ASSERT_TRUE(entry);
        // This is the first offset that needs more than 32 bits; cut to a 4-byte field it would
        // become 0. Version 0 therefore has to refuse the save, while version 3 can hold the
        // number.
        entry->setOffset(int64_t(1) << 32);
        // No data is written for the entry, since only its directory record is under test.
        entry->setStoredSize(10);
        entry->setUncompressedSize(10);
        EXPECT_EQ(archive->save(), version == 3) << version;
    }
}

TEST_F(FResourceArchiveTest, RebuildReplacesTheFileOnlyWhenTheCopyIsComplete)
{
    makeSource();
    ASSERT_TRUE(build(kResourceRecurse));
    {
        Held<FResourceArchive> archive(openArchive());
        ASSERT_TRUE(archive);
        FPath a("/a.txt", kPathFile);
        // This takes the entry out of the tree, and the rebuild then writes what the tree still
        // holds.
        ASSERT_TRUE(archive->removeFile(&a));
        ASSERT_TRUE(archive->rebuild(kResourceCompress, nullptr, nullptr));
        // The same archive object goes on working after the rebuild without being opened again.
        EXPECT_EQ(entryText(*archive.get(), "/a.txt"), "<none>");
        EXPECT_EQ(entryText(*archive.get(), "/f/b.txt"), repetitive(3000));
    }
    // The copy is written beside the original under a name with a tilde in front, and it must not
    // be left behind.
    EXPECT_FALSE(fileExists(dir.path() + "/~pack.qrf"));
    Held<FResourceArchive> rebuilt(openArchive());
    ASSERT_TRUE(rebuilt);
    // The rebuild was given no engine, yet the flag alone gives the second tag and a compressed
    // b.txt.
    EXPECT_EQ(tagOf(readFile(archiveFile)), kResourceTagV2);
    FPath b("/f/b.txt", kPathFile);
    EXPECT_NE(cmCast<FResourceEntry>(rebuilt->findNode(&b))->getEntryFlags() & kResourceCompressed, 0);
    FPath a("/a.txt", kPathFile);
    EXPECT_EQ(rebuilt->findNode(&a), nullptr);
}

namespace {

// Decides what happens when the data of an entry cannot be found: with letGo false the write is
// stopped, with true it goes on without that data. The missing counter shows how often the filter
// was asked.
struct LettingGo : FResourceArchiveFilter
{
    bool acceptSource(FPath*) override { return true; }
    void beforeWrite(FResourceArchive*, FResourceEntry*, UProgressHook*) override { ++writes; }
    void onDataMissing(FResourceArchive*, FResourceEntry*, bool* stop) override
    {
        ++missing;
        *stop = !letGo;
    }
    bool letGo = false;
    int writes = 0;
    int missing = 0;
};

} // namespace

TEST_F(FResourceArchiveTest, RebuildWithMissingDataKeepsTheOriginal)
{
    makeSource();
    ASSERT_TRUE(build(kResourceRecurse));
    const std::string before = readFile(archiveFile);
    // The archive gets only a pointer to the filter, so the filter is declared first and outlives
    // it.
    LettingGo filter;
    {
        Held<FResourceArchive> archive(openArchive());
        ASSERT_TRUE(archive);
        archive->setFilter(&filter);
        FPath c("/c.txt", kPathFile);
        FNPath gone((dir.path() + "/gone.bin").c_str(), kPathFile);
        // Points the entry at a cache file that does not exist, so its data is missing when the
        // rebuild wants to copy it.
        ASSERT_TRUE(archive->setCacheFile(&c, &gone));
        EXPECT_FALSE(archive->rebuild(0, nullptr, nullptr));
        EXPECT_EQ(filter.missing, 1);
        // Still open on the untouched original.
        EXPECT_EQ(entryText(*archive.get(), "/a.txt"), "alpha");
    }
    EXPECT_EQ(readFile(archiveFile), before);
    // The unfinished copy has to be gone as well, not just kept from replacing the original.
    EXPECT_FALSE(fileExists(dir.path() + "/~pack.qrf"));

    // A filter that lets the entry go: the rebuild ends and the entry is empty.
    filter.letGo = true;
    Held<FResourceArchive> archive(openArchive());
    ASSERT_TRUE(archive);
    archive->setFilter(&filter);
    FPath c("/c.txt", kPathFile);
    FNPath gone((dir.path() + "/gone.bin").c_str(), kPathFile);
    ASSERT_TRUE(archive->setCacheFile(&c, &gone));
    ASSERT_TRUE(archive->rebuild(0, nullptr, nullptr));
    // The entry was let go without data and can no longer be opened, while its neighbour is
    // unharmed.
    EXPECT_EQ(entryText(*archive.get(), "/c.txt"), "<none>");
    EXPECT_EQ(entryText(*archive.get(), "/a.txt"), "alpha");
}

TEST_F(FResourceArchiveTest, RebuildToATargetLeavesTheOriginal)
{
    makeSource();
    ASSERT_TRUE(build(kResourceRecurse));
    const std::string before = readFile(archiveFile);
    Held<FResourceArchive> archive(openArchive());
    ASSERT_TRUE(archive);
    FNPath target((dir.path() + "/copy.qrf").c_str(), kPathFile);
    // With a target the copy goes there and the archive's own file is not replaced. Flags of 0 ask
    // for no compression, as in the first build, so the copy equals the original to the byte.
    ASSERT_TRUE(archive->rebuild(0, &target, nullptr));
    EXPECT_EQ(readFile(archiveFile), before);
    EXPECT_EQ(readFile(dir.path() + "/copy.qrf"), before);
}

TEST_F(FResourceArchiveTest, SaveThatCannotWriteAnswersFalse)
{
    makeFolder(source);
    writeFile(source + "/a.txt", "alpha");
    // On Linux /dev/full can be opened, but writing to it fails for lack of space. The error
    // therefore appears while writing and not when the file is created.
    FNPath path("/dev/full", kPathFile);
    Held<FResourceArchive> archive(new FResourceArchive(&path));
    FNPath folder(source.c_str(), kPathFolder);
    EXPECT_FALSE(archive->createFromFolder(&folder, kResourceRecurse, nullptr, nullptr));
}

TEST_F(FResourceArchiveTest, CancelledBuildKeepsWhatWasAdded)
{
    makeSource();
    struct Canceller : UProgressHook
    {
        void setText(const char* text) override
        {
            UProgressHook::setText(text);
            // Empty texts are not counted. The second one that says something cancels, so the
            // build is already under way by then.
            if (std::strcmp(text, "") != 0 && ++files == 2)
                setCanceled(true);
        }
        int files = 0;
    } progress;
    EXPECT_FALSE(build(kResourceRecurse, nullptr, &progress));
    // Even a cancelled build has to close the levels it opened in the hook and take its cancel
    // flag back.
    EXPECT_EQ(progress.getNesting(), 0);
    EXPECT_EQ(progress.getCancelFlag(), nullptr);
    // build answered false, but the entries added up to then were saved and the file can be
    // opened.
    Held<FResourceArchive> archive(openArchive());
    ASSERT_TRUE(archive);
    EXPECT_GE(archive->getRoot()->getChildren().size(), 1u);
}

TEST_F(FResourceArchiveTest, FilesOfTheTypeAreDetectedAndMountAsFileSystems)
{
    makeSource();
    ASSERT_TRUE(build(kResourceRecurse));
    FResourceArchive::registerFileType();
    uint8_t head[32];
    std::memcpy(head, readFile(archiveFile).data(), sizeof head);
    const FFileType* detected = nullptr;
    {
        FNPath path(archiveFile.c_str(), kPathFile);
        FStream* stream = nativeFileSystem()->openStream(&path, kOpenReadShared, nullptr);
        ASSERT_TRUE(stream);
        // The type is found from the content alone: the call gets the stream and not the file
        // name.
        detected = detectFileType(*stream);
        nativeFileSystem()->closeStream(stream);
    }
    ASSERT_TRUE(detected);
    EXPECT_STREQ(detected->getExtension().text(), "qrf");

    FNPath path(archiveFile.c_str(), kPathFile);
    Held<FVFileSystem> mounted(new FVFileSystem(&path, true));
    ASSERT_TRUE(mounted->hasInner());
    // The path has no leading slash and is still found from the root of the mounted archive.
    FPath inside("f/b.txt", kPathFile);
    EXPECT_EQ(entryText(*mounted.get(), "f/b.txt"), repetitive(3000));
    EXPECT_TRUE(mounted->exists(&inside));
}

TEST_F(FResourceArchiveTest, RegisteredTagsOpenByTheirVersion)
{
    // The tag is put together low byte first, so on a little-endian machine the file ends in the
    // letters TSL1.
    const int32_t custom = 'T' | ('S' << 8) | ('L' << 16) | ('1' << 24);
    const int32_t closed = 'T' | ('S' << 8) | ('L' << 16) | ('0' << 24);
    // The second argument is the version a tag is read as. The third closes the tag when true, and
    // archives that carry it are then refused.
    FResourceArchive::registerTag(custom, 1, false);
    FResourceArchive::registerTag(closed, 0, true);
    EXPECT_EQ(FResourceArchive::versionOfTag(custom), 1);
    EXPECT_FALSE(FResourceArchive::isKnownTag(closed));
    EXPECT_TRUE(FResourceArchive::isKnownTag(kResourceTagV3));

    makeSource();
    ASSERT_TRUE(build(kResourceRecurse));
    std::string file = readFile(archiveFile);
    // Only the tag changes. The file was built in the first version, which is the one registered
    // for the new tag, so the rest still fits.
    file.replace(file.size() - 4, 4, int32Bytes(custom));
    writeFile(archiveFile, file);
    Held<FResourceArchive> archive(openArchive());
    ASSERT_TRUE(archive);
    EXPECT_EQ(entryText(*archive.get(), "/a.txt"), "alpha");

    file.replace(file.size() - 4, 4, int32Bytes(closed));
    writeFile(archiveFile, file);
    EXPECT_EQ(openArchive(), nullptr);
}

TEST_F(FResourceArchiveTest, ArchiveInsideItsSourceFolderIsNotPackedIntoItself)
{
    makeFolder(source);
    writeFile(source + "/a.txt", "alpha");
    // The archive now lies in the very folder that is packed, so the build can come across its own
    // file while writing it.
    archiveFile = source + "/self.qrf";
    ASSERT_TRUE(build(kResourceRecurse));
    Held<FResourceArchive> archive(openArchive());
    ASSERT_TRUE(archive);
    // One child means that only a.txt was taken in and self.qrf was passed over.
    ASSERT_EQ(archive->getRoot()->getChildren().size(), 1u);
    EXPECT_EQ(entryText(*archive.get(), "/a.txt"), "alpha");
}

TEST_F(FResourceArchiveTest, CompressedEntryStopsAtItsRecordedSize)
{
    // 64 MiB of zeros packed into an entry whose record says 10 bytes.
    FPath name("/bomb.bin", kPathFile);
    {
        FNPath path(archiveFile.c_str(), kPathFile);
        Held<FResourceArchive> archive(new FResourceArchive(&path));
        ASSERT_TRUE(archive->create(kResourceCompress, &PZlibEngine::kClassId));
        auto* entry = cmCast<FResourceEntry>(archive->makeNodePath(&name));
        ASSERT_TRUE(entry);
        std::vector<uint8_t> zeros(size_t(64) << 20);
        FMemoryStream data(zeros.data(), int32_t(zeros.size()));
        ASSERT_TRUE(archive->writeEntryData(entry, data, nullptr));
        ASSERT_NE(entry->getEntryFlags() & kResourceCompressed, 0);
        // The data is already packed at this point. It expands to 67108864 bytes, while the record
        // now promises 10.
        entry->setUncompressedSize(10);
        ASSERT_TRUE(archive->save());
    }
    Held<FResourceArchive> archive(openArchive());
    ASSERT_TRUE(archive);
    FStream* stream = archive->openStream(&name, kOpenReadShared, nullptr);
    ASSERT_TRUE(stream);
    std::vector<char> buffer(65536);
    int64_t total = 0;
    int64_t got = 0;
    // The limit of 1 MiB ends the loop even if the stream runs on past the record, so a failing
    // test does not expand all the zeros.
    while (total < (int64_t(1) << 20) && (got = stream->read(buffer.data(), int64_t(buffer.size()))) > 0)
        total += got;
    EXPECT_EQ(total, 10);
    // The 10 promised bytes have been delivered. -1 instead of 0 lets a reader tell damage from an
    // ordinary end.
    EXPECT_EQ(got, -1) << "the excess is reported as damage";
    // The error lasts: reading on does not turn it into an ordinary end.
    EXPECT_EQ(stream->read(buffer.data(), 1), -1);
    archive->closeStream(stream);

    // Extracting it fails rather than writing what lies beyond the record.
    const std::string out = dir.path() + "/out";
    makeFolder(out);
    FNPath outFolder(out.c_str(), kPathFolder);
    EXPECT_FALSE(archive->extractFile(&name, &outFolder, nullptr));
}
