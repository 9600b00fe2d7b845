// The menu tree, its native pop-up, and the context menu of windows.

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"

#include <string>
#include <vector>

#include "framework/foundation/FLanguage.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UPlatformMenu.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "tests/support/TempHome.h"

namespace {

// Records what the entries ask and answers "MenuCanSelect" as told.
class Target : public CmObject
{
public:
    // For the entry, 1 means enable, 0 means disable, and 100 in the test below leaves the state
    // as it was.
    int32_t canSelectAnswer = 1;
    std::vector<std::string> log;
    int32_t notify(FMessage& m) override
    {
        log.push_back(std::string(m.getName()) + " " + std::to_string(m.getIntAttribute("Tag")));
        return m.isNamed("MenuCanSelect") ? canSelectAnswer : 0;
    }
};

class MenuTree : public controllertest::ControllerFixture
{
protected:
    void TearDown() override
    {
        // The hook belongs to the window class and not to one window, so it is cleared here even
        // if a test stops early; otherwise later tests would still open this menu.
        UWindow::setContextMenuHook(nullptr);
        ControllerFixture::TearDown();
    }
    testsupport::TempHome home;
};

TEST_F(MenuTree, LongTitlesAreCut)
{
    UCommandMenuItem item;
    item.setTitle(std::string(100, 'a').c_str());
    EXPECT_EQ(std::string(item.getTitle()), std::string(100, 'a'));
    // A title of 100 characters is kept whole. One more and it is cut to its first 96 with three
    // dots added, 99 characters in all.
    item.setTitle(std::string(101, 'b').c_str());
    EXPECT_EQ(std::string(item.getTitle()), std::string(96, 'b') + "...");
    // Characters, not bytes: a cut never splits one.
    std::string umlauts;
    // Each of these characters takes two bytes, so the 96 that are kept are 192 bytes. A cut
    // counted in bytes would give a shorter title.
    for (int i = 0; i < 101; ++i)
        umlauts += "\xC3\xA4";
    item.setTitle(umlauts.c_str());
    EXPECT_EQ(std::string(item.getTitle()), umlauts.substr(0, 192) + "...");
}

TEST_F(MenuTree, AccessCharactersAndNativeTitles)
{
    UMenu menu("m");
    UCommandMenuItem* file = menu.addItem("File");
    UCommandMenuItem* find = menu.addItem("Find");
    UCommandMenuItem* fit = menu.addItem("Fit");
    UCommandMenuItem* save = menu.addItem("Save");
    save->setKey(UKeyCode('S', 0, 0x4)); // Ctrl+S
    // Entries get their characters in order, each taking the first letter still free. File takes
    // F, Find finds F used and takes i, Fit finds both used and takes t, and Save takes S.
    menu.assignMnemonics();
    EXPECT_EQ(file->getMnemonic(), 'F');
    EXPECT_EQ(find->getMnemonic(), 'i');
    EXPECT_EQ(fit->getMnemonic(), 't');
    FString title;
    find->getNativeTitle(title);
    EXPECT_STREQ(title.text(), "F&ind");
    // The shortcut follows the title after a tab, in the same text that the key code gives for
    // itself.
    save->getNativeTitle(title);
    FString keyText;
    UKeyCode('S', 0, 0x4).toString(keyText, true);
    EXPECT_EQ(std::string(title.text()), std::string("&Save\t") + keyText.text());
}

// A translation table of two words, seen through the hooks.
const char* toJapanese(const char* text)
{
    // Null means that the word has no translation, which is the case for all but these two.
    return std::string(text) == "Edit" ? "\xE7\xB7\xA8\xE9\x9B\x86" : std::string(text) == "Open" ? "\xE9\x96\x8B\xE3\x81\x8F" : nullptr;
}
const char* fromJapanese(const char* text)
{
    return std::string(text) == "\xE7\xB7\xA8\xE9\x9B\x86" ? "Edit" : std::string(text) == "\xE9\x96\x8B\xE3\x81\x8F" ? "Open" : nullptr;
}

TEST_F(MenuTree, DoubleByteLanguagesTakeAccessCharactersFromTheKeyText)
{
    // Both hooks are set before the menu is built, because the entry's title is translated as it
    // is added and its access character and name come from the text the second hook gives back.
    setTranslateFunction(toJapanese);
    setKeyTextFunction(fromJapanese);
    FLanguage language;
    language.setUILanguageIndex(3); // Japanese
    UMenu menu("m");
    UCommandMenuItem* edit = menu.addItem(translateText("Edit"));
    UCommandMenuItem* exit = menu.addItem("exit");
    menu.assignMnemonics();
    EXPECT_EQ(edit->getMnemonic(), 'E');
    EXPECT_EQ(exit->getMnemonic(), 'X') << "upper-cased, and E is taken";
    FString title;
    edit->getNativeTitle(title);
    // The translated title does not contain the letter E, so the access character is added in
    // brackets at the end rather than marked inside the title.
    EXPECT_EQ(std::string(title.text()), std::string(translateText("Edit")) + "(&E)");
    // The names are the untranslated texts.
    EXPECT_STREQ(edit->getName(), "Edit");
    EXPECT_EQ(menu.findItemByName("EDIT"), edit);
    setTranslateFunction(nullptr);
    setKeyTextFunction(nullptr);
}

TEST_F(MenuTree, NamesAndPaths)
{
    UMenu* file = new UMenu("File");
    UCommandMenuItem* open = file->addItem("Open...");
    UMenu* recent = new UMenu("Recent");
    file->addItemObject(recent);
    UCommandMenuItem* first = recent->addItem("First");
    first->setName("one");
    FString path;
    // Outside a bar the path runs up to the outermost menu and answers false.
    EXPECT_FALSE(open->getPath(path));
    EXPECT_STREQ(path.text(), "File/Open...");
    EXPECT_FALSE(first->getPath(path));
    EXPECT_STREQ(path.text(), "File/Recent/one");
    EXPECT_EQ(recent->findItemByName("ONE"), first);
    EXPECT_EQ(file->findItemByName("one"), nullptr) << "direct entries only";
    EXPECT_EQ(file->findItemByName("open..."), open);
    file->release();
}

TEST_F(MenuTree, TidyHidesRedundantSeparatorsAndEmptySubmenus)
{
    UMenu menu("m");
    menu.addItem(UMenuItem::kSeparatorTitle);
    menu.addItem("Gone")->setHidden(true);
    menu.addItem(UMenuItem::kSeparatorTitle);
    menu.addItem("Open");
    auto* empty = new UMenu("Empty");
    menu.addItemObject(empty);
    menu.addItem(UMenuItem::kSeparatorTitle);
    // With "Gone" hidden, both leading separators have nothing above them. The empty submenu is
    // hidden as well, which leaves the last separator with nothing below it, so only "Open" stays
    // visible.
    EXPECT_TRUE(menu.tidy());
    EXPECT_EQ(menu.countVisibleItems(), 1);
    for (int32_t i = 0; i < menu.countEntries(); ++i)
        EXPECT_EQ(menu.getItem(i)->isHidden(), std::string(menu.getItem(i)->getTitle()) != "Open")
            << menu.getItem(i)->getTitle();
}

TEST_F(MenuTree, CanSelectAsksTheTarget)
{
    Target target;
    UMenu menu("m");
    UCommandMenuItem* item = menu.addItem("a", 7, &target);
    struct Case
    {
        int32_t answer;
        bool before, after;
    };
    // Answers 1 and 0 overrule the state the entry had. The value 100 is tried from both states,
    // to show that the entry keeps whichever it had.
    for (Case c : {Case{1, false, true}, Case{0, true, false}, Case{100, true, true}, Case{100, false, false}}) {
        target.canSelectAnswer = c.answer;
        item->setEnabled(c.before);
        menu.canSelect();
        EXPECT_EQ(item->isEnabled(), c.after) << c.answer;
    }
    // An empty submenu is disabled.
    auto* sub = new UMenu("sub");
    menu.addItemObject(sub);
    sub->canSelect();
    EXPECT_FALSE(sub->isEnabled());
}

TEST_F(MenuTree, LeafPositionsRunThroughSubmenus)
{
    UMenu menu("m");
    UCommandMenuItem* a = menu.addItem("a");
    auto* sub = new UMenu("sub");
    UCommandMenuItem* b = sub->addItem("b", 5);
    UCommandMenuItem* c = sub->addItem("c");
    menu.addItemObject(sub);
    UCommandMenuItem* d = menu.addItem("d");
    // Counts leaves only: a is 0, b and c inside the submenu are 1 and 2, and d is 3. The submenu
    // itself has no position, which is why asking for it gives -1.
    EXPECT_EQ(menu.countItems(), 4);
    std::vector<UMenuItem*> leaves{a, b, c, d};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(menu.getItemAtPosition(i), leaves[size_t(i)]);
        EXPECT_EQ(menu.getItemIndex(leaves[size_t(i)]), i);
    }
    EXPECT_EQ(menu.getItemIndex(sub), -1);
    EXPECT_EQ(menu.findItem(5), b);
    EXPECT_EQ(menu.findItemByNativeID(c->getNativeID()), c);
    EXPECT_NE(a->getNativeID(), b->getNativeID());
}

