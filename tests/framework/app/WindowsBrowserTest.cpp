// The windows browser: its tree follows the windows the desktop opens and
// closes, "Close Windows" in "All" closes every window (the browser too),
// "Minimize" takes selected maximized windows out of that state, the
// document window reopens where it was left, and the window menu opens the
// browser as a modal dialog with "Activate" in frame mode.

#include <gtest/gtest.h>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/support/TimerSteps.h"

#include "framework/app/GTree.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/app/GWindowsBrowser.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UDocWindow.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenuBar.h"
#include "platform/gui/Window.h"

namespace windowsbrowsertest {

struct BrowserSteps;
using Steps = testsupport::TimerSteps<BrowserSteps>;

class WindowsBrowser : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        getDefaultPool()->removeDefaults(GWindowsBrowserWindow::kDefaultsGroup);
    }
    void TearDown() override
    {
        for (UWindow* w : std::vector<UWindow*>(opened))
            if (w->getHandle())
                w->close();
        pump();
        for (UWindow* w : opened)
            w->removeReference();
        getDefaultPool()->removeDefaults(GWindowsBrowserWindow::kDefaultsGroup);
        PlainSchemeFixture::TearDown();
    }
    // A document window attached to the desktop's window tree (or below a parent).
    UDocWindow* open(const char* title, UWindow* parent = nullptr,
                     int32_t style = UWindow::kWindowStyle)
    {
        auto* w = new UDocWindow(URect(30, 30, 230, 180), style, FString(title));
        w->addReference(); // the test still looks at it once it has closed
        opened.push_back(w);
        (parent ? parent : desktop())->addChildWindow(w);
        w->show();
        pump();
        return w;
    }
    UDesktop* desktop() { return controller->getDesktop(); }
    GWindowsBrowserWindow* browser()
    {
        return static_cast<GWindowsBrowserWindow*>(desktop()->findWindow(GWindowsBrowserWindow::kClassName));
    }
    GWindowsBrowserView* viewOf(UWindow* w)
    {
        return cmCast<GWindowsBrowserView>(w->getSubViews().empty() ? nullptr : w->getSubViews().front());
    }
    GTree* tree(GWindowsBrowserView* v) { return v->getInformer()->getTree(); }
    // The shown titles of the tree, depth first, each indented by two spaces per level below the desktop.
    std::vector<std::string> rows(GWindowsBrowserView* v)
    {
        std::vector<std::string> out;
        GTreeViewer* viewer = v->getTreeView()->getTreeViewer();
        for (int32_t i = 0; i < viewer->countRows(); ++i) {
            GTreeRow row(i);
            if (!viewer->findRow(row) || !row.entry)
                continue;
            int32_t depth = 0;
            for (GTreeEntry* p = row.entry->getParentEntry(); p && p != tree(v)->getRoot(); p = p->getParentEntry())
                ++depth;
            out.push_back(std::string(size_t(depth) * 2, ' ') + tree(v)->getEntryTitle(row.entry));
        }
        return out;
    }
    void press(GWindowsBrowserView* v, int32_t tag)
    {
        UControl* button = UModalDialog::findControlByTag(v, tag);
        ASSERT_NE(button, nullptr) << tag;
        UPoint p(button->getWidth() / 2, button->getHeight() / 2);
        button->getScreenPosition(p);
        platform::injectMouseMove({p.x, p.y});
        platform::injectButton(1, true, {p.x, p.y});
        platform::injectButton(1, false, {p.x, p.y});
        pump();
    }
    void select(GWindowsBrowserView* v, std::initializer_list<UWindow*> windows)
    {
        CmLinkedList entries;
        entries.setOwnership(CmContainer::kNotOwned);
        for (UWindow* w : windows)
            entries.append(tree(v)->findEntryOf(w));
        v->getTreeView()->getTreeViewer()->selectEntries(entries, false);
    }
    std::vector<UWindow*> opened;
};

