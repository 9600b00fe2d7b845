/*
 * Runs FNFileSystem against real files in a temporary folder and compares three things after each
 * operation: what is on disk, what the caller's path object now says, and which changes were
 * announced. A subclass overrides the change hook and records its arguments as text, so a test can
 * count announcements and also prove that a refused operation made none. Googletest builds a new
 * fixture for each test, so the folder and the record start afresh. Later tests reach the same
 * operations through the IFileSystem interface and through the module-wide instance, whose state
 * outlives a single test.
 */
#include "tests/platform/StateDeadline.h"
#include "framework/persistence/FNFileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "framework/core/FFileType.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "framework/core/FString.h"
#include "framework/foundation/CmTime.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FFileStream.h"
#include "tests/support/TempHome.h"

namespace fnfilesystemtest {

namespace {

struct Change
{
    int32_t kind;
    std::string path;
    std::string oldPath;
};

// Null gives an empty string, so a change announced without an old path is recorded with an empty
// oldPath instead of crashing the recorder.
std::string fullText(FPath* path)
{
    if (path == nullptr)
        return {};
    FString text;
    path->getFullPath(text);
    return text.text();
}

// Stands in for the real change hook and does not call the base version. The paths are turned into
// text at the moment of the call, because operations such as rename rewrite the caller's path
// object in place and a stored pointer would later show the new name.
class RecordingFileSystem : public FNFileSystem
{
public:
    std::vector<Change> changes;
    void notifyChange(int32_t kind, FPath* path, FPath* oldPath) override
    {
        changes.push_back({kind, fullText(path), fullText(oldPath)});
    }
};

class FNFileSystemTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    RecordingFileSystem system;

    // Plain joining with a slash, so an empty name gives the temporary folder itself with a
    // trailing slash; OpenStreamRefusals uses that to get a folder that surely exists.
    std::string at(const std::string& name) const { return dir.path() + "/" + name; }
    FNPath file(const std::string& name) const { return FNPath(at(name).c_str(), kPathFile); }
    FNPath folder(const std::string& name) const { return FNPath(at(name).c_str(), kPathFolder); }

