#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FResourceArchive.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/ArchiveInfoCache.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "tests/sampler/content/ContentTestSupport.h"
#include "tests/support/TempHome.h"

using namespace contenttest;

namespace {

// Records the file system's messages.
class Listener : public CmObject
{
public:
    // A copy of the values taken from one message. The counts start at -1, so a message without
    // the "mounted" attribute cannot be mistaken for one that reports 0.
    struct Seen
    {
        std::string name, token;
        int64_t mounted = -1, created = -1;
        bool failed = false;
        bool hasInfo = false;
    };
    // Copies everything it needs while the message is being delivered, so the tests can look at it
    // later without keeping the message.
    int32_t notify(FMessage& message) override
    {
        Seen seen;
        seen.name = message.getNameString().text();
        if (const char* token = message.getStringAttribute("token"))
            seen.token = token;
        if (message.hasAttribute("mounted")) {
            seen.mounted = message.getIntAttribute("mounted");
            seen.created = message.getIntAttribute("created");
            // Only the presence of this attribute counts, not its value.
            seen.failed = message.hasAttribute("mount failed");
            seen.hasInfo = message.getObjectAttribute("info") != nullptr;
        }
        messages.push_back(seen);
        return 1;
    }
    std::vector<Seen> messages;
};

// Reads a whole entry through the global file system. The size is filled in only after a
// successful open, and a failed open gives the marker text.
std::string readWhole(const char* url, int64_t* size = nullptr)
{
    VstUrl path(url);
    VstFileStream stream(&path);
    if (!stream.open(kVstStreamRead))
        return "<no stream>";
    if (size)
        *size = stream.getSize();
    std::string bytes;
    // Smaller than the 5000-byte sample, so that needs at least eight reads and the position must
    // carry over from one to the next.
    char block[700];
    for (int64_t got; (got = stream.read(block, sizeof block)) > 0;)
        bytes.append(block, size_t(got));
    return bytes;
}

std::string pathText(IVstFileSystem& fileSystem, const char* url)
{
    VstUrl path(url);
    char buffer[VstPath::kTextSize];
    fileSystem.getPathText(buffer, path);
    return buffer;
}

class FVstFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerStandardFolders("Tessel"));
        fileSystem = std::make_unique<FVstFileSystem>();
        // With this flag mounting reads "archive.xml" and names the mount by its GUID. Tests that
        // mount archives without a description switch it off with setFlags(0).
        fileSystem->setFlags(FVstFileSystem::kReadDescriptions);
        FVstFileSystem::setInstance(fileSystem.get());
        setVstFileSystem(fileSystem.get());
        fileSystem->addListener(&listener);
        sample.resize(5000);
        // The pattern runs through all 256 byte values before it repeats, zero bytes included, so
        // text handling anywhere on the way would show up as a difference.
        for (size_t i = 0; i < sample.size(); ++i)
            sample[i] = char(i * 7 + 3);
    }
    void TearDown() override
    {
        setVstFileSystem(nullptr);
        // Destroyed here, while the listener it was given is still alive.
        fileSystem.reset();
        unregisterStandardFolders();
    }

    // "lib.kvb" with a description, a sample in a folder and a file deeper down.
    std::string makeLibrary(const char* name = "lib", const char* guid = kGuidA, bool described = true)
    {
        const std::string file = dir.path() + "/" + name + ".kvb";
        std::map<std::string, std::string> files = {
            {"Samples/kick.wav", sample}, {"Samples/Sub/deep.txt", "deep"}, {"readme.txt", "read me"}};
        // Without a description the guid argument has no effect. The texts contain & and < on
        // purpose, and go into the XML unescaped.
        if (described)
            files["archive.xml"] = descriptionXml(guid, "Library & Co", "Lib <1>");
        EXPECT_TRUE(packArchive(file, dir.path() + "/src-" + name, files));
        return file;
    }

    // name is both input and output: it goes in as the wanted name and comes back as the name
    // under which the archive was mounted.
    bool mount(const std::string& file, FString& name, bool create = false)
    {
        Held<FNPath> path(new FNPath(file.c_str(), kPathFile));
        return fileSystem->mountArchive(path.get(), name, create);
    }

    testsupport::TempHome home;
    testsupport::TempDir dir;
    std::unique_ptr<FVstFileSystem> fileSystem;
    Listener listener;
    std::string sample;
};

