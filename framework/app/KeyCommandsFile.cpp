/*
 * Connects the global command manager with its file through two callbacks of the defaults pool. A
 * read that fails although the file exists sets damagedFile; the next save sees the flag, puts the
 * unreadable file aside and writes a new one. Both callbacks do nothing for a manager that is not
 * persistent.
 */
#include "framework/app/KeyCommandsFile.h"

#include <atomic>

#include "framework/app/GCommandManager.h"
#include "framework/core/FArchive.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FXmlArchive.h"

namespace {

constexpr const char* kDamagedSuffix = "_damaged";

std::atomic<bool> damagedFile{false};

bool registerKeyCommandsFile()
{
    FDefaultPool::addLoadCallback(&loadKeyCommandsFile);
    FDefaultPool::addSaveCallback(&saveKeyCommandsFile);
    return true;
}

} // namespace

// Named by framework/app's link interface, like the hooks of GCommandManagerStartup.cpp.
extern "C" {
FInitializer tesselKeyCommandsFileStartup(&registerKeyCommandsFile, "GCommandManager");
}

void loadKeyCommandsFile()
{
    GCommandManager* manager = GCommandManager::getGlobal();
    if (!manager || !manager->isPersistent())
        return;
    damagedFile = false;
    if (loadObjectFromFile(kKeyCommandsFileName, kKeyCommandsRootName, *manager))
        return;
    // Tells a missing file, as on a first run, from one that exists and cannot be restored. The
    // binary file is tried in both cases.
    damagedFile = objectFileExists(kKeyCommandsFileName);
    FNPath binary(kKeyCommandsBinaryFileName, kFolderProgram, kPathFile, nullptr, false);
    FNFileSystem* files = nativeFileSystem();
    if (FStream* stream = files->openStream(&binary, kOpenRead, nullptr)) {
        {
            // The scope ends the archive before its stream is closed.
            FObjectArchive archive(stream, false);
            manager->load(archive);
        }
        files->closeStream(stream);
    }
}

void saveKeyCommandsFile()
{
    GCommandManager* manager = GCommandManager::getGlobal();
    if (!manager || !manager->isPersistent())
        return;
    manager->saveKeyCommandsNow();
}

bool GCommandManager::saveKeyCommandsNow()
{
    // exchange reads and clears the flag in one step, so one damaged read leads to one attempt to
    // put the file aside.
    if (damagedFile.exchange(false))
        setObjectFileAside(kKeyCommandsFileName, kDamagedSuffix);
    return saveObjectToFile(kKeyCommandsFileName, kKeyCommandsRootName, *this, false);
}

bool isKeyCommandsFileDamaged()
{
    return damagedFile.load();
}
