// The application's skin loading, which the window layer leaves to this
// layer: a skin by its path (checked by the skin manager when there is one,
// its colour theme chosen, remembered as the last skin), and the last skin
// used, the manager's default or its first skin.

#include <string>
#include <vector>

#include "framework/core/FString.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/skin/FSkinManager.h"
#include "framework/gui/skin/UColorThemeManager.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/window/UApplication.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"

namespace uapplicationskin {

constexpr const char* kGroup = "UApplication";
constexpr const char* kLastSkinKey = "LastSkinfile";

bool load(UApplication& application, const FNPath& path, bool showErrors)
{
    UIWizard* wizard = UIWizard::instance();
    FNPath checked(path);
    if (!nativeFileSystem()->exists(&checked)) {
        if (showErrors)
            showAlert(fillPlaceholder(translateText("Skin file '%s' not found!"), path.getFullPathText().text()).text());
        return false;
    }
    // The manager tells itself when the skin is not one of this application.
    FSkinManager* manager = FSkinManager::getInstance();
    if (manager && !manager->checkSkin(path, showErrors))
        return false;
    if (!wizard->loadSkinFromPathCached(path)) {
        if (showErrors) {
            FString message(translateText("Skin parsing failed"));
            if (!wizard->getErrorText().isEmpty()) {
                message.append(": ");
                message.appendString(wizard->getErrorText());
            }
            message.append("\n");
            if (!wizard->getErrorPosition().isEmpty()) {
                message.append("Context: ");
                message.appendString(wizard->getErrorPosition());
            }
            showAlert(message.text());
        }
        return false;
    }
    if (UColorThemeManager* themes = UColorThemeManager::getInstance()) {
        FString skinName;
        if (wizard->getDescription()->getHeaderInfo("Skin-Name", skinName) && !skinName.isEmpty())
            themes->selectTheme(skinName.text());
        // The skin is built: the scheme takes the theme's colours the user set for it.
        themes->applyTheme(nullptr, nullptr);
    }
    if (!application.skinLoaded())
        return false;
    if (manager)
        manager->setCurrentSkin(path, *wizard->getDescription());
    if (FDefaultPool* pool = getDefaultPool())
        pool->setObject(kGroup, kLastSkinKey, new FNPath(path));
    return true;
}

bool isTried(const std::vector<std::string>& tried, const FNPath& path)
{
    const FString text = path.getFullPathText();
    for (const std::string& t : tried)
        if (t == (text.text() ? text.text() : ""))
            return true;
    return false;
}

void markTried(std::vector<std::string>& tried, const FNPath& path)
{
    const FString text = path.getFullPathText();
    tried.emplace_back(text.text() ? text.text() : "");
}

bool loadLast(UApplication& application, bool showErrors)
{
    std::vector<std::string> tried;
    FSkinManager* manager = FSkinManager::getInstance();
    FDefaultPool* pool = getDefaultPool();
    if (auto* last = pool ? dynamic_cast<FNPath*>(pool->getObject(kGroup, kLastSkinKey, "FNPath")) : nullptr) {
        const FNPath path(*last);
        if (!manager || manager->checkSkin(path, false)) {
            FNPath probe(path);
            if (nativeFileSystem()->exists(&probe) && load(application, path, showErrors))
                return true;
            markTried(tried, path);
        }
    }
    if (manager) {
        const FNPath& fallback = manager->getDefaultSkinPath();
        if (!fallback.getFullPathText().isEmpty() && !isTried(tried, fallback)) {
            if (load(application, fallback, showErrors))
                return true;
            markTried(tried, fallback);
        }
        if (FSkinPack* first = manager->getPack(0))
            if (!isTried(tried, first->getPath()) && load(application, first->getPath(), showErrors))
                return true;
    }
    return false;
}

bool install()
{
    UApplication::setSkinLoadFunctions(&load, &loadLast);
    // The manager's menu loads through the application, with alerts.
    FSkinManager::setSkinLoadFunction([](const FNPath& path, bool showErrors) {
        UApplication* application = UApplication::getInstance();
        return application && application->loadSkin(path, showErrors);
    });
    return true;
}

} // namespace uapplicationskin

extern "C" __attribute__((used)) const bool tesselApplicationSkin = uapplicationskin::install();
