#pragma once
// A browser-page window driven through XTest: the real window system (out of
// test mode), the test's X connection, and waits that flush it between looks.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <functional>
#include <vector>

#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FResourceArchive.h"
#include "platform/gui/Window.h"
#include "sampler/browser/Favorites.h"
#include "sampler/editor/TesselScheme.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/sampler/browser/BrowserPageSupport.h"
#include "tests/support/SourcePath.h"
#include "tests/support/XTestInput.h"

namespace browserpage {

class RealInputPageFixture : public PageWindowFixture
{
protected:
    RealInputPageFixture() : PageWindowFixture(true) {}
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "needs an X display with XTest";
        PageWindowFixture::SetUp();
    }
    void TearDown() override
    {
        menuStep() = nullptr;
        PageWindowFixture::TearDown();
    }
    Window xwin() { return Window(platform::nativeWindow(window->getHandle())); }
    // Tessel's own skin as the plug-in shows it: its scheme for windows and
    // dialogs and the pack the build makes.
    void useTesselSkin()
    {
        auto* scheme = new TesselScheme;
        scheme->loadSystemColors();
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        UScheme::setDialog(scheme);
        scheme->release();
        FResourceArchive::registerFileType();
        const std::string pack = testsupport::buildPath("dist/Tessel.qrf");
        ASSERT_TRUE(wizard.loadSkinFromPath(FNPath(pack.c_str(), kPathFile))) << wizard.getErrorText().text();
        UIWizardObserver::notifyObservers(); // the browser's named bitmaps take this skin's
    }
    // A point of the window's content, clicked once the window manager has
    // handed on the last click.
    void clickAt(int32_t left, int32_t top)
    {
        const platform::IPoint p = platform::clientToScreen(window->getHandle(), {left, top});
        x.waitPointerFree();
        x.moveTo(p.x, p.y);
        x.click();
    }
    // The favourites' first folder ("Samples") holding the favourite
    // /srv/library/Drums, both open in the tree; answers the favourite.
    static GTreeEntry* addDrumsFavorite()
    {
        GTree* tree = FavoritesController::getTree();
        GTreeEntry* root = tree->getRoot();
        GTreeEntry* samples = root->getChildAt(0);
        auto* path = new FNPath("/srv/library/Drums", kPathFolder);
        GTreeEntry* drums = tree->addObjectEntry(samples, new Favorite(path, nullptr));
        path->removeReference();
        drums->setMayHaveChildren(false);
        tree->setExpanded(root, true);
        tree->setExpanded(samples, true);
        return drums;
    }
    // The template in a window of its own, once the window manager has placed it.
    void showTemplateWindow(const char* name, IController* with, const char* title)
    {
        UView* content = wizard.createViewFromTemplate(name, with, nullptr);
        ASSERT_TRUE(content);
        showInWindow(content, title);
        waitPlaced();
    }
    // Until the window manager (if any) has framed the window and X shows it where we put it.
    void waitPlaced()
    {
        wmtest::waitManaged(x, xwin(), [this] { pump(); });
        ASSERT_TRUE(settle([&] {
            const platform::IPoint ours = platform::clientToScreen(window->getHandle(), {0, 0});
            return x.rootOrigin(xwin()) == std::pair<int, int>{ours.x, ours.y};
        }));
    }
    // A right click at a point of the screen, then the entries at `path`
    // chosen in turn, each of the menu shown at that depth (a submenu opens
    // from its entry); true once the last was chosen, the menu has closed and
    // `done`, when given, holds.
    bool rightClickAndChoose(platform::IPoint at, const std::vector<int32_t>& path,
                             const std::function<bool()>& done = {})
    {
        size_t depth = 0;
        platform::MenuHandle shownAt = nullptr;
        bool chosen = false;
        menuStep() = [&] {
            platform::MenuHandle menu = platform::trackedMenu();
            platform::IRect item;
            if (!menu || menu == shownAt || !platform::getMenuItemRect(menu, path[depth], item))
                return false;
            x.moveTo((item.left + item.right) / 2, (item.top + item.bottom) / 2);
            x.click();
            x.sync();
            shownAt = menu;
            if (++depth < path.size())
                return false;
            chosen = true;
            return true;
        };
        platform::setTimer(nullptr, 0, 20, &runMenuStep);
        x.waitPointerFree();
        x.moveTo(at.x, at.y);
        x.click(3);
        return settle([&] { return chosen && !platform::isTrackingMenu() && (!done || done()); });
    }
    bool settle(const std::function<bool()>& done)
    {
        return testsupport::pumpUntil(
            [&] {
                x.sync();
                return done();
            },
            [this] { pump(); });
    }

    testsupport::XTestInput x;

private:
    // Steps run on a timer while the pop-up menu's loop runs, until one answers true.
    static std::function<bool()>& menuStep()
    {
        static std::function<bool()> step;
        return step;
    }
    static void runMenuStep(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
    {
        if (menuStep() && menuStep()()) {
            platform::killTimer(nullptr, id);
            menuStep() = nullptr;
        }
    }
};

} // namespace browserpage
