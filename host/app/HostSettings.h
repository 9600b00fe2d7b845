#pragma once
// The host's settings by section and key. Until the application's settings
// store is built they live in our registry under HKEY_CURRENT_USER
// "Software\Quillmark\Kestrel", one key per section.

#include <cstdint>
#include <optional>
#include <string>

namespace HostSettings {

inline constexpr const char* kRoot = "Software\\Quillmark\\Kestrel";

std::optional<int32_t> getInt(const std::string& section, const std::string& key);
int32_t getInt(const std::string& section, const std::string& key, int32_t fallback);
bool setInt(const std::string& section, const std::string& key, int32_t value);
std::optional<std::string> getString(const std::string& section, const std::string& key);
bool setString(const std::string& section, const std::string& key, const std::string& value);

} // namespace HostSettings
