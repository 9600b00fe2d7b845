#include "platform/BlockDevice.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "platform/Volumes.h"

namespace platform {

namespace {

std::mutex rootsGuard;
std::string sysfsFolder = "/sys";
std::string deviceFolder = "/dev";

std::string readLine(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool parseDev(const std::string& text, uint32_t& major, uint32_t& minor)
{
    unsigned a = 0, b = 0;
    if (std::sscanf(text.c_str(), "%u:%u", &a, &b) != 2)
        return false;
    major = a, minor = b;
    return true;
}

// The device numbers of a drive and of each of its partitions.
std::vector<std::pair<uint32_t, uint32_t>> driveNumbers(const std::string& name)
{
    std::vector<std::pair<uint32_t, uint32_t>> numbers;
    const std::string folder = sysfsRoot() + "/block/" + name;
    uint32_t major, minor;
    if (parseDev(readLine(folder + "/dev"), major, minor))
        numbers.emplace_back(major, minor);
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string child = entry->d_name;
            if (child == "." || child == ".." || child.compare(0, name.size(), name) != 0)
                continue;
            if (parseDev(readLine(folder + "/" + child + "/dev"), major, minor))
                numbers.emplace_back(major, minor);
        }
        closedir(dir);
    }
    return numbers;
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void setBlockDeviceRoots(const char* sysfs, const char* devices)
{
    std::lock_guard<std::mutex> lock(rootsGuard);
    sysfsFolder = sysfs && *sysfs ? sysfs : "/sys";
    deviceFolder = devices && *devices ? devices : "/dev";
}

std::string sysfsRoot()
{
    std::lock_guard<std::mutex> lock(rootsGuard);
    return sysfsFolder;
}

std::string deviceRoot()
{
    std::lock_guard<std::mutex> lock(rootsGuard);
    return deviceFolder;
}

std::vector<RemovableDrive> listRemovableDrives()
{
    std::vector<RemovableDrive> drives;
    const std::string folder = sysfsRoot() + "/block";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return drives;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        const bool cdrom = name.compare(0, 2, "sr") == 0;
        if (!cdrom && readLine(folder + "/" + name + "/removable") != "1")
            continue;
        RemovableDrive drive;
        drive.name = name;
        drive.path = drivePath(name);
        drive.cdrom = cdrom;
        // sysfs counts 512-byte units whatever the drive's sector size.
        const std::string sectors = readLine(folder + "/" + name + "/size");
        drive.size = std::strtoull(sectors.c_str(), nullptr, 10) * 512u;
        drives.push_back(drive);
    }
    closedir(dir);
    std::sort(drives.begin(), drives.end(), [](const RemovableDrive& a, const RemovableDrive& b) { return a.name < b.name; });
    return drives;
}

std::string drivePath(const std::string& nameOrPath)
{
    if (nameOrPath.find('/') != std::string::npos)
        return nameOrPath;
    return deviceRoot() + "/" + nameOrPath;
}

bool isDriveMounted(const std::string& name)
{
    const auto numbers = driveNumbers(baseName(name));
    std::vector<MountEntry> table;
    if (!readMountTable(table))
        return false;
    for (const MountEntry& m : table)
        for (const auto& n : numbers)
            if (m.major == n.first && m.minor == n.second)
                return true;
    return false;
}

bool BlockDevice::open(const std::string& nameOrPath)
{
    close();
    const std::string path = drivePath(nameOrPath);
    // Never for writing: a sampler disk is only ever read.
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0)
        return false;
    struct stat st {};
    if (fstat(handle, &st) != 0) {
        ::close(handle);
        return false;
    }
    uint64_t total = 0;
    uint32_t sectorBytes = 512;
    if (S_ISBLK(st.st_mode)) {
        if (ioctl(handle, BLKGETSIZE64, &total) != 0)
            total = 0;
        int logical = 0;
        if (ioctl(handle, BLKSSZGET, &logical) == 0 && logical > 0)
            sectorBytes = uint32_t(logical);
    } else if (S_ISREG(st.st_mode)) {
        total = uint64_t(st.st_size);
    } else {
        ::close(handle);
        return false;
    }
    fd = handle;
    driveName = baseName(path);
    bytes = total;
    sector = sectorBytes;
    return true;
}

void BlockDevice::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    driveName.clear();
    bytes = 0;
    sector = 512;
}

bool BlockDevice::readAt(uint64_t position, void* buffer, size_t n) const
{
    if (fd < 0 || position > uint64_t(INT64_MAX))
        return false;
    auto* out = static_cast<char*>(buffer);
    while (n > 0) {
        const ssize_t got = pread(fd, out, n, off_t(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        n -= size_t(got);
        position += uint64_t(got);
    }
    return true;
}

MediumResult BlockDevice::lockMedium(bool locked)
{
    if (fd < 0)
        return MediumResult::Failed;
    if (isDriveMounted(driveName))
        return MediumResult::Refused;
    return ioctl(fd, CDROM_LOCKDOOR, locked ? 1 : 0) == 0 ? MediumResult::Done : MediumResult::Failed;
}

MediumResult BlockDevice::eject()
{
    if (fd < 0)
        return MediumResult::Failed;
    if (isDriveMounted(driveName))
        return MediumResult::Refused;
    ioctl(fd, CDROM_LOCKDOOR, 0);
    return ioctl(fd, CDROMEJECT, 0) == 0 ? MediumResult::Done : MediumResult::Failed;
}

} // namespace platform
