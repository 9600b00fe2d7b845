#pragma once
// Sound devices: ALSA PCM playback and capture, and virtual devices with a
// clock of their own (an output that writes a WAV file, an input that plays a
// WAV file or a tone), so the whole audio path runs without sound hardware.
//
// A device hands out looping ring buffers in the manner of the system sound
// library the driver was written for: the caller writes (playback) or reads
// (capture) the ring memory directly and follows the device by polling two
// cursors. Playback: the play cursor (bytes up to it have been heard) and the
// write cursor (bytes from it on are safe to write). Capture: the capture
// cursor (recorded up to there) and the read cursor (safe to read up to
// there). Cursors are byte offsets into the ring.
//
// Virtual devices (QUILLMARK_AUDIO_OUT names the output's WAV file, default
// <user folder>/virtual-output.wav; QUILLMARK_AUDIO_IN a 16-bit PCM WAV file
// the input plays in a loop, default a 440 Hz tone) run on the audio clock
// (AudioClock.h), real-time or stepped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Com.h"
#include "platform/Guid.h"

namespace platform::audio {

enum class Direction { Playback, Capture };

// Result codes beyond the common COM ones.
inline constexpr HResult kAudioBadFormat = std::int32_t(0x88780064u);
inline constexpr HResult kAudioNoDriver = std::int32_t(0x88780078u);
inline constexpr HResult kAudioDeviceLost = std::int32_t(0x88780096u);

struct Format
{
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
};

struct DeviceInfo
{
    Guid id;                     // stable across runs
    std::string name;            // what the user sees
    bool emulated = false;       // no hardware behind it
    std::uint16_t maxChannels = 2;
    std::uint32_t minRate = 8000;
    std::uint32_t maxRate = 192000;
};

// The virtual devices' ids.
inline constexpr Guid kVirtualOutputId{0x51C0FF01, 0x7E55, 0x4E11, {0x90, 0x7A, 0x11, 0x0A, 0xD1, 0x00, 0x00, 0x01}};
inline constexpr Guid kVirtualInputId{0x51C0FF01, 0x7E55, 0x4E11, {0x90, 0x7A, 0x11, 0x0A, 0xD1, 0x00, 0x00, 0x02}};

// The devices of a direction: ALSA devices first (none without /dev/snd),
// then the virtual one.
std::vector<DeviceInfo> listDevices(Direction direction);

// A stable id for an ALSA device name ("plughw:CARD=x,DEV=0").
Guid deviceIdForAlsaName(const std::string& name);

class RingBuffer
{
public:
    virtual ~RingBuffer() = default;
    std::uint8_t* data() { return ring.data(); }
    std::uint32_t size() const { return std::uint32_t(ring.size()); }
    const Format& format() const { return fmt; }
    // Starts looping from the ring's current position.
    virtual HResult start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The two cursors (see above); false when the device is lost.
    virtual bool cursors(std::uint32_t& primary, std::uint32_t& safe) = 0;
    // Under- and overruns the device had to recover from.
    virtual std::uint32_t xruns() const { return 0; }
    // Whether the device stopped keeping what it plays (a recording that
    // failed while running), and why it did or why `start` failed; the
    // reason is read once `failed` says so, or after `start`.
    virtual bool failed() const { return false; }
    virtual std::string failure() const { return {}; }

protected:
    RingBuffer(const Format& format, std::uint32_t bytes) : fmt(format), ring(bytes, 0) {}
    Format fmt;
    std::vector<std::uint8_t> ring;
};

class Device
{
public:
    // Opens the device of that id; null with the reason in `result`.
    static std::unique_ptr<Device> open(Direction direction, const Guid& id, HResult* result = nullptr);
    virtual ~Device() = default;
    const DeviceInfo& info() const { return deviceInfo; }
    Direction direction() const { return dir; }
    virtual bool supportsFormat(const Format& format) = 0;
    // A ring of `bytes` (a whole number of frames) in that 16-bit format.
    virtual std::unique_ptr<RingBuffer> createBuffer(const Format& format, std::uint32_t bytes, HResult* result) = 0;

protected:
    Device(Direction d, DeviceInfo i) : deviceInfo(std::move(i)), dir(d) {}
    DeviceInfo deviceInfo;
    Direction dir;
};

// Reads a 16-bit PCM WAV file; false for anything else or a damaged file.
bool readWav16(const std::string& path, Format& format, std::vector<std::int16_t>& samples);

} // namespace platform::audio
