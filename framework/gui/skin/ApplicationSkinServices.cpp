/*
 * Creates the colour theme manager and the skin manager where the process has none, and takes them
 * down in the reverse order.
 */
#include "framework/gui/skin/ApplicationSkinServices.h"

#include <utility>

#include "framework/gui/skin/FSkinManager.h"
#include "framework/gui/skin/UColorThemeManager.h"

void ApplicationSkinServices::install(const char* defaultSkinName)
{
    if (!themes && !UColorThemeManager::getInstance()) {
        themes = new UColorThemeManager;
        UColorThemeManager::setInstance(themes);
    }
    if (!skins && !FSkinManager::getInstance()) {
        skins = new FSkinManager;
        FSkinManager::setInstance(skins);
        skins->scanSkins(defaultSkinName);
    }
}

void ApplicationSkinServices::release()
{
    // The member is emptied first, so a second release, such as the destructor's, does nothing.
    if (FSkinManager* going = std::exchange(skins, nullptr)) {
        if (FSkinManager::getInstance() == going)
            FSkinManager::setInstance(nullptr);
        going->release();
    }
    if (UColorThemeManager* going = std::exchange(themes, nullptr)) {
        if (UColorThemeManager::getInstance() == going) {
            // Saved while the instance is still set, since the static call is handed no manager.
            UColorThemeManager::saveCurrentThemeState();
            UColorThemeManager::setInstance(nullptr);
        }
        going->release();
    }
}
