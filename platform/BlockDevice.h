#pragma once
// Read-only access to whole removable drives and CD drives, for reading
// sampler disks sector by sector. Drives are found under /sys/block (those
// marked removable, and the sr* CD drives); a device is never opened for
// writing. Locking and ejecting a medium are refused while any partition of
// the drive is mounted. The sysfs and device folders can be replaced, so
// tests run on a fake tree whose "devices" are plain image files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct RemovableDrive
{
    std::string name;   // kernel name: "sdb", "sr0"
    std::string path;   // device node: "/dev/sdb"
    bool cdrom = false;
    uint64_t size = 0;  // bytes, from sysfs (0 without a medium)
};

// Null or "" goes back to /sys and /dev.
void setBlockDeviceRoots(const char* sysfsRoot, const char* deviceRoot);
std::string sysfsRoot();
std::string deviceRoot();

// Removable and CD drives, sorted by name.
std::vector<RemovableDrive> listRemovableDrives();
// The device node of a drive name; a path (holding '/') stays as it is.
std::string drivePath(const std::string& nameOrPath);
// True when the drive or one of its partitions is in the mount table.
bool isDriveMounted(const std::string& name);

enum class MediumResult
{
    Done,
    Refused, // a partition of the drive is mounted
    Failed,  // no device open, or the drive would not do it
};

class BlockDevice
{
public:
    BlockDevice() = default;
    ~BlockDevice() { close(); }
    BlockDevice(const BlockDevice&) = delete;
    BlockDevice& operator=(const BlockDevice&) = delete;

    // Opens a drive name ("sdb") or a device or image path, read-only.
    bool open(const std::string& nameOrPath);
    void close();
    bool isOpen() const { return fd >= 0; }
    const std::string& name() const { return driveName; }
    uint64_t size() const { return bytes; }
    uint32_t sectorSize() const { return sector; }

    // Reads exactly n bytes at a 64-bit position; false on any shortfall.
    bool readAt(uint64_t position, void* buffer, size_t n) const;

    MediumResult lockMedium(bool locked);
    MediumResult eject();

private:
    int fd = -1;
    std::string driveName;
    uint64_t bytes = 0;
    uint32_t sector = 512;
};

} // namespace platform
