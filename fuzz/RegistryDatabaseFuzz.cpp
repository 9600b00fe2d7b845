// The settings registry over a database file it did not write: the input is
// the whole of registry.db. Opening must refuse or set aside what is not a
// registry, and every walk, query, write and delete must end on what a
// hostile file holds (keys in cycles, columns of other types, lying sizes).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "FuzzHome.h"
#include "platform/Registry.h"

namespace registrydatabasefuzz {

namespace {

using namespace platform;

fuzzsupport::AlternatingHome home("registry-fuzz");

void walk(const RegistryKey& key, int depth, int& budget)
{
    RegistryKeyInfo info;
    Registry::queryInfo(key, info);
    std::string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    for (std::uint32_t i = 0; budget > 0 && Registry::enumValue(key, i, name, type, data) == kRegSuccess; ++i) {
        --budget;
        if (data.size() > info.maxValueDataLength && info.values > 0)
            std::abort(); // the key's own count of its largest value must hold
        // A name stored as another type than a blob may not be found again; one found is the same value.
        std::uint32_t size = 0;
        if (Registry::queryValue(key, name, &type, nullptr, &size) == kRegSuccess && size != data.size())
            std::abort();
    }
    for (std::uint32_t i = 0; depth < 6 && budget > 0 && Registry::enumKey(key, i, name) == kRegSuccess; ++i) {
        --budget;
        RegistryKey child;
        if (Registry::openKey(key, name, kKeyAllAccess, child) == kRegSuccess)
            walk(child, depth + 1, budget);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = home.next();
    if (FILE* out = std::fopen((folder + "/registry.db").c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    int budget = 500;
    for (RegistryRoot root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser, RegistryRoot::ClassesRoot})
        walk(RegistryKey(root), 0, budget);
    // Writes and deletes on whatever stands there.
    RegistryKey key;
    if (Registry::createKey(RegistryRoot::CurrentUser, "Software\\Fuzz\\Deep", kKeyAllAccess, key) == kRegSuccess) {
        const std::uint32_t value = 7;
        Registry::setValue(key, "v", kRegDword, &value, 4);
        std::uint32_t type = 0, read = 0, readSize = 4;
        if (Registry::queryValue(key, "v", &type, &read, &readSize) == kRegSuccess && read != value)
            std::abort();
    }
    std::string first;
    if (Registry::enumKey(RegistryKey(RegistryRoot::CurrentUser), 0, first) == kRegSuccess)
        Registry::deleteKeyTree(RegistryRoot::CurrentUser, first);
    Registry::deleteKeyTree(RegistryRoot::LocalMachine, "Software");
    return 0;
}

} // namespace registrydatabasefuzz
