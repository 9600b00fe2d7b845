#pragma once
// The desktop's trash (the freedesktop trash layout) and no-replace file
// operations. A trashed item keeps a record "<name>.trashinfo" with its
// original path and the deletion date, so a file manager can put it back.
// Every item goes to the trash of its own volume: the home trash when it lies
// on the home trash's device, else the volume's $topdir/.Trash/$uid (when the
// administrator made a sticky .Trash) or $topdir/.Trash-$uid. Nothing ever
// crosses a volume: a volume without a usable trash refuses.

#include <string>

namespace platform {

// $XDG_DATA_HOME/Trash, else ~/.local/share/Trash; empty without either.
std::string homeTrashFolder();

// Moves a file, folder or link (not what a link leads to) into its volume's
// trash. The trash folder used is written to `trashUsed`. False when no
// trash takes it (errno says why: EXDEV when its volume has no trash of this
// user's); the item is then untouched.
bool moveToTrash(const std::string& path, std::string* trashUsed = nullptr);

// Renames without ever replacing an existing target; false (EEXIST) when
// the target exists. Never copies across volumes.
bool renameNoReplace(const std::string& from, const std::string& to);

// Copies a regular file to a target that must not exist. The bytes go to a
// temporary file beside the target, which takes the target's name only when
// complete; on any failure nothing is left behind.
bool copyFileNoReplace(const std::string& from, const std::string& to);

} // namespace platform
