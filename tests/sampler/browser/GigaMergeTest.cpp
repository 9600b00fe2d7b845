// Merging a GigaStudio file split into "_H<n>.gi!" parts: a .gig written by
// libgig, split into three parts, merges back to the same bytes and gigdump
// reads it; the merged file never replaces one of its name and nothing is
// left behind by a cancelled or failed merge (a write limit in a child
// process stands for a full disk); a part that completes the file alone, a
// last part longer than announced, the name's two spellings, a first part
// that is no RIFF file and a part chosen twice.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FFileDialogHook.h"
#include "platform/gui/Window.h"
#include "sampler/browser/GigaJoiner.h"
#include "sampler/browser/MultiGigaFileNode.h"
#include "tests/sampler/browser/BrowserPageSupport.h"
#include "tests/sampler/import/GigTestFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RunProgram.h"

namespace gigamergetest {

using namespace browserpage;

// What the merge asked of the file and folder dialogs, and what they answer
// in turn: a path, or "" for a cancelled dialog.
struct Asked
{
    int32_t kind;
    std::string title;
    std::string type;
};

std::vector<Asked>& asked()
{
    static std::vector<Asked> list;
    return list;
}

std::vector<std::string>& chosen()
{
    static std::vector<std::string> list;
    return list;
}

// Runs while a part dialog is up: the progress dialog shows the part before.
std::function<void()>& whileAsking()
{
    static std::function<void()> step;
    return step;
}

int32_t answerDialog(const FFileDialogRequest& request, CmLinkedList& results)
{
    std::string type;
    if (request.fileTypes && request.fileTypes->count() > 0)
        type = static_cast<FFileType*>(request.fileTypes->at(0))->getDescription().text();
    asked().push_back({request.kind, request.title ? request.title : "", type});
    if (whileAsking())
        whileAsking()();
    if (chosen().empty())
        return 0;
    const std::string next = chosen().front();
    chosen().erase(chosen().begin());
    if (next.empty())
        return 0;
    auto* path = new FNPath(next.c_str(), request.kind >= 3 ? kPathFolder : kPathFile);
    results.add(path);
    path->removeReference();
    return 1;
}

// Every name in the folder, hidden ones too.
std::vector<std::string> listing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The progress dialog on the screen, if one is.
UProgressDialog* openProgressDialog()
{
    for (platform::WindowHandle h : platform::getTopLevelWindows())
        if (auto* dialog = cmCast<UProgressDialog>(UWindow::fromHandle(h)))
            if (platform::isVisible(h))
                return dialog;
    return nullptr;
}

std::string textOf(const FPath& path)
{
    const FString text = path.getFullPathText();
    return text.text() ? text.text() : "";
}

std::string runTool(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

const char kWriteError[] = "Error during writing: the merged file \"lib.gig\" could not be written!";
const char kOpenError[] = "Error during opening: the merged file \"lib.gig\" could not be opened!";
const char kWrongFile[] = "This is not the correct file, its name should be like this XXXX_H1.gi!";

class GigaMerge : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        asked().clear();
        chosen().clear();
        whileAsking() = nullptr;
        previous = getFileDialogFunction();
        setFileDialogFunction(&answerDialog);
        source = dir.path() + "/parts";
        target = dir.path() + "/target";
        ::mkdir(source.c_str(), 0777);
        ::mkdir(target.c_str(), 0777);
    }
    void TearDown() override
    {
        if (!otherVolume.empty()) {
            for (const std::string& name : listing(otherVolume))
                ::unlink((otherVolume + "/" + name).c_str());
            ::rmdir(otherVolume.c_str());
        }
        whileAsking() = nullptr;
        setFileDialogFunction(previous);
        PageFixture::TearDown();
    }
    // A .gig written by libgig, split into `count` parts of about equal size;
    // answers its bytes.
    std::string splitLibrary(int32_t count, const std::string& base = "lib")
    {
        const std::string original = dir.path() + "/original.gig";
        gigtest::Standard standard;
        standard.write(original);
        const std::string bytes = readFile(original);
        const size_t step = bytes.size() / size_t(count) + 1;
        for (int32_t i = 0; i < count; ++i)
            makeFile(partPath(i + 1, base), bytes.substr(size_t(i) * step, step));
        return bytes;
    }
    std::string partPath(int32_t number, const std::string& base = "lib") const
    {
        return source + "/" + base + "_H" + std::to_string(number) + ".gi!";
    }
    // The merge of the first part, the target folder chosen, then `parts`.
    FPath* merge(const std::string& first, std::vector<std::string> parts)
    {
        chosen() = {target};
        chosen().insert(chosen().end(), parts.begin(), parts.end());
        context.targetFolder = &targetFolder;
        context.sourcePath = &sourcePath;
        FNPath path(first.c_str(), kPathFile);
        return mergeGigaParts(context, &path);
    }
    std::vector<std::string> alerts() const
    {
        std::vector<std::string> out;
        for (const Question& q : questions())
            if (q.text.rfind("This file needs", 0) != 0)
                out.push_back(q.text);
        return out;
    }