TEST_F(WindowsBrowser, TheTreeFollowsOpenedAndClosedWindows)
{
    UDocWindow* first = open("First");
    openWindowsBrowser();
    pump();
    GWindowsBrowserWindow* window = browser();
    ASSERT_NE(window, nullptr);
    GWindowsBrowserView* v = viewOf(window);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(rows(v), (std::vector<std::string>{"First", "Windows"}));

    UDocWindow* second = open("Second");
    UDocWindow* child = open("Child", second);
    EXPECT_EQ(rows(v), (std::vector<std::string>{"First", "Windows", "Second", "  Child"}));
    select(v, {second});

    second->close();
    pump();
    EXPECT_EQ(rows(v), (std::vector<std::string>{"First", "Windows"})) << "a closed window takes its children along";
    EXPECT_FALSE(child->getHandle());
    first->setTitle(FString("Renamed"));
    pump();
    EXPECT_EQ(rows(v), (std::vector<std::string>{"Renamed", "Windows"}));

    // A second request brings the one browser to the front.
    openWindowsBrowser();
    pump();
    EXPECT_EQ(desktop()->getFrontDocWindow(), window);
    int32_t browsers = 0;
    for (UView* w : desktop()->getPlane(UDesktop::kDocPlane)->getSubViews())
        browsers += w->isTypeOf(GWindowsBrowserWindow::kClassName) ? 1 : 0;
    EXPECT_EQ(browsers, 1);
    EXPECT_EQ(UModalDialog::findControlByTag(v, GWindowsBrowserView::kActivate), nullptr)
        << "only frame mode has Activate";
    window->close();
    pump();
}

TEST_F(WindowsBrowser, CloseWindowsInAllClosesEveryWindowAndTheBrowser)
{
    UDocWindow* a = open("A");
    UDocWindow* b = open("B");
    UDocWindow* below = open("Below B", b);
    openWindowsBrowser();
    pump();
    GWindowsBrowserWindow* window = browser();
    ASSERT_NE(window, nullptr);
    GWindowsBrowserView* v = viewOf(window);
    v->getMode()->setValue(GWindowsBrowserView::kAll);
    press(v, GWindowsBrowserView::kCloseWindows);
    for (UWindow* w : {static_cast<UWindow*>(a), static_cast<UWindow*>(b), static_cast<UWindow*>(below)})
        EXPECT_FALSE(w->getHandle()) << w->getName().text();
    EXPECT_EQ(browser(), nullptr) << "the browser closed itself too";
    EXPECT_TRUE(desktop()->getChildWindows().empty());
}

TEST_F(WindowsBrowser, CloseWindowsInSelectedClosesOnlyTheSelection)
{
    UDocWindow* a = open("A");
    UDocWindow* b = open("B");
    openWindowsBrowser();
    pump();
    GWindowsBrowserView* v = viewOf(browser());
    select(v, {b});
    press(v, GWindowsBrowserView::kCloseWindows);
    EXPECT_TRUE(a->getHandle());
    EXPECT_FALSE(b->getHandle());
    EXPECT_EQ(rows(v), (std::vector<std::string>{"A", "Windows"}));
    browser()->close();
    pump();
}

TEST_F(WindowsBrowser, MinimizeTakesTwoMaximizedWindowsOutOfThatStateFirst)
{
    const int32_t style = UWindow::kWindowStyle | UWindow::kMinimize | UWindow::kMaximize;
    UDocWindow* a = open("A", nullptr, style);
    UDocWindow* b = open("B", nullptr, style);
    UDocWindow* c = open("C", nullptr, style);
    for (UWindow* w : {a, b, c})
        w->setMaximized(true);
    pump();
    ASSERT_TRUE(a->isMaximized() && b->isMaximized());
    openWindowsBrowser();
    pump();
    GWindowsBrowserView* v = viewOf(browser());
    select(v, {a, b});
    press(v, GWindowsBrowserView::kMinimize);
    for (UWindow* w : {a, b}) {
        EXPECT_TRUE(w->isMinimized()) << w->getName().text();
        EXPECT_FALSE(platform::isMaximized(w->getHandle())) << w->getName().text() << " left the maximized state first";
    }
    EXPECT_TRUE(c->isMaximized()) << "not selected";
    EXPECT_FALSE(c->isMinimized());

    // One selected window is only minimized.
    select(v, {c});
    press(v, GWindowsBrowserView::kMinimize);
    EXPECT_TRUE(c->isMinimized());
    EXPECT_TRUE(platform::isMaximized(c->getHandle()));
    press(v, GWindowsBrowserView::kRestore);
    EXPECT_FALSE(c->isMinimized());
    browser()->close();
    pump();
}

