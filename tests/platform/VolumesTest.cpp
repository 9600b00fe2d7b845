/*
 * Runs the mount table code on recorded mountinfo texts, so the results don't depend on the
 * machine's own mounts. A fixture is parsed into a list of MountEntry, and that list is then
 * classified, searched by path, reduced to its visible mounts or compared with a second list. The
 * label test builds its own device and link folders instead. The watcher test points the
 * process-wide table file at a temporary copy and rewrites that copy between checks, so it must
 * set the path before starting and reset it afterwards.
 */
#include "tests/support/SourcePath.h"
#include "platform/Volumes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/TempHome.h"

using namespace platform;

namespace {

std::string fixture(const char* name)
{
    return testsupport::sourcePath("tests/fixtures/mountinfo/") + name;
}

std::vector<MountEntry> load(const char* name)
{
    std::vector<MountEntry> table;
    // A gtest ASSERT returns without a value and can't be used in a function that has a result.
    // After a failed read the caller therefore goes on with whatever the table holds.
    EXPECT_TRUE(readMountInfo(fixture(name).c_str(), table)) << name;
    return table;
}

// The result points into the table, so the table must outlive it unchanged. The first match wins
// when a point is mounted twice, and null means no such point.
const MountEntry* at(const std::vector<MountEntry>& table, const std::string& point)
{
    for (const MountEntry& entry : table)
        if (entry.mountPoint == point)
            return &entry;
    return nullptr;
}

// Table order and duplicates are kept, so comparing the result with a list also checks the order.
std::vector<std::string> pointsOf(const std::vector<MountEntry>& entries)
{
    std::vector<std::string> points;
    for (const MountEntry& entry : entries)
        points.push_back(entry.mountPoint);
    return points;
}

} // namespace

TEST(VolumesTest, ReadsEveryFieldAndDecodesEscapes)
{
    std::vector<MountEntry> table = load("desktop.txt");
    ASSERT_EQ(table.size(), 20u);
    // The kernel writes a space in a mount point as \040, so finding the entry under its plain
    // name already needs the decoding.
    const MountEntry* stick = at(table, "/media/anna/MY STICK");
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(stick->mountId, 60u);
    EXPECT_EQ(stick->parentId, 28u);
    EXPECT_EQ(stick->major, 8u);
    EXPECT_EQ(stick->minor, 17u);
    EXPECT_EQ(stick->root, "/");
    EXPECT_EQ(stick->options, "rw,nosuid,nodev,relatime");
    EXPECT_EQ(stick->fsType, "vfat");
    EXPECT_EQ(stick->source, "/dev/sdb1");
    EXPECT_EQ(stick->superOptions, "rw,uid=1000,gid=1000,fmask=0022");

    // The escapes are three octal digits: 040 is 32, a space, 011 a tab, 012 a newline and 134 is
    // 92, the backslash.
    EXPECT_EQ(decodeMountText("a\\040b\\011c\\012d\\134e"), "a b\tc\nd\\e");
    // Two digits are no full escape, so the text stays as it was.
    EXPECT_EQ(decodeMountText("cut\\04"), "cut\\04");
    // A decoded zero byte would end the text early for any reader of C strings, so this escape is
    // left undecoded.
    EXPECT_EQ(decodeMountText("nul\\000x"), "nul\\000x");
}

TEST(VolumesTest, MalformedLinesAreSkipped)
{
    std::vector<MountEntry> table = load("broken.txt");
    EXPECT_EQ(pointsOf(table), (std::vector<std::string>{"/ok", "/back\\slash\ttab"}));
    EXPECT_EQ(table[1].fsType, "ext4"); // two optional fields before the separator

    std::vector<MountEntry> none;
    // An unreadable file is a failure, while an empty text is simply a table without entries.
    EXPECT_FALSE(readMountInfo("/nonexistent/mountinfo", none));
    EXPECT_TRUE(parseMountInfo("").empty());
}

