/*
 * Mounts a real folder, or a pretend archive, as a file system of its own and checks that relative
 * paths are mapped into it and kept inside it. The fixture builds a small tree on disk with one
 * extra file next to the mounted folder, and the tests compare what the mounted system answers
 * with what stat finds. The archive test registers handlers that record their calls in static
 * members, which shows how an inner file system is chosen from the root's file type.
 */
#include "framework/persistence/FVFileSystem.h"

#include "framework/core/FFileType.h"
#include "framework/core/FString.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FFileStream.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fvfilesystemtest {

namespace {

bool onDisk(const std::string& path)
{
    // Asks the operating system directly, so the outcome does not depend on the file system class
    // being tested.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

void writeFile(const std::string& path, const std::string& content)
{
    // The temporary stream is destroyed at the end of the statement, so the content is flushed and
    // closed before the next line runs.
    std::ofstream(path, std::ios::binary) << content;
}

std::string readAll(FStream* stream)
{
    std::string content;
    char buffer[256];
    // Reads in pieces of up to 256 bytes and stops at 0, the end, or at a negative result.
    for (int64_t n; (n = stream->read(buffer, sizeof buffer)) > 0;)
        content.append(buffer, size_t(n));
    return content;
}

// A holder that releases a path or stream at the end of the scope.
template <class T>
struct Held
{
    // Takes over the reference that new or a returning call hands out and adds none of its own, so
    // the object is released once.
    explicit Held(T* object) : object(object) {}
    ~Held()
    {
        if (object)
            object->removeReference();
    }
    T* operator->() const { return object; }
    T* get() const { return object; }
    T* object;
};

struct FVFileSystemTest : ::testing::Test
{
    void SetUp() override
    {
        top = dir.path() + "/mount";
        ::mkdir(top.c_str(), 0755);
        ::mkdir((top + "/a").c_str(), 0755);
        writeFile(top + "/a/b.txt", "inside b");
        writeFile(top + "/a/c.txt", "inside c");
        // This file lies beside the mounted folder, so an escaping path has a real target and a
        // refusal cannot be put down to a missing file.
        writeFile(dir.path() + "/secret.txt", "outside");
    }

    FVFileSystem* mount(bool readOnly)
    {
        // The root path is gone when this method returns, so the file system has to take what it
        // needs during construction. The caller owns the result.
        FNPath root(top.c_str(), kPathFolder);
        return new FVFileSystem(&root, readOnly);
    }

    testsupport::TempDir dir;
    std::string top;
};

} // namespace

TEST_F(FVFileSystemTest, RelativePathsOpenInsideTheFVFileSystemTest)
{
    Held<FVFileSystem> system(mount(true));
    ASSERT_TRUE(system->hasInner());

    FPath relative("b.txt", "a/", kPathFile);
    // The mounted folder, the folder part "a/" and the name "b.txt" are joined to the full path on
    // disk.
    Held<FPath> inner(system->toInnerPath(&relative));
    ASSERT_NE(nullptr, inner.get());
    EXPECT_STREQ((top + "/a/b.txt").c_str(), inner->getFullPathText().text());

    // The stream is not put in a holder because closeStream ends its use.
    FStream* stream = system->openStream(&relative, kOpenReadShared, nullptr);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ("inside b", readAll(stream));
    EXPECT_TRUE(system->closeStream(stream));

    // Windows-made relative texts split the same way.
    FPath backslashed("a\\b.txt", kPathFile);
    EXPECT_TRUE(system->exists(&backslashed));
    EXPECT_EQ(8, system->getFileSize(&backslashed));
}

TEST_F(FVFileSystemTest, IteratedEntriesAreRelative)
{
    Held<FVFileSystem> system(mount(true));
    FPath folder("a", "", kPathFolder);
    FFileIterator* iterator = system->createIterator(&folder, 0);
    ASSERT_NE(nullptr, iterator);
    std::set<std::string> names;
    while (FPath* entry = iterator->next()) {
        // Entries carry their folder counted from the mount, "/a/", and not the folder's path on
        // disk.
        EXPECT_STREQ("/a/", entry->getFolderString().text());
        EXPECT_FALSE(entry->isFolder());
        names.insert(entry->getName().text());
        EXPECT_EQ(entry, iterator->current());
    }
    // The names are gathered in a set because a directory lists its entries in no fixed order.
    EXPECT_EQ((std::set<std::string>{"b.txt", "c.txt"}), names);
    iterator->restart();
    EXPECT_NE(nullptr, iterator->next());
    delete iterator;

    FPath missing("nothing", "", kPathFolder);
    // A folder that does not exist gives no iterator at all, unlike a folder that is merely empty.
    EXPECT_EQ(nullptr, system->createIterator(&missing, 0));
}

TEST_F(FVFileSystemTest, ReadOnlyChangesNothing)
{
    Held<FVFileSystem> system(mount(true));
    EXPECT_FALSE(system->isWritable());
    // This file exists, and the folder of the new paths exists too, so the refusals below come
    // from the read-only flag and not from bad paths.
    FPath existing("b.txt", "a/", kPathFile);
    FPath fresh("new.txt", "a/", kPathFile);
    FPath freshFolder("sub", "a/", kPathFolder);
    FPath folderA("a", "", kPathFolder);

    EXPECT_EQ(nullptr, system->createStream(&fresh, kOpenWrite, nullptr));
    EXPECT_FALSE(system->removeFile(&existing));
    EXPECT_FALSE(system->rename(&existing, "renamed.txt"));
    EXPECT_FALSE(system->move(&existing, &fresh, false));
    EXPECT_FALSE(system->createFolder(&freshFolder));
    EXPECT_FALSE(system->removeFolder(&folderA, true));
    EXPECT_EQ(nullptr, system->selectFolder("Choose", &folderA));
    EXPECT_EQ(nullptr, system->selectExistingFolder("Choose", &folderA));
    EXPECT_TRUE(onDisk(top + "/a/b.txt"));
    EXPECT_FALSE(onDisk(top + "/a/new.txt"));
    EXPECT_FALSE(onDisk(top + "/a/sub"));
    EXPECT_FALSE(onDisk(top + "/a/renamed.txt"));

    EXPECT_TRUE(system->exists(&existing));
    FPath copied("copied.txt", "", kPathFile);
    // Copying goes through on a read-only mount: the target appears on disk, and the return value
    // is the caller's own target path.
    EXPECT_EQ(&copied, system->copy(&existing, &copied, nullptr));
    EXPECT_TRUE(onDisk(top + "/copied.txt"));
}

TEST_F(FVFileSystemTest, WritableCreatesInside)
{
    Held<FVFileSystem> system(mount(false));
    EXPECT_TRUE(system->isWritable());
    // The folder a/sub is not there yet; createStream has to make it on the way to the file.
    FPath fresh("new.txt", "a/sub/", kPathFile);
    FStream* stream = system->createStream(&fresh, kOpenWrite, nullptr);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(5, stream->write("hello", 5));
    EXPECT_TRUE(system->closeStream(stream));
    EXPECT_TRUE(onDisk(top + "/a/sub/new.txt"));

    FPath renamedFrom("new.txt", "a/sub/", kPathFile);
    // Counted from a/sub this would end up directly in the mounted folder, and it is still
    // refused: the new name may not carry a path.
    EXPECT_FALSE(system->rename(&renamedFrom, "../../escaped.txt"));
    EXPECT_TRUE(system->rename(&renamedFrom, "other.txt"));
    EXPECT_TRUE(onDisk(top + "/a/sub/other.txt"));

    system->setWritable(false);
    FPath more("more.txt", "", kPathFile);
    EXPECT_EQ(nullptr, system->createStream(&more, kOpenWrite, nullptr));

    // A copy shares the mount and the flags.
    Held<CmObject> copy(system->clone());
    // The cast gives a second pointer to the same object; the holder above stays the one that
    // releases it.
    auto* copied = cmCast<FVFileSystem>(copy.get());
    ASSERT_NE(nullptr, copied);
    EXPECT_TRUE(copied->hasInner());
    EXPECT_FALSE(copied->isWritable());
    EXPECT_EQ(system->getInner(), copied->getInner());
}

// Relative paths come from skin descriptions and archives: they may not
// climb out of the mounted folder.
TEST_F(FVFileSystemTest, PathsCannotLeaveTheRoot)
{
    Held<FVFileSystem> system(mount(false));
    // The second text enters "a" and then climbs twice, so its depth goes 1, 0, -1. The third
    // shows that a backslash separates folders here as well.
    for (const char* text : {"../secret.txt", "a/../../secret.txt", "..\\secret.txt"}) {
        FPath outside(text, kPathFile);
        EXPECT_EQ(nullptr, system->toInnerPath(&outside)) << text;
        EXPECT_FALSE(system->exists(&outside)) << text;
        EXPECT_EQ(nullptr, system->openStream(&outside, kOpenReadShared, nullptr)) << text;
        EXPECT_FALSE(system->removeFile(&outside)) << text;
    }
    // The file is still there, so the failed lookups above were refusals and removeFile did not
    // touch it.
    EXPECT_TRUE(onDisk(dir.path() + "/secret.txt"));

    // An absolute text is taken relative to the root as well.
    FPath absolute("/a/b.txt", kPathFile);
    EXPECT_TRUE(system->exists(&absolute));
}

namespace {

// An archive file system stand-in: answers exists for every path and
// remembers the last path it was asked about.
class RecordingFileSystem : public FFileSystem
{
public:
    bool exists(FPath* path) override
    {
        lastPath = path->getFullPathText().text();
        return true;
    }
    // The test has no pointer to the instance that the handler makes, so the record is kept in
    // static members that it can read by class name.
    static inline std::string lastPath;
    static inline int opened = 0;
};

FFileSystem* openRecording(FPath*)
{
    ++RecordingFileSystem::opened;
    return new RecordingFileSystem();
}

// Stands for a type that has a handler which cannot open the archive.
FFileSystem* openNothing(FPath*)
{
    return nullptr;
}

// Registration passes the addresses of these types, so they live at namespace scope and stay valid
// after a test ends.
const FFileType kRecordingType("Recording Pack", nullptr, "rpak", "rpak");
const FFileType kBrokenType("Broken Pack", nullptr, "bpak", "bpak");

} // namespace

TEST_F(FVFileSystemTest, ArchiveRootsGoThroughTheirHandler)
{
    // A static local registers the types once, even when the test is repeated in the same process.
    static const bool registered = registerVfsHandler(&kRecordingType, &openRecording)
                                && registerVfsHandler(&kBrokenType, &openNothing);
    ASSERT_TRUE(registered);

    writeFile(dir.path() + "/skin.rpak", "pack");
    FNPath archive((dir.path() + "/skin.rpak").c_str(), kPathFile);
    // The counter is static and keeps its value between runs, so the test compares against its
    // value just before the mount.
    const int before = RecordingFileSystem::opened;
    Held<FVFileSystem> system(new FVFileSystem(&archive, true));
    EXPECT_EQ(before + 1, RecordingFileSystem::opened);
    ASSERT_TRUE(system->hasInner());
    FPath inside("skin.xml", "", kPathFile);
    EXPECT_TRUE(system->exists(&inside));
    EXPECT_EQ("skin.xml", RecordingFileSystem::lastPath);

    // The first name has a handler that returns null and the second has no handler; both must
    // leave the system without an inner one.
    for (const char* name : {"/skin.bpak", "/skin.unknownpak"}) {
        writeFile(dir.path() + name, "pack");
        FNPath other((dir.path() + name).c_str(), kPathFile);
        Held<FVFileSystem> unmounted(new FVFileSystem(&other, false));
        EXPECT_FALSE(unmounted->hasInner()) << name;
        EXPECT_FALSE(unmounted->exists(&inside));
        EXPECT_EQ(nullptr, unmounted->openStream(&inside, kOpenReadShared, nullptr));
        EXPECT_EQ(nullptr, unmounted->createStream(&inside, kOpenWrite, nullptr));
        // The text is filled beforehand to show that a failed call clears it instead of leaving
        // the old name.
        FString volume("old");
        EXPECT_FALSE(unmounted->getVolumeName(&inside, volume));
        EXPECT_TRUE(volume.isEmpty());
    }

    // A plain (not native) root has no inner file system either.
    FPath plain("x", "", kPathFolder);
    Held<FVFileSystem> none(new FVFileSystem(&plain, true));
    EXPECT_FALSE(none->hasInner());
}

} // namespace fvfilesystemtest
