#include "platform/Com.h"


#include "platform/Module.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace platform {

std::string guidToString(const Guid& id)
{
    return formatText("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(id.data1), unsigned(id.data2),
                      unsigned(id.data3), id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4],
                      id.data4[5], id.data4[6], id.data4[7]);
}

bool guidFromString(const std::string& text, Guid& id)
{
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return false;
    static constexpr int kDigitGroups[] = {8, 4, 4, 4, 12};
    std::uint8_t bytes[16];
    int byteCount = 0;
    std::size_t pos = 1;
    for (int g = 0; g < 5; ++g) {
        if (g > 0 && text[pos++] != '-')
            return false;
        for (int d = 0; d < kDigitGroups[g]; d += 2) {
            const int hi = hexDigitValue(text[pos]);
            const int lo = hexDigitValue(text[pos + 1]);
            if (hi < 0 || lo < 0)
                return false;
            bytes[byteCount++] = std::uint8_t(hi * 16 + lo);
            pos += 2;
        }
    }
    Guid result;
    result.data1 = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
    result.data2 = std::uint16_t(bytes[4] << 8 | bytes[5]);
    result.data3 = std::uint16_t(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        result.data4[i] = bytes[8 + i];
    id = result;
    return true;
}

namespace {

std::string readServerPath(const Guid& clsid)
{
    RegistryKey key;
    if (Registry::openKey(RegistryRoot::ClassesRoot, "CLSID\\" + guidToString(clsid) + "\\InprocServer32", kKeyRead,
                          key) != kRegSuccess)
        return {};
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    if (Registry::queryValue(key, "", type, data) != kRegSuccess || (type != kRegSz && type != kRegExpandSz))
        return {};
    std::string path(data.begin(), data.end());
    path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
    return path;
}

} // namespace

HResult createInstance(const Guid& clsid, IUnknown* outer, const Guid& iid, void** object)
{
    if (!object)
        return kEPointer;
    *object = nullptr;
    if (outer && iid != kIIDIUnknown)
        return kEInvalidArg;
    const std::string path = readServerPath(clsid);
    if (path.empty())
        return kRegDbEClassNotReg;
    // A server stays loaded once used: objects and factories may outlive any
    // one caller's interest, and unloading under them would crash.
    ModuleHandle module = loadModule(path);
    if (!module)
        return kCoEDllNotFound;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(findSymbol(module, "DllGetClassObject"));
    if (!getClassObject)
        return kCoEErrorInDll;
    IClassFactory* factory = nullptr;
    HResult result = getClassObject(clsid, kIIDIClassFactory, reinterpret_cast<void**>(&factory));
    if (!succeeded(result) || !factory)
        return succeeded(result) ? kEFail : result;
    result = factory->createInstance(outer, iid, object);
    factory->release();
    return result;
}

HResult registerServerModule(const std::string& path, bool unregister, std::string* errorText)
{
    ModuleHandle module = loadModule(path, errorText);
    if (!module)
        return kCoEDllNotFound;
    auto entry = reinterpret_cast<DllRegisterServerFunction>(
        findSymbol(module, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
    HResult result = entry ? entry() : kCoEErrorInDll;
    if (!entry && errorText)
        *errorText = unregister ? "no DllUnregisterServer" : "no DllRegisterServer";
    // The module stays loaded: what it made process-wide (its registry
    // connection) must outlive the call.
    return result;
}

} // namespace platform