TEST(VolumesTest, KindsFollowTypeAndPlace)
{
    std::vector<MountEntry> table = load("desktop.txt");
    struct Case
    {
        const char* point;
        VolumeKind kind;
    } cases[] = {
        {"/", VolumeKind::Fixed},
        {"/home", VolumeKind::Fixed},
        {"/boot/efi", VolumeKind::Fixed},
        {"/media/anna/MY STICK", VolumeKind::Removable},
        {"/run/media/anna/DISC", VolumeKind::CdRom},
        {"/mnt/share", VolumeKind::Remote},
        {"/home/anna/remote", VolumeKind::Remote},
        {"/tmp", VolumeKind::RamDisk},
        {"/proc", VolumeKind::Unknown},
        {"/sys/fs/cgroup", VolumeKind::Unknown},
        {"/dev/shm", VolumeKind::Unknown},
        {"/run/user/1000", VolumeKind::Unknown},
        {"/run/user/1000/gvfs", VolumeKind::Unknown},
        {"/snap/core/123", VolumeKind::Unknown},
    };
    // Place matters as well as type: /tmp counts as a RAM disk, but /dev/shm and /run/user/1000
    // stay Unknown.
    for (const Case& c : cases) {
        const MountEntry* entry = at(table, c.point);
        ASSERT_NE(entry, nullptr) << c.point;
        EXPECT_EQ(volumeKindOf(*entry), c.kind) << c.point;
    }
    // The loop has already asserted that both points exist, so the results of at can be
    // dereferenced directly.
    EXPECT_TRUE(isReadOnlyMount(*at(table, "/run/media/anna/DISC")));
    EXPECT_FALSE(isReadOnlyMount(*at(table, "/home")));
}

TEST(VolumesTest, APathBelongsToTheDeepestMountAboveIt)
{
    std::vector<MountEntry> table = load("desktop.txt");
    struct Case
    {
        const char* path;
        const char* point;
    } cases[] = {
        {"/home/anna/a.wav", "/home"},
        {"/home", "/home"},
        {"/home/", "/home"},
        {"/homework/x", "/"},
        {"/home/anna/remote/deep/file", "/home/anna/remote"},
        {"/media/anna/MY STICK/x", "/media/anna/MY STICK"},
        {"/", "/"},
    };
    // Points match by whole path components: /homework/x begins with the text /home but belongs to
    // the root. For /home/anna/remote/deep/file the root, /home and /home/anna/remote all match,
    // and the longest wins.
    for (const Case& c : cases) {
        int found = findMountOf(table, c.path);
        // No match is -1, which would become a huge index in the cast below.
        ASSERT_GE(found, 0) << c.path;
        EXPECT_EQ(table[size_t(found)].mountPoint, c.point) << c.path;
    }
    // A point mounted over answers its last mount.
    int backup = findMountOf(table, "/mnt/backup/x");
    ASSERT_GE(backup, 0);
    EXPECT_EQ(table[size_t(backup)].fsType, "xfs");
    EXPECT_EQ(findMountOf(table, "relative/x"), -1);
    EXPECT_EQ(findMountOf({}, "/x"), -1);

    // Of the 20 entries only the covered mount on /mnt/backup goes, leaving 19. As at takes the
    // first match, finding xfs shows that the covered one no longer comes before it.
    std::vector<MountEntry> visible = visibleMounts(table);
    EXPECT_EQ(visible.size(), 19u);
    EXPECT_EQ(at(visible, "/mnt/backup")->fsType, "xfs");
}

