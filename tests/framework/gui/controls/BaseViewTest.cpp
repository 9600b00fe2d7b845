// Base views: switching between embedded and the floating window modes,
// restoring the stored mode, the "Always on Top" swap of a document window
// and a panel, and positions that survive a round trip.

#include <gtest/gtest.h>

#include <string>

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UDrawPort.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace {

constexpr uint32_t kPageColour = 0x3060a0;

// A page that fills itself with one colour.
class PaintedPage : public UBaseView
{
public:
    PaintedPage() : UBaseView(URect(30, 30, 230, 130), UWindow::kWindowStyle, FString("Painted")) {}
    bool draw(const URect&) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(int32_t(kPageColour))));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return true;
    }
};

class BaseViews : public controllertest::ControllerFixture
{
protected:
    UBaseView* page(const char* key)
    {
        auto* v = new UBaseView(URect(100, 80, 400, 280), UWindow::kWindowStyle, FString("Page"));
        v->setSettingsKey(FString(key));
        return v;
    }
    static FDefaults* group(const char* key) { return getDefaultPool()->getDefaults(key, 0, true); }
    static int32_t windows()
    {
        UDesktop* d = UDesktop::getInstance();
        return d ? d->countWindows() : 0;
    }
    // Takes the view out of its window, destroys the window and releases the view.
    void done(UBaseView* v)
    {
        EXPECT_EQ(v->setWindowMode(UBaseView::kEmbedded, true, true), nullptr);
        EXPECT_EQ(v->getParent(), nullptr);
        EXPECT_EQ(v->getWindowMode(), 0);
        v->release();
        pump();
    }
    std::vector<std::string> contextMenuOf(UBaseView* v, bool* checked = nullptr)
    {
        auto* menu = new UContextMenu("Popup Menu", v->getWindow());
        key(platform::VK_ESCAPE);
        menu->popup(v, false);
        std::vector<std::string> titles;
        for (int32_t i = 0; i < menu->getMenu()->countEntries(); ++i) {
            UMenuItem* item = menu->getMenu()->getItem(i);
            if (item->isHidden())
                continue;
            titles.push_back(item->getTitle());
            if (checked && item->getTag() == UBaseView::kAlwaysOnTopCommand)
                *checked = item->isChecked();
        }
        menu->release();
        pump();
        return titles;
    }
};

TEST_F(BaseViews, RestoringTheStoredModeOpensItsWindowAndABadOneADocumentWindow)
{
    struct Case
    {
        const char* key;
        int32_t stored; // -100: nothing stored
        const char* windowClass;
        int32_t mode;
    };
    const Case cases[] = {
        {"BaseViewNone", -100, "UDocWindow", 1}, {"BaseViewDoc", 1, "UDocWindow", 1},
        {"BaseViewPanel", 2, "UPanel", 2},       {"BaseViewPopup", 3, "UPopupWindow", 3},
        {"BaseViewFour", 4, "UDocWindow", 1},    {"BaseViewZero", 0, "UDocWindow", 1},
        {"BaseViewBig", 77, "UDocWindow", 1},    {"BaseViewNegative", -3, "UDocWindow", 1},
        {"BaseViewDialog", 5, "UDialog", 5},
    };
    const int32_t before = windows();
    for (const Case& c : cases) {
        if (c.stored != -100)
            group(c.key)->setInt("State", c.stored);
        UBaseView* v = page(c.key);
        UWindow* w = v->setWindowMode(UBaseView::kRestoreMode, false, true);
        ASSERT_NE(w, nullptr) << c.key;
        pump();
        EXPECT_STREQ(w->getClassName(), c.windowClass) << c.key;
        EXPECT_EQ(v->getWindow(), w);
        EXPECT_EQ(v->getOwnWindow(), w);
        EXPECT_EQ(v->getWindowMode(), c.mode) << c.key;
        EXPECT_EQ(group(c.key)->getInt("State"), c.mode) << c.key;
        EXPECT_TRUE(w->isVisible());
        // It stands for its window: the title follows its name.
        v->setName(FString("Renamed"));
        EXPECT_STREQ(w->getName().text(), "Renamed");
        EXPECT_EQ(windows(), before + 1);
        done(v);
        EXPECT_EQ(windows(), before) << c.key;
    }
}

TEST_F(BaseViews, ModesOutsideZeroToFiveAreRefused)
{
    UBaseView* v = page("BaseViewRefused");
    for (int32_t mode : {-1, 6, 1000}) {
        EXPECT_EQ(v->setWindowMode(mode, true, true), nullptr);
        EXPECT_EQ(v->getWindow(), nullptr);
        EXPECT_EQ(v->getWindowMode(), 0);
    }
    int32_t stored = 0;
    EXPECT_FALSE(group("BaseViewRefused")->findInt("State", stored));
    // Embedding a view that lies in no window does nothing.
    EXPECT_EQ(v->setWindowMode(UBaseView::kEmbedded, true, true), nullptr);
    v->release();
}

