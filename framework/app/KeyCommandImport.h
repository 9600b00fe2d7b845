#pragma once
// Key commands and macros exported into a file the user chooses and imported
// from one. Exports are XML object archives: "KeyCommands" (a "key" file) or
// "MacroCommands" (a "mac" file). The import reads both and the older text
// form, which nothing writes any more:
//
//   <any first line>
//   # Key Commands File
//   # Version: 1.1
//   # a comment
//   "Edit"         "Copy"               "Ctrl+C"
//
// Files of version 1.0 name the keypad keys by their character alone.

class FFileType;
class FPath;
class FStream;
class GCommandManager;

// "Key Commands File" and "Macro Commands File", both of type "TEXT",
// registered with the file types at start-up.
const FFileType& getKeyCommandsFileType();
const FFileType& getMacroCommandsFileType();

// Ask the user for the file; true when one was imported or written.
bool importKeyCommands(GCommandManager* manager);
bool exportKeyCommands(GCommandManager* manager);

// The same for a chosen file. The export reaches the file through a
// temporary file renamed over it, so a failed export leaves the old one.
bool importKeyCommandsFrom(GCommandManager& manager, FPath& path);
bool exportKeyCommandsTo(GCommandManager& manager, FPath& path);

// The text form from the stream's position. False, after its alert, when the
// header or the version is not one it reads; else true. The key commands
// are replaced once the first line naming an existing command is met.
bool readKeyCommandsText(GCommandManager& manager, FStream& stream);