    // The parts from now on in a folder of another volume than the target's; false without one.
    bool useOtherVolume()
    {
        char folder[] = "/dev/shm/tessel-giga-XXXXXX";
        struct stat there {}, here {};
        if (!::mkdtemp(folder))
            return false;
        otherVolume = folder;
        if (::stat(folder, &there) != 0 || ::stat(target.c_str(), &here) != 0 || there.st_dev == here.st_dev)
            return false;
        source = otherVolume;
        return true;
    }

    FFileDialogFunction previous = nullptr;
    std::string source, target, otherVolume;
    FNPath targetFolder{kPathFolder};
    FNPath sourcePath{kPathFile};
    GigaMergeContext context;
};

TEST_F(GigaMerge, ThreePartsMergeIntoTheOriginalBytesThatGigdumpReads)
{
    const std::string original = splitLibrary(3);
    std::vector<std::string> shownWhileAsking;
    whileAsking() = [&] {
        if (UProgressDialog* d = openProgressDialog()) {
            EXPECT_EQ(platform::getWindowText(d->getHandle()), "Merge Multi-Files (Giga) in lib.gig");
            FString text;
            d->getValues().getValue("info")->toString(text);
            shownWhileAsking.emplace_back(text.text() ? text.text() : "");
        }
    };
    FPath* result = merge(partPath(1), {partPath(2), partPath(3)});
    ASSERT_TRUE(result);
    EXPECT_EQ(result, context.result);
    EXPECT_EQ(textOf(*result), target + "/lib.gig");
    EXPECT_EQ(listing(target), std::vector<std::string>{"lib.gig"});
    EXPECT_TRUE(readFile(target + "/lib.gig") == original);
    EXPECT_NE(runTool("gigdump '" + target + "/lib.gig' 2>&1").find("Grand Piano"), std::string::npos);

    // The folder, then parts 2 and 3, each dialog described with its number.
    ASSERT_EQ(asked().size(), 3u);
    EXPECT_EQ(asked()[0].kind, 4);
    EXPECT_EQ(asked()[0].title, "Choose a target folder");
    EXPECT_EQ(asked()[1].title, "Choose a Giga Multi-File");
    EXPECT_EQ(asked()[1].type, "Giga File _H2");
    EXPECT_EQ(asked()[2].type, "Giga File _H3");
    EXPECT_EQ(shownWhileAsking, (std::vector<std::string>{"File 1: lib_H1.gi!", "File 2: lib_H2.gi!"}));
    ASSERT_FALSE(questions().empty());
    char expected[200];
    std::snprintf(expected, sizeof expected, "This file needs %.1f MB of free space in the target directory (",
                  double(float(original.size()) / 1048576.0f));
    EXPECT_EQ(questions()[0].text.rfind(expected, 0), 0u) << questions()[0].text;
    EXPECT_EQ(questions()[0].first, "Continue");
    EXPECT_TRUE(alerts().empty());
    // The remembered paths: the folder chosen; the next part dialogs start at the merged file.
    EXPECT_EQ(textOf(targetFolder), target);
    EXPECT_EQ(textOf(sourcePath), target);
}

