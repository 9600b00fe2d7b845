#pragma once
// A registry tree as text (key names, value names, types and bytes), for
// tests that check a tree is left byte for byte.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace testsupport {

inline std::string dumpRegistryTree(const std::string& path, int depth = 0)
{
    platform::RegistryKey key;
    if (platform::Registry::openKey(platform::RegistryRoot::CurrentUser, path, platform::kKeyRead, key)
        != platform::kRegSuccess)
        return {};
    std::string out = path + "\n";
    std::string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    for (std::uint32_t i = 0; platform::Registry::enumValue(key, i, name, type, data) == platform::kRegSuccess; ++i)
        out += " " + name + ":" + std::to_string(type) + ":" + std::string(data.begin(), data.end()) + "\n";
    for (std::uint32_t i = 0; depth < 4 && platform::Registry::enumKey(key, i, name) == platform::kRegSuccess; ++i)
        out += dumpRegistryTree(path + "\\" + name, depth + 1);
    return out;
}

} // namespace testsupport
