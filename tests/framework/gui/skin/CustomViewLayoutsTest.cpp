// The three layouts "TestLayout1" to "TestLayout3" of the test skin
// (the second flagged default) shown by one view: the start, the choice
// kept across views, the "Layout" menu and item values that outlive a switch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/skin/UCustomViewLayouts.h"
#include "framework/gui/skin/UExtCustomViewSettings.h"
#include "framework/gui/skin/UICustomSettingsElement.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UWindow.h"
#include "tests/framework/gui/skin/TestSkinFixture.h"

namespace customviewlayoutstest {

// Opens a view on a family of layouts and checks which one it shows, across menu choices,
// reopening and a stored name that fits none. The fixture's open() builds layouts, view and window
// in turn, and choose() sends the layouts the message of a menu selection. The choice passes from
// one view to the next through the default pool, so the fixture clears that before and after each
// test.
class Owner : public IController
{
public:
    UValue* getParameter(const char*) override { return nullptr; }
};

class CustomViewLayouts : public testskin::TestSkinFixture
{
protected:
    void SetUp() override
    {
        TestSkinFixture::SetUp();
        // A choice left in the defaults would decide which layout the next view starts with.
        clear();
    }
    void TearDown() override
    {
        // The window goes first, so that whatever a view stores up to its closing is cleared as
        // well.
        closeWindow();
        clear();
        TestSkinFixture::TearDown();
    }
    static void clear()
    {
        for (const char* name : {"TestLayout", "TestLayout1", "TestLayout2", "TestLayout3"})
            getDefaultPool()->removeDefaults(name);
    }
    // Gives null if the description has no such layouts. The fixture's view and window pointers
    // are valid until closeWindow().
    UExtCustomView* open()
    {
        UCustomViewLayouts* layouts = wizard.getDescription()->getCustomLayouts("TestLayout");
        if (!layouts)
            return nullptr;
        view = new UExtCustomView(URect(0, 0, 100, 40), layouts, &owner);
        window = new UWindow(URect(20, 40, 220, 140), UWindow::kTitle, FString("layouts"));
        window->addView(view);
        window->show();
        pump();
        return view;
    }
    void closeWindow()
    {
        // May be called with no window open, as TearDown does after a test that has closed its
        // own. Both pointers are reset together.
        if (window) {
            window->close();
            pump();
            window = nullptr;
            view = nullptr;
        }
    }
    // Needs an open view; a view without settings gives an empty string.
    std::string shown() const { return view->getSettings() ? view->getSettings()->getName().text() : ""; }
    // The position counts from 0 and travels as the message's tag. The message must count as
    // handled even for a position beyond the layouts, such as 7.
    void choose(int32_t position)
    {
        FMessage select("MenuSelect");
        select.setIntAttribute("Tag", position);
        EXPECT_EQ(view->getLayouts()->notify(select), 1);
    }

    Owner owner;
    UWindow* window = nullptr;
    UExtCustomView* view = nullptr;
};

TEST_F(CustomViewLayouts, TheDefaultStartsAndTheChosenOneIsKept)
{
    EXPECT_EQ(wizard.getDescription()->getCustomLayouts("NoSuchPrefix"), nullptr);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(shown(), "TestLayout2");
    EXPECT_EQ(view->getSettings()->getLayoutsOwner(), view->getLayouts());

    UMenu* menu = view->getLayouts()->buildLayoutMenu();
    ASSERT_EQ(menu->countEntries(), 3);
    EXPECT_STREQ(menu->getItem(0)->getTitle(), "One");
    EXPECT_TRUE(menu->getItem(1)->isChecked());
    EXPECT_EQ(menu->getItem(2)->getTag(), 2);
    // The caller owns the menu it had built and releases it.
    menu->release();

    choose(2);
    EXPECT_EQ(shown(), "TestLayout3");
    EXPECT_EQ(view->getSubViews().size(), 1u) << "the new layout's item shows at once";
    choose(7);
    EXPECT_EQ(shown(), "TestLayout3") << "a tag beyond the layouts does nothing";
    closeWindow();

    ASSERT_NE(open(), nullptr);
    // This is a new view, so the name can only have come from what was stored.
    EXPECT_EQ(shown(), "TestLayout3");
    closeWindow();

    // A stored name that no layout has falls back to the default.
    getDefaultPool()->getDefaults("TestLayout")->setString(UCustomViewLayouts::kLayoutKey, "TestLayoutGone");
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(shown(), "TestLayout2");
}

TEST_F(CustomViewLayouts, AVisibilityValueOutlivesTheSwitches)
{
    ASSERT_NE(open(), nullptr);
    UCustomViewLayouts* layouts = view->getLayouts();
    EXPECT_EQ(layouts->getParameter("customview.visible.NoSuchItem"), nullptr);
    auto* b = cmCast<UValueProxy>(layouts->getParameter("customview.visible.CustomB"));
    ASSERT_NE(b, nullptr);
    // Asking again gives the same proxy and not a second one, so all users of the name share one
    // value.
    EXPECT_EQ(layouts->getParameter("customview.visible.CustomB"), b);
    EXPECT_EQ(b->getValue(), 1);

    // The third layout has no B: the value has nothing behind it.
    choose(2);
    EXPECT_EQ(b->getProxiedValue(), nullptr);
    b->setValueNotify(0, true);
    // Delivers what the change may have left waiting, so that the check below sees its full
    // effect.
    FMessenger::getInstance()->deliverMessages();
    EXPECT_EQ(shown(), "TestLayout3");

    // In the first, the same value shows and hides B again.
    choose(0);
    ASSERT_NE(b->getProxiedValue(), nullptr);
    // The 0 set while nothing was behind the value was not carried over: it reads 1 again, as B is
    // visible in this layout.
    EXPECT_EQ(b->getValue(), 1);
    b->setValueNotify(0, true);
    FMessenger::getInstance()->deliverMessages();
    auto* settings = cmCast<UExtCustomViewSettings>(view->getSettings());
    ASSERT_NE(settings, nullptr);
    // Now the value has an item behind it, and setting 0 reaches that item's hidden flag.
    EXPECT_TRUE(settings->findItem("CustomB")->isHidden());
}

} // namespace customviewlayoutstest
