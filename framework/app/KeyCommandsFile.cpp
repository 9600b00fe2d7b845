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

// "Key Commands<suffix>.xml" in the per-user folder.
FNPath* userFilePath(const char* suffix)
{
    FString name(kKeyCommandsFileName);
    if (suffix)
        name.append(suffix);
    auto* path = new FNPath(name.text(), kFolderUserData, kPathFile, nullptr, false);
    path->setFileType(getObjectFileType());
    path->appendTypeExtension(false);
    if (path->getFolderString().isEmpty()) {
        path->removeReference();
        return nullptr;
    }
    return path;
}

// Keeps the file the last read could not restore, under a name of its own.
void setDamagedFileAside()
{
    FNFileSystem* files = nativeFileSystem();
    FNPath* path = userFilePath(nullptr);
    FNPath* aside = userFilePath(kDamagedSuffix);
    if (path && aside && files->exists(path)) {
        if (files->exists(aside))
            files->removeFile(aside);
        files->rename(path, aside->getName().text());
    }
    if (path)
        path->removeReference();
    if (aside)
        aside->removeReference();
}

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
    if (FNPath* path = userFilePath(nullptr)) {
        damagedFile = nativeFileSystem()->exists(path);
        path->removeReference();
    }
    FNPath binary(kKeyCommandsBinaryFileName, kFolderProgram, kPathFile, nullptr, false);
    FNFileSystem* files = nativeFileSystem();
    if (FStream* stream = files->openStream(&binary, kOpenRead, nullptr)) {
        {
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
    if (damagedFile.exchange(false))
        setDamagedFileAside();
    return saveObjectToFile(kKeyCommandsFileName, kKeyCommandsRootName, *this, false);
}

bool isKeyCommandsFileDamaged()
{
    return damagedFile.load();
}
