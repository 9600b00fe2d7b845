#pragma once
// The desktop's icons for files, folders and places, as the Windows shell
// gives them there: a file's name gives its MIME type (shared-mime-info's
// glob lists), the type gives icon names, and the freedesktop icon theme
// gives the picture. Where the theme has none, our own drawn icon serves.
// Data folders are $XDG_DATA_HOME and $XDG_DATA_DIRS, read when first needed.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/Icon.h"

namespace platform {

inline constexpr int32_t kSmallShellIcon = 16;
inline constexpr int32_t kLargeShellIcon = 32;

enum class ShellPlace
{
    Desktop,
    Computer,
    Trash,
    FixedDrive,
    RemovableDrive,
    CdRomDrive,
    NetworkDrive,
    RamDisk,
};

// The icon of a file (by its name's MIME type) or a folder, size x size
// pixels with alpha; false only when no icon of that size can be made.
bool getShellFileIcon(const std::string& path, bool folder, bool open, int32_t size, Icon& out);
bool getShellPlaceIcon(ShellPlace place, int32_t size, Icon& out);
// How many icons the two functions above were asked for: each costs a lookup.
int64_t countShellIconQuestions();

// The MIME type of a file name by the glob lists; "" when none matches.
std::string mimeTypeOfName(const std::string& name);
// Icon names for a MIME type, the most specific first.
std::vector<std::string> iconNamesOfMimeType(const std::string& mime);
// The PNG file of the themed icon of that name nearest the size; "" when none.
std::string findThemedIcon(const std::string& name, int32_t size);
// An image file as an icon of exactly size x size pixels with alpha, scaled
// when it has another size; false when it cannot be read.
bool loadIconImage(const std::string& path, int32_t size, Icon& out);

// The theme looked in first, then the themes it inherits, then "hicolor".
void setIconTheme(const std::string& name);
// Forgets what was read of the data folders (their environment changed).
void resetShellIconData();

} // namespace platform
