/*
 * Builds the list of installed ASIO drivers once, creates the chosen one through COM and forwards
 * the ASIO host calls to it. The list owns every driver object it opens, while asioCurrentDriver()
 * only borrows the pointer. loadDriver fills that pointer, ASIOInit initialises the driver behind
 * it, and ASIOExit releases the driver and clears the pointer. Calls that may open a dialog of the
 * driver's run inside a DriverDialogScope, which works on the one host record that ASIOInit also
 * hands out.
 */
#include "host/app/AsioDrivers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/Com.h"
#include "platform/Registry.h"

using namespace asio;

namespace {

std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(uint8_t(c)));
    return text;
}

// Gives an empty string when the value is absent or not of type kRegSz, so callers only test for
// empty. The data is cut at its first zero byte, since registry strings usually carry their
// terminator, and then to limit bytes.
std::string readString(const platform::RegistryKey& key, const char* value, size_t limit)
{
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (platform::Registry::queryValue(key, value, type, data) != platform::kRegSuccess || type != platform::kRegSz)
        return {};
    std::string text(data.begin(), data.end());
    text = text.substr(0, text.find('\0'));
    return text.substr(0, limit);
}

bool hasValue(const platform::RegistryKey& key, const char* value)
{
    uint32_t type = 0;
    std::vector<uint8_t> data;
    return platform::Registry::queryValue(key, value, type, data) == platform::kRegSuccess;
}

// The class id counts when its InprocServer32 names a file that exists. The
// search stops at the first key of that name.
bool classRegistered(const std::string& classId)
{
    platform::RegistryKey clsid;
    if (platform::Registry::openKey(platform::RegistryRoot::ClassesRoot, "clsid", platform::kKeyRead, clsid)
        != platform::kRegSuccess)
        return false;
    // The letter case of a class id may differ between the driver's entry and the key under clsid,
    // so both sides are lowered.
    const std::string wanted = lower(classId);
    for (uint32_t i = 0;; ++i) {
        std::string name;
        if (platform::Registry::enumKey(clsid, i, name) != platform::kRegSuccess)
            return false;
        if (lower(name) != wanted)
            continue;
        platform::RegistryKey server;
        if (platform::Registry::openKey(clsid, name + "\\InprocServer32", platform::kKeyRead, server)
            != platform::kRegSuccess)
            return false;
        const std::string path = readString(server, "", 511);
        struct stat info{};
        return !path.empty() && ::stat(path.c_str(), &info) == 0;
    }
}

// Fits a name into size bytes, terminator included. With size 32 a name of 31 characters is copied
// whole, while one of 40 keeps its first 28 and gets three dots, again 31 characters. loadDriver
// compares names in this form.
void limitName(const std::string& name, char* destination, int32_t size)
{
    if (int32_t(name.size()) < size) {
        std::memcpy(destination, name.c_str(), name.size() + 1);
        return;
    }
    const size_t keep = size_t(std::max(size - 4, 0));
    std::memcpy(destination, name.data(), keep);
    std::memcpy(destination + keep, "...", 4);
}

platform::WindowHandle& hostWindow()
{
    static platform::WindowHandle window = nullptr;
    return window;
}

void pumpHost(void*)
{
    platform::pumpPaintsAndTimers();
}

// The record lives as long as the program: a driver may keep the pointer.
asio::AsioHostWindow* hostRecord()
{
    static asio::AsioHostWindow record;
    // Each call fills the record afresh from hostWindow(), which also takes out a window that
    // DriverDialogScope put there; its destructor calls this for that effect alone.
    const platform::WindowHandle window = hostWindow();
    record.xWindow = window && platform::isWindow(window) ? platform::nativeWindow(window) : 0;
    record.pump = &pumpHost;
    record.context = nullptr;
    return &record;
}

