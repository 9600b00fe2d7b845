#pragma once
// Audio ports: one per active device record. A port cuts its device's looping
// ring into blocks of one host buffer each and, at every tick of the engine,
// moves at most one block between the ring and the host's buffer half.

#include <atomic>
#include <cstdint>
#include <memory>

#include "driver/PortRecord.h"
#include "platform/audio/AudioDevice.h"

// Port flags.
inline constexpr std::uint32_t kPortOpen = 0x1;
inline constexpr std::uint32_t kPortDevice = 0x2;
inline constexpr std::uint32_t kPortChannelBuffers = 0x4;
inline constexpr std::uint32_t kPortRing = 0x8;
inline constexpr std::uint32_t kPortArmed = 0x10;
inline constexpr std::uint32_t kPortStarted = 0x20;
inline constexpr std::uint32_t kPortTransferring = 0x40;

inline constexpr int kMaxPortChannels = 64;

// Operation codes of the ports: high half per class and operation.
namespace portop {
inline constexpr std::uint32_t kOpen = 0x1, kCreateDevice = 0x2, kCreateChannelBuffers = 0x4, kCreateBuffer = 0x5,
                               kReleaseBuffer = 0x6, kArm = 0x7, kStart = 0x8, kStop = 0x9, kSetFormat = 0xa,
                               kGetPosition = 0xb, kClose = 0xe, kSetBufferSize = 0xf;
}
// The error code of a port operation and cause; capture 0xfe9., playback 0xfea.
std::int32_t portError(bool capture, std::uint32_t operation, std::uint32_t cause, bool platformError = false);

struct ChannelEntry
{
    std::int32_t active;
    std::int32_t inputMark;
    std::uint16_t indexInPort;
    std::uint16_t channelNumber;
    std::int16_t* half[2];
    std::int32_t halfSize;
};

struct SupportedRate
{
    std::uint16_t supported;
    std::uint32_t rate;
};

class SoundCardPort
{
public:
    virtual ~SoundCardPort();

    virtual std::int32_t open(std::uint16_t index, void* window, std::int32_t sampleRate);
    virtual std::int32_t close();
    virtual std::int32_t createBuffer() = 0;
    virtual std::int32_t releaseBuffer();
    virtual std::int32_t arm();
    virtual std::int32_t start() = 0;
    virtual std::int32_t stop();
    virtual std::int32_t setFormat(int kind, const PortFormat* format) = 0;
    virtual std::int32_t getBufferSize() { return bufferSize; }
    virtual std::int32_t setBufferSize(std::int32_t size);
    virtual std::int32_t canSampleRate(std::int32_t) { return 1; }
    virtual std::int32_t getPosition(std::int32_t* position, double* timeMs);
    virtual std::int32_t createChannelBuffers(std::int32_t frames);
    virtual std::int32_t freeChannelBuffers();
    virtual std::int16_t* getChannelBuffer(std::uint16_t channelNumber, int half);
    virtual std::int32_t createDevice(std::int32_t frames);
    virtual std::int32_t releaseDevice();
    // On the transfer thread: -1 not started, -2 no cursor, else 0 or the
    // number of lost blocks.
    virtual std::int32_t transfer(int bufferIndex) = 0;
    virtual void advance(std::int32_t blocks);

    bool isCapture() const { return capture; }
    std::uint32_t flags() const { return portFlags.load(std::memory_order_acquire); }
    bool transferring() const { return flags() & kPortTransferring; }
    bool hasTransferred() const { return transferred.load(std::memory_order_relaxed) != 0; }
    void clearTransferred() { transferred.store(0, std::memory_order_relaxed); }
    std::int32_t channelsInUse() const { return channelCount; }
    std::int32_t latency() const { return reportedLatency; }
    std::int32_t lastSystemError() const { return systemError; }
    // Whether the device stopped keeping what the port plays, and why (or
    // why it did not start); see RingBuffer.
    bool deviceFailed() const { return ring && ring->failed(); }
    std::string deviceFailure() const { return ring ? ring->failure() : std::string(); }
    std::int32_t startPosition() const { return startPos.load(std::memory_order_relaxed); }
    const char* deviceNameText() const { return deviceName; }
    const PortRecord* portRecord() const { return record; }
    std::uint16_t reference() const { return isReference; }
    void setReference(bool on) { isReference = on ? 1 : 0; }
    bool hasDeviceForBuffers() const { return deviceForBuffers != 0; }
    void setDeviceForBuffers(bool on) { deviceForBuffers = on ? 1 : 0; }
    const SupportedRate* rates() const { return rateTable.get(); }
    const PortFormat& currentFormat() const { return format; }
    std::int32_t entries() const { return entryCount; }
    std::int32_t ringBlocks() const { return blockCount; }
    std::int32_t ringBlockBytes() const { return blockBytes; }
    ChannelEntry& entry(int i) { return channelEntries[i]; }
    // "<alias> - <n>", cut with "..." to fit 31 characters.
    void channelName(std::int32_t numberInPort, char* out) const;
    // Zeroes the channel entries and numbers them from `firstNumber`.
    void setupChannels(std::uint16_t firstNumber);

protected:
    SoundCardPort(PortRecord* record, bool capture);
    std::int32_t err(std::uint32_t operation, std::uint32_t cause, bool platformError = false) const
    {
        return portError(capture, operation, cause, platformError);
    }
    void setFlags(std::uint32_t set, std::uint32_t clear);
    void setupTiming();
    void publishBlock(std::int32_t position, double time);
    std::int32_t makeRing(bool doubleRing);
    std::int32_t startRing();
    std::int32_t probeFormat(const PortFormat& format);
    std::int32_t changeFormat(const PortFormat& format);
    std::uint32_t nowMs() const;