TEST_F(MenuTree, PopupChoosesByKeysAndSelectsTheEntry)
{
    Target target;
    UMenu empty("empty");
    EXPECT_EQ(empty.popup(UPoint(100, 100)), -1);
    // Keys go to the active window.
    auto* w = new UWindow(URect(20, 40, 320, 240), UWindow::kTitle, FString("w"));
    w->show();

    UMenu menu("m");
    menu.addItem("Open", 1, &target);
    menu.addItem("Close", 2, &target)->setEnabled(false);
    auto* sub = new UMenu("More");
    sub->addItem("Inner", 3, &target);
    menu.addItemObject(sub);
    // The keys are queued first because popup() does not return until the menu closes; it finds
    // them waiting. Down moves to "Open" and Return chooses it, at leaf position 0.
    key(platform::VK_DOWN);
    key(platform::VK_RETURN);
    EXPECT_EQ(menu.popup(UPoint(100, 100)), 0);
    EXPECT_EQ(target.log, std::vector<std::string>{"MenuSelect 1"});
    EXPECT_EQ(menu.getNativeMenu(), nullptr) << "the native menu lives only while it shows";

    // The disabled entry cannot be chosen; the submenu's can, and the tag comes out.
    target.log.clear();
    key('C');
    key('M');
    key('I');
    int32_t tag = 0;
    UMenuItem* chosen = nullptr;
    EXPECT_EQ(menu.popup(UPoint(100, 100), -1, &tag, UMenu::kNoReveal, &chosen), 2);
    EXPECT_EQ(tag, 3);
    EXPECT_EQ(chosen, sub->getItem(0));
    EXPECT_TRUE(target.log.empty()) << "with the entry handed out, the caller selects it";

    key(platform::VK_ESCAPE);
    // The second argument names the entry to check, here the first. Escape gives -1 as the result,
    // but the check mark stays.
    EXPECT_EQ(menu.popup(UPoint(100, 100), 0), -1);
    EXPECT_TRUE(menu.getItem(0)->isChecked());
    w->close();
}