// Whatever ends a merge before the file is whole leaves nothing in the
// target folder, and a file of the merged name keeps its bytes.
TEST_F(GigaMerge, AnUnfinishedMergeLeavesNothingAndAnExistingFileKeepsItsBytes)
{
    splitLibrary(3);
    makeFile(partPath(9), "RIFF");
    struct Case
    {
        const char* what;
        std::vector<std::string> parts;
        std::vector<std::string> alerts;
    } cases[] = {
        {"part 2 dialog cancelled", {""}, {}},
        {"part 3 dialog cancelled", {partPath(2), ""}, {}},
        {"part 2 missing", {source + "/gone_H2.gi!"}, {kWriteError}},
        {"part 2 a folder", {source}, {kWriteError}},
        {"the first part again", {partPath(1)}, {kWriteError}},
        {"part 2 twice", {partPath(2), partPath(2)}, {kWriteError}},
        {"too few parts", {partPath(2), partPath(9), ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        questions().clear();
        EXPECT_EQ(merge(partPath(1), c.parts), nullptr);
        EXPECT_TRUE(listing(target).empty());
        EXPECT_EQ(alerts(), c.alerts);
        EXPECT_EQ(context.result, nullptr);
    }

    questions().clear();
    makeFile(target + "/lib.gig", "mine");
    EXPECT_EQ(merge(partPath(1), {partPath(2), partPath(3)}), nullptr);
    EXPECT_EQ(readFile(target + "/lib.gig"), "mine");
    EXPECT_EQ(listing(target), std::vector<std::string>{"lib.gig"});
    EXPECT_EQ(alerts(), std::vector<std::string>{kOpenError});

    // The free-space question answered Cancel: nothing is begun.
    ::unlink((target + "/lib.gig").c_str());
    questions().clear();
    answers() = {2};
    EXPECT_EQ(merge(partPath(1), {partPath(2), partPath(3)}), nullptr);
    EXPECT_TRUE(listing(target).empty());
    EXPECT_EQ(asked().back().kind, 4);
}

// A merge that was killed leaves its hidden file unlocked; the next merge
// into that folder removes it, but not one that a running merge holds, one
// just made, nor a file of another name.
TEST_F(GigaMerge, AMergeRemovesTheFilesOfKilledMergesOnly)
{
    const std::string original = splitLibrary(1);
    const struct
    {
        const char* name;
        bool old;
        bool locked;
        bool removed;
    } cases[] = {
        {".gig-merge-aB3xYz", true, false, true},
        {".gig-merge-Q1w2E3", true, true, false}, // another merge at work
        {".gig-merge-n0wish", false, false, false},
        {".gig-merge-long123", true, false, false},
        {"gig-merge-aB3xYz", true, false, false},
    };
    std::vector<int> held;
    for (const auto& c : cases) {
        const std::string file = target + "/" + c.name;
        makeFile(file, original);
        if (c.old) {
            const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
        if (c.locked) {
            held.push_back(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(held.back(), LOCK_EX), 0);
        }
    }
    ASSERT_TRUE(merge(partPath(1), {}));
    EXPECT_TRUE(readFile(target + "/lib.gig") == original);
    for (const auto& c : cases)
        EXPECT_EQ(::access((target + "/" + c.name).c_str(), F_OK) == 0, !c.removed) << c.name;
    for (int fd : held)
        ::close(fd);
}

// A first part that is the whole file ends the merge with success; a last
// part holding more than announced adds nothing past the announced size.
TEST_F(GigaMerge, TheAnnouncedSizeEndsTheMerge)
{
    const std::string original = splitLibrary(1);
    ASSERT_TRUE(merge(partPath(1), {}));
    EXPECT_TRUE(readFile(target + "/lib.gig") == original);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(asked().size(), 1u); // the folder only

    ::unlink((target + "/lib.gig").c_str());
    const std::string again = splitLibrary(2); // libgig gives each file ids of its own
    makeFile(partPath(2), readFile(partPath(2)) + "trailing bytes");
    ASSERT_TRUE(merge(partPath(1), {partPath(2)}));
    EXPECT_TRUE(readFile(target + "/lib.gig") == again);
}

TEST_F(GigaMerge, OnlyARiffFirstPartWithOneOfTheTwoSpellingsIsAccepted)
{
    const std::string original = splitLibrary(1);
    struct Case
    {
        std::string name;
        std::string bytes;
        int64_t answer;
    } cases[] = {
        {"lib_H1.GI!", original, int64_t(original.size())},
        {"lib_H1.gi!", original, int64_t(original.size())},
        {"lib_h1.gi!", original, GigaJoiner::kWrongName},
        {"lib_H1.Gi!", original, GigaJoiner::kWrongName},
        {"lib_H2.gi!", original, GigaJoiner::kWrongName},
        {"lib.gi!", original, GigaJoiner::kWrongName},
        {"lib_H1.gi!.bak", original, GigaJoiner::kWrongName},
        {"text_H1.gi!", "just some text that is long enough", GigaJoiner::kNotRiff},
        {"short_H1.gi!", "RIFF", GigaJoiner::kNotRiff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = source + "/" + c.name;
        makeFile(path, c.bytes);
        GigaJoiner joiner;
        joiner.init();
        EXPECT_EQ(joiner.openFirstPart(path.c_str()), c.answer);
        ::unlink(path.c_str());
    }
    GigaJoiner joiner;
    EXPECT_EQ(joiner.openFirstPart((source + "/none_H1.gi!").c_str()), GigaJoiner::kCannotOpen);

    // Through the merge: upper case gives lib.gig, lower-case h and no RIFF are refused.
    makeFile(source + "/lib_H1.GI!", original);
    ASSERT_TRUE(merge(source + "/lib_H1.GI!", {}));
    EXPECT_TRUE(readFile(target + "/lib.gig") == original);
    for (const char* refused : {"lib_h1.gi!", "text_H1.gi!"}) {
        makeFile(source + "/" + refused, refused == std::string("lib_h1.gi!") ? original : "not a RIFF file");
        questions().clear();
        asked().clear();
        EXPECT_EQ(merge(source + "/" + refused, {}), nullptr);
        EXPECT_EQ(alerts(), std::vector<std::string>{kWrongFile});
        EXPECT_TRUE(asked().empty()); // no folder asked for
    }
    EXPECT_EQ(listing(target), std::vector<std::string>{"lib.gig"});
}

// The merged file being written, or a link to an earlier part, is no part.
TEST_F(GigaMerge, TheMergedFileAndEarlierPartsAreRefusedAsParts)
{
    const std::string original = splitLibrary(3);
    ASSERT_EQ(::symlink(partPath(1).c_str(), (source + "/link_H2.gi!").c_str()), 0);
    GigaJoiner joiner;
    joiner.init();
    ASSERT_EQ(joiner.openFirstPart(partPath(1).c_str()), int64_t(original.size()));
    joiner.setTargetFolder(target.c_str());
    ASSERT_TRUE(joiner.ensureOutput());
    const std::vector<std::string> begun = listing(target);
    ASSERT_EQ(begun.size(), 1u);
    EXPECT_EQ(begun[0].rfind(".gig-merge-", 0), 0u) << begun[0]; // hidden until whole
    while (joiner.copyBlock()) {
    }
    EXPECT_EQ(joiner.nextPart(), 2);
    EXPECT_FALSE(joiner.openPart((target + "/" + begun[0]).c_str()));
    EXPECT_FALSE(joiner.openPart((source + "/link_H2.gi!").c_str()));
    EXPECT_TRUE(joiner.openPart(partPath(2).c_str()));
    joiner.closeAll();
    EXPECT_TRUE(listing(target).empty());
}

// A file of the merged name made while the merge runs is not replaced either.
TEST_F(GigaMerge, AFileMadeMeanwhileKeepsItsBytesAndTheMergeFails)
{
    const std::string original = splitLibrary(1);
    GigaJoiner joiner;
    joiner.init();
    ASSERT_EQ(joiner.openFirstPart(partPath(1).c_str()), int64_t(original.size()));
    joiner.setTargetFolder(target.c_str());
    ASSERT_TRUE(joiner.ensureOutput());
    makeFile(target + "/lib.gig", "theirs");
    while (joiner.copyBlock()) {
    }
    EXPECT_EQ(joiner.nextPart(), GigaJoiner::kFailed);
    EXPECT_TRUE(joiner.hasFailed());
    EXPECT_EQ(readFile(target + "/lib.gig"), "theirs");
    EXPECT_EQ(listing(target), std::vector<std::string>{"lib.gig"});
}

TEST_F(GigaMerge, TheTargetFolderGetsASeparatorAndNoFirstPartAsksForOne)
{
    GigaJoiner joiner;
    joiner.setTargetFolder("/srv/lib");
    EXPECT_EQ(joiner.getTargetFolder(), "/srv/lib/");
    joiner.setTargetFolder("/srv/lib/");
    EXPECT_EQ(joiner.getTargetFolder(), "/srv/lib/");

    // Without a path the first part is asked for, at the remembered source path.
    const std::string original = splitLibrary(1);
    chosen() = {partPath(1), target};
    context.targetFolder = &targetFolder;
    context.sourcePath = &sourcePath;
    ASSERT_TRUE(mergeGigaParts(context, nullptr));
    ASSERT_FALSE(asked().empty());
    EXPECT_EQ(asked()[0].type, "Giga File _H1");
    EXPECT_TRUE(readFile(target + "/lib.gig") == original);
    chosen() = {""};
    EXPECT_EQ(mergeGigaParts(context, nullptr), nullptr);
    EXPECT_EQ(context.result, nullptr); // the last result released
}

// A file of 3 GB: the bar's range is the hook's scale of it, not its low 32 bits.
TEST_F(GigaMerge, TheProgressOfAFileBeyondTheBarsRangeIsScaled)
{
    std::string first = "RIFF";
    const uint32_t announced = 0xC0000000u - 8;
    for (int shift = 0; shift < 32; shift += 8)
        first += char(uint8_t(announced >> shift));
    first.resize(65536 + 100, 'x');
    makeFile(partPath(1), first);
    int32_t minimum = -1, maximum = -1, value = -1;
    whileAsking() = [&] {
        if (UProgressDialog* d = openProgressDialog())
            if (UValue* bar = d->getValues().getValue("progress")) {
                minimum = bar->getMin();
                maximum = bar->getMax();
                value = bar->getValue();
            }
    };
    EXPECT_EQ(merge(partPath(1), {""}), nullptr); // part 2 not given
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, int32_t(0xC0000000u / 10));
    EXPECT_EQ(value, (65536 + 100) / 10);
    EXPECT_TRUE(listing(target).empty());
    ASSERT_FALSE(questions().empty());
    EXPECT_EQ(questions()[0].text.rfind("This file needs 3072.0 MB of free space", 0), 0u) << questions()[0].text;
}

// Run in a process of its own by the next test: writes beyond a limit fail
// as on a full disk.
TEST_F(GigaMerge, DISABLED_WriteLimitChild)
{
    const char* folder = std::getenv("GIGA_TEST_PARTS");
    const char* into = std::getenv("GIGA_TEST_TARGET");
    ASSERT_TRUE(folder && into);
    source = folder;
    target = into;
    testsupport::FileSizeLimit limit(40000);
    EXPECT_EQ(merge(partPath(1), {partPath(2), partPath(3)}), nullptr);
    EXPECT_EQ(alerts(), std::vector<std::string>{kWriteError});
}

// Parts on the target's volume are copied by the kernel, parts from another
// volume through the buffer: both stop at the limit.
TEST_F(GigaMerge, AWriteLimitShowsTheWritingErrorAndLeavesNoFile)
{
    for (bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "parts on another volume" : "parts on the target's volume");
        if (elsewhere && !useOtherVolume())
            continue;
        const std::string original = splitLibrary(3);
        ASSERT_GT(original.size(), 60000u); // the child writes at most 40000 bytes
        EXPECT_EQ(testsupport::runOwnTests("GigaMerge.DISABLED_WriteLimitChild",
                                           {"GIGA_TEST_PARTS=" + source, "GIGA_TEST_TARGET=" + target}),
                  0);
        EXPECT_TRUE(listing(target).empty());
    }
}

TEST_F(GigaMerge, PartsFromAnotherVolumeMergeThroughTheBuffer)
{
    if (!useOtherVolume())
        GTEST_SKIP() << "no second volume (/dev/shm) to read the parts from";
    const std::string original = splitLibrary(3);
    ASSERT_TRUE(merge(partPath(1), {partPath(2), partPath(3)}));
    EXPECT_TRUE(readFile(target + "/lib.gig") == original);
    EXPECT_EQ(listing(target), std::vector<std::string>{"lib.gig"});
}

TEST_F(GigaMerge, TheNodeOffersTheMergeOnlyAndNeedsTheImportPage)
{
    splitLibrary(1);
    // The kind's node class as the plug-in's start-up installs it, given back after.
    const FileNode::FileTypeDesc before = *FileNode::getFileKind(FileNode::kGigaFirstPart);
    registerMultiGigaFileKind();
    BrowserNode* node = FileNode::createNodeForPath(nullptr, FNPath(partPath(1).c_str(), kPathFile));
    ASSERT_TRUE(node);
    EXPECT_STREQ(node->getClassName(), "MultiGigaFileNode");
    for (const char* name : {"MultiGigaFileNode", "FileNode", "BrowserNode", "CmObject"})
        EXPECT_TRUE(node->isTypeOf(name)) << name;
    UContextMenu menu("Popup Menu", nullptr);
    node->appendContextMenu(&menu);
    ASSERT_EQ(menu.getMenu()->countEntries(), 1);
    EXPECT_STREQ(menu.getMenu()->getItem(0)->getTitle(), "Merge multiple Giga files ...");
    EXPECT_EQ(menu.getMenu()->getItem(0)->getTag(), MultiGigaFileNode::kMergeTag);

    // Without the import page under its root the command does nothing.
    FMessage select("MenuSelect");
    select.setIntAttribute("Tag", MultiGigaFileNode::kMergeTag);
    EXPECT_EQ(node->notify(select), 1);
    FMessage other("MenuSelect");
    other.setIntAttribute("Tag", 101);
    EXPECT_EQ(node->notify(other), 0);
    EXPECT_TRUE(asked().empty());
    EXPECT_TRUE(listing(target).empty());
    auto* copy = static_cast<BrowserNode*>(node->clone());
    EXPECT_STREQ(copy->getClassName(), "MultiGigaFileNode");
    EXPECT_EQ(textOf(*copy->getPath()), partPath(1));
    copy->removeReference();
    node->removeReference();
    FileNode::setFileKindFactory(FileNode::kGigaFirstPart, before.factory, before.check);
}

} // namespace gigamergetest
