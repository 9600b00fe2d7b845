// "Repair FXP Files" and "Assign to Category" over program files on disk:
// programs written the way older versions wrote them come back in the
// current format with backup copies under unique "old" names; a repair
// killed at random points leaves each file with its old or its new bytes;
// files that cannot be written (read-only file or folder, no backup name)
// are skipped and reported while the others are written; other plug-ins'
// presets are never touched; categories reach the files and the media
// database; walks over link loops and a folder mounted inside itself end;
// a cancel stops before the next file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/UProgressHook.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/FolderNode.h"
#include "sampler/browser/FxpFileRepair.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/SqliteDatabase.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstFileStream.h"
#include "tests/sampler/browser/OldProgramFile.h"
#include "tests/sampler/plugin/EditTestSupport.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/RunProgram.h"

extern char** environ;

namespace fxprepairtest {

namespace fs = std::filesystem;
using oldprogram::kOldRecordVersion;
using oldprogram::recordVersion;

namespace {

// Set in SetUp and cleared in TearDown. The lookup registered with VstPatchNode is a plain
// function pointer that can carry no state, so the sampler has to be reachable from here.
VstSampler* gSampler = nullptr;

// Ignores the controller it is asked about: each test has one sampler, and it is the answer for
// any object.
VstSampler* samplerOfController(CmObject*)
{
    return gSampler;
}

// A file that cannot be opened gives an empty vector and no error, so comparing it with a
// program's bytes fails in the test. The stream buffer iterator is used because formatted reading
// would skip whitespace bytes.
std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed by the end of the statement and the bytes
// can be read back as soon as this returns. An existing file is emptied first.
void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Progress hook that keeps each text it is shown and cancels once one of them contains the marker.
// The text arrives in the middle of the command, so a test can cancel at a chosen file without
// timing. An empty marker never cancels.
class CancelAt : public UProgressHook
{
public:
    explicit CancelAt(std::string marker) : marker(std::move(marker)) {}
    void setText(const char* value) override
    {
        UProgressHook::setText(value);
        // A null text is kept as an empty string, since building a std::string from null is
        // undefined.
        shown.emplace_back(value ? value : "");
        // Only ever switches the flag on: later texts without the marker leave the command
        // canceled.
        if (!marker.empty() && shown.back().find(marker) != std::string::npos)
            canceled = true;
    }
    bool isCanceled() const override { return canceled; }

    std::string marker;
    std::vector<std::string> shown;
    bool canceled = false;
};

// The selection helpers drop their own reference right after adding a node, and the tests go on
// using the nodes through the list. They depend on this ownership mode for that.
struct SharedList : CmLinkedList
{
    SharedList() { setOwnership(kShared); }
};

} // namespace

// Gives each test a sampler, a root node tied to a stand-alone controller node, and two lists: the
// selection handed to a command and the nodes the command reports back. Tests write files below
// the folder, select nodes, run a command and then look at the disk.
class FxpRepair : public edittest::SamplerFixture
{
protected:
    void SetUp() override
    {
        edittest::SamplerFixture::SetUp();
        ASSERT_TRUE(registerVstPatchFileKinds());
        gSampler = sampler.get();
        VstPatchNode::setImportSamplerLookup(&samplerOfController);
        root = new RootNode("root");
        controller = new RootNode("controller");
        root->setAttribute("ImportController", controller);
    }
    void TearDown() override
    {
        // Taken down in the reverse direction: first the selected nodes, which were created with
        // the root as parent, then the root's link to the controller, then the references to both.
        // The lookup and its sampler pointer are cleared before the base class tears down.
        nodes.removeAll();
        root->setAttribute("ImportController", nullptr);
        controller->removeReference();
        root->removeReference();
        VstPatchNode::setImportSamplerLookup(nullptr);
        gSampler = nullptr;
        edittest::SamplerFixture::TearDown();
    }

