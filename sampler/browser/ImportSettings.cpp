/*
 * Keeps two process-wide paths in step with one group of the default pool. A static FInitializer
 * registers the load and save callbacks; loading copies stored paths into the static objects,
 * saving puts copies of them back. Changes made through the getters therefore reach the group at
 * the next store and not before.
 */
#include "sampler/browser/ImportSettings.h"

#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/Favorites.h"

namespace {

constexpr const char* kTargetFolderKey = "targetFolder";
constexpr const char* kSourcePathKey = "sourcePath";
constexpr double kDefaultVolume = 800.0;

// Made on first use and kept for the process: the imports hold on to them
// across settings loads.
FNPath& targetFolder()
{
    // Never deleted, so a reference handed out stays valid while other statics are destroyed at
    // exit.
    static FNPath* const path = new FNPath();
    return *path;
}

FNPath& sourcePath()
{
    static FNPath* const path = new FNPath();
    return *path;
}

// Assigns into the existing object instead of replacing it, so references from the getters see the
// loaded value.
void loadPath(FDefaults& group, const char* key, FNPath& into)
{
    if (auto* stored = cmCast<FNPath>(group.getObject(key, FNPath::kClassName))) {
        into = *stored;
        return;
    }
    // Without this reset a second load would keep the path of the settings loaded before.
    into = FNPath();
    group.setObject(key, new FNPath());
}

void saveImportSettings()
{
    storeImportSettings();
    exitFavorites();
}

bool registerImportSettings()
{
    // Without a pool nothing is registered, and the hook still reports success.
    if (getDefaultPool()) {
        FDefaultPool::addLoadCallback(&loadImportSettings);
        FDefaultPool::addSaveCallback(&saveImportSettings);
    }
    return true;
}

FInitializer importSettingsHook(&registerImportSettings, "ImportSettings");

} // namespace

void loadImportSettings()
{
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool ? pool->getDefaults(kImportSettingsGroup) : nullptr;
    if (!group)
        return;
    group->initFloat("volume", kDefaultVolume);
    loadPath(*group, kTargetFolderKey, targetFolder());
    loadPath(*group, kSourcePathKey, sourcePath());
}

void storeImportSettings()
{
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool ? pool->getDefaults(kImportSettingsGroup) : nullptr;
    if (!group)
        return;
    group->setObject(kTargetFolderKey, new FNPath(targetFolder()));
    group->setObject(kSourcePathKey, new FNPath(sourcePath()));
}

FNPath& getImportTargetFolder() { return targetFolder(); }

FNPath& getImportSourcePath() { return sourcePath(); }
