// The exports of Pellow.so, the in-process server of the driver.

#include "driver/ComServer.h"
#include "driver/Registration.h"

#define PELLOW_EXPORT extern "C" __attribute__((visibility("default")))

// No exception leaves the module: a failure is an answer.
PELLOW_EXPORT platform::HResult DllGetClassObject(const platform::Guid& clsid, const platform::Guid& iid,
                                                  void** object)
{
    try {
        return driverGetClassObject(clsid, iid, object);
    } catch (...) {
        return platform::kEFail;
    }
}

PELLOW_EXPORT platform::HResult DllCanUnloadNow()
{
    return driverCanUnloadNow();
}

PELLOW_EXPORT platform::HResult DllRegisterServer()
{
    try {
        return driverRegisterServer();
    } catch (...) {
        return platform::kEFail;
    }
}

PELLOW_EXPORT platform::HResult DllUnregisterServer()
{
    try {
        return driverUnregisterServer();
    } catch (...) {
        return platform::kEFail;
    }
}
