/*
 * Joins the ALSA and virtual devices into one list, opens a device by its id and loads WAV files.
 * Ids of ALSA devices are computed from their PCM names, so open finds one by listing the devices
 * again and comparing ids, with no stored table.
 */
#include "platform/audio/AudioDevice.h"

#include <cstring>
#include <fstream>

#include "platform/audio/AlsaDevice.h"
#include "platform/audio/VirtualDevice.h"

namespace platform::audio {

std::vector<DeviceInfo> listDevices(Direction direction)
{
    std::vector<DeviceInfo> devices = AlsaDevice::list(direction, nullptr);
    devices.push_back(VirtualDevice::describe(direction));
    return devices;
}

// The same name gives the same id in every run; changing the hash would orphan ids that callers
// have kept.
Guid deviceIdForAlsaName(const std::string& name)
{
    // Two 64-bit FNV-1a hashes of the name (the second seeded apart), marked
    // as a name-based id so it never meets a random one.
    std::uint64_t a = 0xcbf29ce484222325ull;
    std::uint64_t b = 0x84222325cbf29ce4ull;
    for (unsigned char c : name) {
        a = (a ^ c) * 0x100000001b3ull;
        b = (b ^ c) * 0x100000001b3ull;
    }
    Guid id;
    id.data1 = std::uint32_t(a >> 32);
    id.data2 = std::uint16_t(a >> 16);
    // Keeps the low 12 bits of the hash and puts version 5 in the top four: 0xabcd becomes 0x5bcd.
    id.data3 = std::uint16_t((a & 0x0fff) | 0x5000);
    for (int i = 0; i < 8; ++i)
        id.data4[i] = std::uint8_t(b >> (8 * i));
    // Sets the top two bits to 10, the standard GUID variant.
    id.data4[0] = std::uint8_t((id.data4[0] & 0x3f) | 0x80);
    return id;
}

std::unique_ptr<Device> Device::open(Direction direction, const Guid& id, HResult* result)
{
    if (result)
        *result = kSOk;
    // Virtual ids are checked first, so these open without asking ALSA; an id of the other
    // direction does not match.
    if (id == (direction == Direction::Playback ? kVirtualOutputId : kVirtualInputId))
        return std::make_unique<VirtualDevice>(direction);
    std::vector<std::string> names;
    const std::vector<DeviceInfo> devices = AlsaDevice::list(direction, &names);
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (devices[i].id == id)
            return std::make_unique<AlsaDevice>(direction, devices[i], names[i]);
    if (result)
        *result = kAudioNoDriver;
    return nullptr;
}

namespace {

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

} // namespace

// Walks the chunks until the first data chunk and returns its samples interleaved. On failure
// format may already be overwritten.
bool readWav16(const std::string& path, Format& format, std::vector<std::int16_t>& samples)
{
    // Opened at the end, so tellg gives the file's length.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff length = in.tellg();
    if (length < 0)
        return false;
    std::vector<std::uint8_t> file(static_cast<std::size_t>(length));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(file.data()), length))
        return false;
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    std::size_t pos = 12;
    // A chunk of odd size is padded; at the end of the file the pad byte may be missing.
    while (pos <= file.size() && file.size() - pos >= 8) {
        const std::uint32_t size = le32(file.data() + pos + 4);
        const std::uint8_t* body = file.data() + pos + 8;
        const std::size_t room = file.size() - pos - 8;
        if (std::memcmp(file.data() + pos, "fmt ", 4) == 0) {
            // Only plain PCM (tag 1) with 16 bits per sample passes.
            if (size < 16 || size > room || le16(body) != 1 || le16(body + 14) != 16)
                return false;
            format.channels = le16(body + 2);
            format.rate = le32(body + 4);
            format.bits = 16;
            if (format.channels == 0 || format.rate == 0)
                return false;
            haveFormat = true;
        } else if (std::memcmp(file.data() + pos, "data", 4) == 0) {
            // The frame size comes from the format chunk, so that has to come first.
            if (!haveFormat)
                return false;
            // A truncated file keeps the frames it has.
            const std::size_t bytes = std::min<std::size_t>(size, room);
            // Cuts off a partial frame: 10 bytes of stereo give 2 frames, 4 samples.
            const std::size_t frames = bytes / (2u * format.channels);
            if (frames == 0)
                return false;
            samples.resize(frames * format.channels);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = std::int16_t(le16(body + 2 * i));
            return true;
        }
        if (size > room)
            return false;
        // A final chunk of 5 bytes at position 12 moves on to 26, though the file may end at 25;
        // the loop tests pos against the size first, so the subtraction cannot wrap.
        pos += 8 + size + (size & 1);
    }
    return false;
}

} // namespace platform::audio
