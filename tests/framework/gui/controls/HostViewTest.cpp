// A module's view placed in the view tree through a host view, with a view
// object of the test's own: what it draws through the lent graphics face as
// X shows it, the events it gets, its references and idle calls, and the
// scheme's names it can and cannot look up.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/IPlugViewPeer.h"
#include "framework/gui/controls/UHostGraphics.h"
#include "framework/gui/controls/UHostPolygon.h"
#include "framework/gui/controls/UHostView.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace hostviewtest {

// Colours are 0xRRGGBB without an alpha byte, so a pixel read back from X is masked with 0xFFFFFF
// before it is compared with one of them.
constexpr uint32_t kBack = 0x203040, kRed = 0xD02020, kGreen = 0x20C040, kBlue = 0x2040E0, kSub = 0xE0E020;

// Gives left, top, right and bottom in that order, such as "0,0,100,60"; the expected call lists
// are written in this form.
std::string str(const FTypes::Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The module's view object: it draws a filled rectangle, a line and a
// triangle, and records every call it gets.
class ModuleView : public IHostViewClient, public IPlugViewPeer2
{
public:
    // The view object's own face is its first table; both peer ids answer the second.
    tresult queryInterface(const FUID& iid, void** object) override
    {
        // The class has two interface bases at different addresses, so the cast chooses the second
        // table. A bare this stored through the void pointer would give the caller the first
        // table, and its calls would land in the wrong methods.
        if (iid == IPlugViewPeer::kIID || iid == IPlugViewPeer2::kIID) {
            ++refs;
            *object = static_cast<IPlugViewPeer2*>(this);
            return kResultOk;
        }
        *object = nullptr;
        // A refused query leaves a null pointer behind and does not touch the count.
        return kNoInterface;
    }
    // The counts only record; reaching zero deletes nothing, because the module is a member of the
    // fixture and a test reads refs after the host has let go.
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    FUnknown* face() { return static_cast<IHostViewClient*>(this); }

    // Coordinates are local to the view. The shapes keep clear of each other, so each pixel the
    // test reads belongs to one of them or to the background.
    tresult draw(IHostGraphics* g, const FTypes::Rect* update) override
    {
        calls.push_back("draw " + str(*update));
        g->setBrush(int32_t(kRed), 1.0f);
        FTypes::Rect box(5, 5, 45, 25);
        g->drawRect(&box, 1);
        g->setPen(int32_t(kBlue), 1, 1.0f);
        FTypes::Point from(0, 40), to(60, 40);
        g->drawLine(&from, &to);
        if (polygon) {
            g->setBrush(int32_t(kGreen), 1.0f);
            // The pen gets the brush's colour, so an outline cannot show up as a colour of its own
            // at the triangle's edge.
            g->setPen(int32_t(kGreen), 1, 1.0f);
            g->drawPolygon(polygon, 2);
            // Anything that is no host polygon draws nothing.
            g->setBrush(int32_t(kBlue), 1.0f);
            g->drawPolygon(face(), 1);
        }
        g->getTextWidth("Wide", &textWidth);
        return kResultOk;
    }
    tresult onMouseDown(int32_t x, int32_t y, int32_t modifiers) override
    {
        calls.push_back("mouse " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(modifiers));
        return answer;
    }
    // A window handle differs from run to run, so only whether there was one is written down.
    tresult attached(uintptr_t parent) override
    {
        calls.push_back(parent ? "attached window" : "attached 0");
        return kResultOk;
    }
    // push_back() returns nothing; the comma makes the result code the value of the return
    // statement.
    tresult removed() override { return calls.push_back("removed"), kResultOk; }
    tresult idle() override { return calls.push_back("idle"), kResultOk; }
    tresult onWheel(int32_t distance) override { return calls.push_back("wheel " + std::to_string(distance)), answer; }
    tresult onKeyDown(int32_t c, int32_t code, int32_t m) override
    {
        calls.push_back("down " + std::to_string(c) + " " + std::to_string(code) + " " + std::to_string(m));
        return answer;
    }
    tresult onSize(const FTypes::Rect* r) override { return calls.push_back("size " + str(*r)), kResultOk; }
    tresult onFocus(bool on) override { return calls.push_back(on ? "focus" : "unfocus"), kResultOk; }
    tresult getSize(FTypes::Rect* r) override
    {
        // Counted so that a test can tell a new client, whose size is asked for once, from the
        // same client given again.
        ++sizeQueries;
        *r = FTypes::Rect(20, 10, 120, 70);
        return kResultOk;
    }
    // Not recorded, so a call to it never appears in the lists the tests compare.
    tresult setFrame(IPlugViewFrame*) override { return kResultOk; }
    tresult onKeyUp(int32_t c, int32_t code, int32_t m) override
    {
        calls.push_back("up " + std::to_string(c) + " " + std::to_string(code) + " " + std::to_string(m));
        return answer;
    }

    // Starts at 1 for the test's own reference; anything above that is held by a host view or its
    // copy.
    int32_t refs = 1;
    int32_t sizeQueries = 0;
    int32_t textWidth = 0;
    // What the mouse, wheel and key calls return; kResultFalse plays a module that does not take
    // the event.
    tresult answer = kResultOk;
    // Borrowed from the test, without a reference of its own. While it is null, draw() leaves out
    // both polygon calls.
    FUnknown* polygon = nullptr;
    std::vector<std::string> calls;
};

// A sub-view that fills itself and takes each press, so a press inside it can be told from one
// that goes on to the module.
class ColoredView : public UView
{
public:
    explicit ColoredView(const URect& r) : UView(r, FString("sub")) {}
    bool draw(const URect&) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(int32_t(kSub))));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return true;
    }
    bool onMouseDown(const UPoint&) override { return true; }
};

