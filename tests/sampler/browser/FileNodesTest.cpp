// File, folder and drive nodes over a folder the test makes: the listing
// (hidden entries, links, a FIFO, names with quotes and case twins), the
// trash of each volume and the question before deleting for good, New
// Folder's unique names, Rename that never replaces, drives named by kind and
// label, and Shift-drops that move within a volume and copy across, with the
// media database following.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FUrl.h"
#include "framework/gui/window/UController.h"
#include "platform/Volumes.h"
#include "platform/gui/Keys.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/files/IVstFileSystem.h"
#include "tests/sampler/browser/BrowserPageSupport.h"
#include "tests/sampler/content/ContentTestSupport.h"
#include "tests/support/DialogDriver.h"

namespace filenodestest {

using namespace browserpage;

class FileNodes : public PageFixture
{
protected:
    void menuCommand(BrowserNode* node, int32_t number)
    {
        FMessage select("MenuSelect");
        select.setIntAttribute("Tag", number);
        EXPECT_EQ(node->notify(select), 1);
    }
    // Types into the next text dialog and presses Enter.
    static void answerTextDialog(const std::string& typed)
    {
        dialogtest::drive({[typed] {
            if (!typed.empty())
                dialogtest::type(typed);
            dialogtest::key(platform::VK_RETURN);
        }});
    }
};

TEST_F(FileNodes, AFolderListsFoldersFirstInAStableOrderAndAtOnce)
{
    for (const char* name : {"quote\"s.wav", "50%.wav", "_under.wav", "Case.wav", "case.wav", ".hidden.wav",
                             "notes.xyz"})
        makeFile(top + "/" + name, "x");
    ::mkdir((top + "/real").c_str(), 0777);
    ::mkdir((top + "/a").c_str(), 0777);
    ::mkdir((top + "/locked").c_str(), 0);
    ::mkdir((top + "/.hidden").c_str(), 0777);
    ASSERT_EQ(::symlink("real", (top + "/linked").c_str()), 0);
    ASSERT_EQ(::symlink("../a", (top + "/a/b").c_str()), 0); // a/b is a again
    ASSERT_EQ(::symlink("gone", (top + "/broken.wav").c_str()), 0);
    ASSERT_EQ(::mkfifo((top + "/x.zgr").c_str(), 0600), 0);

    openPage();
    const std::vector<std::string> expected = {"a",          "linked",   "locked",   "real",        "50%.wav",
                                               "_under.wav", "Case.wav", "case.wav", "quote\"s.wav", "x.zgr"};
    EXPECT_EQ(titles(folder), expected);
    // A linked folder is a folder; a kind without a node class of its own gets a plain file node.
    EXPECT_TRUE(cmCast<FolderNode>(nodeOf(child(folder, "linked"))));
    EXPECT_STREQ(nodeOf(child(folder, "x.zgr"))->getClassName(), "FileNode");
    EXPECT_STREQ(nodeOf(child(folder, "x.zgr"))->getTypeName(), "Zero-X Groove File");
    EXPECT_TRUE(tree->setExpanded(child(folder, "a"), true));
    EXPECT_EQ(titles(child(folder, "a")), std::vector<std::string>{"b"});
    ::chmod((top + "/locked").c_str(), 0700);
}

TEST_F(FileNodes, TenThousandFilesInOneFolderAllList)
{
    for (int32_t i = 0; i < 10000; ++i)
        makeFile(top + "/s" + std::to_string(i) + ".wav", "");
    openPage();
    EXPECT_EQ(folder->countChildren(false), 10000);
    EXPECT_STREQ(nodeOf(folder->getFirstChild())->getName().text(), "s0.wav");
    EXPECT_STREQ(nodeOf(folder->getLastChild())->getName().text(), "s9999.wav");
}

TEST_F(FileNodes, DeletedItemsGoToTheTrashOfTheirOwnVolume)
{
    // /dev/shm is another volume than the test's folder.
    struct stat shm {}, here {};
    ASSERT_EQ(::stat("/dev/shm", &shm), 0);
    ASSERT_EQ(::stat(top.c_str(), &here), 0);
    ASSERT_NE(shm.st_dev, here.st_dev);
    // That volume's trash is every process's: a folder and a name of this
    // test's own keep another run of it (or what a failed one left) apart.
    const testsupport::TempDir stick("/dev/shm/browser-XXXXXX");
    const std::string other = stick.path();
    const std::string otherTrash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    const std::string otherName = "stick-" + other.substr(other.size() - 6) + ".wav";
    struct Removed
    {
        const std::string &trash, &name;
        ~Removed()
        {
            ::unlink((trash + "/files/" + name).c_str());
            ::unlink((trash + "/info/" + name + ".trashinfo").c_str());
        }
    } removed{otherTrash, otherName};

    struct Case
    {
        std::string folder, name, trash;
    } cases[] = {
        {top, "one 100%.wav", dir.path() + "/data/Trash"},
        {other, otherName, otherTrash},
    };
    for (const Case& c : cases) {
        top = c.folder;
        makeFile(top + "/" + c.name, "bytes");
        addRow(top + "/" + c.name);
        ASSERT_TRUE(hasRow(top + "/" + c.name));
        openPage();
        BrowserNode* node = nodeOf(child(folder, c.name.c_str()));
        ASSERT_TRUE(node) << c.name;
        controller->removeNode(node, true);
        ASSERT_EQ(questions().size(), 1u);
        EXPECT_EQ(questions()[0].text, "Do you really want to delete " + c.name + " from disk?");
        EXPECT_FALSE(exists(top + "/" + c.name));
        EXPECT_EQ(readFile(c.trash + "/files/" + c.name), "bytes") << c.trash;
        const std::string info = readFile(c.trash + "/info/" + c.name + ".trashinfo");
        EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
        EXPECT_FALSE(child(folder, c.name.c_str()));
        EXPECT_FALSE(hasRow(top + "/" + c.name));
        questions().clear();
        closePage();
    }
    EXPECT_NE(readFile(otherTrash + "/info/" + otherName + ".trashinfo").find("Path=" + other.substr(9) + "/"),
              std::string::npos); // relative to the volume's top folder
}

TEST_F(FileNodes, WhatNoTrashTakesIsDeletedForGoodOnlyWhenTheUserSaysSo)
{
    // A trash that cannot be made: its folder would lie below a file.
    makeFile(dir.path() + "/plain", "");
    ::setenv("XDG_DATA_HOME", (dir.path() + "/plain/data").c_str(), 1);
    makeFile(top + "/keep.wav", "k");
    ::mkdir((top + "/sub").c_str(), 0777);
    makeFile(top + "/sub/inner.wav", "i");
    openPage();
    CmLinkedList nodes, deleted, rest;
    nodes.setOwnership(CmContainer::kShared);
    deleted.setOwnership(CmContainer::kShared);
    rest.setOwnership(CmContainer::kShared);
    nodes.add(nodeOf(child(folder, "keep.wav")));
    nodes.add(nodeOf(child(folder, "sub")));
    nodeOf(child(folder, "keep.wav"))->deleteFromDisk(nodes, deleted, rest);
    ASSERT_EQ(questions().size(), 2u);
    EXPECT_EQ(questions()[0].text, "Do you really want delete 2 items from disk?");
    EXPECT_EQ(questions()[1].first, "Keep"); // what a headless run answers
    EXPECT_NE(questions()[1].text.find(top + "/sub\n"), std::string::npos);
    EXPECT_EQ(deleted.count(), 0);
    EXPECT_EQ(rest.count(), 0);
    EXPECT_TRUE(exists(top + "/keep.wav"));

    answers() = {1, 2};
    nodeOf(child(folder, "keep.wav"))->deleteFromDisk(nodes, deleted, rest);
    EXPECT_EQ(deleted.count(), 2);
    EXPECT_FALSE(exists(top + "/keep.wav"));
    EXPECT_FALSE(exists(top + "/sub"));
}

// A file's information text: its name and size; an entry of a mounted
// content archive the same from the archive; folders and unmounted
// archives have none.
TEST_F(FileNodes, TheInformationTextNamesTheFileAndItsSize)
{
    makeFile(top + "/one.wav", std::string(2048, 'x'));
    auto fileSystem = std::make_unique<FVstFileSystem>();
    FVstFileSystem::setInstance(fileSystem.get());
    setVstFileSystem(fileSystem.get());
    const std::string archiveFile = dir.path() + "/lib.kvb";
    ASSERT_TRUE(contenttest::packArchive(
        archiveFile, dir.path() + "/src",
        {{"archive.xml", contenttest::descriptionXml(contenttest::kGuidA, "Lib", "Lib")},
         {"Kits/one.rex", std::string(3000, 'r')}}));
    FString token;
    {
        contenttest::Held<FNPath> path(new FNPath(archiveFile.c_str(), kPathFile));
        ASSERT_TRUE(fileSystem->mountArchive(path.get(), token, false));
    }
    const std::string url = std::string("archive://") + token.text();
    struct Case
    {
        const char* what;
        FPath* path;
        bool answered;
        std::string text;
    };
    const std::vector<Case> cases{
        {"a file", new FNPath((top + "/one.wav").c_str(), kPathFile), true, "one.wav\n2.00 KB"},
        {"a folder", new FNPath(top.c_str(), kPathFolder), false, ""},
        {"an archive entry", new FUrl((url + "/Kits/one.rex").c_str()), true, "one.rex\n2.93 KB"},
        {"a name the archive lacks", new FUrl((url + "/Kits/gone.rex").c_str()), true, "gone.rex"},
        {"an archive not mounted", new FUrl("archive://00000000000000000000000000000000/Kits/one.rex"), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FString text;
        EXPECT_EQ(FileNodeOps::getInfoText(c.path, text), c.answered);
        if (c.answered)
            EXPECT_EQ(std::string(text.text()), c.text);
        c.path->removeReference();
    }
    setVstFileSystem(nullptr);
    FVstFileSystem::setInstance(nullptr);
}

TEST_F(FileNodes, NewFolderTwiceGivesANumberedName)
{
    openPage();
    for (const char* expected : {"New Folder", "New Folder-01"}) {
        answerTextDialog("");
        menuCommand(nodeOf(folder), FileNodeOps::kNewFolder);
        EXPECT_TRUE(exists(top + "/" + expected)) << expected;
        EXPECT_TRUE(child(folder, expected)) << expected;
    }
    // A name taken meanwhile by something else (here a file, which the
    // proposal does not see) gets the next number instead.
    makeFile(top + "/Taken", "file");
    answerTextDialog("Taken");
    menuCommand(nodeOf(folder), FileNodeOps::kNewFolder);
    EXPECT_EQ(readFile(top + "/Taken"), "file");
    EXPECT_TRUE(child(folder, "Taken-01"));
    struct stat made {};
    EXPECT_TRUE(::stat((top + "/Taken-01").c_str(), &made) == 0 && S_ISDIR(made.st_mode));

    // From a file node the folder goes beside the file.
    makeFile(top + "/f.wav", "");
    controller->refreshNode(nodeOf(folder));
    answerTextDialog("Beside");
    menuCommand(nodeOf(child(folder, "f.wav")), FileNodeOps::kNewFolder);
    EXPECT_TRUE(exists(top + "/Beside"));
    EXPECT_TRUE(child(folder, "Beside"));
}

TEST_F(FileNodes, RenameNeverReplacesAnExistingFile)
{
    makeFile(top + "/a.wav", "A");
    makeFile(top + "/b.wav", "B");
    addRow(top + "/a.wav");
    openPage();
    BrowserNode* a = nodeOf(child(folder, "a.wav"));
    answerTextDialog("b.wav");
    menuCommand(a, FileNodeOps::kRename);
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(questions()[0].text, "Could not rename file.\nA file or folder of that name exists already.");
    EXPECT_EQ(readFile(top + "/a.wav"), "A");
    EXPECT_EQ(readFile(top + "/b.wav"), "B");
    EXPECT_STREQ(a->getName().text(), "a.wav");

    answerTextDialog("c.wav");
    menuCommand(a, FileNodeOps::kRename);
    EXPECT_EQ(readFile(top + "/c.wav"), "A");
    EXPECT_STREQ(a->getName().text(), "c.wav");
    EXPECT_FALSE(hasRow(top + "/a.wav"));
    EXPECT_TRUE(hasRow(top + "/c.wav"));
}

// Volumes from a mount table of the test's: "/", and the folder "other" as a second one.
class TwoVolumes : public FileNodes
{
protected:
    void SetUp() override
    {
        FileNodes::SetUp();
        otherVolume = dir.path() + "/other";
        ::mkdir(otherVolume.c_str(), 0777);
        table = dir.path() + "/mountinfo";
        makeFile(table, "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:17 / " + otherVolume +
                             " rw - ext4 /dev/sdb1 rw\n3 1 8:33 / /media/teststick rw - vfat " + dir.path() +
                             "/sdc1 rw\n");
        platform::setMountTableFile(table.c_str());
    }
    void TearDown() override
    {
        platform::setMountTableFile(nullptr);
        platform::setLabelFolder(nullptr);
        if (UController* c = UController::getInstance())
            c->setModifier(kModifierShift, false);
        FileNodes::TearDown();
    }
    std::string otherVolume, table;
};

TEST_F(TwoVolumes, DrivesShowTheirKindUntilOpenedThenTheirLabel)
{
    makeFile(dir.path() + "/sdc1", "");
    ::mkdir((dir.path() + "/labels").c_str(), 0777);
    ASSERT_EQ(::symlink((dir.path() + "/sdc1").c_str(), (dir.path() + "/labels/MY\\x20STICK").c_str()), 0);
    platform::setLabelFolder((dir.path() + "/labels").c_str());
    DriveNode drive(nullptr, new FNPath("/media/teststick", kPathFolder));
    EXPECT_STREQ(drive.getName().text(), "/media/teststick (Removable Drive)");
    EXPECT_STREQ(drive.getTypeName(), "Drive");
    CmLinkedList list;
    drive.getSubNodes(list);
    EXPECT_STREQ(drive.getName().text(), "/media/teststick (My stick)");
    // A folder that is no volume's top keeps its name.
    FolderNode plain(nullptr, new FNPath(top.c_str(), kPathFolder));
    EXPECT_STREQ(plain.getName().text(), "top");
}

TEST_F(TwoVolumes, ShiftDropsMoveWithinAVolumeAndCopyAcrossNeverReplacing)
{
    ::mkdir((top + "/dest").c_str(), 0777);
    makeFile(top + "/moved.wav", "M");
    makeFile(top + "/kept.wav", "new");
    makeFile(top + "/dest/kept.wav", "old");
    addRow(top + "/moved.wav");
    ::setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    openPage();
    auto* dest = cmCast<FolderNode>(nodeOf(child(folder, "dest")));
    ASSERT_TRUE(dest);
    BrowserNode* moved = nodeOf(child(folder, "moved.wav"));

    EXPECT_FALSE(dest->canDrop(moved)); // Shift not held
    UController::getInstance()->setModifier(kModifierShift, true); // as the drag hands it over
    EXPECT_TRUE(dest->canDrop(moved));
    UController::getInstance()->setModifier(kModifierShift, false);

    // A cancelled drop changes nothing, not even the setting.
    CmLinkedList items;
    items.setOwnership(CmContainer::kShared);
    items.add(moved);
    answers() = {2};
    dontAskAgain() = true;
    EXPECT_TRUE(dest->dropItems(items));
    int32_t dontAsk = -1;
    EXPECT_FALSE(getDefaultPool()->findInt("browser", "DontAskForMove", dontAsk) && dontAsk == 1);
    EXPECT_TRUE(exists(top + "/moved.wav"));
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(questions()[0].text, "Do you want to move these file(s)/folder(s) into\n" + top + "/dest:\n\n" + top +
                                       "/moved.wav\n");

    // Within one volume: a move; the node, its entry and its row follow.
    dontAskAgain() = false;
    EXPECT_TRUE(dest->dropItems(items));
    EXPECT_EQ(readFile(top + "/dest/moved.wav"), "M");
    EXPECT_FALSE(exists(top + "/moved.wav"));
    EXPECT_STREQ(moved->getPath()->getFullPathText().text(), (top + "/dest/moved.wav").c_str());
    EXPECT_FALSE(child(folder, "moved.wav"));
    EXPECT_TRUE(child(child(folder, "dest"), "moved.wav"));
    EXPECT_TRUE(hasRow(top + "/dest/moved.wav"));
    EXPECT_FALSE(hasRow(top + "/moved.wav"));

    // An existing target is never replaced: the failure is listed.
    questions().clear();
    CmLinkedList clash;
    clash.setOwnership(CmContainer::kShared);
    clash.add(nodeOf(child(folder, "kept.wav")));
    EXPECT_TRUE(dest->dropItems(clash));
    EXPECT_EQ(readFile(top + "/dest/kept.wav"), "old");
    EXPECT_EQ(readFile(top + "/kept.wav"), "new");
    ASSERT_EQ(questions().size(), 2u);
    EXPECT_EQ(questions()[1].text,
              "These file(s) or folder(s) could not be moved into\n" + top + "/dest:\n\n" + top + "/kept.wav\n");

    // From another volume: a copy, and with "DontAskForMove" no question.
    getDefaultPool()->setInt("browser", "DontAskForMove", 1);
    questions().clear();
    makeFile(otherVolume + "/far.wav", "F");
    FileNode far(nullptr, new FNPath((otherVolume + "/far.wav").c_str(), kPathFile));
    CmLinkedList across;
    across.setOwnership(CmContainer::kShared);
    across.add(&far);
    EXPECT_TRUE(dest->dropItems(across));
    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(readFile(top + "/dest/far.wav"), "F");
    EXPECT_EQ(readFile(otherVolume + "/far.wav"), "F");
    EXPECT_TRUE(child(child(folder, "dest"), "far.wav"));
    for (const auto& item : std::filesystem::directory_iterator(top + "/dest"))
        EXPECT_NE(item.path().filename().string().rfind(".copy-", 0), 0u) << "a temporary copy was left";
}

} // namespace filenodestest