TEST_F(FVstFileSystemTest, MountedArchiveIsBrowsedAndReadThroughArchiveUrls)
{
    const std::string file = makeLibrary();
    FString name;
    ASSERT_TRUE(mount(file, name));
    // The name is the token form of the description's GUID, not the file name "lib".
    EXPECT_STREQ(name.text(), kTokenA);
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0].name, FVstFileSystem::kChangedMessage);
    EXPECT_EQ(listener.messages[0].token, kTokenA);
    EXPECT_EQ(listener.messages[0].mounted, 1);
    EXPECT_EQ(listener.messages[0].created, 0);
    EXPECT_TRUE(listener.messages[0].hasInfo);

    // The folder listing.
    Held<FResourceArchive> archive(fileSystem->findArchive(kTokenA));
    ASSERT_TRUE(archive);
    FPath folder("/Samples", kPathFolder);
    // The listing covers one level: "Sub" appears, but the file inside it does not. It is sorted
    // below because the test does not rely on the order of the iterator.
    std::unique_ptr<FFileIterator> listing(archive->createIterator(&folder, 1));
    ASSERT_TRUE(listing);
    std::vector<std::string> entries;
    while (FPath* entry = listing->next())
        entries.push_back(entry->getName().text());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"Sub", "kick.wav"}));

    const std::string base = std::string("archive://") + kTokenA + "/";
    int64_t size = 0;
    EXPECT_EQ(readWhole((base + "Samples/kick.wav").c_str(), &size), sample);
    EXPECT_EQ(size, 5000);
    EXPECT_EQ(readWhole((base + "Samples/Sub/deep.txt").c_str()), "deep");
    EXPECT_EQ(readWhole((base + "Samples/none.wav").c_str()), "<no stream>");
    EXPECT_TRUE(fileSystem->exists(VstUrl((base + "readme.txt").c_str())));
    EXPECT_FALSE(fileSystem->exists(VstUrl((base + "missing.txt").c_str())));
    EXPECT_TRUE(fileSystem->createFolder(VstUrl((base + "New/").c_str())));
    // For display, the token in the URL is replaced by the archive's short name.
    EXPECT_EQ(pathText(*fileSystem, (base + "Samples/kick.wav").c_str()), "Lib <1>/Samples/kick.wav");

    // Seeking inside an entry; an open stream keeps the mount.
    {
        VstUrl path((base + "Samples/kick.wav").c_str());
        VstFileStream stream(&path);
        ASSERT_TRUE(stream.open(kVstStreamRead));
        // The mount is busy while the stream is open. The reference held in archive does not
        // count: the mount is idle again after this block, although archive is still held.
        EXPECT_FALSE(fileSystem->isIdle(kTokenA));
        EXPECT_EQ(stream.seek(4990, 0), 4990);
        char tail[10];
        // Position 4990 of 5000 leaves exactly these ten bytes.
        ASSERT_EQ(stream.read(tail, 10), 10);
        EXPECT_EQ(std::string(tail, 10), sample.substr(4990));
        // Refused because of the open stream, and the mount has to remain fully usable.
        EXPECT_FALSE(fileSystem->buildArchive(kTokenA, true, true));
        EXPECT_EQ(fileSystem->countMounts(), 1);
    }
    EXPECT_TRUE(fileSystem->isIdle(kTokenA));

    // The description went into the cache, with the archive's path.
    Held<ArchiveInfoCache> cache(ArchiveInfoCache::instance());
    FNPath path(file.c_str(), kPathFile);
    ArchiveInfo* cached = cache->find(&path);
    ASSERT_TRUE(cached);
    EXPECT_EQ(text(*cached, "FriendlyName"), "Library & Co");

    // Ending the mount of an existing archive.
    ASSERT_TRUE(fileSystem->buildArchive(kTokenA, true, true));
    EXPECT_EQ(fileSystem->countMounts(), 0);
    ASSERT_EQ(listener.messages.size(), 2u);
    EXPECT_EQ(listener.messages[1].mounted, 0);
    // Ending the mount of an existing archive is announced with the "mount failed" attribute; the
    // test of a created archive shows that a successful build is announced without it.
    EXPECT_TRUE(listener.messages[1].failed);
    EXPECT_EQ(readWhole((base + "readme.txt").c_str()), "<no stream>");
}

