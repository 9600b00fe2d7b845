#pragma once
// Registry access: each operation names its place by a root index and a path
// object, opens its own key, does one thing and closes the key again.
// Failures answer 0 or false; nothing is raised and nothing stays open.
//
// Root index: 0 HKEY_LOCAL_MACHINE, 1 HKEY_CURRENT_USER, 2 HKEY_CLASSES_ROOT.
// A path of the folder kind names a key and its default value; any other path
// names the value called by its name inside the key of its folder text. Key
// texts are relative to the root. Inside the registry the backslash is the
// separator of key paths; the path separator of the path objects is turned
// into it, so a path built by descending or from a backslash text both work.

#include <cstdint>

class FPath;
class FString;

// What a backup stores in place of a value that did not exist.
inline constexpr const char* kRegistryNoValue = "~~~";

// Value types.
inline constexpr int32_t kRegistryAnyType = -1;
inline constexpr int32_t kRegistryString = 1; // REG_SZ
inline constexpr int32_t kRegistryBinary = 3; // REG_BINARY
inline constexpr int32_t kRegistryDword = 4;  // REG_DWORD

class FRegistry
{
public:
    FRegistry() = default;
    virtual ~FRegistry() = default;

    // The one shared instance; the operations use no state of their own, so
    // they can be called through it or directly.
    static FRegistry instance;

    // The key text (registry syntax) and value name a path names; true when the key text is not empty.
    static bool splitRegistryPath(const FPath* path, FString& keyText, FString& valueName);

    // Bytes read; 0 on any failure or when the stored type differs from `type` (-1: any).
    static uint32_t readRegistryValue(int32_t root, const FPath* path, void* buffer, uint32_t size, int32_t type);
    // The largest data size among the values of the key that holds the path's value.
    static uint32_t getRegistryMaxValueSize(int32_t root, const FPath* path);
    // The key is the path's full text. values true: its values, false: its sub-keys.
    static uint32_t countRegistryEntries(int32_t root, const FPath* keyPath, bool values);
    // The entry at the index: `out` becomes the key path one level down, of
    // kind file, named after the entry. Unchanged when there is none.
    static bool enumRegistryKey(FPath& out, int32_t root, const FPath* keyPath, uint32_t index, bool values);
    // True for a key that cannot be opened or holds no sub-key and at most one value.
    static bool isRegistryKeyEmpty(int32_t root, const FPath* keyPath);
    // Creates missing keys on the way; the size on success, else 0.
    static uint32_t writeRegistryValue(int32_t root, const FPath* path, const void* data, uint32_t size,
                                       int32_t type);

    static bool readRegistryInt(int32_t root, const FPath* path, int32_t& value);
    static bool writeRegistryInt(int32_t root, const FPath* path, int32_t value);
    // The text up to its first 0, never past the bytes stored.
    static bool readRegistryString(int32_t root, const FPath* path, FString& text);
    // The text and its terminator (null: the empty text).
    static bool writeRegistryString(int32_t root, const FPath* path, const char* text);
    // A decimal text; true once the text was read, whether it held a number or not
    // (a text without one leaves the value as it was).
    static bool readRegistryIntText(int32_t root, const FPath* path, int32_t& value);
    static bool writeRegistryIntText(int32_t root, const FPath* path, int32_t value);
    // A decimal floating-point text; 0.0 when the text holds no number.
    static bool readRegistryFloatText(int32_t root, const FPath* path, double& value);
    // Six decimals ("%f").
    static bool writeRegistryFloatText(int32_t root, const FPath* path, double value);
    static uint32_t readRegistryBinary(int32_t root, const FPath* path, void* buffer, uint32_t size);
    static uint32_t writeRegistryBinary(int32_t root, const FPath* path, const void* data, uint32_t size);
    // For a folder path: the key's default value, not the key.
    static bool deleteRegistryValue(int32_t root, const FPath* path);
    // The key with everything below it; a file path deletes just its value.
    static bool deleteRegistryKeyTree(int32_t root, const FPath* path);
};