    // The last argument exists for the test with another plug-in's program: with the same
    // generator and a different id, the id is what sets that file apart.
    std::vector<uint8_t> oldProgram(const std::string& name, int16_t category, int16_t subCategory, int32_t zones,
                                    const char* plugInId = "VsSr")
    {
        return oldprogram::oldProgramFile(*sampler, name, category, subCategory, zones, folder.string(), plugInId);
    }
    // Returns the bytes it wrote, so that a test can later tell an untouched file or a true backup
    // copy from a rewritten one.
    std::vector<uint8_t> writeOld(const fs::path& path, int32_t zones = 2, int16_t category = 1, int16_t sub = 0)
    {
        fs::create_directories(path.parent_path());
        // The program is named after the file's stem, which is the name expectCurrent looks for
        // after the repair.
        std::vector<uint8_t> bytes = oldProgram(path.stem().string(), category, sub, zones);
        writeBytes(path, bytes);
        return bytes;
    }

    // The selection of a command: folder nodes and file nodes of any kind.
    void selectFolder(const fs::path& path)
    {
        auto* node = new FolderNode(root, new FNPath(path.c_str(), kPathFolder));
        nodes.add(node);
        node->removeReference();
    }
    void selectFile(const fs::path& path)
    {
        const FNPath native(path.c_str(), kPathFile);
        // The factory may have no node for a path; a plain file node then takes its place, so any
        // file can be part of a selection.
        BrowserNode* node = FileNode::createNodeForPath(root, native);
        if (!node)
            node = new FileNode(root, new FNPath(path.c_str(), kPathFile));
        nodes.add(node);
        node->removeReference();
    }

    // Loads as a program of the current record version, with its name and zones.
    void expectCurrent(const fs::path& path, int32_t zones)
    {
        SCOPED_TRACE(path.string());
        bool enveloped = false;
        EXPECT_EQ(recordVersion(readBytes(path), &enveloped), VstSamplerPatch::kVersion);
        EXPECT_TRUE(enveloped);
        std::unique_ptr<VstSamplerPatch> loaded = sampler->readPatchFile(path.c_str());
        // A failed ASSERT leaves only this helper. The calling test goes on with its next check,
        // and the trace above tells which file it was.
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->getName(), path.stem().string());
        EXPECT_EQ(loaded->getSampleCount(), zones);
    }

