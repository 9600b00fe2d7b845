/*
 * Builds a small archive from a folder and exercises it as a file system: lookup, reading, writing
 * through a cache, listing, extraction, overlays and cloned nodes. SetUp makes a fresh archive
 * holding one file at the top and one in a subfolder, and opens it for the test. Changes are kept
 * in cache files while the archive file stays as it was, so several tests compare both places.
 * Streams and paths handed out are counted references, and some tests release the archive early to
 * see what outlives it.
 */
#include "framework/persistence/FFileArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/foundation/FConsole.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FResourceArchive.h"
#include "tests/framework/persistence/ArchiveTestSupport.h"
#include "tests/support/TempHome.h"

using namespace archivetest;

namespace {

class FFileArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerStandardFolders("FileArchiveTest"));
        // The default version is shared by all archives in the process, so it is set again before
        // each one is built.
        FResourceArchive::setDefaultVersion(0);
        source = dir.path() + "/source";
        makeFolder(source);
        makeFolder(source + "/Sub");
        writeFile(source + "/top.txt", "top level");
        writeFile(source + "/Sub/inner.txt", "inner text");
        archiveFile = dir.path() + "/tree.qrf";
        FNPath path(archiveFile.c_str(), kPathFile);
        FNPath folder(source.c_str(), kPathFolder);
        {
            // The block ends the builder before the same file is opened for the tests, so that the
            // two do not hold it at once.
            Held<FResourceArchive> builder(new FResourceArchive(&path));
            ASSERT_TRUE(builder->createFromFolder(&folder, kResourceRecurse, nullptr, nullptr));
        }
        archive = new FResourceArchive(&path);
        ASSERT_TRUE(archive->open());
    }
    void TearDown() override
    {
        // Null when a test has already given the archive up, or when SetUp stopped before creating
        // it.
        if (archive)
            archive->removeReference();
        unregisterStandardFolders();
    }

    std::string read(const char* text)
    {
        FPath path(text, kPathFile);
        FStream* stream = archive->openStream(&path, kOpenReadShared, nullptr);
        // A text of its own, so that a file that cannot be opened differs from one that opens and
        // is empty.
        if (!stream)
            return "<none>";
        std::string bytes = readAll(*stream);
        archive->closeStream(stream);
        return bytes;
    }

    testsupport::TempDir dir;
    std::string source;
    std::string archiveFile;
    FResourceArchive* archive = nullptr;
};

class TextConsole : public FConsole
{
public:
    int32_t write(const char* value) override
    {
        text += value;
        return int32_t(std::strlen(value));
    }
    char readChar() override { return 0; }
    std::string text;
};

} // namespace

TEST_F(FFileArchiveTest, PathsFindNodesWhateverTheCaseAndDoubledSeparators)
{
    // Tries doubled separators, other case, a missing leading separator and blanks around a name.
    for (const char* text : {"/Sub/inner.txt", "//sub//INNER.TXT", "Sub/inner.txt", "/ Sub /inner.txt"}) {
        FPath path(text, kPathFile);
        EXPECT_NE(archive->findNode(&path), nullptr) << text;
    }
    FPath missing("/Sub/other.txt", kPathFile);
    EXPECT_EQ(archive->findNode(&missing), nullptr);
    FPath root("/", kPathFolder);
    // The path of a lone separator has no names to look up and leads to the root node itself.
    EXPECT_EQ(archive->findNode(&root), archive->getRoot());

    // The caller owns the returned path, and the custom deleter drops that reference even when a
    // check ends the test early. The last child is top.txt, because the folder Sub comes before
    // it.
    std::unique_ptr<FPath, void (*)(FPath*)> made(archive->getRoot()->getChildren().back()->makeArchivePath(),
                                                  [](FPath* p) { p->removeReference(); });
    ASSERT_TRUE(made);
    EXPECT_STREQ(made->getFullPathText().text(), "/top.txt");
}

