/*
 * Fills a PathStamp from a single statx call, with failures reported in the stamp itself: kind
 * stays Missing and error holds the errno.
 */
#include "platform/PathStamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

namespace platform {

PathStamp statAt(int folderFd, const char* name, bool followLinks)
{
    PathStamp out;
    if (!name || !*name) {
        out.error = ENOENT;
        return out;
    }
    struct statx sx = {};
    // Without AT_NO_AUTOMOUNT, looking at an automount point could mount it.
    const int flags = (followLinks ? 0 : AT_SYMLINK_NOFOLLOW) | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT;
    if (::statx(folderFd, name, flags, STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME, &sx) != 0) {
        out.error = errno;
        return out;
    }
    switch (sx.stx_mode & S_IFMT) {
    case S_IFREG: out.kind = PathKind::File; break;
    case S_IFDIR: out.kind = PathKind::Folder; break;
    case S_IFLNK: out.kind = PathKind::Link; break;
    default: out.kind = PathKind::Other; break;
    }
    // Major in the upper half, minor in the lower: 8 and 1 give 0x800000001.
    out.device = (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    out.inode = sx.stx_ino;
    out.size = int64_t(sx.stx_size);
    out.mtimeNs = int64_t(sx.stx_mtime.tv_sec) * 1000000000 + sx.stx_mtime.tv_nsec;
    return out;
}

// AT_FDCWD resolves relative paths against the current folder.
PathStamp statPath(const char* path, bool followLinks) { return statAt(AT_FDCWD, path, followLinks); }

} // namespace platform