// Keeps one host view under two pointers: face is its interface and view the object behind it. A
// test that adds the view to the window leaves the reference to the window; one that does not must
// release face itself.
class HostViews : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        scheme = new UScheme;
        scheme->loadSystemMetrics();
        UColor c;
        c.setRGB(0x123456);
        scheme->setNamedColor("moduleframe", c);
        // Nothing hands the scheme to the host view, so its name lookups depend on this being the
        // default one.
        UScheme::setDefault(scheme);
        window = new UWindow(URect(40, 40, 240, 160), 0, FString("host view"));
        window->setBackgroundColor(UBrush(UColor(int32_t(kBack))));
        face = static_cast<IHostView*>(createHostClassInstance(IHostView::kIID));
        ASSERT_NE(face, nullptr);
        view = static_cast<UHostView*>(cmObjectOf(face));
        // The static_cast above checks nothing, so the class name is tested before a test relies
        // on view.
        ASSERT_TRUE(view && view->isA("UHostView"));
    }
    void TearDown() override
    {
        // The window goes first, taking an added view with it while the scheme and the controller
        // still stand. The module outlives TearDown() as a fixture member, so the view can still
        // release its client here.
        window->close();
        pump();
        UScheme::setDefault(nullptr);
        scheme->release();
        ControllerFixture::TearDown();
    }
    platform::Bitmap shown() { return xscreenshot::shown(window->getHandle(), {0, 0, 200, 120}, [this] { pump(); }); }
    void showWithClient()
    {
        // The client is set before the view is shown, so the view already has the module's size
        // and the module hears of the native window on show().
        face->setClient(module.face());
        window->addView(view);
        ASSERT_TRUE(window->show());
        pump();
    }

    UScheme* scheme = nullptr;
    UWindow* window = nullptr;
    IHostView* face = nullptr;
    UHostView* view = nullptr;
    ModuleView module;
};