TEST(VolumesTest, DiffReportsMountsAndUnmountsButNotRemounts)
{
    MountChanges changes = diffMountTables(load("desktop.txt"), load("desktop-changed.txt"));
    // /home was remounted read-only: same mount, no change.
    EXPECT_EQ(pointsOf(changes.removed),
              (std::vector<std::string>{"/media/anna/MY STICK", "/home/anna/remote"}));
    EXPECT_EQ(pointsOf(changes.added),
              (std::vector<std::string>{"/media/anna/Take 2", "/mnt/ram", "/run/media/anna/AUDIO"}));

    MountChanges none = diffMountTables(load("desktop.txt"), load("desktop.txt"));
    EXPECT_TRUE(none.added.empty());
    EXPECT_TRUE(none.removed.empty());

    // A new mount on the same point under a reused id is still a change.
    std::vector<MountEntry> before = parseMountInfo("60 28 8:17 / /media/x rw - vfat /dev/sdb1 rw\n");
    std::vector<MountEntry> after = parseMountInfo("60 28 8:33 / /media/x rw - vfat /dev/sdc1 rw\n");
    // Mount id 60, parent 28 and the point are equal; only the device, 8:17 against 8:33, and its
    // source differ. The swap counts once in each list.
    MountChanges swapped = diffMountTables(before, after);
    EXPECT_EQ(swapped.removed.size(), 1u);
    EXPECT_EQ(swapped.added.size(), 1u);
}

TEST(VolumesTest, LabelComesFromTheLinkThatLeadsToTheDevice)
{
    testsupport::TempDir dir;
    std::string devices = dir.path() + "/dev";
    std::string labels = dir.path() + "/by-label";
    ASSERT_EQ(::mkdir(devices.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(labels.c_str(), 0700), 0);
    std::ofstream(devices + "/sdb1") << "";
    std::ofstream(devices + "/sdc1") << "";
    // A link to another device, so that taking just any link in the folder would give the wrong
    // label.
    ASSERT_EQ(::symlink((devices + "/sdc1").c_str(), (labels + "/OTHER").c_str()), 0);
    // This target is relative and must be resolved from the label folder, not the working
    // directory. The space in the name is a hexadecimal escape here, unlike the octal ones of the
    // mount table.
    ASSERT_EQ(::symlink("../dev/sdb1", (labels + "/MY\\x20STICK").c_str()), 0);

    MountEntry stick;
    stick.source = devices + "/sdb1";
    EXPECT_EQ(volumeLabel(stick, labels.c_str()), "MY STICK");
    MountEntry unlabelled;
    unlabelled.source = devices + "/none";
    EXPECT_EQ(volumeLabel(unlabelled, labels.c_str()), "");
    EXPECT_EQ(volumeLabel(stick, (dir.path() + "/missing").c_str()), "");
}

TEST(VolumesTest, WatcherReportsChangesAndStopsPromptly)
{
    testsupport::TempDir dir;
    std::string table = dir.path() + "/mountinfo";
    // Both streams are closed when the lambda returns, so the whole table is in the file before
    // the next check reads it.
    auto copy = [&](const char* name) {
        std::ifstream in(fixture(name));
        std::ofstream(table) << in.rdbuf();
    };
    copy("desktop.txt");
    setMountTableFile(table.c_str());

    // Declared before the watcher and so destroyed after it: the callback holds a reference to
    // this list.
    std::vector<MountChanges> seen;
    MountWatcher watcher;
    ASSERT_TRUE(watcher.start([&](const MountChanges& changes) { seen.push_back(changes); }));
    EXPECT_FALSE(watcher.start([](const MountChanges&) {}));
    watcher.checkNow();
    // The table found at the start is the baseline and is not reported as new mounts.
    EXPECT_TRUE(seen.empty());
    copy("desktop-changed.txt");
    watcher.checkNow();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].added.size(), 3u);
    // The reported table has become the new baseline, so the same change is not told twice.
    watcher.checkNow();
    EXPECT_EQ(seen.size(), 1u);
    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
    // Null brings back the default path; without this the second watcher would read the temporary
    // file.
    setMountTableFile(nullptr);
    EXPECT_EQ(mountTableFile(), "/proc/self/mountinfo");

    // The kernel's own table starts and stops just as well.
    MountWatcher live;
    ASSERT_TRUE(live.start([](const MountChanges&) {}));
    live.stop();
}