// Around a driver call that may run a modal dialog of the driver's. The
// dialog stands over the window it was asked from (the Preferences, which
// stay above the editor, for the setup dialog), else the active one (a
// question open when the driver tells why a device stopped): a window
// manager gives that one the keys back once the dialog goes. Without one,
// the dialog took X's focus from us and left none of our windows active,
// so the one that was is made active again. What the user did to our
// windows meanwhile is dropped once the call returns.
struct DriverDialogScope
{
    DriverDialogScope() : activeBefore(platform::getActiveWindow())
    {
        // The window of the message being handled is tried first, then the active one. A candidate
        // counts only if its top-level window is visible and has a native window; if neither does,
        // the record stays as it was.
        for (platform::WindowHandle w : {platform::currentMessage().window, activeBefore}) {
            const platform::WindowHandle top = w && platform::isWindow(w) ? platform::getTopLevel(w) : nullptr;
            if (const uintptr_t native = top && platform::isVisible(top) ? platform::nativeWindow(top) : 0) {
                hostRecord()->xWindow = native;
                break;
            }
        }
    }
    DriverDialogScope(const DriverDialogScope&) = delete;
    DriverDialogScope& operator=(const DriverDialogScope&) = delete;
    ~DriverDialogScope()
    {
        hostRecord();
        platform::endForeignModal();
        // A window of ours that became active meanwhile keeps the focus. The earlier one may have
        // been closed, hidden or disabled while the dialog ran, hence the tests before it is
        // activated.
        if (!platform::getActiveWindow() && activeBefore && platform::isWindow(activeBefore) &&
            platform::isVisible(activeBefore) && platform::isEnabled(activeBefore))
            platform::setActiveWindow(activeBefore);
    }
    const platform::WindowHandle activeBefore;
};

} // namespace

void asioSetHostWindow(platform::WindowHandle window)
{
    hostWindow() = window;
}

AsioDrivers*& asioDrivers()
{
    static AsioDrivers* drivers = nullptr;
    return drivers;
}

// Releasing the object in the driver list does not clear this pointer, so loadDriver and ASIOExit
// do that themselves.
IASIO*& asioCurrentDriver()
{
    static IASIO* driver = nullptr;
    return driver;
}

// ---- AsioDriverList ----

AsioDriverList::AsioDriverList()
{
    // Without the key the list stays empty. Entries that cannot be opened, have no class id or
    // name a server file that is gone are skipped, so an index here can differ from the key's
    // position in the registry.
    platform::RegistryKey asioKey;
    if (platform::Registry::openKey(platform::RegistryRoot::LocalMachine, "software\\asio", platform::kKeyRead,
                                    asioKey)
        != platform::kRegSuccess)
        return;
    for (uint32_t i = 0;; ++i) {
        std::string keyName;
        if (platform::Registry::enumKey(asioKey, i, keyName) != platform::kRegSuccess)
            break;
        keyName = keyName.substr(0, 128);
        platform::RegistryKey driverKey;
        if (platform::Registry::openKey(asioKey, keyName, platform::kKeyRead, driverKey) != platform::kRegSuccess)
            continue;
        const std::string classText = readString(driverKey, "clsid", 255);
        if (classText.empty() || !classRegistered(classText))
            continue;
        Record record;
        record.index = int32_t(records.size());
        platform::guidFromString(classText, record.classId);
        // The key name stands in only where there is no description value at all.
        record.name = hasValue(driverKey, "description") ? readString(driverKey, "description", 255) : keyName;
        record.name = record.name.substr(0, 128);
        records.push_back(record);
    }
}

AsioDriverList::~AsioDriverList()
{
    for (Record& record : records)
        if (record.driver) {
            // release() runs the driver's own code, and an exception leaving a destructor would
            // end the program.
            try {
                record.driver->release();
            } catch (...) {
            }
            record.driver = nullptr;
        }
}

