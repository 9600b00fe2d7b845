// Preloaded into the outside host beside the sanitizer runtime: ends the
// process with main's own status as soon as main returns, before the host's
// libraries run their destructors. With AddressSanitizer preloaded, a host
// that called setlocale and links p11-kit deadlocks in p11-kit's destructor
// (freelocale waits on glibc's locale lock forever), a fault of that pairing
// and not of the module under test. Our module's own shut-down still runs:
// the host closes it before main returns.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

namespace {

using MainFunction = int (*)(int, char**, char**);
using StartMain = int (*)(MainFunction, int, char**, void (*)(), void (*)(), void (*)(), void*);

MainFunction hostMain = nullptr;

int mainThenExit(int argc, char** argv, char** envp)
{
    const int status = hostMain(argc, argv, envp);
    std::fflush(nullptr);
    _exit(status);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int __libc_start_main(
    MainFunction main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtldFini)(), void* stackEnd)
{
    const auto next = reinterpret_cast<StartMain>(dlsym(RTLD_NEXT, "__libc_start_main"));
    hostMain = main;
    return next(mainThenExit, argc, argv, init, fini, rtldFini, stackEnd);
}
