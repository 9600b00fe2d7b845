#pragma once
// The GUI controller's system helpers that need no window: the system
// version, user and computer names, shell folders, the standard folders and
// names of the process, and the texts of modifier keys.

#include "framework/core/FString.h"

#include <cstdint>

class FNPath;

// Modifier bits of keys and mouse events.
inline constexpr int32_t kModifierShift = 1;
inline constexpr int32_t kModifierAlt = 2;
inline constexpr int32_t kModifierCtrl = 4;
inline constexpr int32_t kModifierMeta = 8;

class UController
{
public:
    // Version codes; this platform answers the code of every newer system.
    static constexpr int32_t kSystemVersionNewest = 8;

    static int32_t getSystemVersion();
    // False when the system cannot tell.
    static bool getUserName(FString& out);
    static bool getComputerName(FString& out);
    // The current user's "Shell Folders" registry value of that name as a new
    // path (the caller owns it); null when missing or empty.
    static FNPath* getShellFolder(const char* valueName);

    // Process-wide values, filled at start-up (or on first use).
    static const FString& getModulePath();
    static const FString& getModuleName();
    static const FString& getSystemFolder();
    static const FString& getTempFolder();
    static const FString& getApplicationDataFolder();
    static const FString& getCompanyName();
    static const FString& getApplicationName();
    // 1 the module, 2 the system folder, 3 the temporary folder, 4 the
    // application-data folder, as a new path the caller owns; null otherwise.
    static FNPath* newFolderPath(int32_t type);
    // Folders already derived at start-up keep their value.
    static void setCompanyName(const char* name);
    static void setApplicationName(const char* name);
    // Fills the standard folders and names of the process.
    static void initSystemFolders();

    // "Shift+Ctrl+Alt+Meta" for the bits set, in that order; the text lives
    // in one process-wide string that the next call replaces.
    static const char* getModifierText(int32_t modifiers);
    // Substring tests: "Shift"; "Alt" or "Option"; "Ctrl" or "Command";
    // "Meta" or "Control".
    static int32_t parseModifiers(const char* text);
};