    // Lists one level only, subfolders included, which is why "sub" appears among the expected
    // names. Comparing the whole set also catches leftover temporary files and unexpected copies.
    static std::set<std::string> namesIn(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    RootNode* root = nullptr;
    RootNode* controller = nullptr;
    SharedList nodes;
    // Commands add to this list, so a test that runs several of them has to empty it before
    // counting again.
    SharedList changed;
};

TEST_F(FxpRepair, OldProgramsAreRewrittenInTheCurrentFormatWithBackupsUnderUniqueOldNames)
{
    const fs::path top = folder / "library";
    std::map<std::string, std::vector<uint8_t>> old;
    // "oldpad.fxp" is a program in its own right and at the same time the name that the copy of
    // "pad.fxp" would get first, so the two collide.
    for (const char* name : {"oldpad.fxp", "pad.fxp", "sub/lead.fxp"})
        old[name] = writeOld(top / name, 3);
    std::ofstream(top / "sub" / "notes.txt") << "not a program";
    fs::permissions(top / "pad.fxp", fs::perms(0640));
    // Makes sure the input really has the old record version; otherwise the later checks for the
    // current one would prove nothing.
    ASSERT_EQ(recordVersion(old["pad.fxp"]), kOldRecordVersion);
    ASSERT_TRUE(sampler->readPatchFile((top / "pad.fxp").c_str())) << "the generator's file loads as it is";

    // A folder without program files at any depth is not refreshed.
    fs::create_directories(folder / "empty" / "below");
    std::ofstream(folder / "empty" / "below" / "a.txt") << "text";
    selectFolder(folder / "empty");
    selectFolder(top);
    FxpFileCommand command(sampler.get(), nullptr);
    command.repair(nodes, true, changed);

    EXPECT_EQ(command.getWrittenCount(), 3);
    EXPECT_TRUE(command.getFailures().empty());
    EXPECT_EQ(command.failureText(true), "");
    ASSERT_EQ(changed.count(), 1);
    // The folder without programs was selected first, so the one changed node has to be the second
    // of the selection.
    EXPECT_EQ(changed.at(0), nodes.at(1));
    for (const auto& [name, bytes] : old)
        expectCurrent(top / name, 3);
    // The walk lists oldpad.fxp first: its copy takes the first free number,
    // pad.fxp's "oldpad.fxp" is taken by then and moves on; no name gets a second "old".
    EXPECT_EQ(namesIn(top), (std::set<std::string>{"oldpad.fxp", "oldpad-01.fxp", "oldpad-02.fxp", "pad.fxp", "sub"}));
    EXPECT_EQ(namesIn(top / "sub"), (std::set<std::string>{"lead.fxp", "oldlead.fxp", "notes.txt"}));
    // The contents show whose copy got which number: "oldpad.fxp" exists, so its own copy becomes
    // "oldpad-01.fxp"; for "pad.fxp" both "oldpad.fxp" and "oldpad-01.fxp" are then taken, which
    // leaves "oldpad-02.fxp".
    EXPECT_EQ(readBytes(top / "oldpad-01.fxp"), old["oldpad.fxp"]);
    EXPECT_EQ(readBytes(top / "oldpad-02.fxp"), old["pad.fxp"]);
    EXPECT_EQ(readBytes(top / "sub" / "oldlead.fxp"), old["sub/lead.fxp"]);
    EXPECT_EQ(fs::status(top / "pad.fxp").permissions() & fs::perms::all, fs::perms(0640)) << "the mode is kept";
    // The copy carries the mode of the file it was made from, as the repaired file does.
    EXPECT_EQ(fs::status(top / "oldpad-02.fxp").permissions() & fs::perms::all, fs::perms(0640));

    // "Continue": the files are written without copies.
    const fs::path plain = folder / "plain";
    writeOld(plain / "keys.fxp");
    nodes.removeAll();
    selectFile(plain / "keys.fxp");
    FxpFileCommand again(sampler.get(), nullptr);
    again.repair(nodes, false, changed);
    expectCurrent(plain / "keys.fxp", 2);
    EXPECT_EQ(namesIn(plain), (std::set<std::string>{"keys.fxp"}));
}

TEST_F(FxpRepair, FilesThatCannotBeWrittenAreSkippedAndReportedAndTheOthersRepaired)
{
    const fs::path top = folder / "mixed";
    const std::vector<uint8_t> locked = writeOld(top / "locked.fxp");
    fs::permissions(top / "locked.fxp", fs::perms(0444));
    // "old" in front makes the name longer than a folder entry may be.
    const std::string longName = std::string(251, 'x') + ".fxp";
    // The name is 251 + 4 = 255 bytes, the usual limit for a folder entry on Linux. The file
    // itself can be created, but its copy would need 258.
    const std::vector<uint8_t> unsaved = writeOld(top / longName);
    const std::vector<uint8_t> opened = writeOld(top / "open.fxp");

    selectFolder(top);
    FxpFileCommand command(sampler.get(), nullptr);
    command.repair(nodes, true, changed);
    EXPECT_EQ(readBytes(top / "locked.fxp"), locked);
    EXPECT_EQ(readBytes(top / longName), unsaved) << "no copy, no repair";
    expectCurrent(top / "open.fxp", 2);
    EXPECT_EQ(readBytes(top / "oldopen.fxp"), opened);
    const std::map<std::string, FxpFileCommand::Result> expected = {
        {(top / "locked.fxp").string(), FxpFileCommand::kReadOnly},
        {(top / longName).string(), FxpFileCommand::kBackupFailed}};
    // Copied into a map so that the comparison does not depend on the order in which the walk met
    // the files.
    std::map<std::string, FxpFileCommand::Result> reported(command.getFailures().begin(),
                                                           command.getFailures().end());
    EXPECT_EQ(reported, expected);
    const std::string text = command.failureText(true);
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // text begins with the count and the sentence.
    EXPECT_EQ(text.rfind("2 FXP file(s) could not be repaired:", 0), 0u) << text;
    EXPECT_NE(text.find("locked.fxp (read-only)"), std::string::npos) << text;
    EXPECT_NE(text.find("(no backup copy could be made)"), std::string::npos) << text;

    // No category goes into a read-only file either, selected or found in a folder.
    const std::vector<uint8_t> alsoLocked = writeOld(folder / "locked" / "b.fxp");
    fs::permissions(folder / "locked" / "b.fxp", fs::perms(0444));
    nodes.removeAll();
    selectFile(top / "locked.fxp");
    selectFolder(folder / "locked");
    FxpFileCommand category(sampler.get(), nullptr);
    category.assignCategory(nodes, 2, 1, changed);
    EXPECT_EQ(readBytes(top / "locked.fxp"), locked);
    EXPECT_EQ(readBytes(folder / "locked" / "b.fxp"), alsoLocked);
    ASSERT_EQ(category.getFailures().size(), 2u);
    // Failures are compared by index here: they come in the order of the selection, first the file
    // and then the one found in the folder.
    EXPECT_EQ(category.getFailures()[0].first, (top / "locked.fxp").string());
    EXPECT_EQ(category.getFailures()[1].first, (folder / "locked" / "b.fxp").string());
    EXPECT_EQ(category.failureText(false).rfind("2 FXP file(s) could not be assigned to the category:", 0), 0u);
}

TEST_F(FxpRepair, AFolderThatCannotBeWrittenIsReportedAndTheOthersRepaired)
{
    const fs::path closed = folder / "closed", open = folder / "open";
    const std::vector<uint8_t> kept = writeOld(closed / "a.fxp");
    writeOld(open / "b.fxp");
    selectFolder(closed);
    selectFolder(open);
    FxpFileCommand command(sampler.get(), nullptr);
    // The command runs while the folder is read-only. A result of 0 means that state could not be
    // reached, and the test is skipped, since the repair would then have met an ordinary folder.
    const int error = testsupport::readOnlyFolder(closed, [&] { command.repair(nodes, true, changed); });
    if (error == 0)
        GTEST_SKIP() << "the folder cannot be made read-only here";
    EXPECT_EQ(readBytes(closed / "a.fxp"), kept);
    // Neither a backup copy nor a half-written file may be left in the closed folder.
    EXPECT_EQ(namesIn(closed), (std::set<std::string>{"a.fxp"}));
    expectCurrent(open / "b.fxp", 2);
    EXPECT_TRUE(fs::exists(open / "oldb.fxp"));
    ASSERT_EQ(command.getFailures().size(), 1u);
    EXPECT_EQ(command.getFailures()[0].first, (closed / "a.fxp").string());
    // Nothing was written in the closed folder, so only the second node is handed back for
    // refreshing.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0), nodes.at(1));
}

TEST_F(FxpRepair, AnotherPlugInsProgramIsNeverWrittenByEitherCommand)
{
    const fs::path top = folder / "presets";
    fs::create_directories(top);
    const std::vector<uint8_t> foreign = oldProgram("foreign", 1, 0, 1, "Abcd");
    writeBytes(top / "foreign.fxp", foreign);
    writeOld(top / "ours.fxp");
    selectFolder(top);
    // The foreign file is reached twice, through the walk of its folder and as a selected file, so
    // both ways have to pass it over.
    selectFile(top / "foreign.fxp");

    FxpFileCommand repair(sampler.get(), nullptr);
    repair.repair(nodes, true, changed);
    FxpFileCommand category(sampler.get(), nullptr);
    category.assignCategory(nodes, 4, 2, changed);

    EXPECT_EQ(readBytes(top / "foreign.fxp"), foreign);
    EXPECT_EQ(namesIn(top), (std::set<std::string>{"foreign.fxp", "ours.fxp", "oldours.fxp"}));
    // Checked after both commands, so it also shows that assigning a category leaves the repaired
    // file in the current format and loadable.
    expectCurrent(top / "ours.fxp", 2);
    int16_t c = 0, s = 0;
    // The last argument is false for reading: the pair stored in the file comes back in c and s.
    ASSERT_TRUE(sampler->readWriteProgramCategory((top / "ours.fxp").c_str(), c, s, false));
    EXPECT_EQ(c, 4);
    EXPECT_EQ(s, 2);
    // Another plug-in's file is passed over silently, unlike a read-only one, which is reported.
    EXPECT_TRUE(repair.getFailures().empty());
    EXPECT_TRUE(category.getFailures().empty());
}

TEST_F(FxpRepair, AssignedCategoriesReachTheFilesAndTheMediaDatabase)
{
    const fs::path library = folder / "library", other = folder / "other";
    writeOld(library / "a.fxp", 1, 0, 0);
    writeOld(library / "deep" / "b.fxp", 2, 0, 0);
    fs::create_directories(other);
    program(0)->setName("c");
    addZone(program(0), "z", 10, 20);
    // This program is saved by the current sampler, while the two in the library are in the old
    // format, so the category is written into files of both kinds.
    ASSERT_TRUE(sampler->saveProgramFile((other / "c.fxp").c_str(), 0));

    // Drops any instance left from before, so that the rows looked up below come from the scan
    // that follows.
    AutoBrowseDB::destroyInstance();
    AutoBrowseDB* database = AutoBrowseDB::getInstance();
    ASSERT_NE(database, nullptr);
    {
        AutoBrowseController scanner(database, sampler.get());
        scanner.addScanFolder(library.c_str());
        scanner.addScanFolder(other.c_str());
        scanner.scan();
    }
    // Reads the category code straight from the table. A path without a row gives -1, so a missing
    // entry is not taken for a category.
    auto stored = [&](const fs::path& path) {
        Sqlite::Query query(database->getDatabase(), "select categ from files where path=?", true);
        query.bindText(1, path.c_str());
        return query.next() ? query.columnInt(0) : -1;
    };
    // The scan stored 0, 0, so a later 3, 2 must have been put there by the command.
    ASSERT_EQ(stored(library / "deep" / "b.fxp"), AutoBrowseDB::makeCategoryCode(0, 0));

    selectFolder(library);
    selectFile(other / "c.fxp");
    ICategoryNode* face = nullptr;
    // Asks whether the node made for the program file offers the category interface; the reference
    // gained by asking is given back at once.
    ASSERT_EQ(static_cast<BrowserNode*>(nodes.at(1))->queryInterface(kICategoryNodeIID, reinterpret_cast<void**>(&face)),
              kResultOk);
    face->release();
    FxpFileCommand command(sampler.get(), nullptr);
    command.assignCategory(nodes, 3, 2, changed);

    EXPECT_TRUE(command.getFailures().empty());
    EXPECT_EQ(changed.count(), 2);
    for (const fs::path& path : {library / "a.fxp", library / "deep" / "b.fxp", other / "c.fxp"}) {
        SCOPED_TRACE(path.string());
        // Starts from -1 so that values the call never filled in cannot pass for a category.
        int16_t c = -1, s = -1;
        ASSERT_TRUE(sampler->readWriteProgramCategory(path.c_str(), c, s, false));
        EXPECT_EQ(c, 3);
        EXPECT_EQ(s, 2);
        EXPECT_EQ(stored(path), AutoBrowseDB::makeCategoryCode(3, 2));
        std::unique_ptr<VstSamplerPatch> loaded = sampler->readPatchFile(path.c_str());
        ASSERT_TRUE(loaded) << "the program still loads";
        EXPECT_EQ(loaded->category, 3);
    }
    AutoBrowseDB::destroyInstance();
}

TEST_F(FxpRepair, WalksEndOverLinkLoopsAFolderMountedInsideItselfAndDepth)
{
    const fs::path top = folder / "walk";
    writeOld(top / "a" / "x.fxp");
    // "up" leads back to the top folder and "here" to the folder it lies in, so a walk that
    // followed them would go round without end. "link.fxp" would list the same program twice.
    fs::create_directory_symlink("..", top / "a" / "up");
    fs::create_directory_symlink(".", top / "a" / "here");
    fs::create_symlink("x.fxp", top / "a" / "link.fxp");
    fs::path deep = top / "d";
    // The loop runs kMaxWalkDepth + 5 times on top of the first "d", so deep.fxp lies
    // kMaxWalkDepth + 6 folders below the top, beyond the limit of the walk.
    for (int i = 0; i <= FxpFileCommand::kMaxWalkDepth + 4; ++i)
        deep /= "d";
    writeOld(deep / "deep.fxp");

    FxpFileCommand command(sampler.get(), nullptr);
    std::vector<std::string> files;
    EXPECT_TRUE(command.collectProgramFiles(top.string(), files));
    // The list also lacks deep.fxp: the walk stops at its depth limit and still answers true.
    EXPECT_EQ(files, std::vector<std::string>{(top / "a" / "x.fxp").string()}) << "links are not followed";

    // The folder mounted again below itself is not listed a second time.
    fs::create_directories(top / "a" / "mnt");
    bool mounted = false;
    std::vector<std::string> again;
    // unshare gives a new mount namespace to the calling thread alone. Using a thread of its own
    // keeps the rest of the test program in the old one, and the mount goes away with the thread.
    std::thread thread([&] {
        const std::string inner = (top / "a" / "mnt").string();
        // The mounts are made private before the bind mount, otherwise it could spread to the
        // namespace outside. Without the needed privileges one of these calls fails, mounted stays
        // false and the test is skipped.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(top.c_str(), inner.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return;
        mounted = true;
        FxpFileCommand inside(sampler.get(), nullptr);
        // x.fxp can now also be reached as a/mnt/a/x.fxp, which is no link, so leaving out links
        // would not be enough to keep it from being listed twice.
        inside.collectProgramFiles(top.string(), again);
        ::umount2(inner.c_str(), MNT_DETACH);
    });
    // Both mounted and again are written by the thread and read only after this join, so they need
    // no lock.
    thread.join();
    if (!mounted)
        GTEST_SKIP() << "no bind mount here";
    EXPECT_EQ(again, files);
}

TEST_F(FxpRepair, CancelStopsBeforeTheNextFileAndTheNextNode)
{
    for (const bool repairing : {true, false}) {
        SCOPED_TRACE(repairing ? "repair" : "category");
        const fs::path first = folder / (repairing ? "r1" : "c1"), second = folder / (repairing ? "r2" : "c2");
        std::vector<std::vector<uint8_t>> old;
        for (int i = 1; i <= 4; ++i)
            old.push_back(writeOld(first / ("0" + std::to_string(i) + ".fxp")));
        const std::vector<uint8_t> later = writeOld(second / "later.fxp");
        nodes.removeAll();
        changed.removeAll();
        selectFolder(first);
        selectFolder(second);
        // The cancel comes while 02.fxp is being announced. That file is still written, which
        // makes two, and 03.fxp is not begun.
        CancelAt progress("/02.fxp");
        FxpFileCommand command(sampler.get(), &progress);
        if (repairing)
            command.repair(nodes, false, changed);
        else
            command.assignCategory(nodes, 5, 1, changed);
        EXPECT_EQ(command.getWrittenCount(), 2);
        // The files must equal their old bytes exactly when i is above 2: 01 and 02 are rewritten,
        // 03 and 04 untouched. This relies on the walk going in name order.
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(readBytes(first / ("0" + std::to_string(i) + ".fxp")) == old[size_t(i - 1)], i > 2) << i;
        EXPECT_EQ(readBytes(second / "later.fxp"), later);
        ASSERT_EQ(changed.count(), 1) << "what was written so far is refreshed";
        EXPECT_EQ(changed.at(0), nodes.at(0));
    }
}

// The child below repairs a folder of many files and tells each file it
// starts on; it is killed at a random point within a random file, and every
// file is then whole: its old bytes or its new ones. The child stops before
// the file after the next, so a late kill still falls inside the pass.
TEST_F(FxpRepair, AKilledRepairLeavesEachFileWithItsOldOrItsNewBytes)
{
    constexpr int32_t kFiles = 48, kRounds = 6;
    const fs::path many = folder / "many";
    std::vector<std::vector<uint8_t>> old, repaired;
    // Counting from 100 gives all names the same width, p100 to p147, so name order is also number
    // order.
    auto name = [&](int32_t i) { return many / ("p" + std::to_string(100 + i) + ".fxp"); };
    for (int32_t i = 0; i < kFiles; ++i)
        old.push_back(writeOld(name(i), 6));
    selectFolder(many);
    const auto start = std::chrono::steady_clock::now();
    FxpFileCommand command(sampler.get(), nullptr);
    command.repair(nodes, false, changed);
    // The time of one undisturbed pass; divided by the number of files it gives the average time
    // for one, used below to place the kill.
    const auto pass = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(command.getWrittenCount(), kFiles);
    for (int32_t i = 0; i < kFiles; ++i) {
        // These bytes are the yardstick for the child's files, so the repair must produce the same
        // output for the same input in another process.
        repaired.push_back(readBytes(name(i)));
        // If a repair left a file as it was, old and new could not be told apart and the count of
        // renewed files below would be wrong.
        ASSERT_NE(repaired.back(), old[size_t(i)]);
    }

    const unsigned seed = std::random_device()();
    // Printed with any failure, so that the same random choices can be made again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    for (int32_t round = 0; round < kRounds; ++round) {
        // The previous round left a mixture of old and new files, so each round starts by putting
        // all the old bytes back.
        for (int32_t i = 0; i < kFiles; ++i)
            writeBytes(name(i), old[size_t(i)]);
        int marks = -1;
        // Into the pass by a random number of files, then a random part of one file's time.
        const int32_t files = std::uniform_int_distribution<int32_t>(1, kFiles - 2)(random);
        const pid_t child = testsupport::startOwnTests(
            "FxpRepair.DISABLED_RepairsTheFolderOnce",
            {"TESSEL_FXP_REPAIR_FOLDER=" + many.string(), "TESSEL_FXP_REPAIR_STOP=" + std::to_string(files + 2)},
            &marks);
        ASSERT_GT(child, 0);
        bool began = true;
        // Reads files + 1 marks, as the first one announces the repair itself. With files = 5 that
        // is one start mark and five file marks, so the fifth file has just been started and four
        // are finished.
        for (int32_t seen = 0; began && seen <= files; ++seen) {
            char mark = 0;
            // A child that ends early closes its end, and read then returns 0 instead of waiting;
            // the loop stops there.
            began = ::read(marks, &mark, 1) == 1;
        }
        std::uniform_real_distribution<double> within(0.0, 1.0);
        // Sleeps between nothing and the average time of one file: if the pass took 480 ms for 48
        // files, up to 10 ms.
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(pass * within(random) / kFiles));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure it is gone and can write nothing more before the files
        // are read.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(marks);
        // Checked only after the child is reaped and the descriptor closed, so a failure here
        // leaves neither behind.
        ASSERT_TRUE(began) << "the repairing child did not start";
        int32_t renewed = 0;
        for (int32_t i = 0; i < kFiles; ++i) {
            const std::vector<uint8_t> left = readBytes(name(i));
            EXPECT_TRUE(left == old[size_t(i)] || left == repaired[size_t(i)])
                << "round " << round << ", file " << i << ": " << left.size() << " bytes";
            renewed += left == repaired[size_t(i)] ? 1 : 0;
        }
        // The last mark read announced file number files, so the ones before it must be complete.
        // With files = 5 at least 4 are new, and at most 6, as the child stops at the seventh.
        EXPECT_GE(renewed, files - 1) << "round " << round;
        EXPECT_LT(renewed, kFiles) << "round " << round;
    }
}

