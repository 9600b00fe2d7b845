#pragma once
// Loading shared objects (the platform's dynamic libraries) and finding where
// code lives on disk.

#include <string>

namespace platform {

// Extension of module files on this platform, without the dot.
inline constexpr const char* kModuleExtension = "so";

// Handle of a loaded module; null means none.
using ModuleHandle = void*;

// Loads a module with all symbols bound now and kept local to it; null on failure, with the reason in `errorText`.
// A file named by a path is checked first: one that is not a whole module for this machine (a truncated copy,
// another file type) is refused instead of being mapped.
ModuleHandle loadModule(const std::string& path, std::string* errorText = nullptr);
// Address of an exported symbol of a loaded module, or null.
void* findSymbol(ModuleHandle module, const char* name);
// Gives up one load of the module; false when the handle is not a loaded module.
bool unloadModule(ModuleHandle module);
// Absolute path of the module (shared object or program) that holds the address, links resolved (the
// file itself, whatever name it was loaded by); empty when none does.
std::string modulePathOf(const void* address);
// Absolute path of the module this code was linked into (the plug-in, driver or program).
std::string ownModulePath();
// Absolute path of the running program's executable.
std::string programPath();

} // namespace platform
