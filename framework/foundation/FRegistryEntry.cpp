#include "framework/foundation/FRegistryEntry.h"

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FRegistry.h"

#include <mutex>
#include <string>

CM_REGISTER_CLASS(FRegistryBackup);
CM_REGISTER_CLASS(FRegistryEntry);

namespace {

std::mutex applicationNameLock;

std::string& applicationName()
{
    static std::string name;
    return name;
}

bool sameText(const FString& stored, const char* text)
{
    return stored.compare(text ? text : "") == 0;
}

} // namespace

void setRegistryBackupApplicationName(const char* name)
{
    std::lock_guard<std::mutex> lock(applicationNameLock);
    applicationName() = name ? name : "";
}

FRegistryBackup::FRegistryBackup(const char* backupName)
{
    if (!isEmptyText(backupName)) {
        name.assign(backupName);
        return;
    }
    std::string text;
    {
        std::lock_guard<std::mutex> lock(applicationNameLock);
        text = applicationName();
    }
    text += ".bak";
    name.assign(text.c_str());
}

FPath* FRegistryBackup::backupPathFor(const FPath* path) const
{
    if (!path)
        return nullptr;
    if (path->isFolder())
        return new (std::nothrow) FNPath(name.text(), *path, kPathFile);
    FPath* copy = cmCast<FPath>(path->clone());
    if (!copy)
        return nullptr;
    FString backupName(name);
    backupName.append(".");
    backupName.append(path->getName().text());
    copy->setName(backupName.text());
    return copy;
}

bool FRegistryBackup::apply(int32_t root, const FPath* path, const char* text) const
{
    releaseObjectPointer backup(backupPathFor(path));
    auto* backupPath = static_cast<FPath*>(backup.get());
    if (!backupPath)
        return false;
    FString current;
    if (FRegistry::readRegistryString(root, path, current)) {
        if (sameText(current, text))
            return true;
        if (!FRegistry::writeRegistryString(root, backupPath, current.text()))
            return false;
    } else if (!FRegistry::writeRegistryString(root, backupPath, kRegistryNoValue)) {
        return false;
    }
    return FRegistry::writeRegistryString(root, path, text);
}

bool FRegistryBackup::restore(int32_t root, const FPath* path) const
{
    releaseObjectPointer backup(backupPathFor(path));
    auto* backupPath = static_cast<FPath*>(backup.get());
    if (!backupPath)
        return false;
    FString saved;
    if (!FRegistry::readRegistryString(root, backupPath, saved))
        return false;
    if (sameText(saved, kRegistryNoValue))
        FRegistry::deleteRegistryValue(root, path);
    else if (!FRegistry::writeRegistryString(root, path, saved.text()))
        return false;
    FRegistry::deleteRegistryValue(root, backupPath);
    return true;
}

FRegistryEntry::FRegistryEntry(int32_t root, FPath* path, const char* value) : root(root), path(path)
{
    this->value.assign(value);
}

FRegistryEntry::FRegistryEntry(const FRegistryEntry& other)
    : CmObject(other), root(other.root), path(other.path), value(other.value)
{
    if (path)
        path->addReference();
}

FRegistryEntry::~FRegistryEntry()
{
    if (path)
        path->removeReference();
}

bool FRegistryEntry::apply(FRegistryBackup* backup)
{
    if (!path)
        return false;
    if (backup)
        return backup->apply(root, path, value.text());
    return FRegistry::writeRegistryString(root, path, value.text());
}

bool FRegistryEntry::revert(FRegistryBackup* backup)
{
    return path && backup && backup->restore(root, path);
}

bool FRegistryEntry::isApplied() const
{
    FString current;
    return path && FRegistry::readRegistryString(root, path, current) && sameText(current, value.text());
}