    // The temporary stream is destroyed at the end of the statement, so the content is flushed and
    // the file closed before the next line runs. An existing file is replaced; missing parent
    // folders are not made.
    static void put(const std::string& path, const std::string& content) { std::ofstream(path) << content; }
    // A missing file reads as an empty string, the same as an empty file. Comparing with non-empty
    // text therefore also proves the file is there, while absence has to be checked with
    // present().
    static std::string get(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Uses lstat, which does not follow symbolic links, so a link counts as present even when its
    // target is gone.
    static bool present(const std::string& path)
    {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0;
    }
};

TEST_F(FNFileSystemTest, CreateStreamMakesTheFolderChainAndTruncates)
{
    FNPath path = file("x/y/z.txt");
    FStream* stream = system.createStream(&path, kOpenWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->write("long content", 12), 12);
    system.closeStream(stream);
    EXPECT_EQ(get(at("x/y/z.txt")), "long content");
    ASSERT_EQ(system.changes.size(), 3u); // x, x/y, then the written file
    EXPECT_EQ(system.changes[0].path, at("x"));
    EXPECT_EQ(system.changes[1].path, at("x/y"));
    EXPECT_EQ(system.changes[2].kind, kFileChangeWritten);
    EXPECT_EQ(system.changes[2].path, at("x/y/z.txt"));

    // The second text is shorter on purpose. Writing 3 bytes over the 12 of "long content" without
    // truncating would leave "newg content".
    stream = system.createStream(&path, kOpenWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    stream->write("new", 3);
    system.closeStream(stream);
    EXPECT_EQ(get(at("x/y/z.txt")), "new");
}

TEST_F(FNFileSystemTest, OpenStreamRefusals)
{
    put(at("f"), "data");
    FNPath missing = file("missing");
    // This names the temporary folder, which exists, so the refusal further down comes from its
    // being a folder and not from a missing entry.
    FNPath folderPath = folder("");
    FPath plain(at("f").c_str(), kPathFile);
    int32_t error = 0;
    EXPECT_EQ(system.openStream(&missing, kOpenReadShared, &error), nullptr);
    // The call hands back a raw system error, which has to go through mapSystemError before it can
    // be compared with the kFileError values. The calls below pass null, so the error output is
    // optional.
    EXPECT_EQ(mapSystemError(error), kFileErrorNotFound);
    EXPECT_EQ(system.openStream(&folderPath, kOpenReadShared, nullptr), nullptr);
    EXPECT_EQ(system.openStream(&plain, kOpenReadShared, nullptr), nullptr); // not a native path
    EXPECT_EQ(system.createStream(&plain, kOpenWrite, nullptr), nullptr);

    // The same file that was refused as a plain FPath opens through an FNPath, which shows that
    // the class of the path was the reason for the refusal.
    FNPath existing = file("f");
    FStream* stream = system.openStream(&existing, kOpenReadShared, nullptr);
    ASSERT_NE(stream, nullptr);
    system.closeStream(stream);
    EXPECT_TRUE(system.changes.empty()); // reading announces nothing
}

TEST_F(FNFileSystemTest, UnbufferedReadingLearnsTheBlockSize)
{
    put(at("f"), "data");
    FNPath path = file("f");
    // The cast relies on openStream returning an FFileStream for a native path; getSectorSize is
    // called through that type.
    auto* stream = static_cast<FFileStream*>(system.openStream(&path, kOpenRead | kOpenUnbuffered, nullptr));
    ASSERT_NE(stream, nullptr);
    EXPECT_GT(stream->getSectorSize(), 0);
    system.closeStream(stream);
}

TEST_F(FNFileSystemTest, RenameInsideTheFolderOrToAnAbsolutePlace)
{
    put(at("a.txt"), "A");
    ::mkdir(at("other").c_str(), 0777);
    FNPath path = file("a.txt");

    // A bare name is taken relative to the folder of the file. On success the path object is
    // rewritten to the new name, so the next rename starts from b.txt.
    ASSERT_TRUE(system.rename(&path, "b.txt"));
    EXPECT_EQ(fullText(&path), at("b.txt"));
    EXPECT_EQ(get(at("b.txt")), "A");
    ASSERT_EQ(system.changes.size(), 1u);
    EXPECT_EQ(system.changes[0].kind, kFileChangeRenamed);
    EXPECT_EQ(system.changes[0].oldPath, at("a.txt"));

    // An absolute name may lead to another folder. That folder was made beforehand, because this
    // test does not expect rename to create it.
    ASSERT_TRUE(system.rename(&path, at("other/c.txt").c_str()));
    EXPECT_EQ(fullText(&path), at("other/c.txt"));
    EXPECT_EQ(get(at("other/c.txt")), "A");
}

TEST_F(FNFileSystemTest, RenameNeverReplacesNorLeavesTheFolder)
{
    put(at("a.txt"), "A");
    put(at("b.txt"), "B");
    FNPath path = file("a.txt");
    // Four reasons to refuse: a name already taken, a relative name that climbs out of the folder,
    // one that goes down into a subfolder, and an empty name. In each case the path object must
    // keep its old text, or the caller would hold a name that no file has.
    for (const char* name : {"b.txt", "../escaped.txt", "sub/x.txt", ""}) {
        EXPECT_FALSE(system.rename(&path, name)) << name;
        EXPECT_EQ(fullText(&path), at("a.txt")) << name;
    }
    EXPECT_EQ(get(at("a.txt")), "A");
    EXPECT_EQ(get(at("b.txt")), "B");
    EXPECT_FALSE(present(dir.path() + "/../escaped.txt"));
    EXPECT_TRUE(system.changes.empty());
}

TEST_F(FNFileSystemTest, ChangeFileTypeRenamesOrLeavesThePathAlone)
{
    FFileType xml("XML File", nullptr, "xml");
    put(at("doc.txt"), "1");
    FNPath path = file("doc.txt");
    // The new name comes from swapping the extension for the one of the type, so doc.txt becomes
    // doc.xml on disk and in the path.
    ASSERT_TRUE(system.changeFileType(&path, xml));
    EXPECT_EQ(fullText(&path), at("doc.xml"));
    EXPECT_TRUE(present(at("doc.xml")));
    EXPECT_FALSE(present(at("doc.txt")));

    // The name the type asks for is taken: nothing moves, the path keeps its name and type.
    put(at("note.txt"), "2");
    put(at("note.xml"), "3");
    FNPath blocked = file("note.txt");
    // A copy of the type taken before the call. Comparing with the path's own type afterwards
    // shows that a failed change does not leave the path with the new type and the old file name.
    FFileType before(blocked.getFileType());
    EXPECT_FALSE(system.changeFileType(&blocked, xml));
    EXPECT_EQ(fullText(&blocked), at("note.txt"));
    EXPECT_STREQ(blocked.peekFileType().getExtension().text(), before.getExtension().text());
    EXPECT_EQ(get(at("note.txt")), "2");
    EXPECT_EQ(get(at("note.xml")), "3");

    // Already named after the type: only the type changes.
    FNPath same = file("note.xml");
    // The name asked for exists here too, but it is the file itself, so this must not be treated
    // as a taken destination as in the case above.
    EXPECT_TRUE(system.changeFileType(&same, xml));
    EXPECT_EQ(fullText(&same), at("note.xml"));
}

TEST_F(FNFileSystemTest, MoveRefusesAnExistingDestination)
{
    put(at("s"), "S");
    put(at("d"), "D");
    FNPath source = file("s"), taken = file("d"), free = file("e");
    EXPECT_FALSE(system.move(&source, &taken, true));
    EXPECT_EQ(get(at("d")), "D");
    EXPECT_EQ(fullText(&source), at("s"));

    // With a free destination the source path object follows the file, so source now reads as e. A
    // new path is needed below to name the old place again.
    EXPECT_TRUE(system.move(&source, &free, true));
    EXPECT_EQ(fullText(&source), at("e"));
    EXPECT_EQ(get(at("e")), "S");
    FNPath gone = file("s");
    EXPECT_FALSE(system.move(&gone, &taken, false));
}

TEST_F(FNFileSystemTest, MoveBetweenVolumesCopiesThenRemoves)
{
    struct stat here {}, there {};
    ::stat(dir.path().c_str(), &here);
    // A plain rename cannot cross file systems, so the copying route is reached only if the two
    // folders have different device numbers. The test is skipped when /dev/shm is absent, not
    // writable or on the same device as the temporary folder.
    if (::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second volume";
    // A folder of the test's own there: another run of this test may move at the same time.
    const testsupport::TempDir across("/dev/shm/tessel-move-XXXXXX");
    const std::string other = across.path() + "/moved";
    put(at("s"), "across");
    FNPath source = file("s"), destination(other.c_str(), kPathFile);
    ASSERT_TRUE(system.move(&source, &destination, true));
    // Both halves are checked: the content arrived on the other volume and the original is gone.
    // If the source stayed, the move would have been a copy.
    EXPECT_EQ(get(other), "across");
    EXPECT_FALSE(present(at("s")));
    EXPECT_EQ(fullText(&source), other);
    // Back again by rename, onto a name that is taken: nothing moves.
    put(at("taken"), "T");
    EXPECT_FALSE(system.rename(&source, at("taken").c_str()));
    EXPECT_EQ(get(at("taken")), "T");
    // The target lies on the first volume again, so rename has to cross volumes just as move did,
    // and must remove the file it leaves behind.
    EXPECT_TRUE(system.rename(&source, at("back").c_str()));
    EXPECT_EQ(get(at("back")), "across");
    EXPECT_FALSE(present(other));
}

TEST_F(FNFileSystemTest, RemoveFile)
{
    put(at("f"), "x");
    FNPath path = file("f"), missing = file("missing");
    EXPECT_FALSE(system.removeFile(&missing));
    EXPECT_TRUE(system.removeFile(&path));
    EXPECT_FALSE(present(at("f")));
    // Two calls but one announcement: the failed removal of the missing file must not be reported
    // as a change.
    ASSERT_EQ(system.changes.size(), 1u);
    EXPECT_EQ(system.changes[0].kind, kFileChangeRemoved);
}

TEST_F(FNFileSystemTest, CreateFolderMakesMissingParentsOnce)
{
    FNPath deep = folder("a/b/c");
    ASSERT_TRUE(system.createFolder(&deep));
    EXPECT_TRUE(system.folderExists(&deep));
    // One change for each folder really made: a, a/b and a/b/c.
    EXPECT_EQ(system.changes.size(), 3u);
    system.changes.clear();
    // An existing folder counts as success, yet nothing was made, so nothing is announced. The
    // record was cleared above to make this visible.
    EXPECT_TRUE(system.createFolder(&deep));
    EXPECT_TRUE(system.changes.empty());

    FNPath root("/", kPathFolder);
    EXPECT_TRUE(system.createFolder(&root)); // exists already
    FNPath bare("name-only", kPathFile);
    EXPECT_FALSE(system.createFolder(&bare));
}

TEST_F(FNFileSystemTest, RemoveFolderWithContentsKeepsWhatLinksPointTo)
{
    ::mkdir(at("outside").c_str(), 0777);
    put(at("outside/keep"), "k");
    ::mkdir(at("tree").c_str(), 0777);
    ::mkdir(at("tree/sub").c_str(), 0777);
    put(at("tree/f1"), "1");
    put(at("tree/sub/f2"), "2");
    // The link leads out of the tree. Recursive removal has to delete the link itself; descending
    // through it would also delete outside/keep.
    ASSERT_EQ(::symlink(at("outside").c_str(), at("tree/link").c_str()), 0);

    FNPath tree = folder("tree");
    // Without the contents flag a folder that is not empty is refused, and it is refused before
    // any of its files are touched.
    EXPECT_FALSE(system.removeFolder(&tree, false));
    EXPECT_TRUE(present(at("tree/f1")));
    EXPECT_TRUE(system.removeFolder(&tree, true));
    EXPECT_FALSE(present(at("tree")));
    EXPECT_EQ(get(at("outside/keep")), "k");
}

TEST_F(FNFileSystemTest, CopyIntoAFolderNamesTheNewFileAfterTheSource)
{
    put(at("src.bin"), "payload");
    ::mkdir(at("into").c_str(), 0777);
    FNPath source = file("src.bin"), target = folder("into"), sourceFolder = folder("into");

    FPath* result = system.copy(&source, &target, nullptr);
    ASSERT_NE(result, nullptr);
    // The result is a separate path object and not the rewritten target. The caller holds a
    // reference to it and gives it up with removeReference below.
    EXPECT_NE(result, &target);
    EXPECT_EQ(fullText(result), at("into/src.bin"));
    EXPECT_EQ(get(at("into/src.bin")), "payload");
    EXPECT_EQ(system.getFileSize(result), 7);
    result->removeReference();

    FNPath again = folder("into");
    EXPECT_EQ(system.copy(&source, &again, nullptr), nullptr); // the copy exists now
    // A folder is not accepted as the source of a copy, and the next check shows that a missing
    // target folder is not created, unlike the parents in createStream.
    EXPECT_EQ(system.copy(&sourceFolder, &target, nullptr), nullptr);
    FNPath missingFolder = folder("nowhere");
    EXPECT_EQ(system.copy(&source, &missingFolder, nullptr), nullptr);
}

TEST_F(FNFileSystemTest, OpenWithProgramPassesThePathAsOneArgument)
{
    // Shell syntax in the name stays part of the name.
    std::string name = "a b; touch injected $(id)";
    FNPath path = file(name);
    ASSERT_TRUE(system.openWithProgram("touch", &path));
    // The program runs beside the test, so the file may appear some time after the call returns.
    // The loop looks every 10 ms and ends at the file or at the deadline; the check after it
    // decides the result.
    for (const statedeadline::Deadline limit; !limit.passed() && !present(at(name));)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(present(at(name)));
    EXPECT_FALSE(present(at("injected")));
    // A program that cannot be started must be reported to the caller as false, not lost in a
    // child process.
    EXPECT_FALSE(system.openWithProgram("/nonexistent/program", &path));
}

TEST(NativeFileSystemTest, OneInstancePerModule)
{
    EXPECT_NE(nativeFileSystem(), nullptr);
    EXPECT_EQ(nativeFileSystem(), FNFileSystem::instance());
    // The type test also accepts the name of the base class, while getClassName gives the exact
    // class.
    EXPECT_TRUE(nativeFileSystem()->isTypeOf("FFileSystem"));
    EXPECT_STREQ(nativeFileSystem()->getClassName(), "FNFileSystem");
}

} // namespace

namespace {

TEST_F(FNFileSystemTest, InterfaceFaceWorksOnNativePathsOnly)
{
    IFileSystem* face = nullptr;
    ASSERT_EQ(system.queryInterface(IFileSystem::kIID2, reinterpret_cast<void**>(&face)), kResultOk);
    ASSERT_NE(face, nullptr);
    void* other = nullptr;
    // Either interface id has to lead to the same pointer, so callers that know just one of them
    // still share one object.
    EXPECT_EQ(face->queryInterface(IFileSystem::kIID, &other), kResultOk);
    EXPECT_EQ(other, face);

    FNPath path = file("sub/f.bin");
    IBStream* stream = nullptr;
    // Only access and sharing pass: write-through is dropped.
    ASSERT_EQ(face->createStream(path.getIPath(), kOpenWrite | kOpenUnbuffered, &stream), kResultOk);
    ASSERT_NE(stream, nullptr);
    // Gets back from the interface to the object behind it, so that the flags actually stored can
    // be read. The local name hides the fixture's file() from here on.
    auto* file = static_cast<FFileStream*>(cmObjectOf(stream));
    EXPECT_EQ(file->getFlags(), kOpenWrite);
    int32_t written = 0;
    EXPECT_EQ(stream->write("abc", 3, &written), kResultOk);
    EXPECT_EQ(face->closeStream(stream), kResultOk);
    EXPECT_EQ(get(at("sub/f.bin")), "abc");

    bool found = false;
    EXPECT_EQ(face->exists(path.getIPath(), &found), kResultOk);
    EXPECT_TRUE(found);
    FPath plain(at("sub/f.bin").c_str(), kPathFile);
    // The file exists, but the path behind the interface is not a native one. That is an argument
    // error, kept apart from a plain "not found".
    EXPECT_EQ(face->exists(plain.getIPath(), &found), kInvalidArgument);
    EXPECT_EQ(face->exists(nullptr, &found), kInvalidArgument);
    EXPECT_EQ(face->closeStream(nullptr), kInvalidArgument);
    EXPECT_EQ(face->openStream(path.getIPath(), kOpenRead, nullptr), kInvalidArgument);

    // An array and not a literal, because the name is corrected in place. kResultFalse here means
    // that nothing had to be changed.
    char name[] = "valid.txt";
    EXPECT_EQ(face->makeValidFileName(name), kResultFalse);
    EXPECT_STREQ(name, "valid.txt");

    IPath* made = nullptr;
    ASSERT_EQ(face->createPath(at("sub").c_str(), &made), kResultOk);
    FPath* madePath = FPath::fromIPath(made);
    ASSERT_NE(madePath, nullptr);
    // The path is made from text alone, so its kind is set to folder before the folder calls. It
    // is released at the end of the test.
    madePath->setKind(kPathFolder);
    EXPECT_EQ(face->folderExists(made), kResultOk);
    EXPECT_EQ(face->remove(made), kResultOk); // a folder goes with its contents
    EXPECT_FALSE(present(at("sub")));
    EXPECT_EQ(face->folderExists(made), kResultFalse);
    made->release();
}

TEST(NativeFileSystemTest, ComponentsReachTheFaceByClassId)
{
    runInitFunctions();
    // Creating by class id must hand out the face of the one shared instance under both ids, not
    // build a new file system. The init functions run first, before any lookup by id.
    for (const FUID& id : {IFileSystem::kIID, IFileSystem::kIID2})
        EXPECT_EQ(createHostClassInstance(id), nativeFileSystem()->getIFileSystem());
}

} // namespace

namespace {

TEST_F(FNFileSystemTest, TrashKeepsARecordOfWhereTheFileWas)
{
    testsupport::TempDir data;
    const char* previous = std::getenv("XDG_DATA_HOME");
    // The value is copied because a later setenv may invalidate the pointer from getenv. After
    // that, the pointer is only compared with null, to tell an unset variable from one that was
    // empty.
    std::string saved = previous != nullptr ? previous : "";
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);

    put(at("gone 1%.txt"), "first");
    FNPath path = file("gone 1%.txt");
    EXPECT_TRUE(system.shellFileOperation(&path));
    put(at("gone 1%.txt"), "second");
    // The second file has the same name as the first one in the trash. It must get a name of its
    // own, here with " 2" at the end, and not replace the first.
    EXPECT_TRUE(system.shellFileOperation(&path));
    FNPath missing = file("missing");
    EXPECT_FALSE(system.shellFileOperation(&missing));

    // The environment belongs to the whole process, so it is put back before the results are
    // checked. The checks above are EXPECT and not ASSERT, since an ASSERT would leave the
    // function without restoring it.
    if (previous != nullptr)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");

    EXPECT_FALSE(present(at("gone 1%.txt")));
    std::string trash = data.path() + "/Trash";
    EXPECT_EQ(get(trash + "/files/gone 1%.txt"), "first");
    EXPECT_EQ(get(trash + "/files/gone 1%.txt 2"), "second");
    std::string record = get(trash + "/info/gone 1%.txt.trashinfo");
    EXPECT_EQ(record.rfind("[Trash Info]\nPath=", 0), 0u);
    // The record stores the path percent-encoded: the space becomes %20 and the percent sign %25,
    // so "gone 1%.txt" ends as gone%201%25.txt.
    EXPECT_NE(record.find("gone%201%25.txt\nDeletionDate="), std::string::npos);
    EXPECT_EQ(system.changes.size(), 2u);
}

} // namespace

namespace {

TEST_F(FNFileSystemTest, FileTimesComeFromTheFile)
{
    put(at("t.wav"), "x");
    // The first entry is the access time and the second the modification time. They differ so that
    // reading the wrong one would show.
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, at("t.wav").c_str(), times, 0), 0);
    FNPath path = file("t.wav");
    CmTime modified, created;
    ASSERT_TRUE(system.getFileTime(&path, &modified, &created));
    EXPECT_EQ(modified.toUnixTime(), 1234567890);
    // utimensat cannot set a creation time, so the test can only ask for some plausible value here
    // and compare the two ways of reading it further down.
    EXPECT_GT(created.getSeconds(), 0);
    EXPECT_TRUE(system.getFileTime(&path, nullptr, nullptr));
    FNPath missing = file("missing");
    EXPECT_FALSE(system.getFileTime(&missing, &modified, &created));

