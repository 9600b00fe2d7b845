#pragma once
// Showing a file or folder in the user's file manager: the desktop's file
// manager service (org.freedesktop.FileManager1.ShowItems, which selects a
// file in its folder) when one answers on the session bus, else xdg-open on
// the folder. Both run as programs with an argument vector, never a shell.

#include <string>

namespace platform {

// The file:// URI of an absolute path: every byte but the unreserved ones
// and '/' percent-encoded (so a comma cannot split dbus-send's array).
std::string fileUri(const std::string& path);

// Starts the showing on a thread of its own and answers at once; false when
// the path does not exist.
bool showInFileManager(const std::string& path);
// The same, waiting for the programs: true when the file manager service
// answered, false when xdg-open was used instead (or nothing exists there).
bool showInFileManagerNow(const std::string& path);

} // namespace platform
