#pragma once
// The settings registry: a tree of keys holding typed values, with the
// semantics of the Windows registry's 8-bit functions (open/create, query/set,
// key info, enumeration by index, delete) and its result codes.
//
// Everything lives in one SQLite database, $QUILLMARK_HOME/registry.db, shared
// by every process and thread of the user. Each call is one short transaction,
// so a handle never holds the database: it names a key, nothing more.
//
// Names are UTF-8. Key and value names compare without regard to the case of
// ASCII and Latin-1 letters and keep the case they were created with.
// Enumeration runs in that case-insensitive order (upper-case folding, byte
// order of UTF-8), so indexes stay stable while the key does not change.
//
// Key paths are relative to the parent handle and split on backslashes: a
// trailing backslash and repeated backslashes are ignored, a leading one is
// refused with kRegBadPathname, an empty path names the parent itself.
// Names passed as string_view: a null C string must be passed as "".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Result codes: the numbers of the Windows error codes of the same meaning.
inline constexpr std::int32_t kRegSuccess = 0;
inline constexpr std::int32_t kRegFileNotFound = 2;    // key or value does not exist
inline constexpr std::int32_t kRegAccessDenied = 5;    // handle lacks the right; key has sub-keys; root key
inline constexpr std::int32_t kRegInvalidHandle = 6;   // handle not open
inline constexpr std::int32_t kRegInvalidParameter = 87;
inline constexpr std::int32_t kRegBadPathname = 161;   // path starts with a backslash
inline constexpr std::int32_t kRegMoreData = 234;      // buffer too small; the size out holds what is needed
inline constexpr std::int32_t kRegNoMoreItems = 259;   // enumeration index past the end
inline constexpr std::int32_t kRegIoFailed = 1016;     // the database could not be opened, read or written
inline constexpr std::int32_t kRegKeyDeleted = 1018;   // the handle's key was deleted meanwhile

// Value types. The type is stored as given; any other number is kept as well.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// Access rights of a handle, as requested when it is opened.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;       // query values, key info, enumerate values
inline constexpr std::uint32_t kKeySetValue = 0x0002;         // set and delete values
inline constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008; // enumerate sub-keys
inline constexpr std::uint32_t kKeyNotify = 0x0010;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;
// Generic rights map onto the key rights as on Windows.
inline constexpr std::uint32_t kGenericRead = 0x80000000;
inline constexpr std::uint32_t kGenericWrite = 0x40000000;
inline constexpr std::uint32_t kGenericAll = 0x10000000;
inline constexpr std::uint32_t kMaximumAllowed = 0x02000000;

// What createKey did.
inline constexpr std::uint32_t kRegCreatedNewKey = 1;
inline constexpr std::uint32_t kRegOpenedExistingKey = 2;

// Longest key name (one path segment) in bytes.
inline constexpr std::size_t kRegMaxKeyNameLength = 255;
// Longest value name in bytes.
inline constexpr std::size_t kRegMaxValueNameLength = 16383;

// The separate trees.
enum class RegistryRoot : int
{
    LocalMachine = 0,
    CurrentUser = 1,
    ClassesRoot = 2,
};

// A handle on one key. It holds no resource besides the key's identity and
// its access rights, so closing can never fail for an open handle; it closes
// itself when destroyed. A handle converts implicitly from a root, which
// stands for that root key with all rights.
class RegistryKey
{
public:
    RegistryKey() noexcept = default;
    RegistryKey(RegistryRoot root) noexcept; // NOLINT: implicit on purpose, roots act as handles
    ~RegistryKey() = default;
    RegistryKey(RegistryKey&& other) noexcept;
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool isOpen() const noexcept { return id != 0; }
    explicit operator bool() const noexcept { return isOpen(); }
    std::uint32_t accessRights() const noexcept { return access; }

    // kRegSuccess, or kRegInvalidHandle when the handle was not open.
    std::int32_t close() noexcept;

private:
    friend class Registry;
    std::int64_t id = 0;
    std::uint32_t access = 0;
};

