/*
 * Moves a cursor through the registry and reads and writes the driver's settings relative to it.
 * The settings methods expect the cursor on the driver's own key, and those that descend into a
 * subkey climb back before they return. Each device has a key below "Inputs" or "Outputs", named
 * by series and number; loadPortList() finds or creates it, then readPortStatus() fills the record
 * from it. Readers replace missing values by defaults and mostly store these, so a first run
 * leaves a complete set behind. Before a device's status is read or saved, its key is checked to
 * still describe that device.
 */
#include "driver/RegistryStore.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Com.h"
#include "platform/Text.h"

using platform::Registry;
using platform::RegistryKey;
using platform::RegistryRoot;

namespace {

// All of these have the top bit set and are therefore negative as int32, which lets valueSize()
// return either a size or an error.
constexpr std::int32_t kErrOpenKey = std::int32_t(0xFE330304u);
constexpr std::int32_t kErrNoValue = std::int32_t(0xFE330308u);
constexpr std::int32_t kErrTooLarge = std::int32_t(0xFE330307u);
constexpr std::int32_t kErrWrongType = std::int32_t(0xFE330306u);
constexpr std::int32_t kErrSetValue = std::int32_t(0xFE330309u);

// Accepts only a string value of at most limit bytes, and cuts it at the first NUL because the
// stored data may or may not include a terminator. When ok comes back false the result is empty.
std::string readStringValue(const RegistryKey& key, const char* valueName, std::size_t limit, bool& ok)
{
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    ok = Registry::queryValue(key, valueName, type, data) == platform::kRegSuccess && type == platform::kRegSz &&
         data.size() <= limit;
    if (!ok)
        return {};
    std::string text(data.begin(), data.end());
    const std::size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

// The identity words are not kept in the registry, so only a record with both at zero can match a
// stored key; GUID and name must then agree too.
bool sameDevice(const PortRecord& stored, const PortRecord& record)
{
    return stored.guid == record.guid && std::strncmp(stored.deviceName, record.deviceName, 64) == 0 &&
           record.identity[0] == 0 && record.identity[1] == 0;
}

bool isDirectSound(const PortRecord& record)
{
    return record.emulation != 0;
}

} // namespace

// ---- Access object ----

std::string RegistryStore::join(const char* subKey) const
{
    // Null or empty means the cursor's own key; an empty path yields no leading backslash.
    if (!subKey || !*subKey)
        return path;
    return path.empty() ? std::string(subKey) : path + "\\" + subKey;
}

const char* RegistryStore::directionKey(int direction)
{
    return direction == kDirectionInput ? "Inputs" : "Outputs";
}

// Places the cursor on the key of the driver with this class id and looks up its library path. The
// root is not changed, so the caller chooses it. Failures of either search are merged into one
// code range: 0x301 becomes 0xFE310301. If only the second search fails, the cursor has already
// moved.
std::int32_t RegistryStore::open(const platform::Guid& classId, const std::string& basePath)
{
    std::string keyName;
    std::int32_t result = findDriverKey(classId, basePath, keyName);
    if (result != 0)
        return result | std::int32_t(0xFE310000u);
    path = platform::toLowerText(basePath + "\\" + keyName);
    name = keyName;
    result = findServerPath(classIdLower);
    return result != 0 ? result | std::int32_t(0xFE310000u) : 0;
}

// Takes the first key below software\asio whose clsid value parses to classId. Besides keyName it
// sets classIdLower, which open() passes on to findServerPath().
std::int32_t RegistryStore::findDriverKey(const platform::Guid& classId, const std::string& basePath,
                                          std::string& keyName)
{
    keyName.clear();
    RegistryKey asioKey;
    if (Registry::openKey(RegistryRoot::LocalMachine, "software\\asio", platform::kKeyRead, asioKey) !=
        platform::kRegSuccess)
        return 0x300;
    std::string sub;
    for (std::uint32_t i = 0; Registry::enumKey(asioKey, i, sub) == platform::kRegSuccess; ++i) {
        // Base path, backslash and key name must stay below 256 characters: with a base of 13, a
        // name of 241 passes and one of 242 is skipped.
        if (sub.size() + basePath.size() + 1 >= 256)
            continue;
        RegistryKey driverKey;
        if (Registry::openKey(asioKey, sub, platform::kKeyRead, driverKey) != platform::kRegSuccess)
            continue;
        bool ok = false;
        const std::string text = readStringValue(driverKey, "clsid", 256, ok);
        platform::Guid id;
        if (ok && platform::guidFromString(text, id) && id == classId) {
            classIdLower = platform::toLowerText(text);
            keyName = sub;
            return 0;
        }
    }
    return 0x301;
}

// Only the enumerated names are lowered, so classIdText must already be lower case. The first key
// with that name decides: if it has no usable InprocServer32 value, the search ends with 0x302.
std::int32_t RegistryStore::findServerPath(const std::string& classIdText)
{
    RegistryKey clsidKey;
    if (Registry::openKey(RegistryRoot::ClassesRoot, "clsid", platform::kKeyRead, clsidKey) != platform::kRegSuccess)
        return 0x302;
    std::string sub;
    for (std::uint32_t i = 0; Registry::enumKey(clsidKey, i, sub) == platform::kRegSuccess; ++i) {
        if (platform::toLowerText(sub) != classIdText)
            continue;
        RegistryKey serverKey;
        if (Registry::openKey(clsidKey, sub + "\\InprocServer32", platform::kKeyRead, serverKey) !=
            platform::kRegSuccess)
            return 0x302;
        bool ok = false;
        server = readStringValue(serverKey, "", 4096, ok);
        return ok ? 0 : 0x302;
    }
    return 0x302;
}

// Moves the cursor without touching the registry, so the key need not exist. "SOFTWARE\ASIO" gives
// the path "software\asio" and the name "asio"; a separate newName keeps its case in name but is
// lowered in path.
std::int32_t RegistryStore::setPath(const std::string& newPath, const char* newName)
{
    path = platform::toLowerText(newName ? newPath + "\\" + newName : newPath);
    if (newName) {
        name = newName;
    } else {
        const std::size_t cut = path.rfind('\\');
        name = cut == std::string::npos ? path : path.substr(cut + 1);
    }
    return 0;
}

// With a name it goes down, with null up to the parent: "software\asio\ASIO Ombrel" becomes
// "software\asio", and a single component becomes the empty path. Pass one component at a time if
// deleteTree() is to follow, because name takes sub whole while going up removes just one level.
void RegistryStore::enter(const char* sub)
{
    if (sub) {
        path = join(sub);
        name = sub;
        return;
    }
    const std::size_t cut = path.rfind('\\');
    path = cut == std::string::npos ? std::string() : path.substr(0, cut);
    const std::size_t last = path.rfind('\\');
    name = last == std::string::npos ? path : path.substr(last + 1);
}

// Tests by opening for reading, so a key that cannot be opened for another reason also counts as
// absent.
int RegistryStore::exists(const std::string& subKey) const
{
    RegistryKey key;
    return Registry::openKey(root, join(subKey.c_str()), platform::kKeyRead, key) == platform::kRegSuccess ? 1 : 0;
}

// The key at the cursor must exist already, as just one level is created. The cursor moves only on
// success, so callers must not go up again after a failure.
std::int32_t RegistryStore::createAndEnter(const std::string& sub)
{
    RegistryKey parent;
    if (Registry::openKey(root, path, platform::kKeyAllAccess, parent) != platform::kRegSuccess)
        return std::int32_t(0xFE320304u);
    RegistryKey created;
    if (Registry::createKey(parent, sub, platform::kKeyAllAccess, created) != platform::kRegSuccess)
        return std::int32_t(0xFE320305u);
    enter(sub.c_str());
    return 0;
}

std::int32_t RegistryStore::deleteTree()
{
    // The name has to be saved first, since going up overwrites it. The cursor stays on the parent
    // afterwards, even when the deletion fails.
    const std::string target = name;
    enter(nullptr);
    RegistryKey parent;
    if (Registry::openKey(root, path, platform::kKeyAllAccess, parent) != platform::kRegSuccess)
        return kErrOpenKey;
    return Registry::deleteKeyTree(parent, target) == platform::kRegSuccess ? 0 : kErrSetValue;
}

// Opens without creating: a write to a subkey that does not exist ends in kErrOpenKey.
std::int32_t RegistryStore::openForWrite(const char* subKey, RegistryKey& key)
{
    return Registry::openKey(root, join(subKey), platform::kKeyAllAccess, key) == platform::kRegSuccess ? 0
                                                                                                      : kErrOpenKey;
}

std::int32_t RegistryStore::writeBinary(const char* subKey, const char* valueName, const void* data,
                                        std::uint32_t size)
{
    RegistryKey key;
    if (openForWrite(subKey, key) != 0)
        return kErrOpenKey;
    return Registry::setValue(key, valueName, platform::kRegBinary, data, size) == platform::kRegSuccess
               ? 0
               : kErrSetValue;
}

// The stored size leaves out the terminating NUL, so readers must supply their own; they pass one
// byte less than the size of a zeroed buffer.
std::int32_t RegistryStore::writeString(const char* subKey, const char* valueName, const std::string& text)
{
    RegistryKey key;
    if (openForWrite(subKey, key) != 0)
        return kErrOpenKey;
    return Registry::setValue(key, valueName, platform::kRegSz, text.data(), std::uint32_t(text.size())) ==
                   platform::kRegSuccess
               ? 0
               : kErrSetValue;
}

std::int32_t RegistryStore::writeByte(const char* subKey, const char* valueName, std::uint8_t value)
{
    return writeBinary(subKey, valueName, &value, 1);
}

std::int32_t RegistryStore::writeWord(const char* subKey, const char* valueName, std::uint16_t value)
{
    // Low byte first on any host: 0x0102 is stored as 02 01.
    const std::uint8_t bytes[2] = {std::uint8_t(value), std::uint8_t(value >> 8)};
    return writeBinary(subKey, valueName, bytes, 2);
}

std::int32_t RegistryStore::writeDword(const char* subKey, const char* valueName, std::uint32_t value)
{
    RegistryKey key;
    if (openForWrite(subKey, key) != 0)
        return kErrOpenKey;
    return Registry::setValue(key, valueName, platform::kRegDword, &value, 4) == platform::kRegSuccess
               ? 0
               : kErrSetValue;
}

std::int32_t RegistryStore::deleteValue(const char* subKey, const char* valueName)
{
    RegistryKey key;
    if (openForWrite(subKey, key) != 0)
        return kErrOpenKey;
    return Registry::deleteValue(key, valueName) == platform::kRegSuccess ? 0 : kErrNoValue;
}

// Asks for size and type first, so a value that is too long or of another type is refused before
// the buffer is touched. A shorter value is accepted and fills only the start of the buffer, which
// is why callers initialise it.
std::int32_t RegistryStore::readValue(const char* subKey, const char* valueName, std::uint32_t type, void* buffer,
                                      std::uint32_t size)
{
    RegistryKey key;
    if (Registry::openKey(root, join(subKey), platform::kKeyRead, key) != platform::kRegSuccess)
        return kErrOpenKey;
    std::uint32_t storedType = 0;
    std::uint32_t storedSize = 0;
    if (Registry::queryValue(key, valueName, &storedType, nullptr, &storedSize) != platform::kRegSuccess)
        return kErrNoValue;
    if (storedSize > size)
        return kErrTooLarge;
    if (storedType != type)
        return kErrWrongType;
    return Registry::queryValue(key, valueName, &storedType, buffer, &size) == platform::kRegSuccess ? 0
                                                                                                    : kErrNoValue;
}

// Returns the size in bytes, or one of the negative error codes.
std::int32_t RegistryStore::valueSize(const char* subKey, const char* valueName)
{
    RegistryKey key;
    if (Registry::openKey(root, join(subKey), platform::kKeyRead, key) != platform::kRegSuccess)
        return kErrOpenKey;
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (Registry::queryValue(key, valueName, &type, nullptr, &size) != platform::kRegSuccess)
        return kErrNoValue;
    return std::int32_t(size);
}

// ---- Global settings ----

std::uint32_t RegistryStore::readGlobalSettings(const char* versionText, std::int32_t& sampleRate)
{
    // On an empty key the defaults add up to 0x62: capture emulation, outputs first and full
    // duplex. The next run gets 0x72, because the Installed byte is then found.
    std::uint32_t settings = 0;
    auto readByte = [&](const char* valueName, std::uint8_t fallback, bool& missing) {
        std::uint8_t value = 0;
        // readValue() refuses more than one byte but accepts an empty value, hence the second test
        // for exactly one. A value of the wrong type or length is overwritten with the default.
        missing = readValue(nullptr, valueName, platform::kRegBinary, &value, 1) != 0 ||
                  valueSize(nullptr, valueName) != 1;
        if (missing) {
            value = fallback;
            writeByte(nullptr, valueName, fallback);
        }
        return value;
    };
    bool missing = false;
    // The three low bits of the byte are the emulation bits of the settings word, unshifted.
    settings |= readByte("Emulmode", 2, missing) & 0x7u;
    std::uint8_t installed = 0;
    // The bit reports an earlier run: the run that stores the byte does not set it for itself.
    if (readValue(nullptr, "Installed", platform::kRegBinary, &installed, 1) == 0 && installed != 0)
        settings |= kSettingInstalled;
    else
        writeByte(nullptr, "Installed", 1);
    if (readByte("Full Duplex", 1, missing) != 0)
        settings |= kSettingFullDuplex;
    // The stored sense is inverted: 0 means outputs first, which is also the default.
    if (readByte("Init Order", 0, missing) == 0)
        settings |= kSettingOutputsFirst;
    // A first run stores the sync method it actually uses, so the second run
    // keeps the same time reference.
    if (readByte("Sync Method", 0, missing) == 1)
        settings |= kSettingSyncToInputs;
    if (readByte("TruncateDeviceName", 0, missing) == 1)
        settings |= kSettingTruncateNames;
    char stored[64] = {};
    // This replaces the stored version, so checkSettingsVersion() must run earlier to see the old
    // one.
    if (readValue(nullptr, "Version", platform::kRegSz, stored, sizeof stored - 1) != 0 ||
        std::strcmp(stored, versionText) != 0)
        writeString(nullptr, "Version", versionText);
    std::uint32_t rate = 0;
    if (readValue(nullptr, "SampleRate", platform::kRegDword, &rate, 4) != 0) {
        rate = 44100;
        writeDword(nullptr, "SampleRate", rate);
    }
    // A stored rate of zero, or one that is negative as int32, is replaced for the caller only;
    // the registry keeps it.
    sampleRate = std::int32_t(rate) <= 0 ? 44100 : std::int32_t(rate);
    // createAndEnter() has moved the cursor down only if it succeeded, and only then may it go
    // back up.
    for (const char* sub : {"Inputs", "Outputs"})
        if (!exists(sub) && createAndEnter(sub) == 0)
            enter(nullptr);
    return settings;
}

// Stores only what is listed here; the emulation, Installed and name truncation values keep their
// stored state. Init Order is inverted to match readGlobalSettings().
void RegistryStore::writeGlobalSettings(std::uint32_t settings, std::int32_t sampleRate)
{
    writeByte(nullptr, "Full Duplex", (settings & kSettingFullDuplex) ? 1 : 0);
    writeByte(nullptr, "Init Order", (settings & kSettingOutputsFirst) ? 0 : 1);
    writeByte(nullptr, "Sync Method", (settings & kSettingSyncToInputs) ? 1 : 0);
    writeDword(nullptr, "SampleRate", std::uint32_t(sampleRate));
}

std::uint32_t RegistryStore::readAlert()
{
    std::uint32_t value = 0;
    if (readValue(nullptr, "Alert", platform::kRegDword, &value, 4) != 0) {
        value = 0;
        writeDword(nullptr, "Alert", 0);
    }
    return value;
}

void RegistryStore::writeAlert(std::uint32_t value)
{
    writeDword(nullptr, "Alert", value);
}

// ---- Device keys ----

void RegistryStore::makePortId(std::uint8_t idByte, char* out, const char* prefix)
{
    // Without a prefix, bit 7 selects the series and the lower seven bits the number: 0x03 gives
    // "MME_0003", 0x83 gives "DS_0003". With a prefix, bit 7 is ignored. The buffer must hold 16
    // bytes.
    if (!prefix)
        prefix = (idByte & 0x80) ? "DS_" : "MME_";
    std::snprintf(out, 16, "%.8s%04d", prefix, idByte & 0x7F);
}

// Returns 1 when the key was read, 0 for an empty id and -1 when the key does not open. In the
// last two cases out is a zeroed record with deviceIndex -1. A key without a usable GUID or name
// still counts as read, with those fields cleared.
int RegistryStore::readPortRecord(int direction, PortRecord& out, const char* portId)
{
    out = makeZeroedRecord();
    out.deviceIndex = -1;
    if (!portId || !*portId)
        return 0;
    RegistryKey key;
    const std::string sub = std::string(directionKey(direction)) + "\\" + portId;
    if (Registry::openKey(root, join(sub.c_str()), platform::kKeyRead, key) != platform::kRegSuccess)
        return -1;
    std::uint32_t type = 0;
    std::uint32_t size = sizeof out.guid;
    if (Registry::queryValue(key, "GUID", &type, &out.guid, &size) != platform::kRegSuccess ||
        type != platform::kRegBinary)
        out.guid = platform::Guid{};
    // One byte is held back so that the zeroed field keeps its terminator.
    size = sizeof out.deviceName - 1;
    if (Registry::queryValue(key, "Device Name", &type, out.deviceName, &size) != platform::kRegSuccess ||
        type != platform::kRegSz)
        std::memset(out.deviceName, 0, sizeof out.deviceName);
    out.deviceIndex = 0;
    return 1;
}

bool RegistryStore::ownKeyFound(int direction, const PortRecord& record)
{
    // The record's key is the one its id names, holding this very device.
    PortRecord stored;
    return record.portId[0] && readPortRecord(direction, stored, record.portId) == 1 && sameDevice(stored, record);
}

// Stores just what sameDevice() compares; the status values are added later by readPortStatus().
// Each level entered is left again, so the cursor ends where it began if both keys open.
void RegistryStore::writePortRecord(int direction, const PortRecord& record)
{
    const std::string dirKey = directionKey(direction);
    if (createAndEnter(dirKey) != 0)
        return;
    if (createAndEnter(record.portId) == 0) {
        writeBinary(nullptr, "GUID", &record.guid, sizeof record.guid);
        // The name may fill all 64 bytes without a NUL, so its length is bounded.
        writeString(nullptr, "Device Name", std::string(record.deviceName, strnlen(record.deviceName, 64)));
        enter(nullptr);
    }
    enter(nullptr);
}

// Walks each series from number 0 and stops at the device's key or at the first number without a
// key, so a series is expected to have no gaps. A match in either series ends the search, but
// index is taken only from the record's own. With MME_0000 and MME_0001 held by others, a new MME
// device gets index 2 and a return of 0.
int RegistryStore::findPortIndex(int direction, const PortRecord& record, std::uint16_t& index)
{
    const bool ds = isDirectSound(record);
    index = kMaxPortIds;
    int matched = 0;
    for (const char* prefix : {"MME_", "DS_"}) {
        const bool ownSeries = (std::strcmp(prefix, "DS_") == 0) == ds;
        int i = 0;
        for (; i < kMaxPortIds; ++i) {
            char id[16];
            makePortId(std::uint8_t(i), id, prefix);
            PortRecord stored;
            if (readPortRecord(direction, stored, id) != 1)
                break;
            if (sameDevice(stored, record)) {
                matched = 1;
                break;
            }
        }
        if (ownSeries && i < kMaxPortIds)
            index = std::uint16_t(i);
        if (matched)
            break;
    }
    return matched;
}

// Returns 1 for a device already stored, 0 for one whose key must still be written, and -1 when no
// id could be given. Index 2 with emulation set becomes the byte 0x82 and so "DS_0002".
int RegistryStore::assignPortId(int direction, PortRecord& record)
{
    const int matched = findPortIndex(direction, record, record.idIndex);
    if (record.idIndex >= kMaxPortIds) {
        // Every id of the series is taken by other devices: this one gets no key.
        record.portId[0] = 0;
        return -1;
    }
    makePortId(std::uint8_t(record.idIndex | (isDirectSound(record) ? 0x80 : 0)), record.portId, nullptr);
    return matched;
}

void RegistryStore::readPortStatus(int direction, PortRecord& record)
{
    // An absent device, or one without a key of its own, gets working defaults and nothing is
    // stored for it.
    if (record.deviceIndex < 0 || !ownKeyFound(direction, record)) {
        record.channels = record.maxChannels;
        record.bufferSize = 2048;
        return;
    }
    const std::string sub = std::string(directionKey(direction)) + "\\" + record.portId;
    const char* key = sub.c_str();
    std::uint8_t byte = 0;
    if (readValue(key, "Status", platform::kRegBinary, &byte, 1) == 0) {
        if (byte != 0)
            record.active = 1;
    } else {
        writeByte(key, "Status", std::uint8_t(record.active));
    }
    // Clearing the byte keeps the Status value from being taken for a channel count when this read
    // fails; 0 then falls under the lower limit below.
    byte = 0;
    readValue(key, "Audio Channel", platform::kRegBinary, &byte, 1);
    // With maxChannels 8 a stored 6 is kept, while 1 or 10 is replaced by 8, in the registry too.
    if (byte > record.maxChannels || byte < 2) {
        record.channels = record.maxChannels;
        writeByte(key, "Audio Channel", std::uint8_t(record.maxChannels));
    } else {
        record.channels = byte;
    }
    std::uint32_t size = 0;
    if (readValue(key, "Buffersize [Sample]", platform::kRegDword, &size, 4) != 0) {
        record.bufferSize = kDefaultBufferSize;
        writeDword(key, "Buffersize [Sample]", kDefaultBufferSize);
    } else if (size < kMinBufferSize || size > kMaxBufferSize) {
        // The user's value stays stored: only this run plays with the default.
        std::fprintf(stderr,
                     "Pellow: a buffer size of %u samples is not supported for \"%.64s\" (%u to %u); %u is used.\n",
                     size, record.deviceName, kMinBufferSize, kMaxBufferSize, kDefaultBufferSize);
        record.bufferSize = kDefaultBufferSize;
    } else {
        record.bufferSize = size;
    }
    record.blockFactor = 2;
    std::int32_t latency = 0;
    if (readValue(key, "Latency", platform::kRegDword, &latency, 4) != 0) {
        latency = 0;
        writeDword(key, "Latency", 0);
    } else {
        // The limits follow from the buffer size settled above, so that step must come first. They
        // are computed in signed 64 bits to keep the negative bound negative. With 2048 samples,
        // capture allows -2048 to 4096 and other kinds -4096 to 4096, so -3000 is reset to 0 for
        // capture only.
        const std::int64_t buffer = record.bufferSize;
        const std::int64_t low = record.kind == kPortKindCapture ? -buffer : -buffer * 2;
        if (latency < low || latency > buffer * 2) {
            latency = 0;
            writeDword(key, "Latency", 0);
        }
    }
    record.latency = latency;
    char alias[64] = {};
    // An alias over 63 bytes is refused by readValue() and, like a missing or empty one, gives way
    // to the device name. This default is not stored.
    if (readValue(key, "Alias Name", platform::kRegSz, alias, sizeof alias - 1) != 0 || !alias[0])
        std::memcpy(record.aliasName, record.deviceName, sizeof record.aliasName);
    else
        platform::copyUtf8Field(record.aliasName, sizeof record.aliasName, alias);
}

// Writes only into a key that exists, under the value names readPortStatus() reads.
void RegistryStore::writePortStatus(int direction, const PortRecord& record)
{
    const std::string sub = std::string(directionKey(direction)) + "\\" + record.portId;
    if (!record.portId[0] || !exists(sub))
        return;
    const char* key = sub.c_str();
    writeByte(key, "Status", std::uint8_t(record.active));
    writeByte(key, "Audio Channel", std::uint8_t(record.channels));
    writeDword(key, "Buffersize [Sample]", record.bufferSize);
    writeDword(key, "Latency", std::uint32_t(record.latency));
    writeString(key, "Alias Name", std::string(record.aliasName, strnlen(record.aliasName, 64)));
}

void RegistryStore::loadPortList(int direction, PortRecordList& list)
{
    for (PortRecord& record : list.records) {
        const int matched = assignPortId(direction, record);
        // A new key must be written before the status is read, which needs it to store the
        // defaults, and before the next record is handled, which would otherwise find the same
        // number free. Two new MME devices on an empty key thus get MME_0000 and MME_0001.
        if (matched == 0)
            writePortRecord(direction, record);
        readPortStatus(direction, record);
    }
}

int RegistryStore::savePortStatus(const PortRecord& record)
{
    const int direction = record.kind == kPortKindCapture ? kDirectionInput : kDirectionOutput;
    if (record.deviceIndex < 0 || !ownKeyFound(direction, record))
        return 0;
    writePortStatus(direction, record);
    return 1;
}

std::int32_t RegistryStore::loadPortOrder(PortRecordList& list)
{
    const int direction = list.kind == kPortKindCapture ? kDirectionInput : kDirectionOutput;
    const char* valueName = (list.kind & 0x8000) ? "DSOUND Ports" : "MME Ports";
    std::uint8_t order[kMaxPortIds] = {};
    const std::int32_t size = valueSize(directionKey(direction), valueName);
    // Without a usable order value the list keeps its present order, and the result is 0 as well.
    if (size <= 0 || size > kMaxPortIds ||
        readValue(directionKey(direction), valueName, platform::kRegBinary, order, sizeof order) != 0)
        return 0;
    std::vector<PortRecord> ordered;
    ordered.reserve(list.records.size());
    for (PortRecord& record : list.records)
        record.assigned = 0;
    for (std::int32_t b = 0; b < size; ++b) {
        // Every bit of the index counts: ids run up to 95.
        char id[16];
        makePortId(order[b], id, nullptr);
        PortRecord stored;
        if (readPortRecord(direction, stored, id) != 1)
            continue;
        for (PortRecord& record : list.records) {
            // The flag lets each record be placed once, so a repeated byte cannot list a port
            // twice. For records with ids 0, 1 and 2, the bytes 02 00 give the order 2, 0, 1.
            if (!record.assigned && sameDevice(stored, record)) {
                record.assigned = 1;
                ordered.push_back(record);
                break;
            }
        }
    }
    // Devices the stored order does not name follow at the end in their previous sequence.
    for (PortRecord& record : list.records)
        if (!record.assigned)
            ordered.push_back(record);
    for (PortRecord& record : ordered)
        record.assigned = 0;
    list.records = std::move(ordered);
    return 0;
}

void RegistryStore::savePortOrder(PortRecordList& list, bool makeOneActive)
{
    const int direction = list.kind == kPortKindCapture ? kDirectionInput : kDirectionOutput;
    // One byte per record, at most kMaxPortIds. Records without a key of their own are skipped,
    // and the unused bytes at the end stay 0.
    std::vector<std::uint8_t> order(std::min<std::size_t>(list.records.size(), kMaxPortIds), 0);
    std::size_t used = 0;
    int active = 0;
    for (const PortRecord& record : list.records) {
        if (used >= order.size() || !ownKeyFound(direction, record))
            continue;
        order[used++] = std::uint8_t(record.idIndex | (isDirectSound(record) ? 0x80 : 0));
        if (record.active)
            ++active;
    }
    if (!order.empty())
        writeBinary(directionKey(direction), (list.kind & 0x8000) ? "DSOUND Ports" : "MME Ports", order.data(),
                    std::uint32_t(order.size()));
    // This must precede the saving loop so that the forced Status reaches the registry. The change
    // is also visible in the caller's list.
    if (list.kind == kPortKindPlayback && makeOneActive && active == 0 && !list.records.empty())
        list.records.front().active = 1;
    for (const PortRecord& record : list.records)
        savePortStatus(record);
}

// Returns 1 when no version can be read, otherwise 0. Versions compare as text, byte by byte. With
// "1.00" running, a stored "0.20" has the two old values removed from both direction keys, while
// "0.10" or "1.00" leaves them alone.
int RegistryStore::checkSettingsVersion(const char* versionText)
{
    char stored[32] = {};
    readValue(nullptr, "Version", platform::kRegSz, stored, sizeof stored - 1);
    if (!stored[0])
        return 1;
    if (std::strcmp(stored, versionText) >= 0 || std::strcmp(stored, "0.10") <= 0)
        return 0;
    for (const char* sub : {"Inputs", "Outputs"}) {
        deleteValue(sub, "Audio Buffer");
        deleteValue(sub, "Last Port");
    }
    return 0;
}

// Needs the class id text that findDriverKey() stores, and an existing software\asio key below the
// current root. On success the cursor is left on the driver's key.
void RegistryStore::writeDriverKey()
{
    setPath("software\\asio");
    if (createAndEnter(kDriverKeyName) != 0)
        return;
    writeString(nullptr, "Description", kDriverDescription);
    writeString(nullptr, "CLSID", platform::toUpperText(classIdLower));
    for (const char* sub : {"Inputs", "Outputs"})
        if (createAndEnter(sub) == 0)
            enter(nullptr);
}
