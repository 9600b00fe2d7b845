#pragma once
// The driver object an ASIO host creates through COM and calls through IASIO.

#include <cstdint>
#include <memory>

#include "driver/AsioAudioControl.h"
#include "driver/ComServer.h"
#include "driver/PortRecord.h"
#include "driver/RegistryStore.h"
#include "platform/asio/Asio.h"

class AsioSoundCard final : public asio::IASIO, public CUnknown, public AsioAudioControl
{
public:
    // The class table's create function: null when it cannot be made, with
    // the reason (the settings key could not be opened) in `result`.
    static CUnknown* create(platform::IUnknown* outer, platform::HResult* result);
    ~AsioSoundCard() override;

    platform::HResult queryInterface(const platform::Guid& iid, void** object) override;
    std::uint32_t addRef() override;
    std::uint32_t release() override;
    platform::HResult NonDelegatingQueryInterface(const platform::Guid& iid, void** object) override;

    asio::ASIOBool init(void* sysHandle) override;
    void getDriverName(char* name) override;
    std::int32_t getDriverVersion() override;
    void getErrorMessage(char* string) override;
    asio::ASIOError start() override;
    asio::ASIOError stop() override;
    asio::ASIOError getChannels(std::int32_t* numInputChannels, std::int32_t* numOutputChannels) override;
    asio::ASIOError getLatencies(std::int32_t* inputLatency, std::int32_t* outputLatency) override;
    asio::ASIOError getBufferSize(std::int32_t* minSize, std::int32_t* maxSize, std::int32_t* preferredSize,
                                  std::int32_t* granularity) override;
    asio::ASIOError canSampleRate(asio::ASIOSampleRate sampleRate) override;
    asio::ASIOError getSampleRate(asio::ASIOSampleRate* sampleRate) override;
    asio::ASIOError setSampleRate(asio::ASIOSampleRate sampleRate) override;
    asio::ASIOError getClockSources(asio::ASIOClockSource* clocks, std::int32_t* numSources) override;
    asio::ASIOError setClockSource(std::int32_t reference) override;
    asio::ASIOError getSamplePosition(asio::ASIOSamples* sPos, asio::ASIOTimeStamp* tStamp) override;
    asio::ASIOError getChannelInfo(asio::ASIOChannelInfo* info) override;
    asio::ASIOError createBuffers(asio::ASIOBufferInfo* bufferInfos, std::int32_t numChannels,
                                  std::int32_t bufferSize, asio::ASIOCallbacks* callbacks) override;
    asio::ASIOError disposeBuffers() override;
    asio::ASIOError controlPanel() override;
    asio::ASIOError future(std::int32_t selector, void* opt) override;
    asio::ASIOError outputReady() override;

    std::int32_t exit();

private:
    explicit AsioSoundCard(platform::IUnknown* outer);
    std::int32_t enumerateDevices();
    bool initialised() const { return state() & engine::kInitialised; }
    bool running() const { return state() & engine::kRunning; }

    std::int32_t sampleRate = 44100;
    void* hostWindow = nullptr;
    std::unique_ptr<RegistryStore> settingsStore;
    std::uint16_t dsoundMinor = 0, dsoundPrivate = 0;
    std::int32_t driverVersion = 0;
    char versionText[32] = {};
    bool truncateNames = false;
    PortRecordList deviceLists[4];
};
