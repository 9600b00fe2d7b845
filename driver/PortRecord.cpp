/*
 * Lists the playback or capture devices as PortRecords and answers version queries. The two public
 * enumerate functions share enumerateKind, which takes a library reference, opens each device to
 * read its abilities and releases the reference before filling the caller's list. The reference
 * count is the only state kept between calls.
 */
#include "driver/PortRecord.h"

#include <cstring>

#include "platform/Text.h"

PortRecord makeZeroedRecord()
{
    PortRecord record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    return record;
}

bool sameRecord(const PortRecord& a, const PortRecord& b)
{
    // Padding and the bytes behind a name's terminator count too, so records that look alike can
    // differ unless both started zeroed.
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(PortRecord)) == 0;
}

namespace {

// The sound library is part of our platform layer, linked in: it is always
// there, so only the reference count is left of loading it.
int libraryReferences = 0;

// Error codes are negative as std::int32_t, so the sign tells them from a record count. The list
// is changed only on success; after a failure it keeps its old records.
std::int32_t enumerateKind(PortRecordList& list, bool capture, bool excludeEmulated, bool truncateNames)
{
    using platform::audio::Direction;
    const std::int32_t codeBase = capture ? std::int32_t(0xfeb10000u) : std::int32_t(0xfeb20000u);
    const Direction dir = capture ? Direction::Capture : Direction::Playback;
    SoundLibraryEntries entries;
    // Each return below this one must come after one unloadDirectSound, or the count stays too
    // high.
    if (const int status = loadDirectSound(capture ? kLibraryCapture : kLibraryPlayback, entries))
        return codeBase | status;
    // Count once, then list again. Our sound library lists ALSA's devices
    // completely before it returns, so nothing needs to settle between the
    // passes: a pause there would only delay every host's start.
    std::size_t count = entries.enumerate(dir).size();
    if (count == 0) {
        unloadDirectSound();
        return codeBase | 0x600;
    }
    const std::vector<platform::audio::DeviceInfo> devices = entries.enumerate(dir);
    std::vector<PortRecord> records;
    records.reserve(devices.size());
    for (const auto& device : devices) {
        PortRecord record = makeZeroedRecord();
        record.guid = device.id;
        std::string name = device.name;
        // "Speaker [USB]" becomes "Speaker ", with the space kept.
        if (truncateNames && name.find('[') != std::string::npos)
            name.resize(name.find('['));
        platform::copyUtf8Field(record.deviceName, 64, name);
        records.push_back(record);
    }
    std::vector<PortRecord> kept;
    for (std::size_t i = 0; i < records.size(); ++i) {
        PortRecord& record = records[i];
        platform::HResult result = platform::kSOk;
        auto object = entries.create(dir, record.guid, &result);
        if (!object)
            continue; // the device is gone: dropped
        // This is the place in the library's listing, not in kept: if the second of three devices
        // is gone, the others have 0 and 2.
        record.deviceIndex = std::int16_t(i);
        const platform::audio::DeviceInfo& caps = object->info();
        record.emulation = caps.emulated ? 1 : 2;
        if (capture) {
            record.maxChannels = caps.maxChannels ? caps.maxChannels : 2;
            record.minRate = 11025;
            record.maxRate = 48000;
        } else {
            // Playback is held to stereo: 8 reported channels, or 0, become 2.
            record.maxChannels = caps.maxChannels == 1 ? 1 : 2;
            record.minRate = caps.minRate ? caps.minRate : 11025;
            record.maxRate = caps.maxRate ? caps.maxRate : 44100;
        }
        record.format = {record.maxChannels, record.maxRate, 16};
        record.bufferSize = 2048;
        record.kind = capture ? kPortKindCapture : kPortKindPlayback;
        // This test has to wait until here, because the opened device tells whether it is
        // emulated.
        if (excludeEmulated && record.emulation == 1)
            continue;
        kept.push_back(record);
    }
    unloadDirectSound();
    if (kept.empty())
        return codeBase | 0x600;
    list.kind = capture ? kPortKindCapture : kPortKindPlayback;
    list.records = std::move(kept);
    return std::int32_t(list.records.size());
}

} // namespace

int loadDirectSound(int kind, SoundLibraryEntries& entries)
{
    ++libraryReferences;
    entries.create = &platform::audio::Device::open;
    entries.enumerate = &platform::audio::listDevices;
    return 0;
}

void unloadDirectSound()
{
    // A surplus unload stops at zero, so the next load still counts to one.
    if (libraryReferences > 0)
        --libraryReferences;
}

int soundLibraryReferences()
{
    return libraryReferences;
}

std::int32_t enumerateCapture(PortRecordList& list, bool excludeEmulated, bool truncateNames)
{
    return enumerateKind(list, true, excludeEmulated, truncateNames);
}

std::int32_t enumeratePlayback(PortRecordList& list, bool excludeEmulated, bool truncateNames)
{
    return enumerateKind(list, false, excludeEmulated, truncateNames);
}

FileVersion driverFileVersion()
{
    FileVersion version;
    // The text and the numbers state the same version and must change together: high packs 1 and
    // 0, low packs 0 and 1.
    std::strcpy(version.text, "1.0.0.1");
    version.high = 0x00010000;
    version.low = 0x00000001;
    return version;
}

FileVersion soundLibraryFileVersion()
{
    FileVersion version;
    std::strcpy(version.text, "4.05.00.0001");
    version.high = 0x00040005;
    version.low = 0;
    return version;
}

DirectXVersion probeDirectXVersion()
{
    return {0x500, 2};
}
