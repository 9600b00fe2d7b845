/*
 * Checks the table of file kinds the browser knows: its order, its icons, the header checks that
 * decide which files are listed, and kinds added at run time. The content tests write small files
 * into a temporary folder, wrap each in a path and compare what the static checks answer.
 * Registering a kind changes a list shared by the whole process, so that test does its work in a
 * forked child and reports through the exit status. The last test gives the same checks a named
 * pipe and limits how long they may take.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <string>

#include "framework/core/CmArray.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UIconCache.h"
#include "framework/gui/draw/USkinBitmap.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/FileNode.h"
#include "tests/support/TempHome.h"

namespace {

// The stream closes on return, so a check that opens the file afterwards sees all the bytes. Empty
// content still creates the file.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// With a four-letter kind and id the result is 20 header bytes plus 40 zero bytes, 60 in all.
std::string fxHeader(const char* kind, const char* id)
{
    std::string h = "CcnK";
    // The length is given because the text starts with a zero byte: without it the string would
    // end there and add nothing.
    h += std::string("\0\0\0\x40", 4);
    h += kind;
    h += std::string("\0\0\0\1", 4);
    h += id;
    return h + std::string(40, '\0');
}

TEST(FileKinds, TheTableInItsOrder)
{
    const char* const expected =
        "kvb gi! fxb fxp txt wav aif aif rex rx2 zgr krz k25 k26 sf2 gig exs nki nkb iso nrg bin toast dls sf3 ";
    std::string order;
    ASSERT_EQ(FileNode::getFileKindCount(), 25);
    // The extensions are joined into one string, so a kind that is moved, missing or added shows
    // up in a single comparison.
    for (int32_t k = 0; k < FileNode::getFileKindCount(); ++k)
        order += std::string(FileNode::getFileKind(k)->fileType->getExtension().text()) + " ";
    EXPECT_EQ(order, expected);
    CmArray types;
    FileNode::collectFileTypes(types);
    ASSERT_EQ(types.count(), 25);
    // Two kinds share the extension "aif", at positions 6 and 7. Only the description and the
    // types tell the second from the first.
    EXPECT_STREQ(static_cast<FFileType*>(types.at(7))->getDescription().text(), "AIFC File");
    EXPECT_STREQ(static_cast<FFileType*>(types.at(7))->getUnixType().text(), "aifc");
    EXPECT_EQ(FileNode::getFileKind(22)->fileType->getMacType(), FFileType::macTypeFromText(".toa"));
    // "sd2" is a framework type without a kind.
    ASSERT_NE(findFileType("sd2"), nullptr);
    // Compares pointers: no kind may refer to the type object that the lookup of "sd2" returns.
    for (int32_t k = 0; k < 25; ++k)
        EXPECT_NE(FileNode::getFileKind(k)->fileType, findFileType("sd2"));
    // The kinds appended after the first table, each read by the importer of its neighbour.
    EXPECT_STREQ(FileNode::getFileKind(FileNode::kDls)->fileType->getDescription().text(), "DLS File");
    EXPECT_STREQ(FileNode::getFileKind(FileNode::kSoundFont3)->fileType->getDescription().text(), "Soundfont");
}

TEST(FileKinds, EachKindShowsTheIconNamedAfterItsExtension)
{
    // Constructing the cache makes it the instance, which the next line confirms before any icons
    // are registered.
    UIconCache cache;
    ASSERT_EQ(UIconCache::getInstance(), &cache);
    FileNode::registerFileKindIcons();
    // A sample of the table: kvb, fxp, the second aif and toast. Position 7 must give "icon.aif",
    // since the name comes from the extension alone.
    for (int32_t k : {0, 3, 7, 22}) {
        const FFileType& type = *FileNode::getFileKind(k)->fileType;
        auto* icon = cmCast<USkinBitmap>(cache.getTypeIcon(type, UIconCache::kSmall));
        ASSERT_NE(icon, nullptr) << k;
        EXPECT_EQ(std::string(icon->getName().text()), std::string("icon.") + type.getExtension().text()) << k;
    }
}

TEST(FileKinds, ProgramAndBankChecksReadTheHeader)
{
    testsupport::TempDir dir;
    struct Case
    {
        const char* name;
        std::string bytes;
        bool program, bank;
    };
    const Case cases[] = {
        {"p.fxp", fxHeader("FPCh", "VsSr"), true, true},
        // Ours under the other kind's name, or too short or damaged to say
        // whose it is: listed, and opened it says why.
        {"b.fxp", fxHeader("FBCh", "VsSr"), true, true},
        {"short.fxp", "CcnK", true, true},
        {"empty.fxb", "", true, true},
        {"random.fxb", std::string("\x93\x1f\xc2\x07\x55\xaa\x10\x00\x9e\x3b\x71\xe4\x08\xd2\x66\x4f\x01\xbc\x2d\x90\x77", 21), true, true},
        // Another plug-in's, whatever its kind, is left out.
        {"o.fxp", fxHeader("FPCh", "Othr"), false, false},
        {"x.fxp", fxHeader("FxCk", "Othr"), false, false},
        {"q.fxb", fxHeader("FBCh", "Qz7k"), true, true},
    };
    // Both checks run on every file whatever its extension, so a bank header in an .fxp file has
    // to pass the program check too.
    for (const Case& c : cases) {
        const std::string path = dir.path() + "/" + c.name;
        writeFile(path, c.bytes);
        FNPath file(path.c_str(), kPathFile);
        EXPECT_EQ(FileNode::isProgramFileOfPlugin(file), c.program) << c.name;
        EXPECT_EQ(FileNode::isBankFileOfPlugin(file), c.bank) << c.name;
    }
    // A file that does not exist is refused, whereas the empty one above is accepted.
    EXPECT_FALSE(FileNode::isProgramFileOfPlugin(FNPath((dir.path() + "/none.fxp").c_str(), kPathFile)));
}

TEST(FileKinds, SampleScriptHeader)
{
    testsupport::TempDir dir;
    struct Case
    {
        const char* name;
        std::string bytes;
        bool passes;
    };
    // The first two names give the length in bytes: "vst samples" and the line break make 12,
    // which is refused, and one more character makes 13, which passes. The third is longer than
    // that but has other text.
    const Case cases[] = {
        {"13.txt", "vst samples\n1", true},
        {"12.txt", "vst samples\n", false},
        {"other.txt", "just some text, long enough", false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path() + "/" + c.name;
        writeFile(path, c.bytes);
        FNPath file(path.c_str(), kPathFile);
        EXPECT_EQ(FileNode::hasSampleScriptHeader(file), c.passes) << c.name;
        if (!c.passes)
            EXPECT_STREQ(file.peekFileType().getExtension().text(), "???") << c.name;
    }
    // A file that does not open passes.
    EXPECT_TRUE(FileNode::hasSampleScriptHeader(FNPath((dir.path() + "/gone.txt").c_str(), kPathFile)));
}

// A kind registered at start-up goes after the list's own: files of its
// type get its node when its check passes, and the media database numbers
// it with the next bit. In a child process: the list only grows.
TEST(FileKinds, AKindRegisteredAtStartUpIsAppendedListedAndNumbered)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            // Assertions made in the child would not reach the parent's test result, so failures
            // are counted here and become the exit status.
            int failures = 0;
            auto check = [&failures](bool ok, const char* what) {
                if (!ok) {
                    std::fprintf(stderr, "failed: %s\n", what);
                    ++failures;
                }
            };
            // Static because the list keeps this pointer, as the comparison with &type below
            // shows.
            static FFileType type("Test Kind File", "TSTK", "tsk", "tsk");
            // Static so that the factory can count its calls without capturing anything.
            static int made = 0;
            auto factory = [](BrowserNode* parent, FPath* path) -> BrowserNode* {
                ++made;
                return new FileNode(parent, path);
            };
            // A file shorter than four bytes, or one that does not open, fails the read, and the
            // comparison is then not reached.
            auto hasTag = [](const FPath& path) {
                FString text;
                path.getFullPath(text);
                std::ifstream in(text.text(), std::ios::binary);
                char tag[4] = {};
                return in.read(tag, 4) && std::memcmp(tag, "TSTK", 4) == 0;
            };
            // With the 25 kinds counted in the first test, the new one gets index 25, the count
            // becomes 26 and its code bit is 1 << 25.
            const int32_t at = FileNode::registerFileKind(&type, factory, hasTag);
            check(at == FileNode::kKindCount, "appended after the list's own kinds");
            check(FileNode::getFileKindCount() == at + 1 && FileNode::getFileKind(at)->fileType == &type,
                  "the list has it");
            CmArray types;
            FileNode::collectFileTypes(types);
            check(types.count() == at + 1 && types.at(at) == &type, "its type comes last");

            testsupport::TempDir dir;
            writeFile(dir.path() + "/a.tsk", "TSTK data");
            writeFile(dir.path() + "/b.tsk", "other");
            const FNPath a((dir.path() + "/a.tsk").c_str(), kPathFile), b((dir.path() + "/b.tsk").c_str(), kPathFile);
            BrowserNode* node = FileNode::createNodeForPath(nullptr, a);
            check(node && made == 1, "its factory makes the node of a file that passes its check");
            // A failed check only counts and goes on, so the pointer still has to be tested before
            // its reference is given back.
            if (node)
                node->removeReference();
            // The count staying at 1 shows that the check is asked before the factory: a refused
            // file never gets as far as making a node.
            check(!FileNode::createNodeForPath(nullptr, b) && made == 1, "a file its check refuses has no node");
            check(!FileNode::checkContent(b) && FileNode::checkContent(a), "checkContent asks its check");
            node = FileNode::createNodeUnchecked(nullptr, b);
            check(node && made == 2, "unchecked, its factory makes the node");
            if (node)
                node->removeReference();

            // Fills the remaining places with the same type again. Duplicates are accepted, and
            // the code looked up for "tsk" below is still that of the first one.
            for (int32_t k = at + 1; k < FileNode::kMaxKinds; ++k)
                check(FileNode::registerFileKind(&type, nullptr, nullptr) == k, "up to one kind per code bit");
            check(FileNode::registerFileKind(&type, nullptr, nullptr) == -1, "a full list takes no more");
            check(FileNode::registerFileKind(nullptr, nullptr, nullptr) == -1, "a kind needs a type");

            // The temporary home comes before the standard folders are registered, and those
            // before the database is first asked for. The end goes the other way: database first,
            // then folders.
            testsupport::TempHome home;
            check(registerStandardFolders("Tessel"), "the user folder");
            AutoBrowseDB* db = AutoBrowseDB::getInstance();
            check(db && db->getCodeForExtension("tsk") == (1 << FileNode::kKindCount),
                  "the next free bit after the list's own");
            check(db && db->getCodeForExtension("dls") == (1 << 23) && db->getCodeForExtension("sf3") == (1 << 24),
                  "the kinds appended to the first table take the bits after it");
            check(db && db->getCodeForExtension("toast") == (1 << 22), "the list's own keep theirs");
            AutoBrowseDB::destroyInstance();
            unregisterStandardFolders();
            // Leaves without running exit handlers or flushing output buffers copied from the
            // parent, so nothing of the test runner's is done twice.
            _exit(failures);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal fails the first half, so a crash is not taken for success.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's stderr names what failed";
}

// Opening a FIFO for reading normally blocks until a writer comes, and here none does. A check
// that simply opened the path would hang the browser's listing.
TEST(FileKinds, AFifoIsAnsweredAtOnce)
{
    testsupport::TempDir dir;
    for (const char* name : {"x.txt", "x.fxp"}) {
        const std::string path = dir.path() + "/" + name;
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        // The launch policy forces a thread of its own. A deferred task would not start until
        // get(), and the timed wait could not measure it.
        auto answer = std::async(std::launch::async, [path] {
            FNPath file(path.c_str(), kPathFile);
            // Each call runs only if the one before said no, so the expected false means that all
            // three were tried.
            return FileNode::hasSampleScriptHeader(file) || FileNode::isProgramFileOfPlugin(file) ||
                   FileNode::createNodeForPath(nullptr, file) != nullptr;
        });
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready) << name;
        EXPECT_FALSE(answer.get()) << name;
    }
}

} // namespace