TEST_F(FVstFileSystemTest, MountNamesAreUniqueAndTakenLiterally)
{
    const std::string file = makeLibrary();
    FString first, again;
    ASSERT_TRUE(mount(file, first));
    // Mounting the same file twice succeeds, gives the same name and adds no second mount.
    ASSERT_TRUE(mount(file, again));
    EXPECT_STREQ(again.text(), first.text());
    FString created;
    // Creating is refused for a file that is already mounted.
    EXPECT_FALSE(mount(file, created, true));
    EXPECT_EQ(fileSystem->countMounts(), 1);

    // Without descriptions the file name is the wish; a taken one gets a number.
    fileSystem->setFlags(0);
    // A second folder is needed so that two different files can share the name "same.kvb".
    testsupport::TempDir other;
    const std::string a = makeLibrary("same", kGuidA, false);
    const std::string b = other.path() + "/same.kvb";
    ASSERT_TRUE(packArchive(b, other.path() + "/src", {{"x.txt", "x"}}));
    FString nameA, nameB;
    ASSERT_TRUE(mount(a, nameA));
    ASSERT_TRUE(mount(b, nameB));
    EXPECT_STREQ(nameA.text(), "same");
    EXPECT_STREQ(nameB.text(), "same(1)");

    // The name contains printf directives and must come back unchanged, which it would not if it
    // were ever used as a format.
    FString percent("50%s %d");
    ASSERT_TRUE(mount(dir.path() + "/new.kvb", percent, true));
    EXPECT_STREQ(percent.text(), "50%s %d");
}

TEST_F(FVstFileSystemTest, UnknownTokensAndOtherSchemesAreHandledApart)
{
    const char* url = "archive://FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF/Folder/Sub/file.wav";
    EXPECT_FALSE(fileSystem->exists(VstUrl(url)));
    EXPECT_FALSE(fileSystem->createFolder(VstUrl(url)));
    EXPECT_EQ(readWhole(url), "<no stream>");
    EXPECT_EQ(pathText(*fileSystem, url), "??" "?/Folder/Sub/file.wav");

    // A token the description cache knows gives the archive's short name.
    {
        Held<ArchiveInfoCache> cache(ArchiveInfoCache::instance());
        Held<FNPath> path(new FNPath((dir.path() + "/away.kvb").c_str(), kPathFile));
        Held<ArchiveInfo> info(new ArchiveInfo(path.get()));
        info->setAttribute("GUID", kGuidA);
        info->setAttribute("ShortName", "Away");
        cache->addOrReplace(info.get());
        // The archive is not mounted, and its file was never made; the cached description alone is
        // enough to give the name.
        EXPECT_EQ(pathText(*fileSystem, (std::string("archive://") + kTokenA + "/a/b.wav").c_str()), "Away/a/b.wav");
    }

    // Another case of the scheme is no archive URL: the native answer.
    const std::string native = dir.path() + "/plain.txt";
    writeFile(native, "plain");
    // The scheme is compared with regard to case, so this text is passed through as an ordinary
    // path.
    EXPECT_EQ(pathText(*fileSystem, "Archive://lib/x.wav"), "Archive://lib/x.wav");
    VstPath nativePath(native.c_str());
    EXPECT_TRUE(fileSystem->exists(nativePath));
}

TEST_F(FVstFileSystemTest, PathTextsNeverOverrunTheBuffer)
{
    // A short name as long as a path text, then an inner path as long as the URL allows.
    Held<ArchiveInfoCache> cache(ArchiveInfoCache::instance());
    Held<FNPath> path(new FNPath((dir.path() + "/long.kvb").c_str(), kPathFile));
    Held<ArchiveInfo> info(new ArchiveInfo(path.get()));
    info->setAttribute("GUID", kGuidA);
    // 1000 letters plus one two-byte character, so a cut by bytes could also fall inside a
    // character.
    info->setAttribute("ShortName", (std::string(1000, 'n') + "ü").c_str());
    cache->addOrReplace(info.get());
    std::string url = std::string("archive://") + kTokenA + "/";
    // Fills the URL up to the longest text that still leaves room for the terminating zero. The
    // scheme, token and slash take 43 bytes, and the rest is inner path.
    url += std::string(VstPath::kTextSize - 1 - url.size(), 'p');
    // Two char arrays need no padding between them, so the first byte written past text lands in
    // guard.
    struct
    {
        char text[VstPath::kTextSize];
        char guard[64];
    } buffer;
    std::memset(buffer.guard, 0x5A, sizeof buffer.guard);
    fileSystem->getPathText(buffer.text, VstUrl(url.c_str()));
    // Name, slash and inner path together would be longer than the buffer. The result must fill it
    // exactly, with its terminating zero in the last place.
    EXPECT_EQ(std::strlen(buffer.text), size_t(VstPath::kTextSize - 1));
    EXPECT_EQ(std::string(buffer.text, 1000), std::string(1000, 'n'));
    for (char c : buffer.guard)
        ASSERT_EQ(c, 0x5A);
}

