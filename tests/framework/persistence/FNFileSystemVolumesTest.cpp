/*
 * Checks how FNFileSystem sees volumes by giving the platform layer a mount table and a label
 * folder from a temporary directory, so the expected drives do not depend on the machine. Names,
 * permissions, sizes and links are tested on real files in the same directory. Table and label
 * settings live outside the fixture, so they are set per test and cleared afterwards. For
 * notifications the order matters: a listener starts the watch, the table is rewritten,
 * checkVolumes compares it and posts messages, and deliverMessages brings them to the listeners.
 */
#include "tests/support/SourcePath.h"
#include "framework/persistence/FNFileSystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FString.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "platform/Volumes.h"
#include "tests/support/TempHome.h"

namespace fnfilesystemvolumestest {

namespace {

std::string fixture(const char* name)
{
    return testsupport::sourcePath("tests/fixtures/mountinfo/") + name;
}

// Null gets a visible text of its own, so a message that carries no path can be told from one with
// an empty path.
std::string textOf(const FPath* path)
{
    if (path == nullptr)
        return "<null>";
    FString text;
    path->getFullPath(text);
    return text.text();
}

// The output stream is a temporary and closes at the end of the statement, so a following
// checkVolumes reads the complete table.
void copyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from);
    std::ofstream(to) << in.rdbuf();
}

// Each test reads the mount table from its own copy of a fixture.
class VolumeTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    FNFileSystem system;
    // Built from dir, so it has to be declared after it: members are initialized in the order of
    // declaration.
    std::string table = dir.path() + "/mountinfo";

    // Points to a folder that is never made, so labels of the real machine cannot replace the
    // expected names.
    void SetUp() override { platform::setLabelFolder(at("no-labels").c_str()); }
    // Works on a copy so that a test can overwrite the table while it is being watched and leave
    // the fixture file as it is.
    void useTable(const char* name)
    {
        copyFile(fixture(name), table);
        platform::setMountTableFile(table.c_str());
    }
    void useTableText(const std::string& text)
    {
        std::ofstream(table) << text;
        platform::setMountTableFile(table.c_str());
    }
    // Runs even after a failed ASSERT, and before the temporary folder is destroyed, so no later
    // test is left with a table path into a folder that is gone.
    void TearDown() override
    {
        platform::setMountTableFile(nullptr);
        platform::setLabelFolder(nullptr);
    }
    std::string at(const std::string& name) const { return dir.path() + "/" + name; }
};

TEST_F(VolumeTest, DriveFlagsAndNamesFollowTheVolumeThatHoldsThePath)
{
    useTable("desktop.txt");
    struct Case
    {
        const char* path;
        int32_t flags;
        // Null stands for a kind without a name of its own. For such paths getVolumeName must
        // return false and leave the text empty.
        const char* name;
    } cases[] = {
        {"/media/anna/MY STICK/take.wav", kDriveRemovable, "Removable Drive"},
        {"/run/media/anna/DISC/track", kDriveCdRom, "Compact Disc"},
        {"/mnt/share/a/b", kDriveRemote, "Network Drive"},
        {"/home/anna/remote/x", kDriveRemote, "Network Drive"},
        {"/home/anna/song.wav", kDriveFixed, "Harddisk"},
        {"/tmp/nothing-here/x", kDriveRamDisk, nullptr},
        {"/proc/self/status", kDriveUnknown, nullptr},
        {"relative.wav", kDriveRemote, "Network Drive"}, // no volume holds it
    };
    for (const Case& c : cases) {
        FNPath path(c.path, kPathFile);
        // The deepest mount point above a path decides: /home/anna/song.wav belongs to /home and
        // is fixed, while /home/anna/remote/x lies under the nearer mount /home/anna/remote and is
        // remote.
        EXPECT_EQ(system.getDriveFlags(&path), c.flags) << c.path;
        const char* name = system.getDriveTypeName(c.flags);
        EXPECT_STREQ(name, c.name) << c.path;
        FString volume;
        EXPECT_EQ(system.getVolumeName(&path, volume), c.name != nullptr) << c.path;
        // No labels are available here, so the volume name falls back to the name of the drive
        // type.
        EXPECT_STREQ(volume.text(), c.name != nullptr ? c.name : "") << c.path;
    }
    FPath foreign("/home/x", kPathFile);
    EXPECT_EQ(system.getDriveFlags(&foreign), kDriveUnknown);
    EXPECT_EQ(system.getDriveFlags(nullptr), kDriveUnknown);
}

