#pragma once
// Volumes of this system: the mount points of the kernel's mount table
// (/proc/self/mountinfo). There are no drive letters; a "drive" is a mounted
// file system, and its kind is read from the file-system type and from where
// it is mounted. The table reader takes any mountinfo file, so tests can use
// fixtures; the watcher reports mounts and unmounts as they happen.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One line of a mountinfo table; texts are decoded (\040 is a space).
struct MountEntry
{
    uint32_t mountId = 0;
    uint32_t parentId = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
    std::string root;       // the folder of the file system that appears here
    std::string mountPoint; // absolute
    std::string options;    // per-mount options ("rw,relatime")
    std::string fsType;     // "ext4", "fuse.sshfs", ...
    std::string source;     // "/dev/sdb1", "server:/share", ...
    std::string superOptions;
};

enum class VolumeKind
{
    Unknown,   // kernel and system file systems: never offered as volumes
    NoRoot,    // no mount holds the path (a relative path)
    Removable, // mounted by the desktop under /media or /run/media
    Fixed,
    Remote,    // network file systems and FUSE mounts
    CdRom,     // iso9660, udf
    RamDisk,   // tmpfs, ramfs
};

// Decodes the octal escapes (\ooo) the kernel writes for space, tab, newline and backslash.
std::string decodeMountText(std::string_view text);

// Parses mountinfo text. Lines that do not have the form are skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);
// Reads a mountinfo file (of any length); false when it cannot be read.
bool readMountInfo(const char* file, std::vector<MountEntry>& out);

// The mount table of this process: /proc/self/mountinfo, or the file that
// tests put in its place.
bool readMountTable(std::vector<MountEntry>& out);
std::string mountTableFile();
// Null or "" goes back to /proc/self/mountinfo.
void setMountTableFile(const char* file);

VolumeKind volumeKindOf(const MountEntry& entry);
// True for /proc, /sys and /dev and what lies below them (links resolved):
// the kernel's folders, which hold no one's files and whose links lead all
// over the machine again and again (/proc/self/cwd, each task's root).
bool isKernelFolder(const std::string& path);
// True for a mount that is read-only ("ro" in its own or its file system's options).
bool isReadOnlyMount(const MountEntry& entry);

// The entry whose mount point is the path or the nearest folder above it
// (the later of two mounts on one point, which hides the earlier); -1 when
// none holds it. Purely textual: the caller resolves links first.
int findMountOf(const std::vector<MountEntry>& table, std::string_view path);

// Mount points in table order, each once; a point mounted over keeps the
// position of its first mount and the entry of its last.
std::vector<MountEntry> visibleMounts(const std::vector<MountEntry>& table);

struct MountChanges
{
    std::vector<MountEntry> removed; // in the order of the older table
    std::vector<MountEntry> added;   // in the order of the newer table
};

// What changed between two tables. A mount is the same while its id, device
// and mount point are; a remount that only changes options is no change.
MountChanges diffMountTables(const std::vector<MountEntry>& before, const std::vector<MountEntry>& after);

// The label of the mount's file system from a folder of label links (each
// link is named after a label, with \xHH escapes, and points at the device);
// null takes the label folder. Empty when no link leads to the mount's device.
std::string volumeLabel(const MountEntry& entry, const char* labelFolder = nullptr);
// /dev/disk/by-label, or the folder that tests put in its place (null or ""
// goes back).
std::string labelFolder();
void setLabelFolder(const char* folder);

// Watches the mount table on a thread of its own and reports every change.
// The callback runs on that thread. Stopping wakes the thread and joins it.
class MountWatcher
{
public:
    using Callback = std::function<void(const MountChanges&)>;

    MountWatcher() = default;
    ~MountWatcher();
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

    // Reads the table as it is now (the state changes are measured from) and
    // starts the thread. False when already running or the table cannot be read.
    bool start(Callback callback);
    void stop();
    bool isRunning() const;
    // Reads the table at once and reports what changed, on the calling
    // thread; the kernel's signal does the same on the watcher's thread.
    void checkNow();

private:
    struct State;
    mutable std::mutex guard; // start, stop and checkNow may come from different threads
    std::shared_ptr<State> state;
};

} // namespace platform