TEST_F(HostViews, TheModuleDrawsThroughTheLentGraphics)
{
    auto* polygon = static_cast<IHostPolygon*>(createHostClassInstance(IHostPolygon::kIID));
    ASSERT_NE(polygon, nullptr);
    for (FTypes::Point p : {FTypes::Point(60, 5), FTypes::Point(90, 5), FTypes::Point(60, 35)})
        polygon->addPoint(&p);
    module.polygon = polygon;
    showWithClient();
    EXPECT_EQ(view->getSize(), URect(20, 10, 120, 70)) << "the module's size";
    EXPECT_EQ(module.calls.front(), "attached window") << "with the window's native handle";
    const platform::Bitmap px = shown();
    // Turns view coordinates into window pixels by adding the view's corner: at(5, 5) reads pixel
    // (25, 15).
    auto at = [&](int32_t x, int32_t y) { return px.at(20 + x, 10 + y) & 0xFFFFFF; };
    EXPECT_EQ(at(5, 5), kRed);
    EXPECT_EQ(at(44, 24), kRed);
    // Right and bottom are exclusive: the box 5,5,45,25 ends at pixel (44, 24).
    EXPECT_EQ(at(45, 25), kBack);
    EXPECT_EQ(at(0, 40), kBlue);
    EXPECT_EQ(at(59, 40), kBlue);
    // The slanted edge runs where (x - 60) + (y - 5) is 30. Point (62, 7) gives 4 and is inside;
    // (88, 30) gives 53 and is outside.
    EXPECT_EQ(at(62, 7), kGreen);
    EXPECT_EQ(at(88, 30), kBack) << "outside the triangle, and nothing drawn for the object that is no polygon";
    EXPECT_GT(module.textWidth, 0);
    EXPECT_NE(std::find(module.calls.begin(), module.calls.end(), "draw 0,0,100,60"), module.calls.end());

    // Redrawing with no rectangle draws the whole view anew.
    module.calls.clear();
    face->redraw(nullptr);
    pump();
    ASSERT_FALSE(module.calls.empty());
    EXPECT_EQ(module.calls.front(), "draw 0,0,100,60");
    // Cleared before the release, so that a later draw() cannot reach a polygon that is gone.
    module.polygon = nullptr;
    polygon->release();

    // Without a client nothing but the sub-views is drawn.
    face->setClient(nullptr);
    // Cleared after the client is taken away, so that only calls made from here on would count.
    module.calls.clear();
    face->invalidate(nullptr);
    // Pixel (25, 15) is the view's (5, 5), where the red box stood; background there shows that
    // the view was really repainted.
    EXPECT_EQ(xscreenshot::pixel(window->getHandle(), 25, 15, [this] { pump(); }), kBack);
    EXPECT_TRUE(module.calls.empty());
}

TEST_F(HostViews, EventsReachTheModule)
{
    // Covers 80 to 100 by 40 to 60 of the view, so the press at (85, 45) hits it and the one at
    // (10, 12) does not.
    ColoredView* sub = new ColoredView(URect(80, 40, 100, 60));
    view->addView(sub);
    showWithClient();
    // Drops the attach and draw calls made while showing. No pump() follows before the list is
    // compared, so no new draw gets in between.
    module.calls.clear();

    FMessage wheel("Wheel");
    wheel.setIntAttribute("Distance", 3);
    EXPECT_EQ(view->notify(wheel), 1);
    // The module is still called, which is why "wheel 3" stands twice in the list; only the
    // returned count changes.
    module.answer = kResultFalse;
    EXPECT_EQ(view->notify(wheel), 0) << "the module did not take it";
    module.answer = kResultOk;
    FMessage other("Other");
    EXPECT_EQ(view->notify(other), 0);

    // The press carries no modifiers of its own; the view takes them from the controller, and
    // shift arrives as the 1 in "mouse 10,12 1".
    controller->setModifiers(kModifierShift);
    EXPECT_TRUE(view->onMouseDown(UPoint(10, 12)));
    EXPECT_TRUE(view->onMouseDown(UPoint(85, 45))) << "taken by the sub-view";
    UKeyCode key;
    key.character = 'a';
    key.code = 0;
    key.modifiers = 4;
    EXPECT_TRUE(view->onKeyDown(key));
    EXPECT_TRUE(view->onKeyUp(key));
    view->focusIn();
    view->focusOut();
    // The module receives the rectangle in the parent's coordinates, 20,10,140,80, and not one
    // moved to start at zero.
    view->setSize(URect(20, 10, 140, 80), true);
    controller->onIdle(false);
    window->removeView(view);
    EXPECT_EQ(module.calls, (std::vector<std::string>{"wheel 3", "wheel 3", "mouse 10,12 1", "down 97 0 4", "up 97 0 4",
                                                       "focus", "unfocus", "size 20,10,140,80", "idle", "removed"}));
    EXPECT_EQ(view->getFlags() & UHostView::kTakesSecondaryPress, UHostView::kTakesSecondaryPress);
    view->release(); // the window gave its reference back
}

