/*
 * Reads the kernel's mount table into MountEntry values and answers questions about them: what
 * kind of volume an entry is, which mount holds a path, what label it has and what changed between
 * two tables. Text flows from readMountInfo through parseMountInfo and parseLine, and the query
 * functions work on the resulting vectors without reading the table again. The table file and
 * label folder can be replaced through setters that share one mutex. MountWatcher waits on the
 * table in its own thread, compares each new reading with the last one and passes the differences
 * to a callback.
 */
#include "platform/Volumes.h"

#include "platform/Text.h"
#include "platform/Thread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kProcMountTable = "/proc/self/mountinfo";

constexpr const char* kLabelFolder = "/dev/disk/by-label";

std::mutex tableFileLock; // also guards the label folder
// Empty means the default above; the same holds for the label folder.
std::string tableFileOverride;
std::string labelFolderOverride;

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// Splits at single spaces, the kernel's field separator (spaces inside
// fields are escaped).
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    // The views point into the caller's line and are valid only as long as its text. Runs of
    // spaces yield no empty fields.
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string_view::npos)
            end = line.size();
        if (end > at)
            fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

bool parseNumber(std::string_view text, uint32_t& value)
{
    // Ten digits are enough for 4294967295, the largest uint32_t, and cannot overflow the 64-bit
    // sum. "4294967296" passes this test and is refused by the range check. The value is left
    // alone on failure.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + uint64_t(c - '0');
    }
    if (result > UINT32_MAX)
        return false;
    value = uint32_t(result);
    return true;
}

// In "29 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw" the "-" is field 7, so the type is field 8,
// the source field 9 and the super options field 10. On failure the entry may be partly filled, so
// callers must drop it.
bool parseLine(std::string_view line, MountEntry& entry)
{
    std::vector<std::string_view> fields = fieldsOf(line);
    // id, parent, major:minor, root, mount point, options, optional fields..., "-", type, source, super options
    if (fields.size() < 10)
        return false;
    // The optional fields vary in number, so the "-" is searched for from the first place it can
    // stand. If there is none, the index ends at the field count and the next test refuses the
    // line.
    size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-")
        ++separator;
    if (separator + 3 > fields.size())
        return false;
    std::string_view device = fields[2];
    size_t colon = device.find(':');
    if (colon == std::string_view::npos || !parseNumber(fields[0], entry.mountId) ||
        !parseNumber(fields[1], entry.parentId) || !parseNumber(device.substr(0, colon), entry.major) ||
        !parseNumber(device.substr(colon + 1), entry.minor))
        return false;
    // Decoding comes after splitting; done earlier, a space inside a mount point would break the
    // field into two.
    entry.root = decodeMountText(fields[3]);
    entry.mountPoint = decodeMountText(fields[4]);
    if (entry.mountPoint.empty() || entry.mountPoint[0] != '/')
        return false;
    entry.options = decodeMountText(fields[5]);
    entry.fsType = decodeMountText(fields[separator + 1]);
    entry.source = decodeMountText(fields[separator + 2]);
    entry.superOptions = separator + 3 < fields.size() ? decodeMountText(fields[separator + 3]) : std::string();
    return true;
}

// Compares whole items between commas: "ro" is found in "ro,noatime" but not in
// "rw,errors=remount-ro".
bool hasOption(std::string_view options, std::string_view name)
{
    size_t at = 0;
    while (at <= options.size()) {
        size_t end = options.find(',', at);
        if (end == std::string_view::npos)
            end = options.size();
        if (options.substr(at, end - at) == name)
            return true;
        at = end + 1;
    }
    return false;
}

// The mount point is the place or lies below it.
bool isAtOrBelow(std::string_view mountPoint, std::string_view place)
{
    // The slash test keeps "/mediacenter" from counting as below "/media". A place of "/" matches
    // only itself here, so findMountOf treats the root separately.
    return mountPoint == place ||
           (mountPoint.size() > place.size() && mountPoint.compare(0, place.size(), place) == 0 &&
            mountPoint[place.size()] == '/');
}

// The extra character excludes the place itself, also when written with a trailing slash.
bool isBelow(std::string_view mountPoint, std::string_view place)
{
    return mountPoint.size() > place.size() + 1 && isAtOrBelow(mountPoint, place);
}

// Mount ids can be used again after an unmount, so device and mount point must agree too. Options
// are left out: a remount from read-write to read-only is not a change to diffMountTables.
bool sameMount(const MountEntry& a, const MountEntry& b)
{
    return a.mountId == b.mountId && a.major == b.major && a.minor == b.minor && a.mountPoint == b.mountPoint;
}