TEST_F(FFileArchiveTest, RemovedFilesAreGoneButTheirNodesStay)
{
    FPath inner("/Sub/inner.txt", kPathFile);
    ASSERT_TRUE(archive->removeFile(&inner));
    EXPECT_FALSE(archive->exists(&inner));
    EXPECT_EQ(read("/Sub/inner.txt"), "<none>");
    EXPECT_NE(archive->findNode(&inner), nullptr);
    // The node can still be found, but it stands for a removed file, so renaming must not bring it
    // back.
    EXPECT_FALSE(archive->rename(&inner, "back.txt"));
}

TEST_F(FFileArchiveTest, WritingGoesToTheCacheFileOnly)
{
    const std::string before = readFile(archiveFile);
    FPath top("/top.txt", kPathFile);
    FStream* stream = archive->openStream(&top, kOpenRead | kOpenWrite, nullptr);
    ASSERT_TRUE(stream);
    // The old content was copied into the cache file first.
    EXPECT_EQ(readAll(*stream), "top level");
    // Reading everything left the position at the end, so the byte is appended: 9 + 1 = 10 bytes
    // in all.
    EXPECT_EQ(stream->write("!", 1), 1);
    archive->closeStream(stream);
    EXPECT_EQ(read("/top.txt"), "top level!");
    EXPECT_EQ(archive->getFileSize(&top), 10);
    EXPECT_EQ(readFile(archiveFile), before);

    // New files live in the cache too.
    FPath fresh("/New/made.txt", kPathFile);
    // Neither the folder New nor the file is in the archive, so creating the stream has to add the
    // whole path.
    FStream* created = archive->createStream(&fresh, kOpenWrite, nullptr);
    ASSERT_TRUE(created);
    created->write("made", 4);
    archive->closeStream(created);
    EXPECT_TRUE(archive->exists(&fresh));
    EXPECT_EQ(read("/New/made.txt"), "made");
}

TEST_F(FFileArchiveTest, EntryWithoutStoredBytesOpensAsNothing)
{
    FPath empty("/empty.bin", kPathFile);
    ASSERT_TRUE(archive->makeNodePath(&empty));
    // Existing and being readable are separate: the node is there, but with no stored bytes there
    // is nothing to open.
    EXPECT_TRUE(archive->exists(&empty));
    EXPECT_EQ(read("/empty.bin"), "<none>");
}

TEST_F(FFileArchiveTest, ListingAndTextDump)
{
    TextConsole console;
    archive->dumpArchive(&console);
    EXPECT_EQ(console.text.rfind("<root>\n", 0), 0u) << console.text;
    // Each level adds a tab, and "inner text" is 10 bytes long. The offset depends on the layout
    // of the file, so the comparison stops before its value.
    EXPECT_NE(console.text.find("\t<Sub>\n\t\t\"inner.txt\" size = 10 Bytes, offset = "), std::string::npos)
        << console.text;

    FPath sub("/sub", kPathFolder);
    std::unique_ptr<FFileIterator> it(archive->createIterator(&sub, 1));
    ASSERT_TRUE(it);
    FPath* entry = it->next();
    ASSERT_TRUE(entry);
    // The folder was asked for as "/sub", but the entry carries the names as stored.
    EXPECT_STREQ(entry->getFullPathText().text(), "/Sub/inner.txt");
    EXPECT_EQ(it->next(), nullptr);
    it->restart();
    EXPECT_NE(it->current(), nullptr);

    // The listing stays sound when the archive closes under it.
    archive->close();
    // After restart, current only looked at the entry without using it up, so next still has it to
    // give, and then nothing.
    EXPECT_NE(it->next(), nullptr);
    EXPECT_EQ(it->next(), nullptr);
}

TEST_F(FFileArchiveTest, ExtractionWritesTheTreeAndNoNameLeavesTheTarget)
{
    const std::string out = dir.path() + "/out";
    makeFolder(out);
    FNPath target(out.c_str(), kPathFolder);
    UProgressHook progress;
    ASSERT_TRUE(archive->extractAll(&target, &progress));
    EXPECT_EQ(readFile(out + "/top.txt"), "top level");
    EXPECT_EQ(readFile(out + "/Sub/inner.txt"), "inner text");
    // Extraction must close every level it opened on the caller's hook and take back any cancel
    // flag it set there.
    EXPECT_EQ(progress.getNesting(), 0);
    EXPECT_EQ(progress.getCancelFlag(), nullptr);

    // Names from a damaged or hostile file are refused, not followed.
    for (const char* name : {"..", "../escape.txt", "a/../../escape.txt"}) {
        // Changes the name of top.txt in memory only, as if the archive file had carried it.
        archive->getRoot()->getChildren().back()->setName(name);
        const std::string inside = dir.path() + "/in";
        makeFolder(inside);
        FNPath into(inside.c_str(), kPathFolder);
        EXPECT_FALSE(archive->extractAll(&into, nullptr)) << name;
        // The target is the folder "in", so one step up from it would put the file exactly here.
        EXPECT_FALSE(fileExists(dir.path() + "/escape.txt")) << name;
    }
}

