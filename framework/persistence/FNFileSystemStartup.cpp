// The native file system's start-up hook: its global default folder follows
// the settings pool (read after the settings are loaded, written before they
// are saved).

#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/persistence/FNFileSystem.h"

namespace {

void loadDefaultFolder()
{
    loadGlobalDefaultFolder();
}

bool startNativeFileSystem()
{
    if (getDefaultPool()) {
        FDefaultPool::addLoadCallback(&loadDefaultFolder);
        FDefaultPool::addSaveCallback(&storeGlobalDefaultFolder);
    }
    return true;
}

} // namespace

// Named by the persistence library's link interface, so every binary keeps
// this hook (see FDefaultsFileStartup.cpp).
extern "C" {
FInitializer tesselNativeFileSystemStartup(&startNativeFileSystem, "FNFileSystem");
}