// Names in the label folder carry special characters as \x and two hex digits: "My\x20Disk"
// becomes "My Disk". An incomplete escape is copied as it stands.
std::string decodeLabelName(std::string_view name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hexDigitValue(name[i + 2]) >= 0 &&
            hexDigitValue(name[i + 3]) >= 0) {
            out += char(hexDigitValue(name[i + 2]) * 16 + hexDigitValue(name[i + 3]));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string realPathOf(const std::string& path)
{
    // With a null buffer realpath allocates the result, which must be freed here. An empty answer
    // means that the path could not be resolved.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

} // namespace

std::string decodeMountText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) && isOctal(text[i + 2]) &&
            isOctal(text[i + 3])) {
            // "\040" gives 0*64 + 4*8 + 0 = 32, a space. "\000" and values above 255, such as
            // "\777" (511), are no valid bytes of a path and stay as written.
            int value = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
            if (value > 0 && value < 256) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A line that cannot be parsed is skipped, and the rest still count. The order of lines is kept
// because findMountOf and visibleMounts let the later of two equal mount points win.
std::vector<MountEntry> parseMountInfo(std::string_view text)
{
    std::vector<MountEntry> table;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        MountEntry entry;
        if (parseLine(text.substr(at, end - at), entry))
            table.push_back(std::move(entry));
        at = end + 1;
    }
    return table;
}

// The output is replaced only after a complete read, so on false the caller still has its earlier
// table.
bool readMountInfo(const char* file, std::vector<MountEntry>& out)
{
    if (file == nullptr || file[0] == 0)
        return false;
    int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Kernel tables report no size: read to the end.
    std::string text;
    char buffer[8192];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
        // The limit is 64 MiB and ends the reading of a file that would go on without end.
        if (text.size() > (64u << 20)) { // no mount table is this large
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok)
        return false;
    out = parseMountInfo(text);
    return true;
}

std::string mountTableFile()
{
    std::lock_guard<std::mutex> lock(tableFileLock);
    return tableFileOverride.empty() ? std::string(kProcMountTable) : tableFileOverride;
}

// Null or an empty string restores the default. A running watcher keeps the file it copied at its
// start.
void setMountTableFile(const char* file)
{
    std::lock_guard<std::mutex> lock(tableFileLock);
    tableFileOverride = file != nullptr ? file : "";
}

bool readMountTable(std::vector<MountEntry>& out)
{
    return readMountInfo(mountTableFile().c_str(), out);
}

// The order of the tests decides: a network share or a disc below "/media" is Remote or CdRom, and
// only what is left there becomes Removable. Likewise a tmpfs at "/tmp" is a RamDisk, while one at
// "/run" is already Unknown by its place.
VolumeKind volumeKindOf(const MountEntry& entry)
{
    static constexpr std::string_view systemTypes[] = {
        "proc",     "sysfs",     "devtmpfs", "devpts",      "cgroup",   "cgroup2", "securityfs",
        "debugfs",  "tracefs",   "mqueue",   "hugetlbfs",   "pstore",   "bpf",     "configfs",
        "fusectl",  "binfmt_misc", "autofs", "efivarfs",    "nsfs",     "rpc_pipefs", "selinuxfs"};
    static constexpr std::string_view remoteTypes[] = {"nfs",   "nfs4", "cifs",      "smb3",   "smbfs",
                                                       "ncpfs", "9p",   "afs",       "ceph",   "glusterfs",
                                                       "lustre", "davfs", "sshfs"};
    const std::string& type = entry.fsType;
    const std::string& point = entry.mountPoint;
    if (std::find(std::begin(systemTypes), std::end(systemTypes), type) != std::end(systemTypes))
        return VolumeKind::Unknown;
    // The system's own places hold nothing a user browses; the desktop's
    // media folder below /run is the exception.
    bool media = isBelow(point, "/media") || isBelow(point, "/run/media");
    if (!media && (isAtOrBelow(point, "/proc") || isAtOrBelow(point, "/sys") || isAtOrBelow(point, "/dev") ||
                   isAtOrBelow(point, "/run") || isAtOrBelow(point, "/snap")))
        return VolumeKind::Unknown;
    // The dot matters: "fuse.sshfs" is Remote, while "fuseblk", used for local disks, goes on to
    // the tests below.
    if (std::find(std::begin(remoteTypes), std::end(remoteTypes), type) != std::end(remoteTypes) ||
        type.compare(0, 5, "fuse.") == 0)
        return VolumeKind::Remote;
    if (type == "iso9660" || type == "udf")
        return VolumeKind::CdRom;
    if (type == "tmpfs" || type == "ramfs")
        return VolumeKind::RamDisk;
    if (media)
        return VolumeKind::Removable;
    return VolumeKind::Fixed;
}

