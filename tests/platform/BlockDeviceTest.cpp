/*
 * Runs the drive listing, reading and eject code against a temporary tree that stands in for
 * /sys/block, /dev and the mount table, so no real drive is needed. Each test builds a FakeDrives
 * first, which points the platform library at that tree for as long as it lives. Those roots are
 * settings of the whole process, so two FakeDrives must not overlap. Mounting is simulated by
 * rewriting the mount table between calls.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/BlockDevice.h"
#include "platform/Volumes.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;

namespace {

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
// the text is readable as soon as this returns.
void writeText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A fake /sys/block and /dev: sda fixed, sdb removable with a partition,
// sr0 a CD drive; the "devices" are image files.
struct FakeDrives
{
    testsupport::TempDir dir;
    fs::path sys, dev, mounts;

    FakeDrives()
    {
        sys = fs::path(dir.path()) / "sys";
        dev = fs::path(dir.path()) / "dev";
        mounts = fs::path(dir.path()) / "mountinfo";
        writeText(sys / "block/sda/removable", "0\n");
        writeText(sys / "block/sda/dev", "8:0\n");
        writeText(sys / "block/sdb/removable", "1\n");
        // Counted in sectors of 512 bytes: 16 * 512 = 8192, the length of the image written below.
        writeText(sys / "block/sdb/size", "16\n");
        writeText(sys / "block/sdb/dev", "8:16\n");
        writeText(sys / "block/sdb/sdb1/dev", "8:17\n");
        writeText(sys / "block/sdb/sdb1/partition", "1\n");
        writeText(sys / "block/sr0/removable", "0\n");
        writeText(sys / "block/sr0/dev", "11:0\n");
        writeText(sys / "block/sr0/size", "0\n");
        fs::create_directories(dev);
        // Each byte depends on its offset, so a read from the wrong place shows. The last one, at
        // 8191, is the low byte of 57337, which is 249.
        std::string disk(8192, 0);
        for (size_t i = 0; i < disk.size(); ++i)
            disk[i] = char(i * 7);
        std::ofstream(dev / "sdb", std::ios::binary) << disk;
        std::ofstream(dev / "sr0", std::ios::binary) << "cd";
        writeText(mounts, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
        platform::setBlockDeviceRoots(sys.c_str(), dev.c_str());
        platform::setMountTableFile(mounts.c_str());
    }
    ~FakeDrives()
    {
        // Runs before the members are destroyed, so the library is back on its default paths
        // before the temporary directory goes.
        platform::setBlockDeviceRoots(nullptr, nullptr);
        platform::setMountTableFile(nullptr);
    }
    // Rewrites the table with the root line plus this one, so lines do not add up and mount("")
    // unmounts everything but the root.
    void mount(const std::string& line) { writeText(mounts, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n" + line); }
};

// The flags of this process's descriptor open on the file.
int openFlagsOf(const std::string& file)
{
    // Each entry in /proc/self/fd is a link to the open file, and fdinfo of the same number lists
    // its flags in octal. Returns -1 when no descriptor is open on the file.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec) != file)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key, value;
        while (info >> key >> value)
            if (key == "flags:")
                return int(std::stol(value, nullptr, 8));
    }
    return -1;
}

} // namespace

TEST(BlockDevice, ListsRemovableAndCdDrives)
{
    FakeDrives fake;
    const auto drives = platform::listRemovableDrives();
    // sda is left out because its removable file says 0. sr0 says 0 too and is still listed, as a
    // CD drive.
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].name, "sdb");
    EXPECT_FALSE(drives[0].cdrom);
    EXPECT_EQ(drives[0].size, 16u * 512u);
    EXPECT_EQ(drives[0].path, (fake.dev / "sdb").string());
    EXPECT_EQ(drives[1].name, "sr0");
    EXPECT_TRUE(drives[1].cdrom);
}

TEST(BlockDevice, OpensReadOnlyAndReadsExactly)
{
    FakeDrives fake;
    platform::BlockDevice device;
    ASSERT_TRUE(device.open("sdb"));
    const int flags = openFlagsOf((fake.dev / "sdb").string());
    ASSERT_NE(flags, -1);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    EXPECT_TRUE(flags & O_CLOEXEC);
    EXPECT_EQ(device.size(), 8192u);
    char buffer[16];
    // 8176 + 16 = 8192 ends exactly at the end of the device. The read at 8180 would need 4 bytes
    // more than there are and must fail as a whole instead of returning a short count.
    ASSERT_TRUE(device.readAt(8176, buffer, 16));
    EXPECT_EQ(buffer[15], char(8191 * 7));
    EXPECT_FALSE(device.readAt(8180, buffer, 16));
    EXPECT_FALSE(platform::BlockDevice().open("sdz"));
}

TEST(BlockDevice, MountedDrivesAreNeitherLockedNorEjected)
{
    FakeDrives fake;
    platform::BlockDevice device;
    ASSERT_TRUE(device.open("sdb"));
    EXPECT_FALSE(platform::isDriveMounted("sdb"));
    // The mounted device is the partition sdb1 (8:17), not sdb itself; it must still count as a
    // mount of the whole drive.
    fake.mount("40 22 8:17 / /media/disk rw - vfat /dev/sdb1 rw\n");
    EXPECT_TRUE(platform::isDriveMounted("sdb"));
    EXPECT_EQ(device.eject(), platform::MediumResult::Refused);
    EXPECT_EQ(device.lockMedium(true), platform::MediumResult::Refused);
    fake.mount("");
    // Not mounted: the request reaches the device, which an image file refuses.
    EXPECT_EQ(device.eject(), platform::MediumResult::Failed);
    // A closed device answers Failed as well, not Refused, since the drive is no longer mounted.
    device.close();
    EXPECT_EQ(device.eject(), platform::MediumResult::Failed);
}
