#include "framework/gui/window/UController.h"

#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FRegistry.h"
#include "platform/Module.h"
#include "platform/Paths.h"

#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

struct SystemFolders
{
    bool filled = false;
    FString modulePath;
    FString moduleName;
    FString systemFolder;
    FString tempFolder;
    FString applicationDataFolder;
    FString companyName{"Quillmark"};
    FString applicationName{"Uninitialized"};
};

SystemFolders& folders()
{
    static SystemFolders instance;
    return instance;
}

SystemFolders& filledFolders()
{
    SystemFolders& f = folders();
    if (!f.filled)
        UController::initSystemFolders();
    return f;
}

std::string parentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

FString modifierText;

} // namespace

int32_t UController::getSystemVersion()
{
    return kSystemVersionNewest;
}

bool UController::getUserName(FString& out)
{
    char buffer[1024];
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_name)
        return false;
    out.assign(found->pw_name, int32_t(strnlen(found->pw_name, 255)));
    return true;
}

bool UController::getComputerName(FString& out)
{
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    out.assign(buffer);
    return true;
}

FNPath* UController::getShellFolder(const char* valueName)
{
    if (isEmptyText(valueName))
        return nullptr;
    FPath path(valueName, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", kPathFile);
    FString text;
    if (!FRegistry::readRegistryString(1, &path, text) || text.isEmpty())
        return nullptr;
    return new FNPath(text.text(), kPathFolder);
}

void UController::initSystemFolders()
{
    SystemFolders& f = folders();
    const std::string module = platform::ownModulePath();
    f.modulePath.assign(module.c_str());
    const size_t slash = module.rfind('/');
    f.moduleName.assign(slash == std::string::npos ? module.c_str() : module.c_str() + slash + 1);
    std::string system = parentOf(platform::modulePathOf(reinterpret_cast<const void*>(&std::strlen)));
    f.systemFolder.assign(system.empty() ? "/usr/lib" : system.c_str());
    f.tempFolder.assign(platform::tempFolder().c_str());
    f.applicationDataFolder.assign(platform::userFolder().c_str());
    f.filled = true;
}

const FString& UController::getModulePath()
{
    return filledFolders().modulePath;
}

const FString& UController::getModuleName()
{
    return filledFolders().moduleName;
}

const FString& UController::getSystemFolder()
{
    return filledFolders().systemFolder;
}

const FString& UController::getTempFolder()
{
    return filledFolders().tempFolder;
}

const FString& UController::getApplicationDataFolder()
{
    return filledFolders().applicationDataFolder;
}

const FString& UController::getCompanyName()
{
    return folders().companyName;
}

const FString& UController::getApplicationName()
{
    return folders().applicationName;
}

FNPath* UController::newFolderPath(int32_t type)
{
    switch (type) {
    case 1:
        return new FNPath(getModulePath().text(), kPathFile);
    case 2:
        return new FNPath(getSystemFolder().text(), kPathFolder);
    case 3:
        return new FNPath(getTempFolder().text(), kPathFolder);
    case 4:
        return new FNPath(getApplicationDataFolder().text(), kPathFolder);
    default:
        return nullptr;
    }
}

void UController::setCompanyName(const char* name)
{
    folders().companyName.assign(name ? name : "");
}

void UController::setApplicationName(const char* name)
{
    folders().applicationName.assign(name ? name : "");
}

const char* UController::getModifierText(int32_t modifiers)
{
    static const struct
    {
        int32_t bit;
        const char* name;
    } order[] = {{kModifierShift, "Shift"}, {kModifierCtrl, "Ctrl"}, {kModifierAlt, "Alt"}, {kModifierMeta, "Meta"}};
    modifierText.assign("");
    for (const auto& entry : order)
        if (modifiers & entry.bit) {
            if (!modifierText.isEmpty())
                modifierText.append("+");
            modifierText.append(entry.name);
        }
    return modifierText.text();
}

int32_t UController::parseModifiers(const char* text)
{
    if (!text)
        return 0;
    int32_t modifiers = 0;
    if (std::strstr(text, "Shift"))
        modifiers |= kModifierShift;
    if (std::strstr(text, "Alt") || std::strstr(text, "Option"))
        modifiers |= kModifierAlt;
    if (std::strstr(text, "Ctrl") || std::strstr(text, "Command"))
        modifiers |= kModifierCtrl;
    if (std::strstr(text, "Meta") || std::strstr(text, "Control"))
        modifiers |= kModifierMeta;
    return modifiers;
}