// Links are resolved first, so a link that leads into "/proc" is recognised too. A path that
// cannot be resolved is judged by its text. "/device" does not match, since a slash or the end
// must follow the name.
bool isKernelFolder(const std::string& path)
{
    std::string real = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    for (std::string_view kernel : {"/proc", "/sys", "/dev"})
        if (real.compare(0, kernel.size(), kernel) == 0 && (real.size() == kernel.size() || real[kernel.size()] == '/'))
            return true;
    return false;
}

bool isReadOnlyMount(const MountEntry& entry)
{
    // The first options belong to this mount and the second to the file system itself; either one
    // can make it read-only.
    return hasOption(entry.options, "ro") || hasOption(entry.superOptions, "ro");
}

// Returns the index of the longest mount point that holds the path, or -1 for a relative or empty
// path or when none fits. With mounts at "/" and "/home", "/home/u" finds "/home". The path is
// compared as text, so a caller that cares about links must resolve them first.
int findMountOf(const std::vector<MountEntry>& table, std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path.empty() || path[0] != '/')
        return -1;
    int found = -1;
    size_t longest = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        std::string_view point = table[i].mountPoint;
        while (point.size() > 1 && point.back() == '/')
            point.remove_suffix(1);
        bool holds = point == "/" || isAtOrBelow(path, point);
        // Equal lengths let the later entry win, because a mount placed over another at the same
        // point hides it.
        if (holds && (found < 0 || point.size() >= longest)) {
            found = int(i);
            longest = point.size();
        }
    }
    return found;
}

// Keeps one entry for each mount point, the last in the table. It takes the place of the one it
// hides, so the list keeps the order in which the points first appear.
std::vector<MountEntry> visibleMounts(const std::vector<MountEntry>& table)
{
    std::vector<MountEntry> visible;
    for (const MountEntry& entry : table) {
        auto same = std::find_if(visible.begin(), visible.end(),
                                 [&](const MountEntry& e) { return e.mountPoint == entry.mountPoint; });
        if (same != visible.end())
            *same = entry;
        else
            visible.push_back(entry);
    }
    return visible;
}

// A different device at the same mount point appears in both lists: the old entry as removed and
// the new one as added.
MountChanges diffMountTables(const std::vector<MountEntry>& before, const std::vector<MountEntry>& after)
{
    MountChanges changes;
    for (const MountEntry& old : before) {
        if (std::none_of(after.begin(), after.end(), [&](const MountEntry& e) { return sameMount(e, old); }))
            changes.removed.push_back(old);
    }
    for (const MountEntry& now : after) {
        if (std::none_of(before.begin(), before.end(), [&](const MountEntry& e) { return sameMount(e, now); }))
            changes.added.push_back(now);
    }
    return changes;
}

std::string labelFolder()
{
    std::lock_guard<std::mutex> lock(tableFileLock);
    return labelFolderOverride.empty() ? std::string(kLabelFolder) : labelFolderOverride;
}

void setLabelFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(tableFileLock);
    labelFolderOverride = folder != nullptr ? folder : "";
}

std::string volumeLabel(const MountEntry& entry, const char* folderText)
{
    std::string labels = folderText != nullptr ? std::string(folderText) : labelFolder();
    DIR* folder = ::opendir(labels.c_str());
    if (folder == nullptr)
        return {};
    // Sources such as "tmpfs" name no device file and leave this empty, which rules out a match by
    // path.
    std::string device = entry.source.empty() || entry.source[0] != '/' ? std::string() : realPathOf(entry.source);
    std::string label;
    while (dirent* item = ::readdir(folder)) {
        if (item->d_name[0] == '.')
            continue;
        std::string link = labels + "/" + item->d_name;
        struct stat info {};
        // stat follows the link, so this gives the device it leads to, and a dangling link is
        // skipped.
        if (::stat(link.c_str(), &info) != 0)
            continue;
        // Block devices are compared by number, which works whatever name the source uses. Other
        // targets are compared by resolved path.
        bool match = S_ISBLK(info.st_mode) ? info.st_rdev == makedev(entry.major, entry.minor)
                                           : !device.empty() && realPathOf(link) == device;
        if (match) {
            label = decodeLabelName(item->d_name);
            break;
        }
    }
    ::closedir(folder);
    return label;
}

