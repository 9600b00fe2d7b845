#pragma once
// The installed ASIO drivers, read from the registry's driver list, created
// through COM, and the call layer that forwards the ASIO host functions to
// the one current driver.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Guid.h"
#include "platform/asio/Asio.h"
#include "platform/gui/Window.h"

class AsioDriverList
{
public:
    static constexpr int32_t kInvalidParameter = -5001;
    static constexpr int32_t kAlreadyOpen = -5002;
    static constexpr int32_t kNotFound = -5003;

    AsioDriverList();
    virtual ~AsioDriverList();
    AsioDriverList(const AsioDriverList&) = delete;
    AsioDriverList& operator=(const AsioDriverList&) = delete;

    int32_t asioGetNumDev() const { return int32_t(records.size()); }
    int32_t asioOpenDriver(int32_t index, asio::IASIO** driver);
    int32_t asioCloseDriver(int32_t index);
    int32_t asioGetDriverName(int32_t index, char* destination, int32_t size) const;

protected:
    struct Record
    {
        int32_t index = 0;
        platform::Guid classId{};
        std::string name;
        asio::IASIO* driver = nullptr;
    };
    std::vector<Record> records;
};

class AsioDrivers : public AsioDriverList
{
public:
    AsioDrivers() = default;
    ~AsioDrivers() override;

    bool getCurrentDriverName(char* destination);
    int32_t getDriverNames(char (*names)[32], int32_t maximum);
    void removeCurrentDriver();
    bool loadDriver(const char* name);
    int32_t getCurrentIndex() const { return currentIndex; }

private:
    int32_t currentIndex = -1;
};

// The one list (made and deleted by the engine) and the current driver.
AsioDrivers*& asioDrivers();
asio::IASIO*& asioCurrentDriver();

struct ASIODriverInfo
{
    int32_t asioVersion;
    int32_t driverVersion;
    char name[32];
    char errorMessage[124];
    void* sysRef;
};

// The window the driver's dialogs stand over: `ASIOInit` hands the driver a
// host record with its X window and a pump that keeps our windows painting
// and our timers running while the driver's modal dialog waits. Null (or a
// window since gone) gives the driver the record without a window.
void asioSetHostWindow(platform::WindowHandle window);
asio::ASIOError ASIOInit(ASIODriverInfo* info);
asio::ASIOError ASIOExit();
asio::ASIOError ASIOStart();
asio::ASIOError ASIOStop();
asio::ASIOError ASIOGetChannels(int32_t* inputs, int32_t* outputs);
asio::ASIOError ASIOGetBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity);
asio::ASIOError ASIOGetSampleRate(asio::ASIOSampleRate* rate);
asio::ASIOError ASIOSetSampleRate(asio::ASIOSampleRate rate);
asio::ASIOError ASIOGetSamplePosition(asio::ASIOSamples* position, asio::ASIOTimeStamp* stamp);
asio::ASIOError ASIOGetChannelInfo(asio::ASIOChannelInfo* info);
asio::ASIOError ASIOCreateBuffers(asio::ASIOBufferInfo* infos, int32_t count, int32_t bufferSize,
                                  asio::ASIOCallbacks* callbacks);
asio::ASIOError ASIODisposeBuffers();
asio::ASIOError ASIOControlPanel();
asio::ASIOError ASIOOutputReady();
