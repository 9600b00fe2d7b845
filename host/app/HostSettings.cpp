#include "host/app/HostSettings.h"

#include <cstring>
#include <vector>

#include "platform/Registry.h"

namespace HostSettings {

namespace {

std::string keyPath(const std::string& section)
{
    return std::string(kRoot) + "\\" + section;
}

} // namespace

std::optional<int32_t> getInt(const std::string& section, const std::string& key)
{
    platform::RegistryKey handle;
    if (platform::Registry::openKey(platform::RegistryRoot::CurrentUser, keyPath(section), platform::kKeyRead,
                                    handle) != platform::kRegSuccess)
        return std::nullopt;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (platform::Registry::queryValue(handle, key, type, data) != platform::kRegSuccess || type != platform::kRegDword
        || data.size() != 4)
        return std::nullopt;
    int32_t value = 0;
    std::memcpy(&value, data.data(), 4);
    return value;
}

int32_t getInt(const std::string& section, const std::string& key, int32_t fallback)
{
    return getInt(section, key).value_or(fallback);
}

bool setInt(const std::string& section, const std::string& key, int32_t value)
{
    platform::RegistryKey handle;
    if (platform::Registry::createKey(platform::RegistryRoot::CurrentUser, keyPath(section),
                                      platform::kKeyAllAccess, handle) != platform::kRegSuccess)
        return false;
    return platform::Registry::setValue(handle, key, platform::kRegDword, &value, 4) == platform::kRegSuccess;
}

std::optional<std::string> getString(const std::string& section, const std::string& key)
{
    platform::RegistryKey handle;
    if (platform::Registry::openKey(platform::RegistryRoot::CurrentUser, keyPath(section), platform::kKeyRead,
                                    handle) != platform::kRegSuccess)
        return std::nullopt;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (platform::Registry::queryValue(handle, key, type, data) != platform::kRegSuccess || type != platform::kRegSz)
        return std::nullopt;
    std::string text(data.begin(), data.end());
    return text.substr(0, text.find('\0'));
}

bool setString(const std::string& section, const std::string& key, const std::string& value)
{
    platform::RegistryKey handle;
    if (platform::Registry::createKey(platform::RegistryRoot::CurrentUser, keyPath(section),
                                      platform::kKeyAllAccess, handle) != platform::kRegSuccess)
        return false;
    return platform::Registry::setValue(handle, key, platform::kRegSz, value.c_str(), uint32_t(value.size() + 1))
           == platform::kRegSuccess;
}

} // namespace HostSettings