TEST_F(VolumeTest, ALabelNamesTheVolume)
{
    // An ordinary file plays the part of the device. The label link points to it and the second
    // table line names it as the mount source; that match ties the label to the volume.
    std::ofstream(at("sdb1")) << "";
    ASSERT_EQ(::mkdir(at("labels").c_str(), 0700), 0);
    // The link name holds the space as the four characters \x20, the way udev writes labels. The
    // result shows two steps: the escape is decoded, and the capitals of "MY STICK" are turned
    // into "My stick".
    ASSERT_EQ(::symlink(at("sdb1").c_str(), at("labels/MY\\x20STICK").c_str()), 0);
    platform::setLabelFolder(at("labels").c_str());
    useTableText("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                 "2 1 8:17 / /media/anna/stick rw - vfat " + at("sdb1") + " rw\n");
    FNPath onStick("/media/anna/stick/a.wav", kPathFile);
    FString name;
    EXPECT_TRUE(system.getVolumeName(&onStick, name));
    EXPECT_STREQ(name.text(), "My stick");
}

TEST_F(VolumeTest, CollectDrivesListsVolumesOfTheAskedKinds)
{
    useTable("desktop.txt");
    auto collect = [&](int32_t filter) {
        CmLinkedList drives;
        // The list owns the paths put into it, so they go away with it when the lambda returns.
        // Their text is copied out first. The iterator is a separate object and has to be deleted
        // by hand.
        drives.setOwnership(CmContainer::kOwned);
        EXPECT_TRUE(system.collectDrives(drives, filter));
        std::vector<std::string> texts;
        CmIterator* it = drives.newIterator();
        while (!it->done()) {
            auto* path = static_cast<FPath*>(it->next());
            EXPECT_EQ(path->getKind(), kPathFolder);
            texts.push_back(textOf(path));
        }
        delete it;
        return texts;
    };
    // RAM disks such as /tmp belong to the full list, but /proc, whose drive flags are unknown,
    // does not appear even when all kinds are asked for.
    EXPECT_EQ(collect(kDriveAll),
              (std::vector<std::string>{"/", "/boot/efi", "/home", "/tmp", "/media/anna/MY STICK",
                                        "/run/media/anna/DISC", "/mnt/share", "/home/anna/remote", "/mnt/backup"}));
    // The kinds are bit flags and can be combined; a volume is listed if it is of one of them.
    EXPECT_EQ(collect(kDriveRemovable | kDriveCdRom),
              (std::vector<std::string>{"/media/anna/MY STICK", "/run/media/anna/DISC"}));

    // A file mounted in place of another (a container's /etc/hosts) is no volume.
    std::ofstream(at("hosts")) << "";
    // The folder must really exist, because a table line does not say whether its mount point is a
    // file or a folder. Both mounts show part of another file system, but just the folder counts
    // as a volume.
    ASSERT_EQ(::mkdir(at("data").c_str(), 0700), 0);
    useTableText("1 0 254:0 / / rw - overlay overlay rw\n"
                 "2 1 254:1 /x/hosts " + at("hosts") + " rw - ext4 /dev/vda1 rw\n"
                 "3 1 254:1 /home/anna/data " + at("data") + " ro - ext4 /dev/vda1 rw\n");
    EXPECT_EQ(collect(kDriveAll), (std::vector<std::string>{"/", at("data")}));

    // A table that cannot be read is a failure, which differs from a readable table with no
    // matching drives.
    platform::setMountTableFile(at("missing").c_str());
    CmLinkedList none;
    EXPECT_FALSE(system.collectDrives(none, kDriveAll));
}

TEST_F(VolumeTest, RootFolderIsTheMountPointAbove)
{
    useTable("desktop.txt");
    FNPath deep("/media/anna/MY STICK/a/b.wav", kPathFile);
    // The caller owns the returned path, here through unique_ptr; each reset below frees the one
    // before.
    std::unique_ptr<FPath> root(system.getRootFolder(&deep));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(textOf(root.get()), "/media/anna/MY STICK");
    EXPECT_EQ(root->getKind(), kPathFolder);
    FNPath top("/etc/x", kPathFile);
    root.reset(system.getRootFolder(&top));
    EXPECT_TRUE(root->isRoot());
    FNPath relative("x.wav", kPathFile);
    root.reset(system.getRootFolder(&relative));
    // No mount point lies above a relative path, so the result keeps the path's own text. Only the
    // path that is not native gives null.
    EXPECT_EQ(textOf(root.get()), "x.wav");
    FPath foreign("/x", kPathFile);
    EXPECT_EQ(system.getRootFolder(&foreign), nullptr);
}

TEST_F(VolumeTest, WritableNeedsPermissionAWritableMountAndNoDisc)
{
    std::ofstream(at("f")) << "x";
    FNPath file(at("f").c_str(), kPathFile);
    useTableText("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n");
    EXPECT_TRUE(system.isWritable(&file));
    useTableText("1 0 8:1 / / ro - ext4 /dev/sda1 ro\n");
    EXPECT_FALSE(system.isWritable(&file));
    // The mount options say rw, but the file system is that of a disc, so the answer is still no.
    useTableText("1 0 11:0 / / rw - iso9660 /dev/sr0 rw\n");
    EXPECT_FALSE(system.isWritable(&file));
    // The writable table is put back first. With the disc still in place the next check would be
    // false anyway and would prove nothing about the permission.
    useTableText("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n");
    ASSERT_TRUE(system.setWritable(&file, false));
    EXPECT_FALSE(system.isWritable(&file));
    FNPath missing(at("missing").c_str(), kPathFile);
    EXPECT_FALSE(system.isWritable(&missing));
}

TEST_F(VolumeTest, HiddenMeansALeadingDotOrUnreadable)
{
    std::ofstream(at(".dot")) << "";
    std::ofstream(at("plain")) << "";
    FNPath dot(at(".dot").c_str(), kPathFile);
    FNPath plain(at("plain").c_str(), kPathFile);
    FNPath missing(at("missing").c_str(), kPathFile);
    EXPECT_TRUE(system.isHidden(nullptr));
    EXPECT_TRUE(system.isHidden(&dot));
    EXPECT_FALSE(system.isHidden(&plain));
    // A file that does not exist cannot be read either, so it counts as hidden, as does a null
    // path.
    EXPECT_TRUE(system.isHidden(&missing));
}

TEST(VolumeNames, ValidFileNamesAndFolderTexts)
{
    FNFileSystem system;
    struct Case
    {
        std::string in;
        // Zero asks for the default replacement, an underscore for file names: "a:b?c" becomes
        // "a_b_c".
        char replacement;
        std::string out;
        // The expected return value: true if the text was altered, by a replacement or by cutting
        // it to 255 bytes.
        bool changed;
    } cases[] = {
        {"a:b?c", 0, "a_b_c", true},
        {"x\\y/z*<>|\"", '-', "x-y-z-----", true},
        {"valid name.wav", 0, "valid name.wav", false},
        {"Grüße", 0, "Grüße", false},
        {std::string(300, 'n'), 0, std::string(255, 'n'), true},
        // Cut between characters: 127 two-byte characters, not half of the 128th.
        {[] { std::string s; for (int i = 0; i < 130; ++i) s += "é"; return s; }(), 0,
         [] { std::string s; for (int i = 0; i < 127; ++i) s += "é"; return s; }(), true},
    };
    for (const Case& c : cases) {
        FString name(c.in.c_str());
        // The limit counts bytes and not characters. 130 times "é" is 260 bytes; 127 of them take
        // 254, and the 128th would end at byte 256, so it is dropped whole.
        EXPECT_EQ(system.makeValidFileName(name, c.replacement), c.changed) << c.in;
        EXPECT_EQ(std::string(name.text()), c.out);
    }

    FString folder("/a:b?c/d*e|f");
    // In folder texts the slashes stay as separators, and the default replacement depends on the
    // character: the colon and the bar become "_", the question mark "S" and the star "x".
    EXPECT_TRUE(FNFileSystem::makeValidFolderText(folder, 0));
    EXPECT_STREQ(folder.text(), "/a_bSc/dxe_f");
    FString same("/a/b c/");
    EXPECT_FALSE(FNFileSystem::makeValidFolderText(same, 0));
    FString replaced("/a?b");
    // A given replacement takes the place of the default for the character, so the question mark
    // becomes "#" and not "S".
    EXPECT_TRUE(FNFileSystem::makeValidFolderText(replaced, '#'));
    EXPECT_STREQ(replaced.text(), "/a#b");

    EXPECT_TRUE(system.isRootText("/"));
    EXPECT_FALSE(system.isRootText("/a"));
    EXPECT_FALSE(system.isRootText(nullptr));
}

TEST_F(VolumeTest, FormatSizeChoosesTheUnit)
{
    struct Case
    {
        int64_t size;
        // The largest unit allowed. 3 GB limited to KB is 3 * 1024 * 1024 = 3145728.000 KB, and a
        // limit of bytes keeps 2048 as it is.
        int32_t largest;
        const char* text;
    } cases[] = {
        {1536, kSizeGB, "1.500 KB"},
        {500, kSizeGB, "500 Bytes"},
        {1024, kSizeGB, "1024 Bytes"},
        {2048, kSizeBytes, "2048 Bytes"},
        {int64_t(3) << 30, kSizeGB, "3.000 GB"},
        {int64_t(3) << 30, kSizeKB, "3145728.000 KB"},
        {int64_t(5) << 20, kSizeGB, "5.000 MB"},
    };
    for (const Case& c : cases) {
        std::string name = at("sized");
        // The braces are needed: with parentheses this would declare a stream variable called name
        // and create no file. The temporary creates the file, or empties the one from the previous
        // case, and closes it.
        std::ofstream{name};
        // Sets the length without writing data, so even the 3 GB case needs hardly any disk space
        // on file systems with sparse files.
        ASSERT_EQ(::truncate(name.c_str(), c.size), 0);
        FNPath file(name.c_str(), kPathFile);
        FString out;
        EXPECT_TRUE(system.formatSize(&file, out, c.largest)) << c.size;
        // A unit is taken only when the size exceeds it: 1024 stays "1024 Bytes", while 1536 gives
        // 1536 / 1024 = "1.500 KB". Bytes are shown without decimals.
        EXPECT_STREQ(out.text(), c.text);
    }
    std::ofstream(at("empty")) << "";
    FNPath empty(at("empty").c_str(), kPathFile);
    FString untouched("before");
    // An empty file yields no text at all. The call returns false and the caller's string keeps
    // what it held.
    EXPECT_FALSE(system.formatSize(&empty, untouched, kSizeGB));
    EXPECT_STREQ(untouched.text(), "before");
}

TEST_F(VolumeTest, ShortcutsAreSymbolicLinks)
{
    std::ofstream(at("target.wav")) << "x";
    ASSERT_EQ(::mkdir(at("folder").c_str(), 0700), 0);
    FNPath target(at("target.wav").c_str(), kPathFile);
    FNPath shortcut(at("link").c_str(), kPathFile);
    ASSERT_TRUE(system.createShortcut(&target, &shortcut));
    EXPECT_EQ(textOf(&shortcut), at("link"));
    FNPath second(at("link").c_str(), kPathFile);
    ASSERT_TRUE(system.createShortcut(&target, &second));
    // The path object is changed to the name really used, so the caller learns that the link was
    // made as link-01.
    EXPECT_EQ(textOf(&second), at("link-01")); // never replaces a taken name

    FNPath resolved(at("link-01").c_str(), kPathShortcut);
    ASSERT_TRUE(system.resolveShortcut(&resolved));
    char real[4096];
    // Resolving gives the canonical path. The temporary folder may itself be reached through
    // links, so the expected text has to go through realpath as well.
    ASSERT_NE(::realpath(at("target.wav").c_str(), real), nullptr);
    EXPECT_EQ(textOf(&resolved), real);
    EXPECT_EQ(resolved.getKind(), kPathFile);

    ASSERT_EQ(::symlink(at("folder").c_str(), at("to-folder").c_str()), 0);
    FNPath toFolder(at("to-folder").c_str(), kPathShortcut);
    ASSERT_TRUE(system.resolveShortcut(&toFolder));
    // The kind is no longer shortcut but that of the thing pointed to: a folder here, a file
    // above.
    EXPECT_EQ(toFolder.getKind(), kPathFolder);

    ASSERT_EQ(::symlink(at("gone").c_str(), at("broken").c_str()), 0);
    FNPath broken(at("broken").c_str(), kPathShortcut);
    // The link exists but its target was never made. The call fails and leaves the path at the
    // link, so the caller does not end up with a name that leads nowhere.
    EXPECT_FALSE(system.resolveShortcut(&broken));
    EXPECT_EQ(textOf(&broken), at("broken"));
    EXPECT_FALSE(system.resolveShortcut(&target)); // a plain file
}

TEST_F(VolumeTest, SpaceAndSerialComeFromTheNearestExistingFolder)
{
    // Neither the file nor its two parent folders exist, so the answer has to come from the
    // temporary folder above them.
    FNPath deep(at("not/yet/made.wav").c_str(), kPathFile);
    uint64_t freeBytes = 0, total = 1;
    ASSERT_TRUE(system.getFreeSpace(&deep, &freeBytes, &total));
    EXPECT_GT(total, 0u);
    EXPECT_LE(freeBytes, total);
    FPath foreign(at("x").c_str(), kPathFile);
    // Set to a value other than zero so the check below can tell that a failed call clears the
    // output.
    total = 7;
    EXPECT_FALSE(system.getFreeSpace(&foreign, &freeBytes, &total));
    EXPECT_EQ(total, 0u);

    FNPath here(at("a").c_str(), kPathFile);
    // Both paths lead up to the same existing folder, so the serials must agree even though
    // neither file exists.
    EXPECT_EQ(system.getVolumeSerial(&deep), system.getVolumeSerial(&here));
    EXPECT_EQ(system.getVolumeSerial(&foreign), 0u);
    FString device;
    EXPECT_FALSE(system.getDeviceNumberText(&foreign, device));
    FString a, b;
    if (system.getDeviceNumberText(&deep, a)) { // only on block-device file systems
        EXPECT_TRUE(system.getDeviceNumberText(&here, b));
        EXPECT_STREQ(a.text(), b.text());
    }
}

// Records the volume messages it is sent.
class Listener : public CmObject
{
public:
    std::vector<std::string> seen;
    int32_t notify(FMessage& message) override
    {
        CmObject* root = message.getObjectAttribute("kRootPath");
        // The type is checked before the cast. A missing attribute, or one that is not a path,
        // becomes null and is recorded as "<null>".
        auto* path = root != nullptr && root->isTypeOf("FPath") ? static_cast<FPath*>(root) : nullptr;
        seen.push_back(std::string(message.getNameString().text()) + " " + textOf(path));
        return 1;
    }
};

TEST_F(VolumeTest, MediaMountsAndUnmountsReachEveryListener)
{
    useTable("desktop.txt");
    FMessenger* messenger = FMessenger::getInstance();
    ASSERT_NE(messenger, nullptr);
    // Both listeners live on the stack, so they have to stop their notifications and cancel
    // pending messages before the test ends; otherwise the messenger could be left with messages
    // for objects that are gone.
    Listener first, second;
    EXPECT_TRUE(system.startDeviceNotifications(&first));
    EXPECT_TRUE(system.startDeviceNotifications(&second));

    copyFile(fixture("desktop-changed.txt"), table);
    // Compares the rewritten table with the state known so far and posts a message per listener
    // for each difference. The listeners see nothing until deliverMessages runs.
    system.checkVolumes();
    messenger->deliverMessages();
    // Network, RAM and system mounts come and go unannounced.
    const std::vector<std::string> expected = {"VolUnmount /media/anna/MY STICK", "VolMount /media/anna/Take 2",
                                               "VolMount /run/media/anna/AUDIO"};
    EXPECT_EQ(first.seen, expected);
    EXPECT_EQ(second.seen, expected);

    EXPECT_TRUE(system.stopDeviceNotifications(&first));
    // Stopping a listener that is no longer registered reports false and does not disturb the
    // other one.
    EXPECT_FALSE(system.stopDeviceNotifications(&first));
    copyFile(fixture("desktop.txt"), table);
    system.checkVolumes();
    messenger->deliverMessages();
    EXPECT_EQ(first.seen.size(), 3u);
    // Going back to the first table makes three more messages, so the remaining listener has 3 + 3
    // = 6 while the stopped one stays at 3.
    EXPECT_EQ(second.seen.size(), 6u);

    // Without listeners the table is no longer watched.
    EXPECT_TRUE(system.stopDeviceNotifications(&second));
    copyFile(fixture("desktop-changed.txt"), table);
    system.checkVolumes();
    EXPECT_FALSE(messenger->hasPostedMessages(&second));

    // A listener that comes back starts a new watch from the table as it is then.
    EXPECT_TRUE(system.startDeviceNotifications(&second));
    system.checkVolumes();
    // The changed table is already the starting point of the new watch, so what happened between
    // the two watches is not reported later.
    EXPECT_FALSE(messenger->hasPostedMessages(&second));
    EXPECT_TRUE(system.stopDeviceNotifications(&second));
    messenger->cancelMessages(&first);
    messenger->cancelMessages(&second);
}

TEST_F(VolumeTest, OnlyTheTwoVolumeMessagesArePosted)
{
    FMessenger* messenger = FMessenger::getInstance();
    Listener listener;
    ASSERT_TRUE(system.startDeviceNotifications(&listener));
    // A name other than VolMount and VolUnmount is refused even with a valid path, and so is a
    // null name; the check below shows that neither call left a message waiting.
    EXPECT_FALSE(system.notifyVolumeChange("VolChange", new FNPath("/media/x", kPathFolder)));
    EXPECT_FALSE(system.notifyVolumeChange(nullptr, nullptr));
    EXPECT_FALSE(messenger->hasPostedMessages(&listener));
    EXPECT_TRUE(system.notifyVolumeChange("VolMount", new FNPath("/media/x", kPathFolder)));
    // The path is optional for an accepted name. The message is still posted, and the listener
    // records it as "<null>".
    EXPECT_TRUE(system.notifyVolumeChange("VolUnmount", nullptr));
    messenger->deliverMessages();
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"VolMount /media/x", "VolUnmount <null>"}));
    EXPECT_TRUE(system.stopDeviceNotifications(&listener));
    messenger->cancelMessages(&listener);
}

} // namespace

} // namespace fnfilesystemvolumestest