TEST_F(BaseViews, AlwaysOnTopSwapsADocumentWindowAndAPanelInPlace)
{
    UBaseView* v = page("BaseViewOnTop");
    // Never restored: no "Always on Top".
    v->setWindowMode(UBaseView::kDocumentMode, false, true);
    pump();
    EXPECT_TRUE(contextMenuOf(v).empty());

    UWindow* doc = v->setWindowMode(UBaseView::kRestoreMode, false, true);
    ASSERT_NE(doc, nullptr);
    pump();
    EXPECT_TRUE(doc->isA("UDocWindow"));
    doc->setFrame(UPoint(150, 120));
    UPoint docAt;
    doc->getRestoredPosition(docAt);
    bool checked = true;
    EXPECT_EQ(contextMenuOf(v, &checked), std::vector<std::string>{"Always on Top"});
    EXPECT_FALSE(checked);

    FMessage select("MenuSelect");
    select.setIntAttribute("Tag", UBaseView::kAlwaysOnTopCommand);
    EXPECT_EQ(v->notify(select), 1);
    pump();
    UWindow* panel = v->getWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isA("UPanel"));
    EXPECT_EQ(v->getWindowMode(), 2);
    EXPECT_EQ(group("BaseViewOnTop")->getInt("State"), 2);
    UPoint panelAt;
    v->getPosition(panelAt);
    EXPECT_EQ(panelAt.x, docAt.x);
    EXPECT_EQ(panelAt.y, docAt.y);
    contextMenuOf(v, &checked);
    EXPECT_TRUE(checked);

    EXPECT_EQ(v->notify(select), 1);
    pump();
    EXPECT_TRUE(v->getWindow()->isA("UDocWindow"));
    EXPECT_EQ(v->getWindowMode(), 1);

    // A pop-up window takes the choice but stays.
    UWindow* popup = v->setWindowMode(UBaseView::kPopupMode, false, true);
    pump();
    EXPECT_EQ(v->notify(select), 1);
    EXPECT_EQ(v->getWindow(), popup);
    done(v);
}

TEST_F(BaseViews, APanelsPositionSurvivesARoundTrip)
{
    UBaseView* v = page("BaseViewPanelPosition");
    UWindow* panel = v->setWindowMode(UBaseView::kPanelMode, false, true);
    ASSERT_NE(panel, nullptr);
    pump();
    UPoint at;
    v->getPosition(at);
    EXPECT_EQ(at.x, 100);
    EXPECT_EQ(at.y, 80);
    UPoint before;
    panel->getRestoredPosition(before);
    v->setPosition(at);
    pump();
    UPoint after, again;
    panel->getRestoredPosition(after);
    v->getPosition(again);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(again.x, at.x);
    EXPECT_EQ(again.y, at.y);
    EXPECT_TRUE(v->isPositionSet());

    // Size limits never changed reach the window as 80 x 20 to 10000 x 10000.
    URect limits;
    panel->getSizeLimits(limits);
    EXPECT_EQ(limits, URect(80, 20, 10000, 10000));
    done(v);
}

TEST_F(BaseViews, AnEmbeddedViewKeepsItsCornerAndLeavesTheHostTitleAlone)
{
    auto* host = new UWindow(URect(20, 40, 420, 340), UWindow::kTitle, FString("Host"));
    auto* frame = new UView(URect(0, 0, 400, 300), FString("frame"));
    UBaseView* v = page("BaseViewEmbedded");
    frame->addView(v);
    host->addView(frame);
    host->show();
    pump();
    v->setExtent(UPoint(50, 40));
    EXPECT_EQ(v->getSize(), URect(100, 80, 150, 120));
    v->setName(FString("Other"));
    EXPECT_STREQ(host->getName().text(), "Host");
    EXPECT_EQ(v->getOwnWindow(), nullptr);

    // Out of its place into a window of its own, and back out of it.
    UWindow* doc = v->setWindowMode(UBaseView::kDocumentMode, false, true);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(frame->getSubViews().empty());
    pump();
    done(v);
    host->close();
    pump();
}

TEST_F(BaseViews, AFloatingWindowShowsThePageAndTheBackgroundFollowsItsEdges)
{
    auto* v = new PaintedPage();
    v->setSettingsKey(FString("BaseViewPainted"));
    UWindow* w = v->setWindowMode(UBaseView::kDocumentMode, false, true);
    ASSERT_NE(w, nullptr);
    pump();
    auto px = [&](int32_t x, int32_t y) { return xscreenshot::pixel(w->getHandle(), x, y, [this] { pump(); }); };
    EXPECT_EQ(px(0, 0), kPageColour);
    EXPECT_EQ(px(199, 99), kPageColour);
    // The page stands for its window: a new extent sizes the window, and the page follows all four edges.
    v->setExtent(UPoint(300, 150));
    pump();
    UPoint extent;
    v->getExtent(extent);
    EXPECT_EQ(extent.x, 300);
    EXPECT_EQ(extent.y, 150);
    EXPECT_EQ(v->getSize(), URect(0, 0, 300, 150));
    EXPECT_EQ(px(299, 149), kPageColour);
    done(v);
}

} // namespace
