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

FInitializer nativeFileSystemInitializer(&startNativeFileSystem, "FNFileSystem");

} // namespace
