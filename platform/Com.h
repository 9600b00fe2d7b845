#pragma once
// The component object model as our programs and modules speak it: result
// codes, IUnknown and IClassFactory with their virtual slots in the COM
// order, class ids as text, and creation of in-process objects from the
// registry (HKEY_CLASSES_ROOT\CLSID\{id}\InprocServer32 names the module,
// whose DllGetClassObject gives the class factory).
//
// The interfaces have no virtual destructor, so their tables match between
// modules built apart; objects end through Release.

#include <cstdint>
#include <string>

#include "platform/Guid.h"

namespace platform {

using HResult = std::int32_t;

inline constexpr HResult kSOk = 0;
inline constexpr HResult kSFalse = 1;
inline constexpr HResult kENotImpl = std::int32_t(0x80004001u);
inline constexpr HResult kENoInterface = std::int32_t(0x80004002u);
inline constexpr HResult kEPointer = std::int32_t(0x80004003u);
inline constexpr HResult kEFail = std::int32_t(0x80004005u);
inline constexpr HResult kEOutOfMemory = std::int32_t(0x8007000Eu);
inline constexpr HResult kEInvalidArg = std::int32_t(0x80070057u);
inline constexpr HResult kClassENoAggregation = std::int32_t(0x80040110u);
inline constexpr HResult kClassEClassNotAvailable = std::int32_t(0x80040111u);
inline constexpr HResult kRegDbEClassNotReg = std::int32_t(0x80040154u);
inline constexpr HResult kCoEDllNotFound = std::int32_t(0x8004015Bu);
inline constexpr HResult kCoEErrorInDll = std::int32_t(0x800401F9u);

inline bool succeeded(HResult result) { return result >= 0; }

// {00000000-0000-0000-C000-000000000046}
inline constexpr Guid kIIDIUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {00000001-0000-0000-C000-000000000046}
inline constexpr Guid kIIDIClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown
{
public:
    virtual HResult queryInterface(const Guid& iid, void** object) = 0;
    virtual std::uint32_t addRef() = 0;
    virtual std::uint32_t release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown
{
public:
    virtual HResult createInstance(IUnknown* outer, const Guid& iid, void** object) = 0;
    virtual HResult lockServer(std::int32_t lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The exports of an in-process server.
using DllGetClassObjectFunction = HResult (*)(const Guid& clsid, const Guid& iid, void** object);
using DllCanUnloadNowFunction = HResult (*)();
using DllRegisterServerFunction = HResult (*)();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::string guidToString(const Guid& id);
// Reads that form (either case); false, leaving `id` alone, for anything else.
bool guidFromString(const std::string& text, Guid& id);

// Creates an object of a registered in-process class: reads the module path
// from the registry, loads the module (it stays loaded for the process) and
// asks its class factory. The codes of the system's function of the same job.
HResult createInstance(const Guid& clsid, IUnknown* outer, const Guid& iid, void** object);

// Registers or unregisters a module by calling its DllRegisterServer or
// DllUnregisterServer; kCoEDllNotFound when it does not load, kCoEErrorInDll
// when the export is missing. `errorText` gets the loader's reason.
HResult registerServerModule(const std::string& path, bool unregister, std::string* errorText = nullptr);

} // namespace platform