TEST_F(FVstFileSystemTest, ArchiveWithoutDescriptionIsNotTriedAgain)
{
    const std::string file = makeLibrary("plain", kGuidA, false);
    {
        // The cache knows it from an earlier run: the failure is announced under its id.
        Held<ArchiveInfoCache> cache(ArchiveInfoCache::instance());
        Held<FNPath> path(new FNPath(file.c_str(), kPathFile));
        Held<ArchiveInfo> info(new ArchiveInfo(path.get()));
        // Deliberately a known id, since the archive itself has no description to take one from.
        // The message below must carry this one in token form.
        info->setAttribute("GUID", kGuidB);
        cache->addOrReplace(info.get());
    }
    FString name;
    // While descriptions are being read, an archive without one cannot be mounted. The failure is
    // still announced, once, with mounted 0.
    EXPECT_FALSE(mount(file, name));
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0].mounted, 0);
    EXPECT_TRUE(listener.messages[0].failed);
    EXPECT_EQ(listener.messages[0].token, "FEDCBA9876543210FEDCBA9876543210");

    // Fixed on disk, it is still not tried again during this file system's life.
    makeLibrary("plain", kGuidA, true);
    // The same path now leads to a valid archive, but the earlier failure is remembered and
    // decides the result.
    EXPECT_FALSE(mount(file, name));
    EXPECT_EQ(fileSystem->countMounts(), 0);
}

TEST_F(FVstFileSystemTest, CreatedArchiveIsFilledBuiltAndMountedAgain)
{
    const std::string file = dir.path() + "/export.kvb";
    FString name("Export");
    ASSERT_TRUE(mount(file, name, true));
    // A created archive has no description yet, so it keeps the wanted name, and the URLs below
    // use it.
    EXPECT_STREQ(name.text(), "Export");
    EXPECT_EQ(listener.messages.back().created, 1);
    {
        VstUrl path("archive://Export/Programs/Piano.fxp");
        VstFileStream stream(&path);
        // Neither "Programs" nor the file exists yet; opening for writing is enough to make the
        // entry. The block closes the stream, because an open one would stop the build.
        ASSERT_TRUE(stream.open(kVstStreamWrite));
        ASSERT_EQ(stream.write("program bytes", 13), 13);
    }
    const std::string source = dir.path() + "/outside.wav";
    writeFile(source, sample);
    ASSERT_TRUE(fileSystem->copyFile(VstPath(source.c_str()), VstUrl("archive://Export/Samples/outside.wav"), 0,
                                     nullptr));
    // Flag bit 0: the archive takes the file in as it is at build time.
    const std::string linked = dir.path() + "/linked.txt";
    writeFile(linked, "linked");
    ASSERT_TRUE(fileSystem->copyFile(VstPath(linked.c_str()), VstUrl("archive://Export/linked.txt"), 1, nullptr));
    {
        Held<FNPath> archivePath(new FNPath(file.c_str(), kPathFile));
        ArchiveInfo info(archivePath.get());
        info.initForExport(nullptr);
        // Replaces the id set up by initForExport with a known one, so the name of the later mount
        // can be predicted.
        info.setAttribute("GUID", kGuidB);
        info.setAttribute("Comment", "made \"here\" & <now>");
        Held<FResourceArchive> archive(fileSystem->findArchive("Export"));
        ASSERT_TRUE(archive);
        // The description has to be written before the build; without it the finished archive
        // could not be mounted while descriptions are being read.
        ASSERT_TRUE(info.writeToArchive(*archive.get()));
    }
    ASSERT_TRUE(fileSystem->buildArchive("Export", true, true));
    EXPECT_STREQ(getLastArchiveBuildReport(), "Archive Export successfully!");
    EXPECT_EQ(listener.messages.back().mounted, 0);
    EXPECT_EQ(listener.messages.back().created, 1);
    EXPECT_FALSE(listener.messages.back().failed);
    // The build also ends the mount, so the file can be mounted again below as an existing
    // archive.
    EXPECT_EQ(fileSystem->countMounts(), 0);

    FString mounted;
    ASSERT_TRUE(mount(file, mounted));
    // Now named by the GUID in its description and no longer "Export", so the URLs are built from
    // the returned name.
    EXPECT_STREQ(mounted.text(), "FEDCBA9876543210FEDCBA9876543210");
    const std::string base = std::string("archive://") + mounted.text() + "/";
    EXPECT_EQ(readWhole((base + "Programs/Piano.fxp").c_str()), "program bytes");
    EXPECT_EQ(readWhole((base + "Samples/outside.wav").c_str()), sample);
    EXPECT_EQ(readWhole((base + "linked.txt").c_str()), "linked");
    // Entries are not copied out of an archive.
    const std::string out = dir.path() + "/copied-out.fxp";
    EXPECT_FALSE(fileSystem->copyFile(VstUrl((base + "Programs/Piano.fxp").c_str()), VstPath(out.c_str()), 0, nullptr));
    EXPECT_FALSE(fileExists(out));
    Held<ArchiveInfo> info(fileSystem->findArchiveInfo(mounted.text()));
    ASSERT_TRUE(info);
    EXPECT_EQ(text(*info.get(), "Comment"), "made \"here\" & <now>");
    // Taken from the file name "export.kvb", not from the mount name "Export".
    EXPECT_EQ(text(*info.get(), "FriendlyName"), "export");
}

