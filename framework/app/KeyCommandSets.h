#pragma once
// Alternative key-command sets: XML object archives (root "KeyCommands") in
// the folder "Alt_Keycommands" of the user's application data, one set per
// file named after the set. The key-command editor stores, lists, loads and
// deletes them; the command "Toggle Alternate Key Commands" loads them in
// turn. Sets are written through a temporary file, so a failed write leaves
// the old set whole.

#include <cstdint>
#include <string>
#include <vector>

class FAttributes;
class GCommandManager;

inline constexpr const char* kAlternateSetsFolderName = "Alt_Keycommands";

// The folder, made when missing; empty when there is no application data folder.
std::string alternateSetsFolder();
// The set files ("xml" files) in the folder's listing order.
std::vector<std::string> listAlternateSets();
// The name shown for a set file: its name without the extension.
std::string alternateSetName(const std::string& path);

// A set name becomes one file name of the folder: refused are the empty
// name, a name with a separator or "..", and a name with a leading dot.
bool isAcceptableSetName(const char* name);
// Writes the set under the name (a set of that name is replaced); false for
// a refused name or a failed write.
bool writeAlternateSet(const char* name, FAttributes& set);
// The set of that file into the manager; false when it cannot be read.
bool loadAlternateSet(const std::string& path, GCommandManager& manager);
bool removeAlternateSet(const std::string& path);

// Loads the next set into the global manager and tells the user; false when
// the folder holds none. The next one follows the last one loaded, the first
// after the last.
bool toggleAlternateKeyCommands();
// Which set the toggle loads next.
int32_t getAlternateSetIndex();
void setAlternateSetIndex(int32_t index);

// At start-up: a program folder's "Alt_Keycommands" is copied into the
// user's application data when the user has none yet; true when copied.
bool moveOlderAlternateSets();

// The start-up step "GCommandEditController": installs the toggle in the
// command manager and the editor as the application's "Key Commands", and
// copies the older sets.
bool installKeyCommandEditor();