TEST_F(FFileArchiveTest, OverlayFolderReplacesEntries)
{
    // The overlay folder lies beside the archive and has its name without the extension: "tree"
    // for "tree.qrf".
    const std::string overlay = dir.path() + "/tree";
    makeFolder(overlay);
    makeFolder(overlay + "/Sub");
    writeFile(overlay + "/Sub/inner.txt", "replaced");
    writeFile(overlay + "/extra.txt", "extra");
    // With false, overlay files only replace entries the archive already has, so extra.txt stays
    // unknown. With true, they are added as well.
    ASSERT_TRUE(archive->mountOverlayFolder(false));
    EXPECT_EQ(read("/Sub/inner.txt"), "replaced");
    EXPECT_EQ(read("/extra.txt"), "<none>");
    ASSERT_TRUE(archive->mountOverlayFolder(true));
    EXPECT_EQ(read("/extra.txt"), "extra");
}

TEST_F(FFileArchiveTest, CacheFilesStayInsideTheCacheFolder)
{
    FPath climbing("/../outside.txt", kPathFile);
    EXPECT_EQ(archive->createStream(&climbing, kOpenWrite, nullptr), nullptr);
    // 300 characters are more than the 255 that common file systems allow for one name, so the
    // cache file cannot be made.
    FPath longName((std::string("/") + std::string(300, 'x')).c_str(), kPathFile);
    EXPECT_EQ(archive->createStream(&longName, kOpenWrite, nullptr), nullptr);

    FNPath* cache = archive->makeCachePath();
    ASSERT_TRUE(cache);
    // Copied into a string of the test's own, since it is needed after the archive has gone.
    const std::string cacheText = cache->getFullPathText().text();
    EXPECT_NE(cacheText.find("/~Cache/tree.qrf"), std::string::npos) << cacheText;
    archive->removeReference();
    archive = nullptr;
    // The ordinary cache is temporary and goes together with its archive, unlike the shared one
    // tested further down.
    EXPECT_FALSE(fileExists(cacheText));
}

TEST_F(FFileArchiveTest, WindowsWithOwnHandlesAreCountedAndOutliveTheArchive)
{
    archive->setFlags(kArchiveOwnHandles);
    FPath top("/top.txt", kPathFile);
    FStream* stream = archive->openStream(&top, kOpenReadShared, nullptr);
    ASSERT_TRUE(stream);
    // The window has a file handle of its own but still counts as an open stream of the archive.
    EXPECT_EQ(archive->getOpenStreamCount(), 1);
    FResourceArchive* owner = archive;
    // Cleared so that TearDown does not release the archive a second time.
    archive = nullptr;
    owner->removeReference(); // the window keeps it alive
    EXPECT_EQ(readAll(*stream), "top level");
    nativeFileSystem()->closeStream(stream);
}

TEST(FProgressOffsetForwarderTest, AddsTheStartingProgressAndKeepsLimits)
{
    UProgressHook outer;
    outer.setMaximum(100);
    outer.setProgress(40);
    // Takes the progress at this moment, 40, as its starting point, so a forwarded 5 arrives as 40
    // + 5 = 45.
    FProgressOffsetForwarder forwarder(&outer);
    forwarder.setMaximum(7);
    forwarder.setText("ignored");
    forwarder.setProgress(5);
    EXPECT_EQ(outer.getProgress(), 45);
    EXPECT_EQ(forwarder.getProgress(), 5);
    // The forwarder's own maximum of 7 and its text are not passed on, so the outer range and text
    // stay as the caller set them.
    EXPECT_EQ(outer.getMaximum(), 100);
    EXPECT_STREQ(outer.getText().text(), "");

    FProgressOffsetForwarder none(nullptr);
    none.setProgress(3);
    // With no hook behind it the value is dropped, not stored, so the progress stays 0.
    EXPECT_EQ(none.getProgress(), 0);
    EXPECT_FALSE(none.isCanceled());
}

