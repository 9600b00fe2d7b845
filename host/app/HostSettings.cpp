/*
 * Reads and writes host settings as typed values in named sections of the application's defaults
 * store, and moves values from an older registry tree into it. Every access finds its section
 * through group: the getters never create one, the setters do. takeOverRegistry walks the old tree
 * by recursion in takeOverKey and then deletes it, so the store must be loaded beforehand for its
 * own values to win.
 */
#include "host/app/HostSettings.h"

#include <cstring>
#include <vector>

#include "framework/foundation/FDefaults.h"
#include "platform/Registry.h"

namespace HostSettings {

namespace {

// Sections nest at most this deep in the old tree ("VstPlugRouting\plug-in\driver").
constexpr int32_t kMaxDepth = 8;

// An empty section name has no group, so getters find nothing, setters return false, and values
// lying directly in the old root key are not copied.
FDefaults* group(const std::string& section, bool create)
{
    return section.empty() ? nullptr : getDefaults(section.c_str(), 0, create);
}

int32_t takeOverKey(const platform::RegistryKey& key, const std::string& section, int32_t depth)
{
    int32_t taken = 0;
    if (FDefaults* target = group(section, true)) {
        std::string name;
        std::vector<uint8_t> data;
        for (uint32_t i = 0;; ++i) {
            uint32_t type = 0;
            if (platform::Registry::enumValue(key, i, name, type, data) != platform::kRegSuccess)
                break;
            bool done = false;
            if (type == platform::kRegDword && data.size() == 4) {
                int32_t value = 0;
                std::memcpy(&value, data.data(), 4);
                done = target->initInt(name.c_str(), value);
            } else if (type == platform::kRegSz) {
                // Registry text may carry its terminator in the data, so it is cut at the first
                // NUL; without one the whole text is kept.
                const std::string text(data.begin(), data.end());
                done = target->initString(name.c_str(), text.substr(0, text.find('\0')).c_str());
            }
            taken += done ? 1 : 0;
        }
    }
    // The root is depth 0; a key at depth 8 still has its own values copied, but its sub-keys are
    // not visited.
    if (depth >= kMaxDepth)
        return taken;
    // The names are gathered first, so the enumeration is finished before the recursion opens any
    // of them.
    std::vector<std::string> children;
    std::string child;
    for (uint32_t i = 0; platform::Registry::enumKey(key, i, child) == platform::kRegSuccess; ++i)
        children.push_back(child);
    for (const std::string& name : children) {
        platform::RegistryKey sub;
        if (platform::Registry::openKey(key, name, platform::kKeyRead, sub) == platform::kRegSuccess)
            taken += takeOverKey(sub, section.empty() ? name : section + "\\" + name, depth + 1);
    }
    return taken;
}

} // namespace

std::optional<int32_t> getInt(const std::string& section, const std::string& key)
{
    int32_t value = 0;
    const FDefaults* values = group(section, false);
    // A missing value gives nullopt, which keeps it apart from a stored 0.
    if (!values || !values->findInt(key.c_str(), value))
        return std::nullopt;
    return value;
}

int32_t getInt(const std::string& section, const std::string& key, int32_t fallback)
{
    return getInt(section, key).value_or(fallback);
}

bool setInt(const std::string& section, const std::string& key, int32_t value)
{
    FDefaults* values = group(section, true);
    return values && values->setInt(key.c_str(), value);
}

std::optional<std::string> getString(const std::string& section, const std::string& key)
{
    const FDefaults* values = group(section, false);
    // A stored empty string comes back as an empty string, not as nullopt; callers that treat both
    // alike must test for it.
    const char* text = values ? values->getString(key.c_str()) : nullptr;
    if (!text)
        return std::nullopt;
    return std::string(text);
}

bool setString(const std::string& section, const std::string& key, const std::string& value)
{
    FDefaults* values = group(section, true);
    return values && values->setString(key.c_str(), value.c_str());
}

int32_t takeOverRegistry()
{
    platform::RegistryKey root;
    // No old tree is the usual case once it has been taken over, and counts as 0 values.
    if (platform::Registry::openKey(platform::RegistryRoot::CurrentUser, kRoot, platform::kKeyRead, root)
        != platform::kRegSuccess)
        return 0;
    const int32_t taken = takeOverKey(root, "", 0);
    // The key is closed before its tree is deleted.
    root.close();
    platform::Registry::deleteKeyTree(platform::RegistryRoot::CurrentUser, kRoot);
    return taken;
}

} // namespace HostSettings