// A record holds one instance at a time: a second open gives kAlreadyOpen until asioCloseDriver.
// The caller's pointer is written only on success.
int32_t AsioDriverList::asioOpenDriver(int32_t index, IASIO** driver)
{
    if (!driver)
        return kInvalidParameter;
    if (index < 0 || index >= int32_t(records.size()))
        return kNotFound;
    Record& record = records[size_t(index)];
    if (record.driver)
        return kAlreadyOpen;
    void* object = nullptr;
    // ASIO drivers use their class id as the interface id too, so it is passed twice.
    const platform::HResult result = platform::createInstance(record.classId, nullptr, record.classId, &object);
    if (!platform::succeeded(result) || !object)
        return platform::succeeded(result) ? int32_t(platform::kEFail) : int32_t(result);
    record.driver = static_cast<IASIO*>(object);
    *driver = record.driver;
    return 0;
}

// Does nothing for an unknown index or a driver that is not open. The pointer is cleared even if
// release() throws, so the driver can be opened again.
int32_t AsioDriverList::asioCloseDriver(int32_t index)
{
    if (index < 0 || index >= int32_t(records.size()))
        return 0;
    Record& record = records[size_t(index)];
    if (record.driver) {
        try {
            record.driver->release();
        } catch (...) {
        }
        record.driver = nullptr;
    }
    return 0;
}

int32_t AsioDriverList::asioGetDriverName(int32_t index, char* destination, int32_t size) const
{
    if (!destination)
        return kInvalidParameter;
    if (index < 0 || index >= int32_t(records.size()))
        return kNotFound;
    limitName(records[size_t(index)].name, destination, size);
    return 0;
}

// ---- AsioDrivers ----

AsioDrivers::~AsioDrivers()
{
    removeCurrentDriver();
}

// The destination needs 32 bytes. With no driver loaded it gets an empty string, by which
// loadDriver knows that there is nothing to go back to.
bool AsioDrivers::getCurrentDriverName(char* destination)
{
    if (currentIndex != -1)
        return asioGetDriverName(currentIndex, destination, 32) == 0;
    destination[0] = 0;
    return false;
}

int32_t AsioDrivers::getDriverNames(char (*names)[32], int32_t maximum)
{
    const int32_t count = std::min(asioGetNumDev(), maximum);
    for (int32_t i = 0; i < count; ++i)
        asioGetDriverName(i, names[i], 32);
    return count;
}

void AsioDrivers::removeCurrentDriver()
{
    if (currentIndex != -1)
        asioCloseDriver(currentIndex);
    currentIndex = -1;
}

// An unknown name returns false before anything is closed. Otherwise the old driver is released
// before the new one is created, so a failure has to load the old one again; the result is false
// even if that works.
bool AsioDrivers::loadDriver(const char* name)
{
    int32_t found = -1;
    for (int32_t i = 0; i < asioGetNumDev() && found < 0; ++i) {
        char limited[32];
        asioGetDriverName(i, limited, 32);
        if (std::strcmp(limited, name) == 0)
            found = i;
    }
    if (found < 0)
        return false;
    char previous[32] = {};
    getCurrentDriverName(previous);
    removeCurrentDriver();
    asioCurrentDriver() = nullptr;
    if (asioOpenDriver(found, &asioCurrentDriver()) == 0) {
        currentIndex = found;
        return true;
    }
    asioCurrentDriver() = nullptr;
    // The recursion ends after one level: no driver is current by then, so the inner call finds an
    // empty previous name. A driver that has just failed is not tried again.
    if (previous[0] && std::strcmp(previous, name) != 0)
        loadDriver(previous);
    return false;
}

// ---- The call layer ----

