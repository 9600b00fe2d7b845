/*
 * Declares a registry cursor made of a root, a path and the name of its last component, together
 * with the limits and flag bits of the settings stored through it. Methods that take a subKey work
 * relative to the cursor, and null stands for the cursor's own key. open() finds the driver's key
 * by class id and positions the cursor there; the settings methods then build on that position.
 */
#pragma once
// The driver's registry access: a cursor on one key path, and the driver's
// settings (global values, device records, device order) laid on it.

#include <cstdint>
#include <string>

#include "driver/PortRecord.h"
#include "platform/Guid.h"
#include "platform/Registry.h"

// Settings word bits.
inline constexpr std::uint32_t kSettingEmulPlayback = 0x1;
inline constexpr std::uint32_t kSettingEmulCapture = 0x2;
inline constexpr std::uint32_t kSettingNoCapture = 0x4;
// Set only when an earlier run has already stored the Installed value.
inline constexpr std::uint32_t kSettingInstalled = 0x10;
inline constexpr std::uint32_t kSettingOutputsFirst = 0x20;
inline constexpr std::uint32_t kSettingFullDuplex = 0x40;
inline constexpr std::uint32_t kSettingSyncToInputs = 0x80;
inline constexpr std::uint32_t kSettingTruncateNames = 0x100;

// Directions of the device keys.
// The block sizes the ports can move, in samples: any size in between.
inline constexpr std::uint32_t kMinBufferSize = 32;
// A stored size outside these limits is not overwritten on reading; the default is used in its
// place for that run.
inline constexpr std::uint32_t kMaxBufferSize = 16384;
inline constexpr std::uint32_t kDefaultBufferSize = 2048;

// Selects the "Inputs" key; any other direction value leads to "Outputs".
inline constexpr int kDirectionInput = 1;
inline constexpr int kDirectionOutput = 2;

// Highest number of device keys per prefix, and of order bytes.
inline constexpr int kMaxPortIds = 96;

inline constexpr const char* kDriverKeyName = "ASIO Ombrel";
// Serves as the stored description of the COM class and the ASIO entry, and as the prefix of the
// registration messages.
inline constexpr const char* kDriverDescription = "ASIO Ombrel Driver";

class RegistryStore
{
public:
    // The path starts out empty, which means the root key itself.
    explicit RegistryStore(platform::RegistryRoot root) : root(root) {}
    // Keeps the path, so a setPath() normally follows.
    void setRoot(platform::RegistryRoot newRoot) { root = newRoot; }

    std::int32_t open(const platform::Guid& classId, const std::string& basePath);
    std::int32_t findDriverKey(const platform::Guid& classId, const std::string& basePath, std::string& keyName);
    std::int32_t findServerPath(const std::string& classIdText);
    std::int32_t setPath(const std::string& path, const char* name = nullptr);
    void enter(const char* name);
    int exists(const std::string& subKey) const;
    std::int32_t createAndEnter(const std::string& name);
    // Removes the cursor's key with all below it and leaves the cursor on the parent.
    std::int32_t deleteTree();

    std::int32_t writeString(const char* subKey, const char* valueName, const std::string& text);
    std::int32_t writeByte(const char* subKey, const char* valueName, std::uint8_t value);
    std::int32_t writeWord(const char* subKey, const char* valueName, std::uint16_t value);
    std::int32_t writeDword(const char* subKey, const char* valueName, std::uint32_t value);
    std::int32_t writeBinary(const char* subKey, const char* valueName, const void* data, std::uint32_t size);
    std::int32_t deleteValue(const char* subKey, const char* valueName);
    // Returns 0 or a negative code; size is the capacity of the buffer, and longer values are
    // refused, not truncated.
    std::int32_t readValue(const char* subKey, const char* valueName, std::uint32_t type, void* buffer,
                           std::uint32_t size);
    std::int32_t valueSize(const char* subKey, const char* valueName);

    // ---- Settings ----
    std::uint32_t readGlobalSettings(const char* versionText, std::int32_t& sampleRate);
    void writeGlobalSettings(std::uint32_t settings, std::int32_t sampleRate);
    std::uint32_t readAlert();
    void writeAlert(std::uint32_t value);
    static void makePortId(std::uint8_t idByte, char* out, const char* prefix);
    int findPortIndex(int direction, const PortRecord& record, std::uint16_t& index);
    // Sets the record's idIndex and portId; a result of 0 asks the caller to write the key.
    int assignPortId(int direction, PortRecord& record);
    int readPortRecord(int direction, PortRecord& out, const char* portId);
    void writePortRecord(int direction, const PortRecord& record);
    void readPortStatus(int direction, PortRecord& record);
    void writePortStatus(int direction, const PortRecord& record);
    void loadPortList(int direction, PortRecordList& list);
    int savePortStatus(const PortRecord& record);
    std::int32_t loadPortOrder(PortRecordList& list);
    // May switch the first playback port on, hence the non-const list.
    void savePortOrder(PortRecordList& list, bool makeOneActive);
    int checkSettingsVersion(const char* versionText);
    void writeDriverKey();

    const std::string& currentPath() const { return path; }
    const std::string& currentName() const { return name; }
    const std::string& serverPath() const { return server; }
    const std::string& classIdText() const { return classIdLower; }

private:
    std::string join(const char* subKey) const;
    std::int32_t openForWrite(const char* subKey, platform::RegistryKey& key);
    bool ownKeyFound(int direction, const PortRecord& record);
    static const char* directionKey(int direction);

    platform::RegistryRoot root;
    // Held without a leading backslash and relative to root.
    std::string path;
    // The key that deleteTree() removes; it must match the last component of path.
    std::string name;
    // Filled by findServerPath() and empty until then.
    std::string server;
    // Set by findDriverKey() from the stored text, in lower case for the comparison in
    // findServerPath().
    std::string classIdLower;
};
