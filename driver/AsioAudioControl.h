#pragma once
// The driver's engine: owns the ports, moves them through open, prepare,
// arm, start and stop, and runs the transfer thread that moves one half of
// the host's double buffer per port and tick and calls the host's
// bufferSwitch when every running port has moved its half.
//
// Threads: the host's thread and the resync thread change the ports only
// under `control` and only while the transfer thread is not running; the
// transfer thread takes no lock, allocates nothing and sleeps only on the
// audio clock. What they share is atomic.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "driver/LanguageModule.h"
#include "driver/PortRecord.h"
#include "driver/SoundCardPort.h"
#include "platform/asio/Asio.h"

// Engine state bits.
namespace engine {
inline constexpr std::uint32_t kConstructed = 0x1, kInputsOpen = 0x2, kOutputsOpen = 0x4, kBuffers = 0x8,
                               kInputsStarted = 0x10, kOutputsStarted = 0x20, kInitialised = 0x100,
                               kOutputRings = 0x200, kInputRings = 0x400, kPrepared = 0x800,
                               kOutputsArmed = 0x1000, kInputsArmed = 0x2000, kArmed = 0x4000,
                               kRunning = 0x10000;
}

// Port directions of the engine.
inline constexpr int kInputs = 1;
inline constexpr int kOutputs = 2;

// The error tables have one entry per port: no direction has more ports.
inline constexpr int kMaxPorts = 96;

class AsioAudioControl
{
public:
    AsioAudioControl();
    ~AsioAudioControl();
    AsioAudioControl(const AsioAudioControl&) = delete;
    AsioAudioControl& operator=(const AsioAudioControl&) = delete;

    std::int32_t createPorts(std::uint32_t& alert);
    void deletePorts();
    std::int32_t openPorts(void* window, std::int32_t sampleRate);
    void closePorts();
    void selectSyncPort();
    std::int32_t startAll();
    void stopAll();
    void resync();
    void transferBlock();
    std::int32_t getPortLatency(int direction) const;
    std::int32_t getBufferSize();
    std::int32_t getChannelCount(int direction);
    std::int32_t getChannelName(int direction, std::int32_t channel, char* name) const;
    void markChannel(int direction, std::int32_t channel);
    void clearChannels(int direction);
    std::int16_t* getChannelBuffer(int direction, std::int32_t channel, int half);
    std::int32_t createPortBuffers(int direction, std::int32_t frames);
    void freePortBuffers(int direction);
    std::int32_t canSampleRate(std::int32_t rate) const;
    std::int32_t setSampleRate(std::int32_t rate);
    std::int32_t getSamplePosition(std::int32_t& position, double& timeMs);

    std::int32_t startTransferThread();
    void stopTransferThread();
    std::int32_t startResyncThread();
    void stopResyncThread();

    // Asks the stop sequence from inside the host's bufferSwitch: the
    // transfer thread cannot wait for itself, so the resync thread ends it.
    void requestStopFromTransferThread();
    bool onTransferThread() const;
    // Runs a stop asked from the transfer thread that is not done yet.
    void finishPendingStop();

    std::uint32_t state() const { return engineState.load(std::memory_order_acquire); }
    void setState(std::uint32_t bits) { engineState.fetch_or(bits, std::memory_order_acq_rel); }
    void clearState(std::uint32_t bits) { engineState.fetch_and(~bits, std::memory_order_acq_rel); }

    // Engine fields the driver object works with.
    std::atomic<asio::ASIOCallbacks*> callbacks{nullptr};
    std::atomic<std::int32_t> bufferIndex{0};
    std::int32_t noInputRecords = 0;
    std::int32_t firstStartPending = 1;
    std::int32_t reportPortErrors = 1;
    std::int32_t channelUseChanged = 1;
    std::int32_t noInputPorts = 0;
    std::int32_t inputsUsed = 1, outputsUsed = 1;
    std::int32_t inputsUsedBefore = 1, outputsUsedBefore = 1;
    std::unique_ptr<std::int16_t[]> silentInputs;
    std::int32_t pollInterval = 10000; // microseconds between the transfer thread's looks
    std::unique_ptr<LanguageModule> languageModule;
    PortRecordList* inputDevices = nullptr;
    PortRecordList* outputDevices = nullptr;
    std::atomic<std::int32_t> lastError{0};
    std::atomic<std::uint32_t> settings{0};
    std::atomic<std::int32_t> outputLatencyOffset{0}, inputLatencyOffset{0};
    std::uint16_t inputChannels = 0, outputChannels = 0;

    // Serialises the host's thread and the resync thread.
    std::recursive_mutex control;

    struct ErrorTable
    {
        std::uint32_t mask = 0;
        std::int32_t codes[kMaxPorts] = {};
        std::int32_t systemErrors[kMaxPorts] = {};
    };
    const ErrorTable& errorTable(int direction, int operation) const { return errorTables[direction - 1][operation]; }
    std::vector<std::unique_ptr<SoundCardPort>>& ports(int direction)
    {
        return direction == kInputs ? inputPorts : outputPorts;
    }
    const std::vector<std::unique_ptr<SoundCardPort>>& ports(int direction) const
    {
        return direction == kInputs ? inputPorts : outputPorts;
    }

private:
    void clearErrors(int operation);
    void recordError(int operation, int direction, std::size_t index, std::int32_t code, std::int32_t systemError,
                     bool show);
    void releaseRings(bool inputs, bool outputs);
    // One step of the start sequence on every port of the directions in use
    // that has the flag `needs`.
    void runPortStep(const std::array<int, 2>& order, int operation, std::uint32_t needs,
                     std::int32_t (SoundCardPort::*step)(), std::uint32_t inputBits, std::uint32_t outputBits,
                     std::uint32_t anyBits, bool releaseOnFailure);
    static void transferLoop(AsioAudioControl* self);
    static void resyncLoop(AsioAudioControl* self);
    std::int32_t channelTotal(int direction) const;

    std::vector<std::unique_ptr<SoundCardPort>> inputPorts, outputPorts;
    ErrorTable errorTables[2][5];
    std::atomic<std::uint32_t> engineState{0};
    std::atomic<std::int32_t> firstSwitchPending{0};
    std::atomic<std::int32_t> failureTold{0};

    std::thread transferThread;
    std::atomic<std::int32_t> transferStop{1};
    std::atomic<std::thread::id> transferThreadId{};
    std::thread resyncThread;
    std::atomic<std::int32_t> resyncStop{1};
    std::atomic<std::int32_t> resyncSignal{0};
    std::atomic<std::int32_t> pendingStop{0};
    std::atomic<std::int32_t> resyncPending{0};
};