    bool capture;
    void* hostWindow = nullptr;
    std::uint16_t portIndex = 0;
    std::uint16_t isReference = 0;
    std::uint16_t isActive = 0;
    std::atomic<std::uint32_t> portFlags{0};
    std::int32_t systemError = 0;

    // Timing of the current block: written by the transfer thread, read by
    // getPosition on the host's thread through the sequence counter.
    std::atomic<std::uint32_t> timingSequence{0};
    std::atomic<std::int32_t> blockPosition{0};
    std::atomic<double> blockTime{0.0};
    std::atomic<bool> reportedCleared{false};
    // What getPosition answered last; hosts ask from their own threads too.
    std::atomic<std::int32_t> reportedPosition{0};
    std::atomic<double> reportedTime{0.0};
    // Set while the port is stopped, read by getPosition from any thread.
    std::atomic<double> toleranceMs{0.0};
    std::atomic<double> msPerSample{0.0};
    double msPerBlock = 0.0;

    PortRecord* record;
    std::uint16_t deviceIndex = 0;
    char aliasName[64] = {};
    char deviceName[64] = {};
    std::int32_t channelCount = 0;
    PortFormat format{};
    std::int32_t bytesPerFrame = 0;
    std::atomic<std::int32_t> reportedLatency{0};
    std::int32_t extraLatency = 0;
    std::int32_t bufferSize = 0;
    std::unique_ptr<SupportedRate[]> rateTable;
    std::unique_ptr<std::uint8_t[]> channelMemory;
    std::int32_t channelMemorySize = 0;
    std::int32_t ringBytes = 0, blockCount = 0, blockBytes = 0;
    std::int32_t nextBlock = -1, expectBlock = -1;
    std::int32_t clearedBlock = 0;
    std::int32_t blocksDone = 0;
    std::int32_t entryCount = 0;
    ChannelEntry channelEntries[kMaxPortChannels] = {};
    std::int32_t deviceForBuffers = 0;
    std::atomic<std::int32_t> transferred{0};
    std::uint32_t startTime = 0;
    std::int32_t framesPerBlock = 0;
    std::atomic<std::int32_t> startPos{0};
    SoundLibraryEntries library;
    bool libraryHeld = false;

    std::unique_ptr<platform::audio::Device> probe;  // the object of `open`
    std::unique_ptr<platform::audio::Device> device; // created for the host's buffers
    std::unique_ptr<platform::audio::RingBuffer> ring;
};

class DsoundOut final : public SoundCardPort
{
public:
    explicit DsoundOut(PortRecord* record) : SoundCardPort(record, false) {}
    std::int32_t createBuffer() override;
    std::int32_t start() override;
    std::int32_t setFormat(int kind, const PortFormat* format) override;
    std::int32_t setBufferSize(std::int32_t size) override;
    std::int32_t transfer(int bufferIndex) override;

private:
    void writeBlock(int bufferIndex, std::uint32_t playCursor, std::uint32_t now);
};

class DsoundIn final : public SoundCardPort
{
public:
    explicit DsoundIn(PortRecord* record) : SoundCardPort(record, true) {}
    std::int32_t createBuffer() override;
    std::int32_t start() override;
    std::int32_t setFormat(int kind, const PortFormat* format) override;
    std::int32_t transfer(int bufferIndex) override;
    void advance(std::int32_t blocks) override;
};