TEST_F(MenuTree, ChangesReachTheNativeMenu)
{
    UMenu menu("m");
    UCommandMenuItem* a = menu.addItem("Alpha");
    UCommandMenuItem* b = menu.addItem("Beta");
    menu.createNative();
    auto* native = static_cast<UWin32Menu*>(menu.getNativeMenu());
    platform::MenuHandle h = native->getHandle();
    ASSERT_EQ(platform::getMenuItemCount(h), 2);
    a->setEnabled(false);
    b->setChecked(true);
    platform::MenuItemInfo info;
    platform::getMenuItemInfo(h, 0, info);
    // The masked state is compared with the whole constant, so all of its bits must be set and not
    // just one of them.
    EXPECT_EQ(info.state & platform::MFS_GRAYED, platform::MFS_GRAYED);
    platform::getMenuItemInfo(h, 1, info);
    EXPECT_EQ(info.state & platform::MFS_CHECKED, platform::MFS_CHECKED);
    a->setTitle("Gamma");
    platform::getMenuItemInfo(h, 0, info);
    EXPECT_EQ(info.text, "Gamma") << "access characters are handed out only when entries are built";
    // Hiding takes the entry out of the native menu, so native positions shift. When shown again
    // it must return to its old place, position 0 ahead of Beta, which the id below confirms.
    a->setHidden(true);
    EXPECT_EQ(platform::getMenuItemCount(h), 1);
    a->setHidden(false);
    ASSERT_EQ(platform::getMenuItemCount(h), 2);
    platform::getMenuItemInfo(h, 0, info);
    EXPECT_EQ(info.id, uint32_t(a->getNativeID()));
    menu.removeItem(b);
    EXPECT_EQ(platform::getMenuItemCount(h), 1);
}

