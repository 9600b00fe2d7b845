#pragma once
// What a walk over folders needs to know of a path without opening it: which
// object it is (device and inode, so a folder reached twice through links is
// seen to be the same), what kind of object, and its stamp (size and
// modification time in nanoseconds), which tells a rescan whether a file
// changed since it was last read.

#include <cstdint>

namespace platform {

enum class PathKind
{
    Missing, // nothing there, or not readable (the error is in `error`)
    File,    // a regular file
    Folder,
    Link,    // a symbolic link, when links are not followed
    Other,   // FIFO, socket, device
};

struct PathStamp
{
    PathKind kind = PathKind::Missing;
    uint64_t device = 0; // major and minor of the file system, as one number
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0; // nanoseconds since 1970
    int error = 0;       // errno when Missing

    bool sameObject(const PathStamp& other) const { return device == other.device && inode == other.inode; }
    bool sameStamp(const PathStamp& other) const { return size == other.size && mtimeNs == other.mtimeNs; }
};

// The path itself unless `followLinks` (then what the link names).
PathStamp statPath(const char* path, bool followLinks = false);
// The same for an entry of an open folder (a file descriptor, as from dirfd).
PathStamp statAt(int folderFd, const char* name, bool followLinks = false);

} // namespace platform