TEST_F(HostViews, TheClientIsReferencedAndIdledWhileItIsSet)
{
    EXPECT_EQ(module.refs, 1);
    face->setClient(module.face());
    EXPECT_EQ(module.refs, 2);
    EXPECT_EQ(module.sizeQueries, 1);
    face->setClient(module.face());
    EXPECT_EQ(module.refs, 2) << "the same client again changes nothing";
    EXPECT_EQ(module.sizeQueries, 1);
    controller->onIdle(false);
    EXPECT_EQ(module.calls, (std::vector<std::string>{"idle"}));

    // The copy takes its own reference to the client, from 2 to 3, and gives it back when it goes.
    // It does not ask for the size again.
    CmObject* copy = view->clone();
    EXPECT_EQ(module.refs, 3);
    copy->release();
    face->setClient(nullptr);
    EXPECT_EQ(module.refs, 1);
    EXPECT_EQ(module.sizeQueries, 1);
    controller->onIdle(false);
    // The single entry is the earlier "idle": for a view in no window, taking the client away
    // calls nothing that is recorded either.
    EXPECT_EQ(module.calls.size(), 1u) << "no idle calls without a client";

    // Without a client the view part answers.
    FMessage wheel("Wheel");
    wheel.setIntAttribute("Distance", 1);
    EXPECT_EQ(view->notify(wheel), 0);
    EXPECT_FALSE(view->onMouseDown(UPoint(1, 1)));
    face->setClient(module.face());
    // The view is in no window here, so this drops the last reference and destroys it.
    face->release();
    EXPECT_EQ(module.refs, 1) << "the view released its client when it went";
}

TEST_F(HostViews, TheSchemeAnswersKnownNamesAndOneForUnknownOnes)
{
    IHostScheme* names = nullptr;
    ASSERT_EQ(face->getScheme(&names), kResultOk);
    void* queried = nullptr;
    ASSERT_EQ(face->queryInterface(IHostScheme::kIID, &queried), kResultOk);
    EXPECT_EQ(queried, names);
    // Pairs with the queryInterface() call; names stays in use below while the view is alive.
    names->release();

    int32_t value = -1;
    EXPECT_EQ(names->getColor("moduleframe", &value), kResultOk);
    EXPECT_EQ(value, 0x123456);
    EXPECT_EQ(names->getColor("no such colour", &value), kResultFalse);
    EXPECT_EQ(names->getMetric(UScheme::getMetricName(0), &value), kResultOk);
    EXPECT_EQ(value, scheme->getMetric(0));
    EXPECT_EQ(names->getMetric("no such metric", &value), kResultFalse);
    FUnknown* font = nullptr;
    EXPECT_EQ(names->getFont("smalldata", &font), kResultOk);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(cmObjectOf(font)->isTypeOf("UFont"));
    EXPECT_EQ(names->getFont("no such font", &font), kResultFalse);
    // A failed lookup clears the pointer, although it still held the font found just before.
    EXPECT_EQ(font, nullptr);

    // Coordinates: the view at (20, 10) of the window.
    showWithClient();
    void* coordinates = nullptr;
    ASSERT_EQ(face->queryInterface(IHostCoordinates::kIID, &coordinates), kResultOk);
    auto* convert = static_cast<IHostCoordinates*>(coordinates);
    FTypes::Point p(3, 4);
    // The view's corner is added: (3, 4) + (20, 10) = (23, 14).
    EXPECT_EQ(convert->localToWindow(&p), kResultOk);
    EXPECT_EQ(p.x, 23);
    EXPECT_EQ(p.y, 14);
    FTypes::Point s(0, 0);
    convert->localToScreen(&s);
    const platform::IPoint corner = platform::clientToScreen(window->getHandle(), {20, 10});
    EXPECT_EQ(s.x, corner.x);
    EXPECT_EQ(s.y, corner.y);
    convert->release();
}

} // namespace hostviewtest
