#pragma once
// The host's settings by section and key, kept in the application's settings
// store (its "Defaults" file). Builds before the store kept them in our
// registry under HKEY_CURRENT_USER "Software\Quillmark\Kestrel", one key per
// section: takeOverRegistry moves what is left there into the store once.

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

// Copies the old registry values the store lacks into it (a value the store
// already holds wins), then removes the old tree so that this happens once.
// Sub-keys become sections named by their path ("VstPlugRouting\a\b").
// Answers the number of values taken over.
int32_t takeOverRegistry();

} // namespace HostSettings
