#pragma once
// The binary interface between the framework and component module files. A
// module exports "GetPluginFactory", which answers its class factory; the
// factory fills fixed-layout records describing itself and its classes and
// creates instances by class id. These declarations are compiled into both
// sides, so the records' layouts and the interfaces' slot orders are fixed
// (no virtual destructors: the tables must match across modules).

#include <cstddef>
#include <cstdint>

#include "framework/core/CmObject.h"

// Name of the factory function every component module exports.
inline constexpr const char* kPluginFactoryEntry = "GetPluginFactory";

// Factory flags.
// The class list is read from the loaded module every time; never cached.
inline constexpr int32_t kModuleFlagNoCache = 1;
// The module stays loaded once loaded.
inline constexpr int32_t kModuleFlagKeepLoaded = 8;

// Record sizes, including each text's terminator.
inline constexpr int32_t kModuleVendorSize = 64;
inline constexpr int32_t kModuleUrlSize = 256;
inline constexpr int32_t kModuleEmailSize = 128;
inline constexpr int32_t kClassCategorySize = 32;
inline constexpr int32_t kClassNameSize = 64;
inline constexpr int32_t kClassSubCategoriesSize = 128;
inline constexpr int32_t kClassVendorSize = 64;
inline constexpr int32_t kClassVersionSize = 64;
// Capacity of the texts a class location provider writes.
inline constexpr int32_t kClassLocationTextSize = 1024;

struct ModuleFactoryInfo
{
    char vendor[kModuleVendorSize];
    char url[kModuleUrlSize];
    char email[kModuleEmailSize];
    int32_t flags;
};

// The first 116 bytes of ModuleClassInfoEx.
struct ModuleClassInfo
{
    uint8_t classId[16];
    int32_t cardinality;
    char category[kClassCategorySize];
    char name[kClassNameSize];
};

struct ModuleClassInfoEx
{
    uint8_t classId[16];
    int32_t cardinality;
    char category[kClassCategorySize];
    char name[kClassNameSize];
    uint32_t classFlags;
    char subCategories[kClassSubCategoriesSize];
    char vendor[kClassVendorSize];
    char version[kClassVersionSize];
    char sdkVersion[kClassVersionSize];
};

static_assert(sizeof(ModuleFactoryInfo) == 452 && offsetof(ModuleFactoryInfo, url) == 64 &&
              offsetof(ModuleFactoryInfo, email) == 320 && offsetof(ModuleFactoryInfo, flags) == 448);
static_assert(sizeof(ModuleClassInfo) == 116 && offsetof(ModuleClassInfo, cardinality) == 16 &&
              offsetof(ModuleClassInfo, category) == 20 && offsetof(ModuleClassInfo, name) == 52);
static_assert(sizeof(ModuleClassInfoEx) == 440 && offsetof(ModuleClassInfoEx, classFlags) == 116 &&
              offsetof(ModuleClassInfoEx, subCategories) == 120 && offsetof(ModuleClassInfoEx, vendor) == 248 &&
              offsetof(ModuleClassInfoEx, version) == 312 && offsetof(ModuleClassInfoEx, sdkVersion) == 376);

// What "GetPluginFactory" answers. Results are 0 for success.
class IModuleFactory : public FUnknown
{
public:
    virtual tresult getFactoryInfo(ModuleFactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual tresult getClassInfo(int32_t index, ModuleClassInfo* info) = 0;
    // Both ids point at 16 bytes in the COM layout.
    virtual tresult createInstance(const FUID& classId, const FUID& interfaceId, void** object) = 0;

protected:
    ~IModuleFactory() = default;
};

class IModuleFactoryEx : public IModuleFactory
{
public:
    static constexpr FUID kIID{0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB};

    virtual tresult getClassInfoEx(int32_t index, ModuleClassInfoEx* info) = 0;

protected:
    ~IModuleFactoryEx() = default;
};

// Optional companion of a factory whose classes live elsewhere than the
// module that registers them. Texts go into buffers of kClassLocationTextSize.
class IClassLocationProvider : public FUnknown
{
public:
    static constexpr FUID kIID{0x7EFBD19A, 0xFA594BE2, 0xABB4325E, 0x694E2F63};

    // Two slots the framework never calls.
    virtual tresult reserved1() = 0;
    virtual tresult reserved2() = 0;
    // 0 when the text was written.
    virtual tresult getModulePath(const ModuleClassInfoEx* info, char* text, int32_t capacity) = 0;
    virtual tresult getRelativeLocation(const ModuleClassInfoEx* info, char* text, int32_t capacity) = 0;

protected:
    ~IClassLocationProvider() = default;
};

using GetPluginFactoryFunction = IModuleFactory* (*)();
