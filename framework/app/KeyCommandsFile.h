#pragma once
// The global command manager's key commands and macros outlive the run in
// "Key Commands" (an XML object archive in the per-user folder, root
// "KeyCommands"); the older "Key Commands.bin" in the program's folder is
// read when that file cannot be. Both run as callbacks of the defaults pool:
// the reader after the settings are loaded, the writer before they are saved.
//
// A file that could not be read is never deleted: a damaged "Key Commands"
// is set aside as "Key Commands_damaged" before the next save replaces it,
// and the binary file, which is only ever read, stays as it is.

// Nothing without the manager's persistent flag.
void loadKeyCommandsFile();
void saveKeyCommandsFile();

// Whether the last read found a "Key Commands" of the user's it could not restore.
bool isKeyCommandsFileDamaged();
