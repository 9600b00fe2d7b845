#pragma once
// Drives one ASIO driver for the host: selects and opens it, keeps the table
// of its output channels with their sample formats, and at every buffer
// switch has its client render a block into float buffers, which it converts
// into the driver's format. The block runs on the driver's thread when the
// driver asks for direct processing, otherwise on the engine's worker.

#include <atomic>
#include <cstdint>
#include <semaphore>
#include <thread>

#include "platform/asio/Asio.h"

class IAudioClient
{
public:
    virtual void formatChanged(int32_t blockSize, double sampleRate) = 0;
    virtual void outputsChanged(bool reset) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void process() = 0;

protected:
    ~IAudioClient() = default;
};

// A driver's sample layout. Empty (containerBits 0) for types we do not write.
struct AsioSampleFormat
{
    int32_t containerBits = 0;
    int32_t resolutionBits = 0;
    int32_t shift = 0;
    bool bigEndian = false;
    bool isFloat = false;
};

// The layout of an ASIO sample type; false (empty format) for unknown types.
bool asioSampleFormat(asio::ASIOSampleType type, AsioSampleFormat& format);
// Writes `frames` floats into a driver buffer in the format, out of place.
// Integer formats limit to -1..1 and turn NaN into silence.
void convertToDriver(const float* source, void* destination, int32_t frames, const AsioSampleFormat& format);

// A worker thread woken once per block.
class AudioThread
{
public:
    AudioThread() = default;
    virtual ~AudioThread();
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    virtual bool start();
    // Wakes the worker and joins it: nothing it uses is freed before it ends.
    virtual void stop();
    bool isRunning() const { return threadRunning.load(); }
    void signal() { work.release(); }
    // Waits for work; false once the thread is to end.
    bool wait()
    {
        work.acquire();
        return threadRunning.load();
    }

protected:
    virtual void run() = 0;

private:
    std::atomic<bool> threadRunning{false};
    std::binary_semaphore work{0};
    std::thread thread;
};

class AsioEngine : public AudioThread
{
public:
    static constexpr int32_t kMaxChannels = 128;
    static constexpr const char* kDefaultDriver = "ASIO Hexmoor Driver";

    AsioEngine(IAudioClient* client, bool openDefault);
    ~AsioEngine() override;

    int32_t getDriverCount() const;
    int32_t getCurrentDriverIndex() const;
    bool getDriverName(char* destination, int32_t index) const;
    int32_t findDriver(const char* name) const;
    void setClient(IAudioClient* audioClient) { client = audioClient; }
    bool selectDriver(int32_t index);
    bool loadAnyDriver();
    bool openDriver();
    void closeDriver();
    bool reopenDriver();

    bool start() override;
    void stop() override;
    bool isEngineRunning() const { return running; }
    bool setOutputActive(int32_t channel, bool on);
    bool isOutputActive(int32_t channel) const;
    bool getOutputChannelInfo(char* name, int32_t channel) const;
    // The float buffer of the block being rendered; null for an inactive channel.
    float* getOutputBuffer(int32_t channel) const;
    bool openControlPanel();
    double getSamplePosition() const { return samplePosition.load(std::memory_order_relaxed); }
    double getSystemTime() const { return systemTime.load(std::memory_order_relaxed); }
    bool requestReset()
    {
        resetRequested.store(true);
        return true;
    }
    // Reopens the driver when it asked for it; waits while a call into the
    // driver is on the stack (its dialogs run loops that come back here).
    void handleResetRequest();
    void outputReady();

    double getSampleRate() const { return sampleRate.load(); }
    int32_t getBufferSize() const { return bufferSize; }
    int32_t getOutputCount() const { return outputCount; }
    int32_t getInputCount() const { return inputCount; }
    bool isDriverOpen() const { return driverOpen; }
    // Blocks skipped because the previous one was still running.
    int64_t getDroppedBlocks() const { return droppedBlocks.load(); }

    // The driver's callbacks; public so tests can play the driver.
    static void bufferSwitch(int32_t half, asio::ASIOBool direct);
    static asio::ASIOTime* bufferSwitchTimeInfo(asio::ASIOTime* time, int32_t half, asio::ASIOBool direct);
    static void sampleRateDidChange(asio::ASIOSampleRate rate);
    static int32_t asioMessage(int32_t selector, int32_t value, void* message, double* opt);

protected:
    void run() override;

private:
    struct Channel
    {
        void* driverBuffers[2] = {nullptr, nullptr};
        float* floatBuffers[2] = {nullptr, nullptr};
        AsioSampleFormat format;
        bool active = false;
        int32_t number = 0;
    };

    bool createBuffers();
    void disposeBuffers();
    void onBufferSwitch(int32_t half, bool direct);
    void renderBlock(int32_t half);
    void convertOutputs(int32_t half);
    void silenceOutputs(int32_t half);

    IAudioClient* client;
    std::atomic<double> sampleRate{44100.0};
    int32_t bufferSize = 0;
    std::atomic<int32_t> currentHalf{0};
    int32_t inputCount = 0;
    int32_t outputCount = 0;
    bool driverOpen = false;
    bool running = false;
    bool buffersCreated = false;
    bool outputReadySupported = false;
    std::atomic<bool> resetRequested{false};
    int32_t driverCalls = 0; // calls into the driver under way on the main thread
    std::atomic<bool> workerBusy{false};
    std::atomic<int32_t> switchCounter{0};
    std::atomic<int64_t> droppedBlocks{0};
    Channel inputs[kMaxChannels];
    Channel outputs[kMaxChannels];
    // Written by the block's thread before the client renders it.
    std::atomic<double> samplePosition{0.0};
    std::atomic<double> systemTime{0.0};
    asio::ASIOTime lastTime{};
    asio::ASIOCallbacks callbacks{};
};

AsioEngine* getAsioEngine();
