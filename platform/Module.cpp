#include "platform/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <filesystem>

namespace platform {

namespace {

std::string absolutePath(const char* path)
{
    std::error_code ec;
    std::filesystem::path result = std::filesystem::absolute(path, ec);
    return ec ? std::string(path) : result.lexically_normal().string();
}

} // namespace

ModuleHandle loadModule(const std::string& path, std::string* errorText)
{
    dlerror(); // forget an older error of this thread
    void* handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (errorText) {
        if (handle) {
            errorText->clear();
        } else {
            const char* reason = path.empty() ? "empty module path" : dlerror();
            *errorText = reason ? reason : "cannot load module";
        }
    }
    return handle;
}

void* findSymbol(ModuleHandle module, const char* name)
{
    if (!module || !name)
        return nullptr;
    return dlsym(module, name);
}

bool unloadModule(ModuleHandle module)
{
    return module && dlclose(module) == 0;
}

std::string modulePathOf(const void* address)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP))
        return {};
    // The program itself has an empty name in the link map (dladdr would give argv[0]).
    if (!map || !map->l_name || !map->l_name[0])
        return programPath();
    return absolutePath(map->l_name);
}

std::string ownModulePath()
{
    return modulePathOf(reinterpret_cast<const void*>(&ownModulePath));
}

std::string programPath()
{
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

} // namespace platform
