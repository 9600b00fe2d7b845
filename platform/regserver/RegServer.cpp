// regserver: registers or unregisters an in-process COM server module.
//   regserver [-u] <module>
// Exit status 0 on success, 1 when the module's own routine failed, 2 when
// the module could not be used at all.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Com.h"

int main(int argc, char** argv)
{
    bool unregister = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0)
            unregister = true;
        else if (!path)
            path = argv[i];
        else
            path = nullptr, argc = 0;
    }
    if (!path) {
        std::fprintf(stderr, "usage: regserver [-u] <module>\n");
        return 2;
    }
    std::string reason;
    const platform::HResult result = platform::registerServerModule(path, unregister, &reason);
    if (result == platform::kCoEDllNotFound || result == platform::kCoEErrorInDll) {
        std::fprintf(stderr, "regserver: %s: %s\n", path, reason.c_str());
        return 2;
    }
    if (!platform::succeeded(result)) {
        std::fprintf(stderr, "regserver: %s: %s failed (0x%08X)\n", path,
                     unregister ? "DllUnregisterServer" : "DllRegisterServer", unsigned(result));
        return 1;
    }
    return 0;
}