TEST_F(WindowsBrowser, ActivateFrontsTheSelectionAndRestoresAsRestoreDoesInEachMode)
{
    const int32_t style = UWindow::kWindowStyle | UWindow::kMinimize | UWindow::kMaximize;
    UDocWindow* a = open("A", nullptr, style);
    UDocWindow* b = open("B", nullptr, style);
    UDocWindow* c = open("C", nullptr, style);
    openWindowsBrowser();
    pump();
    GWindowsBrowserView* v = viewOf(browser());
    // The button is there in frame mode only; its command is the view's in every mode.
    auto activate = [&] {
        auto* value = new UValue();
        value->setTag(GWindowsBrowserView::kActivate);
        v->update(value, kChanged);
        value->release();
        pump();
    };
    struct Row
    {
        int32_t mode;
        std::vector<bool> restored; // a, b, c
    };
    for (const Row& row : {Row{GWindowsBrowserView::kSelected, {false, true, false}},
                           Row{GWindowsBrowserView::kAll, {true, true, true}}}) {
        for (UWindow* w : {a, b, c})
            w->setMinimized(true);
        pump();
        select(v, {b});
        v->getMode()->setValue(row.mode);
        activate();
        if (row.mode == GWindowsBrowserView::kSelected)
            EXPECT_EQ(desktop()->getFrontDocWindow(), b);
        EXPECT_EQ((std::vector<bool>{!a->isMinimized(), !b->isMinimized(), !c->isMinimized()}), row.restored)
            << row.mode;
    }
    browser()->close();
    pump();
}

TEST_F(WindowsBrowser, TheDocumentWindowReopensAtItsStoredPlace)
{
    openWindowsBrowser();
    pump();
    GWindowsBrowserWindow* window = browser();
    ASSERT_NE(window, nullptr);
    UPoint first;
    window->getRestoredPosition(first);
    URect screen = desktop()->getScreenRect();
    EXPECT_EQ(first.x, screen.left + (screen.getWidth() - window->getSize().getWidth()) / 2)
        << "placed by the desktop";

    window->setFrame(UPoint(100, 120));
    window->setWindowSize(UPoint(400, 300));
    pump();
    window->close();
    pump();
    const std::pair<const char*, int32_t> stored[] = {{"XPos", 100}, {"YPos", 120}, {"Width", 400}, {"Height", 300}};
    for (const auto& [key, value] : stored) {
        int32_t found = 0;
        EXPECT_TRUE(getDefaultPool()->findInt(GWindowsBrowserWindow::kDefaultsGroup, key, found)) << key;
        EXPECT_EQ(found, value) << key;
    }

    openWindowsBrowser();
    pump();
    window = browser();
    ASSERT_NE(window, nullptr);
    UPoint at, size;
    window->getRestoredPosition(at);
    window->getRestoredSize(size);
    EXPECT_EQ(at, UPoint(100, 120));
    EXPECT_EQ(size, UPoint(400, 300));
    window->close();
    pump();
}

// Frame mode: a controller of its own.
class FrameModeBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        controller = new UController(UController::kFrameMode);
        auto* scheme = new UScheme;
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        scheme->release();
    }
    void TearDown() override
    {
        UScheme::setDefault(nullptr);
        delete controller;
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    UController* controller = nullptr;
};

TEST_F(FrameModeBrowser, TheWindowMenuRunsTheModalDialogWithActivate)
{
    auto* bar = new UMenuBar();
    ASSERT_TRUE(bar->createWindowMenu());
    UWindowMenu* menu = bar->getWindowMenu();
    UMenuItem* entry = menu->getItem(menu->getFirstWindowEntry() - 1);
    EXPECT_STREQ(entry->getTitle(), "Windows...");
    EXPECT_EQ(entry->getTag(), UWindowMenu::kWindowsBrowser);

    bool modal = false, activate = false, ran = false;
    Steps::steps = {[&] {
                        UWindow* w = controller->getDesktop()->getModalWindow();
                        ran = true;
                        modal = w && w->isTypeOf("GWindowsBrowserDialog") && w->isTypeOf("UModalDialog") &&
                                controller->isInModalLoop();
                        activate = w && UModalDialog::findControlByTag(w, GWindowsBrowserView::kActivate);
                        if (auto* dialog = cmCast<UModalDialog>(w)) {
                            auto* ok = new UValue();
                            ok->setTag(1);
                            dialog->update(ok, kChanged);
                            ok->release();
                        }
                    }};
    Steps::steps.resize(30, [] {});
    Steps::steps.push_back([&] {
        if (auto* dialog = cmCast<UModalDialog>(controller->getDesktop()->getModalWindow()))
            dialog->closeWindow();
    });
    Steps::next = 0;
    const uintptr_t timer = platform::setTimer(nullptr, 0, 10, &Steps::run);
    FMessage select("MenuSelect");
    select.setIntAttribute("Tag", UWindowMenu::kWindowsBrowser);
    EXPECT_EQ(bar->notify(select), 1);
    platform::killTimer(nullptr, timer);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(activate);
    EXPECT_LT(Steps::next, Steps::steps.size()) << "OK ended the loop";
    EXPECT_EQ(controller->getDesktop()->findWindow("GWindowsBrowserWindow"), nullptr);
    Steps::steps.clear();
    bar->release();
}

} // namespace windowsbrowsertest
