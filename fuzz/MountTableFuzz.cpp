// The kernel's mount table (mountinfo) over any text: the table as the
// watcher reads it from a file, the escapes of its fields, and what the
// volume code then asks of the entries. Every entry has an absolute mount
// point, every decoded field is no longer than its text, the table's own
// mount points are found in it, and a table compared with itself has no
// change.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzInputFile.h"
#include "platform/Volumes.h"

namespace mounttablefuzz {

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "mount table: %s\n", what);
        std::abort();
    }
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = platform::decodeMountText(text);
    check(decoded.size() <= text.size(), "a decoded text longer than its escapes");
    check(decoded.find('\0') == std::string::npos || text.find('\0') != std::string_view::npos,
          "an escape decoded to a zero byte");

    const std::vector<platform::MountEntry> table = platform::parseMountInfo(text);
    check(table.size() <= size / 20 + 1, "more entries than lines");
    for (const platform::MountEntry& entry : table) {
        check(!entry.mountPoint.empty() && entry.mountPoint[0] == '/', "a mount point that is not absolute");
        check(entry.mountPoint.size() + entry.root.size() + entry.options.size() + entry.fsType.size() +
                      entry.source.size() + entry.superOptions.size() <=
                  size,
              "fields longer than the table");
        platform::volumeKindOf(entry);
        platform::isReadOnlyMount(entry);
        // A later mount on the same point (trailing slashes aside) hides it.
        const int found = platform::findMountOf(table, entry.mountPoint);
        check(found >= 0 && size_t(found) < table.size() &&
                  withoutTrailingSlashes(table[size_t(found)].mountPoint) == withoutTrailingSlashes(entry.mountPoint),
              "a mount point of the table not found in it");
    }
    const std::vector<platform::MountEntry> visible = platform::visibleMounts(table);
    check(visible.size() <= table.size(), "more visible mounts than mounts");
    const platform::MountChanges none = platform::diffMountTables(table, table);
    check(none.added.empty() && none.removed.empty(), "a table changed against itself");
    // The first half of the lines against the whole.
    const size_t half = text.find('\n', size / 2);
    const std::vector<platform::MountEntry> part =
        platform::parseMountInfo(text.substr(0, half == std::string_view::npos ? size : half));
    const platform::MountChanges grown = platform::diffMountTables(part, table);
    check(grown.added.size() <= table.size() && grown.removed.size() <= part.size(), "changes beyond the tables");

    const std::string path = fuzzsupport::writeInputFile("mount-table", data, size);
    if (!path.empty()) {
        std::vector<platform::MountEntry> read;
        check(platform::readMountInfo(path.c_str(), read) && read.size() == table.size(),
              "the table read from a file differs");
        std::remove(path.c_str());
    }
    return 0;
}

} // namespace mounttablefuzz