TEST_F(FVstFileSystemTest, BuildWithAMissingSourceReportsAndLogsIt)
{
    const std::string file = dir.path() + "/partial.kvb";
    FString name("Partial");
    ASSERT_TRUE(mount(file, name, true));
    const std::string kept = dir.path() + "/kept.txt";
    const std::string gone = dir.path() + "/gone.txt";
    writeFile(kept, "kept");
    writeFile(gone, "gone");
    ASSERT_TRUE(fileSystem->copyFile(VstPath(kept.c_str()), VstUrl("archive://Partial/kept.txt"), 1, nullptr));
    ASSERT_TRUE(fileSystem->copyFile(VstPath(gone.c_str()), VstUrl("archive://Partial/Sub/gone.txt"), 1, nullptr));
    // With flag 1 the file is taken in only at build time, so removing it now leaves the archive
    // with an entry whose source is gone.
    std::remove(gone.c_str());

    // A missing source does not make the call fail. The loss shows only in the report text and in
    // the log file, named after the archive with ".log" added.
    ASSERT_TRUE(fileSystem->buildArchive("Partial", true, true));
    EXPECT_STREQ(getLastArchiveBuildReport(), "Archive Export incomplete! A LOG File was created.");
    const std::string log = readFile(file + ".log");
    EXPECT_NE(log.find("File missing: "), std::string::npos) << log;
    // The log names the entry and, on the next line, the place where its source was expected.
    EXPECT_NE(log.find("gone.txt\r\n- should be at " + gone + "\r\n"), std::string::npos) << log;

    // This archive was built without a description, so it can be mounted only with description
    // reading switched off.
    fileSystem->setFlags(0);
    FString mounted;
    ASSERT_TRUE(mount(file, mounted));
    EXPECT_EQ(readWhole(("archive://" + std::string(mounted.text()) + "/kept.txt").c_str()), "kept");
}

TEST_F(FVstFileSystemTest, MountAllMountsWhatTheCacheKnows)
{
    const std::string a = makeLibrary("a", kGuidA);
    const std::string b = makeLibrary("b", kGuidB);
    {
        Held<ArchiveInfoCache> cache(ArchiveInfoCache::instance());
        for (const std::string& file : {a, b}) {
            Held<FNPath> path(new FNPath(file.c_str(), kPathFile));
            // Only the path is known to the cache, with no id and no names. That must be enough
            // for mountAll to find and mount the file.
            Held<ArchiveInfo> info(new ArchiveInfo(path.get()));
            cache->addOrReplace(info.get());
        }
    }
    fileSystem->mountAll();
    EXPECT_EQ(fileSystem->countMounts(), 2);
    Held<ArchiveInfo> info(fileSystem->findArchiveInfo("FEDCBA9876543210FEDCBA9876543210"));
    ASSERT_TRUE(info);
    // The cached entry had no short name, so this text shows that the description was read from
    // the archive during the mount.
    EXPECT_EQ(text(*info.get(), "ShortName"), "Lib <1>");
}

} // namespace
