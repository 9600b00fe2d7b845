// Context menus: collected up the view chain with one separator between the
// contributions, suppressed by a view's -1, chosen actions handed on as
// "Interpret"; windows open them on the secondary button.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

namespace {

// Adds its titles (or actions) to the context menu it is asked for, then answers as told.
class Contributor : public UView
{
public:
    Contributor(const URect& r, const char* name) : UView(r, FString(name)) {}
    std::vector<std::string> titles;
    std::vector<CmObject*> actions;
    int32_t answer = 0;
    int32_t asked = 0;
    UPoint where;
    int32_t notify(FMessage& m) override
    {
        if (!m.isNamed("ContextMenu"))
            return 0;
        ++asked;
        auto* menu = static_cast<UContextMenu*>(m.getObjectAttribute("ContextMenu"));
        if (auto* p = static_cast<UPoint*>(m.getObjectAttribute("Where")))
            where = *p;
        for (const auto& t : titles)
            menu->addItem(t.c_str(), 0);
        for (CmObject* a : actions)
            menu->addAction(a, a->getClassName());
        return answer;
    }
};

// Records the actions of the "Interpret" messages it gets.
class Interpreter : public FController
{
public:
    std::vector<CmObject*> interpreted;
    UValue* getParameter(const char*) override { return nullptr; }
    int32_t notify(FMessage& m) override
    {
        if (!m.isNamed("Interpret"))
            return 0;
        interpreted.push_back(m.getObjectAttribute("Action"));
        return 1;
    }
};

class NamedAction : public CmObject
{
public:
    explicit NamedAction(const char* n) : name(n) {}
    const char* getClassName() const override { return name; }
    const char* name;
};

class ContextMenus : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        UContextMenu::install();
        window = new UWindow(URect(20, 40, 320, 240), UWindow::kTitle, FString("w"));
        outer = new Contributor(URect(10, 10, 250, 180), "outer");
        middle = new Contributor(URect(10, 10, 200, 150), "middle");
        inner = new Contributor(URect(20, 20, 100, 80), "inner");
        middle->addView(inner);
        outer->addView(middle);
        window->addView(outer);
        window->show();
        pump();
    }
    void TearDown() override
    {
        window->setController(nullptr);
        window->close();
        ControllerFixture::TearDown();
    }
    static std::vector<std::string> titlesOf(UContextMenu* menu)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < menu->getMenu()->countEntries(); ++i)
            if (!menu->getMenu()->getItem(i)->isHidden())
                out.push_back(menu->getMenu()->getItem(i)->getTitle());
        return out;
    }
    UWindow* window = nullptr;
    Contributor* outer = nullptr;
    Contributor* middle = nullptr;
    Contributor* inner = nullptr;
};

TEST_F(ContextMenus, OneSeparatorStandsBetweenTwoContributions)
{
    struct Case
    {
        std::vector<std::string> inner, middle, outer;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{"a", "b"}, {}, {"c"}, {"a", "b", "~-~", "c"}},
        {{"a"}, {"b"}, {"c"}, {"a", "~-~", "b", "~-~", "c"}},
        {{}, {}, {"c"}, {"c"}},
        {{"a"}, {}, {}, {"a"}},
        {{}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        inner->titles = c.inner;
        middle->titles = c.middle;
        outer->titles = c.outer;
        auto* menu = new UContextMenu("Popup Menu", window);
        key(platform::VK_ESCAPE); // closes the popup once it runs
        const bool shown = menu->popup(inner, false);
        EXPECT_EQ(shown, !c.shown.empty());
        EXPECT_EQ(titlesOf(menu), c.shown);
        menu->release();
        pump();
    }
    // Each view hears the popup point in its own coordinates: the inner view's origin.
    EXPECT_EQ(inner->where.x, 0);
    EXPECT_EQ(inner->where.y, 0);
    EXPECT_EQ(middle->where.x, 20);
    EXPECT_EQ(outer->where.y, 30);
}

TEST_F(ContextMenus, MinusOneSuppressesTheMenuAndOneEndsTheCollection)
{
    inner->titles = {"a"};
    middle->titles = {"b"};
    outer->titles = {"c"};
    middle->answer = -1;
    auto* menu = new UContextMenu("Popup Menu", window);
    EXPECT_FALSE(menu->popup(inner, false));
    EXPECT_EQ(outer->asked, 0);
    menu->release();

    // 1 takes the collection: the outer view is not asked, the menu still shows.
    middle->answer = 1;
    menu = new UContextMenu("Popup Menu", window);
    key(platform::VK_ESCAPE);
    EXPECT_TRUE(menu->popup(inner, false));
    EXPECT_EQ(outer->asked, 0);
    EXPECT_EQ(titlesOf(menu), (std::vector<std::string>{"a", "~-~", "b"}));
    menu->release();
    pump();
}

TEST_F(ContextMenus, APreFilledMenuWithoutAViewShowsWithoutAsking)
{
    inner->titles = {"a"};
    auto* menu = new UContextMenu("Popup Menu", window);
    EXPECT_FALSE(menu->popup(nullptr, false)); // nothing to show
    menu->addItem("own", 7);
    key(platform::VK_ESCAPE);
    EXPECT_TRUE(menu->popup(nullptr, false));
    EXPECT_EQ(inner->asked + middle->asked + outer->asked, 0);
    EXPECT_EQ(titlesOf(menu), std::vector<std::string>{"own"});
    menu->release();
    pump();
}

TEST_F(ContextMenus, ARightClickDeliversTheChosenActionAsInterpret)
{
    Interpreter controller;
    window->setController(&controller);
    auto* first = new NamedAction("first");
    auto* second = new NamedAction("second");
    auto* third = new NamedAction("third");
    inner->actions = {first, second};
    middle->titles = {"plain"};
    outer->actions = {third};
    // Menu: first, second, ~-~, plain, ~-~, third: the sixth row is the third action.
    platform::IPoint p = platform::clientToScreen(window->getHandle(), {50, 50});
    platform::injectMouseMove(p);
    platform::injectButton(3, true, p);
    platform::injectButton(3, false, p);
    for (int i = 0; i < 4; ++i)
        key(platform::VK_DOWN);
    key(platform::VK_RETURN);
    pump();
    ASSERT_EQ(controller.interpreted.size(), 1u);
    EXPECT_EQ(controller.interpreted[0], third);
    // The menu took the clicks after the press: a menu opened next from the
    // keys must not take that press for a right click under the pointer.
    EXPECT_EQ(UController::getLastMouseButtons(), 0);
    window->setController(nullptr);
    for (CmObject* a : {first, second, third})
        a->release();
}

TEST_F(ContextMenus, AChoiceOutsideTheActionsSendsNothing)
{
    Interpreter controller;
    auto* menu = new UContextMenu("Popup Menu", static_cast<CmObject*>(&controller));
    std::vector<NamedAction*> actions;
    for (int i = 0; i < 5; ++i) {
        actions.push_back(new NamedAction("a"));
        menu->addAction(actions.back(), "a");
        actions.back()->release();
    }
    for (int32_t tag : {5, -1, 0x10000 + 2}) {
        FMessage m("MenuSelect");
        m.setIntAttribute("Tag", tag);
        const int32_t answer = menu->notify(m);
        if (tag == 0x10000 + 2) { // read as a 16-bit number: the third action
            EXPECT_EQ(answer, 1);
            ASSERT_EQ(controller.interpreted.size(), 1u);
            EXPECT_EQ(controller.interpreted[0], actions[2]);
        } else
            EXPECT_EQ(answer, 0) << tag;
    }
    menu->release();
}

} // namespace