TEST_F(FFileArchiveTest, SharedCacheIsNamedByThePathAndOutlivesTheArchive)
{
    FNPath path(archiveFile.c_str(), kPathFile);
    std::string first;
    for (int run = 0; run < 2; ++run) {
        // Each round has its own archive object and releases it at the end, so the second round
        // can find the added file only on disk.
        Held<FResourceArchive> shared(new FResourceArchive(&path));
        shared->setFlags(kArchiveSharedCache);
        ASSERT_TRUE(shared->open());
        FNPath* cache = shared->makeCachePath();
        ASSERT_TRUE(cache);
        const std::string name = cache->getName().text();
        // The four X give only the length of the part in brackets. Its characters are not checked
        // here, but the second round must arrive at the same path.
        EXPECT_EQ(name.size(), std::string("(XXXX)tree.qrf").size()) << name;
        EXPECT_EQ(name.front(), '(');
        // The opening bracket and four characters take up indexes 0 to 4, so the rest starts at 5.
        EXPECT_EQ(name.substr(5), ")tree.qrf");
        if (run == 0) {
            first = cache->getFullPathText().text();
            // Written through the archive, kept in the shared cache.
            FPath added("/added.txt", kPathFile);
            FStream* stream = shared->createStream(&added, kOpenWrite, nullptr);
            ASSERT_TRUE(stream);
            stream->write("kept", 4);
            shared->closeStream(stream);
        } else {
            EXPECT_EQ(cache->getFullPathText().text(), first);
            // A file missing from the archive is found in the shared cache.
            FPath added("/added.txt", kPathFile);
            FStream* stream = shared->openStream(&added, kOpenReadShared, nullptr);
            ASSERT_TRUE(stream);
            EXPECT_EQ(readAll(*stream), "kept");
            shared->closeStream(stream);
        }
    }
    EXPECT_TRUE(fileExists(first));
    FNPath cacheFolder(first.c_str(), kPathFolder);
    // The shared cache is still there after both archives, so the test removes the folder itself,
    // contents included.
    nativeFileSystem()->removeFolder(&cacheFolder, true);
}

TEST_F(FFileArchiveTest, ClonedEntriesCarryTheirOwnChildren)
{
    FPath subPath("/Sub", kPathFolder);
    FFileArchiveNode* sub = archive->findNode(&subPath);
    ASSERT_TRUE(sub);
    Held<FFileArchiveNode> copy(static_cast<FFileArchiveNode*>(sub->clone()));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(sub));
    // The copy is the top of a tree of its own and is not hung into the folder of the original.
    EXPECT_EQ(copy->getParent(), nullptr);
    ASSERT_EQ(copy->getChildren().size(), 1u);
    // The child is a new object with the copy as its parent, yet keeps the same offset. It still
    // describes the same stored bytes.
    EXPECT_NE(copy->getChildren()[0], sub->getChildren()[0]);
    EXPECT_EQ(copy->getChildren()[0]->getParent(), copy.get());
    EXPECT_EQ(copy->getChildren()[0]->getOffset(), sub->getChildren()[0]->getOffset());
    archive->close(); // the original tree goes; the copy stays whole
    FString name;
    copy->getChildren()[0]->getName(name);
    EXPECT_STREQ(name.text(), "inner.txt");

    // Folders order before files; names compare without case.
    FResourceEntry folder(true, "b");
    FResourceEntry file(false, "A");
    FResourceEntry same(false, "a");
    // "A" comes before "b" by name, so only the rule that folders go first can give this result.
    EXPECT_EQ(folder.compare(&file), -1);
    EXPECT_EQ(file.compare(&folder), 1);
    EXPECT_EQ(file.compare(&same), 0);
    EXPECT_TRUE(file.isEqual(&same));
    EXPECT_FALSE(folder.isEqual(&file));
}