    // The face fills the caller's time: order 1 the modification, 0 the creation.
    IFileSystem* face = system.getIFileSystem();
    CmTime viaFace;
    EXPECT_EQ(face->getFileTime(path.getIPath(), 1, viaFace.getITime()), kResultOk);
    EXPECT_EQ(viaFace.toUnixTime(), 1234567890);
    EXPECT_EQ(face->getFileTime(path.getIPath(), 0, viaFace.getITime()), kResultOk);
    EXPECT_EQ(viaFace.getSeconds(), created.getSeconds());
    // An unknown order is an argument error, while a missing file gives kResultFalse, so callers
    // can tell a wrong call from a failed one.
    EXPECT_EQ(face->getFileTime(path.getIPath(), 2, viaFace.getITime()), kInvalidArgument);
    EXPECT_EQ(face->getFileTime(missing.getIPath(), 1, viaFace.getITime()), kResultFalse);
}

} // namespace

namespace {

TEST(NativeFileSystemTest, GlobalDefaultFolderFollowsTheSettings)
{
    runInitFunctions();
    FDefaults* group = getDefaults("Default Paths");
    ASSERT_NE(group, nullptr);
    // Points to the folder object inside the shared instance. The same pointer is read again after
    // loading, so the settings must update this object in place.
    FNPath* folder = nativeFileSystem()->getGlobalDefaultFolder();
    folder->setPathWithKind("/samples/drums", kPathFolder);
    storeGlobalDefaultFolder();
    EXPECT_STREQ(group->getString("Global Default"), "/samples/drums");

    // Loading the settings brings the folder back.
    group->setString("Global Default", "/samples/keys");
    FDefaultPool pool;
    pool.load();
    EXPECT_EQ(folder->getFullPathText().text(), std::string("/samples/keys"));
    EXPECT_EQ(folder->getKind(), kPathFolder);
}

} // namespace

} // namespace fnfilesystemtest
