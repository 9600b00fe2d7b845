#pragma once
// The window manager's tests: two factories (document windows and panels)
// whose windows carry the factory's id as their identifier, and a fixture
// with a controller in test mode, a plain scheme and an installed manager
// that is made fresh for every test.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/app/UWindowLayout.h"
#include "framework/app/UWindowManager.h"
#include "framework/core/FAttributes.h"
#include "framework/gui/controls/UPanel.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

namespace windowmanagertest {

class TestFactory : public UWindowFactory
{
public:
    TestFactory(const char* id, bool panels) : id(id), panels(panels) {}
    const char* getFactoryId() override { return id.c_str(); }
    bool ownsWindow(UWindow* window) override { return window && window->getIdentifier().compare(id.c_str()) == 0; }
    bool isLayoutWindow(UWindow*, CmObject*) override { return true; }
    UWindow* createWindow(CmObject*) override
    {
        ++made;
        if (onCreate)
            onCreate();
        return make(URect(0, 0, 200, 150));
    }
    // The name goes with the state, so that a test tells restored windows apart.
    bool saveWindowState(UWindow* window, FAttributes& a, CmObject* context) override
    {
        if (refuse || !UWindowFactory::saveWindowState(window, a, context))
            return false;
        a.setFString("Name", window->getName());
        return true;
    }
    UWindow* restoreWindow(FAttributes& a, CmObject* context) override
    {
        UWindow* w = UWindowFactory::restoreWindow(a, context);
        FString name;
        if (w && a.getFString("Name", name))
            w->setName(name);
        return w;
    }
    // A new window of this factory in its plane, made but not shown.
    UWindow* make(const URect& r)
    {
        const int32_t style = UWindow::kSizable | UWindow::kMaximize | UWindow::kMinimize | UWindow::kTitle;
        UWindow* w = panels ? new UPanel(r, UWindow::kPanelStyle | UWindow::kSizable, FString(id.c_str()))
                            : new UWindow(r, style, FString(id.c_str()));
        w->setIdentifier(FString(id.c_str()));
        w->createNativeWindow(); // hidden, as a factory hands it over
        UController* c = UController::getInstance();
        panels ? c->addPanel(w) : c->addDocWindow(w);
        return w;
    }
    UWindow* open(const URect& r)
    {
        UWindow* w = make(r);
        w->show();
        return w;
    }

    std::string id;
    bool panels;
    bool refuse = false;
    int32_t made = 0;
    std::function<void()> onCreate;
};

class ManagerFixture : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        UWindowManager::destroyInstance();
        UWindowManager::install();
        // Other tests of the program empty the global command manager.
        UWindowManager::registerCommands();
        manager = UWindowManager::instance();
        manager->enable();
        docs = new TestFactory("Docs", false);
        panels = new TestFactory("Panels", true);
    }
    void TearDown() override
    {
        if (UDesktop* desktop = UDesktop::getInstance())
            for (int32_t plane : {int32_t(UDesktop::kDocPlane), int32_t(UDesktop::kPanelPlane)})
                while (desktop->getPlane(plane)->countWindows() > 0)
                    desktop->getPlane(plane)->getFront()->destroy();
        UWindowManager::destroyInstance();
        docs->release();
        panels->release();
        PlainSchemeFixture::TearDown();
    }
    // The windows of a plane front to back, by name.
    static std::vector<std::string> plane(int32_t index)
    {
        std::vector<std::string> names;
        for (UView* v : UDesktop::getInstance()->getPlane(index)->getSubViews())
            names.emplace_back(v->getName().text());
        return names;
    }
    static UWindow* named(const char* name)
    {
        for (int32_t index : {int32_t(UDesktop::kDocPlane), int32_t(UDesktop::kPanelPlane)})
            for (UView* v : UDesktop::getInstance()->getPlane(index)->getSubViews())
                if (v->getName().compare(name) == 0)
                    return static_cast<UWindow*>(v);
        return nullptr;
    }
    UWindow* openDoc(const char* name, const URect& r)
    {
        UWindow* w = docs->open(r);
        w->setName(FString(name));
        return w;
    }
    UWindow* openPanel(const char* name, const URect& r)
    {
        UWindow* w = panels->open(r);
        w->setName(FString(name));
        return w;
    }

    UWindowManager* manager = nullptr;
    TestFactory* docs = nullptr;
    TestFactory* panels = nullptr;
};

} // namespace windowmanagertest
