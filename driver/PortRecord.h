#pragma once
// Device records of the driver: one per playback or capture device, kept in
// lists, plus the system sound library that finds the devices.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Guid.h"
#include "platform/audio/AudioDevice.h"

inline constexpr std::uint16_t kPortKindCapture = 0x8001;
inline constexpr std::uint16_t kPortKindPlayback = 0x8002;

struct PortFormat
{
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
};

// Records are copied and compared whole (memcmp): they are always made zeroed
// first, so the bytes between fields stay zero.
struct PortRecord
{
    std::uint16_t assigned;
    char portId[16];
    std::uint16_t idIndex;
    std::int16_t deviceIndex;
    std::uint16_t identity[2];
    platform::Guid guid;
    char aliasName[64];
    char deviceName[64];
    std::uint16_t isReference;
    std::uint16_t kind;
    std::uint16_t emulation;
    std::uint16_t maxChannels;
    std::uint16_t channels;
    std::uint32_t maxRate;
    std::uint32_t minRate;
    std::uint16_t active;
    PortFormat format;
    std::uint32_t blockFactor;
    std::uint32_t bufferSize;
    std::int32_t latency;
};

PortRecord makeZeroedRecord();
bool sameRecord(const PortRecord& a, const PortRecord& b);

struct PortRecordList
{
    std::uint16_t saveWhole = 0; // set by the setup dialog on the lists it shows
    std::uint16_t kind = 0;
    std::vector<PortRecord> records;

    bool empty() const { return records.empty(); }
};

// ---- The system sound library ----

// What the driver calls of the sound library: device creation and listing.
struct SoundLibraryEntries
{
    std::unique_ptr<platform::audio::Device> (*create)(platform::audio::Direction, const platform::Guid&,
                                                       platform::HResult*) = nullptr;
    std::vector<platform::audio::DeviceInfo> (*enumerate)(platform::audio::Direction) = nullptr;
};

// Library kinds.
inline constexpr int kLibraryCapture = 1;
inline constexpr int kLibraryPlayback = 2;

// Takes a reference on the library and gives the entries of that kind; 0, or
// the loader's status 256 to 259.
int loadDirectSound(int kind, SoundLibraryEntries& entries);
void unloadDirectSound();
int soundLibraryReferences();

// Fills the list with the devices of that kind; answers the record count or
// an error code (0xfeb1xxxx capture, 0xfeb2xxxx playback).
std::int32_t enumerateCapture(PortRecordList& list, bool excludeEmulated, bool truncateNames);
std::int32_t enumeratePlayback(PortRecordList& list, bool excludeEmulated, bool truncateNames);

struct FileVersion
{
    char text[32] = {};
    std::uint32_t high = 0;
    std::uint32_t low = 0;
};
// The version of the driver module, or of the sound library.
FileVersion driverFileVersion();
FileVersion soundLibraryFileVersion();

struct DirectXVersion
{
    std::uint32_t version = 0;
    int platform = 0;
};
// The sound library here is always complete: a fixed answer.
DirectXVersion probeDirectXVersion();