// ---- The watcher ----

struct MountWatcher::State
{
    std::string file;
    Callback callback;
    std::mutex lock; // one check at a time; guards previous
    std::vector<MountEntry> previous;
    std::thread thread;
    int wake = -1;
    std::atomic<bool> stopping{false};

    ~State()
    {
        if (wake >= 0)
            ::close(wake);
    }

    // Runs on the watcher's thread and on that of a checkNow caller. The callback is called with
    // the lock held, so it must not call checkNow, which would wait for the same lock.
    void check()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<MountEntry> now;
        // After a failed read the last good table stays, so the next check still reports what
        // changed since then.
        if (!readMountInfo(file.c_str(), now))
            return;
        MountChanges changes = diffMountTables(previous, now);
        previous = std::move(now);
        if ((!changes.added.empty() || !changes.removed.empty()) && callback)
            callback(changes);
    }

    void run()
    {
        setCurrentThreadName("Mount Watcher");
        // This descriptor serves only for waiting; check opens the file anew. If it cannot be
        // opened, the thread waits for the wake alone and changes show up only through checkNow.
        int table = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        while (!stopping.load(std::memory_order_acquire)) {
            // The kernel marks the table with POLLPRI|POLLERR when it changes;
            // a plain file (a test's table) never does and only the wake counts.
            pollfd waits[2] = {{wake, POLLIN, 0}, {table, POLLPRI, 0}};
            // There is no time limit, so the thread sleeps until the table changes or stop writes
            // to the wake descriptor.
            int n = ::poll(waits, table >= 0 ? 2 : 1, -1);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (stopping.load(std::memory_order_acquire))
                break;
            if ((waits[0].revents & POLLIN) != 0) {
                // Reading resets the counter; otherwise poll would return at once each time round.
                uint64_t count = 0;
                [[maybe_unused]] ssize_t r = ::read(wake, &count, sizeof count);
            }
            if (table >= 0 && (waits[1].revents & (POLLPRI | POLLERR)) != 0)
                check();
        }
        if (table >= 0)
            ::close(table);
    }
};

MountWatcher::~MountWatcher()
{
    stop();
}

// False when already running, or when the table cannot be read or the wake descriptor or thread
// cannot be made. The state is stored only after all of that worked, so a failed start can be
// tried again.
bool MountWatcher::start(Callback callback)
{
    std::lock_guard<std::mutex> lock(guard);
    if (state)
        return false;
    auto made = std::make_shared<State>();
    made->file = mountTableFile();
    made->callback = std::move(callback);
    // This first reading is the baseline: mounts that already exist are not reported as added.
    if (!readMountInfo(made->file.c_str(), made->previous))
        return false;
    made->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (made->wake < 0)
        return false;
    try {
        // The thread keeps its state alive even when it is let go of from its own callback.
        made->thread = std::thread([keep = made] { keep->run(); });
    } catch (...) {
        return false;
    }
    state = std::move(made);
    return true;
}

void MountWatcher::stop()
{
    // The state is taken out under the guard but the thread is joined outside it, so a callback
    // that calls isRunning meanwhile does not block the join. A second stop finds nothing and
    // returns.
    std::shared_ptr<State> ending;
    {
        std::lock_guard<std::mutex> lock(guard);
        ending = std::move(state);
    }
    if (!ending)
        return;
    // The flag must be set before the wake, so that the woken thread sees it and leaves its loop.
    ending->stopping.store(true, std::memory_order_release);
    uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(ending->wake, &one, sizeof one);
    // Never joined from its own callback: the thread would wait for itself.
    if (ending->thread.joinable() && ending->thread.get_id() != std::this_thread::get_id())
        ending->thread.join();
    else if (ending->thread.joinable())
        ending->thread.detach();
}

bool MountWatcher::isRunning() const
{
    std::lock_guard<std::mutex> lock(guard);
    return state != nullptr;
}

// Compares the table at once on the caller's thread, where the callback then runs too. This is the
// way to report changes of a plain file, which poll does not announce. Does nothing when not
// running.
void MountWatcher::checkNow()
{
    // Its own reference keeps the state alive if another thread calls stop during the check.
    std::shared_ptr<State> current;
    {
        std::lock_guard<std::mutex> lock(guard);
        current = state;
    }
    if (current)
        current->check();
}

} // namespace platform