ASIOError ASIOInit(ASIODriverInfo* info)
{
    info->driverVersion = 0;
    std::strcpy(info->name, "No ASIO Driver");
    IASIO* driver = asioCurrentDriver();
    if (!driver)
        return ASE_NotPresent;
    const DriverDialogScope dialogs;
    // The caller's sysRef wins over the host record. init answers nonzero for success, the reverse
    // of the ASE codes, where ASE_OK is the good case.
    if (driver->init(info->sysRef ? info->sysRef : hostRecord())) {
        std::strcpy(info->errorMessage, "No ASIO Driver Error");
        char name[128] = {};
        driver->getDriverName(name);
        // Cuts the name to 31 characters so that the copy fits the 32 bytes of info->name.
        name[31] = 0;
        std::strcpy(info->name, name);
        info->driverVersion = driver->getDriverVersion();
        return ASE_OK;
    }
    char message[128] = {};
    driver->getErrorMessage(message);
    message[sizeof info->errorMessage - 1] = 0;
    std::strcpy(info->errorMessage, message);
    // Only the borrowed pointer goes here; the list keeps the object until removeCurrentDriver or
    // a destructor releases it.
    asioCurrentDriver() = nullptr;
    return ASE_NotPresent;
}

ASIOError ASIOExit()
{
    if (AsioDrivers* drivers = asioDrivers())
        drivers->removeCurrentDriver();
    asioCurrentDriver() = nullptr;
    return ASE_OK;
}

ASIOError ASIOStart()
{
    const DriverDialogScope dialogs;
    IASIO* d = asioCurrentDriver();
    return d ? d->start() : ASE_NotPresent;
}

ASIOError ASIOStop()
{
    IASIO* d = asioCurrentDriver();
    return d ? d->stop() : ASE_NotPresent;
}

ASIOError ASIOGetChannels(int32_t* inputs, int32_t* outputs)
{
    IASIO* d = asioCurrentDriver();
    // The results are set even without a driver, so a caller that ignores the error reads zeros.
    if (!d) {
        *inputs = *outputs = 0;
        return ASE_NotPresent;
    }
    return d->getChannels(inputs, outputs);
}

ASIOError ASIOGetBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity)
{
    IASIO* d = asioCurrentDriver();
    if (!d) {
        *minimum = *maximum = *preferred = *granularity = 0;
        return ASE_NotPresent;
    }
    return d->getBufferSize(minimum, maximum, preferred, granularity);
}

ASIOError ASIOGetSampleRate(ASIOSampleRate* rate)
{
    IASIO* d = asioCurrentDriver();
    return d ? d->getSampleRate(rate) : ASE_NotPresent;
}

ASIOError ASIOSetSampleRate(ASIOSampleRate rate)
{
    IASIO* d = asioCurrentDriver();
    return d ? d->setSampleRate(rate) : ASE_NotPresent;
}

ASIOError ASIOGetSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp)
{
    IASIO* d = asioCurrentDriver();
    return d ? d->getSamplePosition(position, stamp) : ASE_NotPresent;
}

ASIOError ASIOGetChannelInfo(ASIOChannelInfo* info)
{
    IASIO* d = asioCurrentDriver();
    if (!d) {
        info->channelGroup = -1;
        info->type = 0;
        std::strcpy(info->name, "None");
        return ASE_NotPresent;
    }
    return d->getChannelInfo(info);
}

ASIOError ASIOCreateBuffers(ASIOBufferInfo* infos, int32_t count, int32_t bufferSize, ASIOCallbacks* callbacks)
{
    IASIO* d = asioCurrentDriver();
    if (!d) {
        for (int32_t i = 0; i < count; ++i)
            infos[i].buffers[0] = infos[i].buffers[1] = nullptr;
        return ASE_NotPresent;
    }
    const DriverDialogScope dialogs;
    return d->createBuffers(infos, count, bufferSize, callbacks);
}

ASIOError ASIODisposeBuffers()
{
    IASIO* d = asioCurrentDriver();
    return d ? d->disposeBuffers() : ASE_NotPresent;
}

ASIOError ASIOControlPanel()
{
    const DriverDialogScope dialogs;
    IASIO* d = asioCurrentDriver();
    return d ? d->controlPanel() : ASE_NotPresent;
}

ASIOError ASIOOutputReady()
{
    IASIO* d = asioCurrentDriver();
    return d ? d->outputReady() : ASE_NotPresent;
}