TEST_F(MenuTree, KeyShortcutsSelectTheirEntry)
{
    Target target;
    UMenu menu("m");
    auto* sub = new UMenu("Edit");
    sub->addItem("Copy", 9, &target)->setKey(UKeyCode('c', 0, 0x4));
    menu.addItemObject(sub);
    // The modifiers must match exactly, so plain c does nothing. With Ctrl, a capital matches the
    // small letter stored, and the search goes down into the submenu.
    EXPECT_FALSE(menu.matchKey(UKeyCode('c', 0, 0)));
    EXPECT_TRUE(menu.matchKey(UKeyCode('C', 0, 0x4)));
    EXPECT_EQ(target.log, std::vector<std::string>{"MenuSelect 9"});
}

// ---- the context menu of windows ----------------------------------------------------------

struct ContextCall
{
    UWindow* window = nullptr;
    UView* view = nullptr;
    bool atMouse = false;
    // Starts at -2, a value popup() does not give in these tests, so a hook that never ran can be
    // told from a menu closed without a choice, which gives -1.
    int32_t chosen = -2;
} lastCall;

bool showContextMenu(UWindow* window, UView* view, bool atMouse)
{
    lastCall.window = window;
    lastCall.view = view;
    lastCall.atMouse = atMouse;
    UMenu menu("Popup Menu");
    menu.addItem("Cut", 1);
    menu.addItem("Paste", 2);
    UPoint at;
    UController::getInstance()->getMousePosition(at);
    // Blocks until the menu closes, so the calling test has to queue its keys or clicks
    // beforehand. The arguments are already recorded by then.
    lastCall.chosen = menu.popup(at);
    return lastCall.chosen >= 0;
}

// Answers "RightMouseClick" as told.
class ClickTaker : public FController
{
public:
    int32_t answer = 0;
    UValue* getParameter(const char*) override { return nullptr; }
    int32_t notify(FMessage& m) override { return m.isNamed("RightMouseClick") ? answer : 0; }
};

TEST_F(MenuTree, RightClickOpensTheContextMenuOfTheViewUnderTheMouse)
{
    UWindow::setContextMenuHook(showContextMenu);
    auto* w = new UWindow(URect(20, 40, 320, 240), UWindow::kTitle, FString("w"));
    ClickTaker taker;
    w->setController(&taker);
    auto* panel = new UView(URect(10, 10, 200, 150), FString("panel"));
    // Child rectangles are relative to the parent, so the knob covers 30 to 70 in the window both
    // ways, and the click at 40, 40 falls on it and not just on the panel.
    auto* knob = new UView(URect(20, 20, 60, 60), FString("knob"));
    panel->addView(knob);
    w->addView(panel);
    w->show();
    pump();

    platform::IPoint p = platform::clientToScreen(w->getHandle(), {40, 40});
    lastCall = {};
    platform::injectMouseMove(p);
    platform::injectButton(3, true, p);
    platform::injectButton(3, false, p); // the release of the opening press chooses nothing
    // The first Down goes to "Cut" and the second to "Paste", so Return gives position 1.
    key(platform::VK_DOWN);
    key(platform::VK_DOWN);
    key(platform::VK_RETURN);
    pump();
    EXPECT_EQ(lastCall.window, w);
    EXPECT_EQ(lastCall.view, knob);
    EXPECT_TRUE(lastCall.atMouse);
    EXPECT_EQ(lastCall.chosen, 1);

    // A controller that takes the click keeps the menu shut.
    taker.answer = 1;
    lastCall = {};
    platform::injectButton(3, true, p);
    platform::injectButton(3, false, p);
    pump();
    // The record was reset before the click, so a null window shows that the hook was not called
    // at all.
    EXPECT_EQ(lastCall.window, nullptr);

    // The context-menu key opens it for the window when no view has the focus.
    key(platform::VK_APPS);
    key(platform::VK_ESCAPE);
    pump();
    EXPECT_EQ(lastCall.view, w);
    EXPECT_FALSE(lastCall.atMouse);
    EXPECT_EQ(lastCall.chosen, -1);
    // The controller is a local object, so the window gives it up before closing and does not
    // reach it after the test ends.
    w->setController(nullptr);
    w->close();
}

} // namespace
