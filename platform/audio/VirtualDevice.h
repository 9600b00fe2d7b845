#pragma once
// The virtual devices behind AudioDevice.h.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace platform::audio {

// A growing 16-bit PCM WAV file whose header stays valid after each flush
// and follows the data at least once per second of audio. The file is
// locked while open; a path another writer holds is not touched and the
// next free "<name>-2.wav", "<name>-3.wav", … is recorded instead. A take
// longer than a WAV file holds goes on in a new file, the full one kept
// aside as "<name>-take-<n>.wav". A take that fails (a full disk, the file
// or its folder removed) stops, leaves the file whole, says why on the
// terminal and keeps the reason: the path is not recorded into again by
// this process.
class WavWriter
{
public:
    // The data a 32-bit RIFF size can tell.
    static constexpr std::uint64_t kMaxDataBytes = 0xffffffffu - 36u;
    explicit WavWriter(std::uint64_t maxDataBytes = kMaxDataBytes) : dataLimit(maxDataBytes) {}
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    bool open(const std::string& path, const Format& format);
    bool isOpen() const { return fd >= 0; }
    // The file recorded into, empty while closed.
    const std::string& path() const { return filePath; }
    bool append(const std::uint8_t* data, std::size_t size);
    void flush();
    void close();
    // Why the last open or append failed; empty when none did.
    const std::string& failure() const { return failureText; }

private:
    bool writeHeader();
    bool startNextFile();
    bool stopTake(const std::string& why);
    void endTake(std::string failure);
    bool fail(std::string why);
    bool stillNamed() const;
    std::uint64_t limitBytes() const;
    std::uint64_t dataLimit;
    std::string failureText;
    int fd = -1;
    Format fmt;
    std::uint64_t dataBytes = 0;
    std::uint64_t headerBytes = 0; // the data size the header tells
    std::string filePath;
};

class VirtualDevice final : public Device
{
public:
    // What the virtual input plays: the file's samples in a loop, or a tone.
    struct Source
    {
        Format fileFormat;
        std::vector<std::int16_t> samples;
        // Makes the tone table for a rate (off the audio thread, before a ring runs).
        void prepare(std::uint32_t rate) const;
        std::int16_t sample(std::uint64_t frame, std::uint16_t channel, std::uint32_t rate) const;
        mutable std::vector<std::int16_t> tone;
    };

    explicit VirtualDevice(Direction direction);
    static DeviceInfo describe(Direction direction);
    bool supportsFormat(const Format& format) override;
    std::unique_ptr<RingBuffer> createBuffer(const Format& format, std::uint32_t bytes, HResult* result) override;

private:
    std::shared_ptr<WavWriter> wav;
    std::shared_ptr<const Source> source;
};

} // namespace platform::audio