// Counts and maximum sizes of a key's direct contents. Name lengths are in
// bytes without the terminator; the data length is in bytes.
struct RegistryKeyInfo
{
    std::uint32_t subKeys = 0;
    std::uint32_t maxSubKeyNameLength = 0;
    std::uint32_t values = 0;
    std::uint32_t maxValueNameLength = 0;
    std::uint32_t maxValueDataLength = 0;
};

class Registry
{
public:
    // Opens an existing key below `parent` (an empty path opens `parent`'s key again).
    // kRegFileNotFound when a segment is missing; `out` is left closed on failure.
    static std::int32_t openKey(const RegistryKey& parent, std::string_view subKey, std::uint32_t access,
                                RegistryKey& out);

    // Opens the key, creating it and every missing key on the way.
    static std::int32_t createKey(const RegistryKey& parent, std::string_view subKey, std::uint32_t access,
                                  RegistryKey& out, std::uint32_t* disposition = nullptr);

    // Reads a value (the empty name is the key's default value). With `data`
    // null only the type and size are reported. When `*size` is smaller than
    // the value, kRegMoreData is returned, `*size` holds the needed size and
    // the buffer is untouched. On success `*size` holds the bytes copied.
    // Needs kKeyQueryValue.
    static std::int32_t queryValue(const RegistryKey& key, std::string_view name, std::uint32_t* type, void* data,
                                   std::uint32_t* size);
    static std::int32_t queryValue(const RegistryKey& key, std::string_view name, std::uint32_t& type,
                                   std::vector<std::uint8_t>& data);

    // Creates or replaces a value. Needs kKeySetValue.
    static std::int32_t setValue(const RegistryKey& key, std::string_view name, std::uint32_t type, const void* data,
                                 std::uint32_t size);

    // Needs kKeyQueryValue.
    static std::int32_t queryInfo(const RegistryKey& key, RegistryKeyInfo& info);

    // The name of the sub-key at `index` in enumeration order. `*nameSize` is
    // the buffer's capacity including the terminator; on success it becomes
    // the name's length without the terminator; on kRegMoreData it becomes
    // the capacity needed (terminator included). Needs kKeyEnumerateSubKeys.
    static std::int32_t enumKey(const RegistryKey& key, std::uint32_t index, char* name, std::uint32_t* nameSize);
    static std::int32_t enumKey(const RegistryKey& key, std::uint32_t index, std::string& name);

    // The value at `index`: its name as for enumKey, its type and data as for
    // queryValue (`data` may be null to ask for the size). Needs kKeyQueryValue.
    static std::int32_t enumValue(const RegistryKey& key, std::uint32_t index, char* name, std::uint32_t* nameSize,
                                  std::uint32_t* type, void* data, std::uint32_t* dataSize);
    static std::int32_t enumValue(const RegistryKey& key, std::uint32_t index, std::string& name,
                                  std::uint32_t& type, std::vector<std::uint8_t>& data);

    // Deletes one value. Needs kKeySetValue.
    static std::int32_t deleteValue(const RegistryKey& key, std::string_view name);

    // Deletes a key that has no sub-keys, with its values (an empty path
    // deletes `parent`'s own key). kRegAccessDenied when it has sub-keys or
    // is a root.
    static std::int32_t deleteKey(const RegistryKey& parent, std::string_view subKey);

    // Deletes a key with all its sub-keys and values, in one transaction.
    static std::int32_t deleteKeyTree(const RegistryKey& parent, std::string_view subKey);

    // Closes this module's connection to the file (a plug-in whose last
    // instance closed leaves no descriptor of it in its host); open keys stay
    // valid and the next call opens the file again.
    static void closeConnection();

    // What this module told on standard error about the file (damaged,
    // read-only, unreadable) since the last call, for a program that shows
    // it in a window too.
    static std::vector<std::string> takeNotices();
};

} // namespace platform
