#pragma once
// Standard folders and safe file replacement. Folder paths are returned without
// a trailing '/'; an empty result means the folder cannot be had.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The per-user folder: $QUILLMARK_HOME, else $XDG_CONFIG_HOME/Quillmark, else ~/.config/Quillmark; created when missing.
std::string userFolder();
// An application's settings folder, <user folder>/<application>, created when missing; empty for a name that is not one folder name.
std::string settingsFolder(std::string_view application);
// The folder settingsFolder makes, named also when it cannot be made (a read-only user folder, a file in its
// place); empty only when no user folder is known or the name is not one folder name.
std::string settingsFolderName(std::string_view application);
// The folder for temporary files: $TMPDIR, else /tmp.
std::string tempFolder();
// The folder a file's path lies in: "." for a bare name, "/" for one at the root.
std::string folderOfPath(const std::string& path);
// Creates a folder and its missing parents with the given mode; true when the folder exists afterwards.
bool makeFolders(const std::string& path, unsigned mode = 0777);
// Replaces the file's content: writes a temporary file in the same folder, flushes it and renames it over the
// target, so the old file stays whole on any failure; false (and no temporary file left, errno telling why) when it
// did not work. Temporary files of earlier writes of the same file that were cut short are removed.
bool writeFileAtomically(const std::string& path, std::string_view data);
// Whether the path is a plain file holding exactly these bytes.
bool fileHolds(const std::string& path, std::string_view data);
// Settings are written when they change: a file that holds the bytes already
// is left alone (true); otherwise writeFileAtomically.
bool writeFileIfChanged(const std::string& path, std::string_view data);
// Removes the files in the folder whose names the test accepts and that no writer holds: a writer locks its
// temporary file (flock) from its creation until it is renamed or removed, and files younger than a minute are
// kept, for the moments before the lock and after the close.
void removeStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& isTemporary);
// Writes all the bytes to the descriptor, again after an interruption; false on the first failure.
bool writeAll(int fd, const void* data, std::size_t size);

} // namespace platform