// The child of the test above: one repair of the folder, announced on descriptor 3.
TEST_F(FxpRepair, DISABLED_RepairsTheFolderOnce)
{
    const char* path = std::getenv("TESSEL_FXP_REPAIR_FOLDER");
    if (!path)
        GTEST_SKIP() << "run by AKilledRepairLeavesEachFileWithItsOldOrItsNewBytes";
    selectFolder(path);
    // One mark as the repair starts, one as it starts on each file; at the
    // file numbered TESSEL_FXP_REPAIR_STOP it waits to be killed.
    struct Marks : UProgressHook
    {
        void setText(const char* text) override
        {
            // Other progress texts must not be marked: the parent counts one byte as one file
            // started.
            if (!text || !std::strstr(text, ".fxp"))
                return;
            // The stop comes before the mark is written, so the parent never reads one for that
            // file. pause returns after a handled signal, hence the endless loop. A stop of 0
            // never matches, because the count is already 1 at the first file.
            if (++started == stop)
                for (;;)
                    ::pause();
            if (::write(3, "f", 1) != 1)
                ::_exit(3);
        }
        int32_t started = 0, stop = 0;
    } marks;
    if (const char* stop = std::getenv("TESSEL_FXP_REPAIR_STOP"))
        marks.stop = std::atoi(stop);
    FxpFileCommand command(sampler.get(), &marks);
    // Sent after the fixture is set up, so that the parent's measured delay does not include the
    // start of the process.
    if (::write(3, "s", 1) != 1)
        ::_exit(3);
    // Repairs without copies, as the parent's own pass did, so that the timing and the resulting
    // bytes can be compared.
    command.repair(nodes, false, changed);
    ::_exit(command.getWrittenCount() > 0 ? 0 : 2);
}

} // namespace fxprepairtest
