// Skin scripts through the test engine: "onLoad", "script:" and "inline:"
// handlers driven by injected mouse input, a graphics view drawing through
// "port" as X shows it, a Timer on the virtual clock, error lines, the
// objects scripts see, and a skin whose scripts are all skipped without an
// engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "framework/foundation/FTranslationHook.h"
#include "framework/foundation/IConsoleWriter.h"
#include "framework/gui/controls/UAnimation.h"
#include "framework/gui/controls/USwitchBase.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/skin/FScriptContext.h"
#include "framework/gui/skin/FScriptObject.h"
#include "framework/gui/skin/UIEventCollection.h"
#include "framework/gui/skin/UIResourceElement.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/skin/FakeScriptEngine.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace scriptingtest {

using fakescriptengine::state;
using Log = std::vector<std::string>;

// Answers null for every name, so the templates of these tests are built with no values behind
// their controls.
class NoController : public IController
{
public:
    UValue* getParameter(const char*) override { return nullptr; }
};

// Lines written to the console, in order.
class TestConsole final : public CmObject, public IConsoleWriter
{
public:
    // The object and interface bases both bring these three methods. Forwarding them to CmObject
    // gives both sides one reference count.
    tresult queryInterface(const FUID& iid, void** object) override { return CmObject::queryInterface(iid, object); }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    void writeDeferred(const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// Runs each test with the test engine installed and a wizard of its own as the current one.
// TearDown takes this down in a fixed order: views, window, description, script context, and then
// the earlier wizard.
class Scripting : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        // The engine's state is shared by all tests, so the log of an earlier test has to go
        // before this one compares its lines.
        state().log.clear();
        state().installed = true;
        UIWizard::setCurrent(&wizard);
    }
    void TearDown() override
    {
        // Only views that show() has not given to a window are still listed here. They go while
        // the description and the script context still exist.
        for (UView* v : built)
            v->release();
        if (window)
            window->close();
        // Lets the messages of the closing window run before the skin behind its views is taken
        // away.
        pump();
        // The scripts of the skin hold the context: the description goes first.
        wizard.setDescription(nullptr);
        shutdownScripting();
        UIWizard::setCurrent(previous);
        state().installed = false;
        PlainSchemeFixture::TearDown();
    }
    // Adds the skin text to the wizard's description and makes its template "t". The view is kept
    // for TearDown to release, and the result is null if no view could be made.
    UView* build(const std::string& skin)
    {
        wizard.addDescriptionText(skin.c_str());
        UView* v = wizard.createViewFromTemplate("t", &controller, nullptr);
        if (v)
            built.push_back(v);
        return v;
    }
    // The view shown in a window of its own at (30, 30), which takes it over.
    void show(UView* content)
    {
        // The rectangle is 150 - 30 = 120 wide and 110 - 30 = 80 high, the size of the template in
        // kSkin, so client coordinates match those of the skin.
        window = new UWindow(URect(30, 30, 150, 110), UWindow::kTitle, FString("scripts"));
        // The window takes over the reference. Were the view left in the list, TearDown would
        // release it a second time.
        built.erase(std::remove(built.begin(), built.end(), content), built.end());
        window->addView(content);
        window->show();
        pump();
    }
    // Injected input takes screen points, while the tests speak in client coordinates of the
    // window.
    platform::IPoint screen(int32_t x, int32_t y) const
    {
        return platform::clientToScreen(window->getHandle(), {x, y});
    }
    void moveTo(int32_t x, int32_t y)
    {
        const platform::IPoint p = screen(x, y);
        // The cursor is placed as well as the move injected, so code that asks for the position
        // sees the same point as code that gets the event.
        platform::setCursorPos(p);
        platform::injectMouseMove(p);
        pump();
    }
    void click(int32_t x, int32_t y)
    {
        const platform::IPoint p = screen(x, y);
        // Press and release are both injected before the pump, so one call delivers the whole
        // click.
        platform::injectButton(1, true, p);
        platform::injectButton(1, false, p);
        pump();
    }
    // Gives null for a null view or an index past the end, so a test can ask for a child without
    // checking the count first.
    static UView* child(UView* v, size_t i) { return v && i < v->getSubViews().size() ? v->getSubViews()[i] : nullptr; }

    // Read while the fixture is constructed, before SetUp makes this fixture's wizard the current
    // one.
    UIWizard* const previous = UIWizard::getCurrent();
    UIWizard wizard;
    NoController controller;
    std::vector<UView*> built;
    // Null until show() is called; the input helpers need a window, so they may only be used after
    // it.
    UWindow* window = nullptr;
};

// Two switches with handlers, a graphics view and "onLoad".
const char* const kSkin = R"(<skin>
<scripts>
  <script name='onLoad'>log loaded</script>
  <script name='overA'>log overA</script>
  <script name='upA'>log upA; get view width</script>
  <script name='paint'>call port setPen 255; call port moveTo 0 2; call port lineTo 20 2</script>
</scripts>
<templates>
<template name='t' size='0,0,120,80'>
  <switch name='a' size='0,0,40,30' onMouseover='script:overA' onMouseout='inline:log outA'
          onMousedown='inline:log downA' onMouseup='script:upA'/>
  <switch name='b' size='50,0,40,30' onMouseover='inline:log overB' onMousedown='script:missing'/>
  <graphics script='paint' title='g' size='0,40,30,10'/>
</template>
</templates>
</skin>)";

TEST_F(Scripting, WithoutAnEngineEveryScriptIsSkipped)
{
    // SetUp has installed the engine, so this test takes it away again before anything asks for a
    // context.
    state().installed = false;
    EXPECT_FALSE(ensureScriptContext());
    EXPECT_EQ(UIScriptContext::getCurrent(), nullptr);
    // The skin must still build: scripts are left out, but a missing engine is no reason to refuse
    // the template.
    UView* root = build(kSkin);
    ASSERT_NE(root, nullptr);
    // The two switches; no graphics view.
    ASSERT_EQ(root->getSubViews().size(), 2u);
    EXPECT_FALSE(UIEventCollection::instance().hasHandlers(child(root, 0)));
    EXPECT_FALSE(UIEventCollection::instance().hasHandlers(child(root, 1)));
    show(root);
    // Moves over and clicks the first switch, whose four events all name scripts in the skin. None
    // of them may reach the log.
    moveTo(10, 10);
    click(10, 10);
    EXPECT_TRUE(state().log.empty());
}

TEST_F(Scripting, OneContextRunsOnLoadAndTheSwitchHandlersInTheOrderOfTheMouse)
{
    // The first call makes the context and the second must find it again. A second context would
    // separate scripts from the objects the first one holds.
    ASSERT_TRUE(ensureScriptContext());
    UIScriptContext* context = UIScriptContext::getCurrent();
    ASSERT_TRUE(ensureScriptContext());
    EXPECT_EQ(UIScriptContext::getCurrent(), context);

    UView* root = build(kSkin);
    ASSERT_NE(root, nullptr);
    // "onLoad" has run by the time build() returns, before any window shows the view.
    EXPECT_EQ(state().log, Log{"loaded"});
    UView* a = child(root, 0);
    UView* b = child(root, 1);
    // "script:" naming no script adds nothing for its event.
    EXPECT_NE(UIEventCollection::instance().getHandler(b, UIEventEntry::kMouseOver), nullptr);
    EXPECT_EQ(UIEventCollection::instance().getHandler(b, UIEventEntry::kMouseDown), nullptr);

    show(root);
    // Drops the "loaded" line, so that the comparison below holds only what the mouse caused.
    state().log.clear();
    moveTo(10, 10);
    moveTo(12, 14); // within the same view: nothing
    click(10, 10);
    moveTo(60, 10);
    // The click at (10, 10) stays within the first switch, so no second "overA" comes before
    // "downA". The move to x = 60 leaves that switch (0 to 40) for the other (50 to 90), and
    // "outA" must come before "overB". The width of 40 shows that "view" in a script is the switch
    // itself.
    EXPECT_EQ(state().log, (Log{"overA", "downA", "upA", "width=40", "outA", "overB"}));

    // A view that goes takes its handlers along.
    root->removeView(a);
    a->release();
    EXPECT_FALSE(UIEventCollection::instance().hasHandlers(a));
}

TEST_F(Scripting, AGraphicsViewDrawsThroughPortWhatXShows)
{
    ASSERT_TRUE(ensureScriptContext());
    UView* root = build(kSkin);
    ASSERT_NE(root, nullptr);
    // With an engine the graphics view exists as the third child, after the two switches.
    UView* graphics = child(root, 2);
    ASSERT_NE(graphics, nullptr);
    EXPECT_STREQ(graphics->getClassName(), "UGraphicsView");
    // The "title" attribute of the element becomes the name of the view.
    EXPECT_STREQ(graphics->getName().text(), "g");
    show(root);
    // The area is that of the graphics view, 30 by 10 at (0, 40), so pixel coordinates below are
    // the view's own. The script's pen of 255 has its red in the low byte and therefore shows as
    // 0xFF0000 in the picture.
    const platform::Bitmap px = xscreenshot::shown(window->getHandle(), {0, 40, 30, 50}, [this] { pump(); });
    // The line from (0, 2) to (20, 2) in red; nothing past it or below it.
    for (int32_t x = 0; x < 20; ++x)
        EXPECT_EQ(px.at(x, 2), 0xFF0000u) << x;
    // The line ends at x = 20, so x = 25 lies past it, and y = 5 lies below the line at y = 2.
    EXPECT_NE(px.at(25, 2), 0xFF0000u);
    EXPECT_NE(px.at(5, 5), 0xFF0000u);
    // Outside a run the port has no target.
    AttributeVariant none;
    // The script context outlives the drawing, so a call on the port made now must be refused with
    // 1 and not reach an old target.
    EXPECT_EQ(UIScriptContext::getCurrent()->getPortObject()->invoke(USDrawDevice::kLineTo, nullptr, none), 1);
}

TEST_F(Scripting, ATimerTicksOnTheClockUntilItsFunctionAnswersZero)
{
    ASSERT_TRUE(ensureScriptContext());
    // Makes two timers: "t" with an interval of 50 and a function that counts down from 3, and
    // "idle" with no function at all. Starting the second raises the error, and the first is
    // already running by then.
    build("<skin><scripts><script name='onLoad'>"
          "new t Timer 50 @countdown:3; call t start; new idle Timer; call idle start</script></scripts>"
          "<templates><template name='t'/></templates></skin>");
    EXPECT_EQ(state().log, Log{"raised Timer::onTimer not assigned!"});
    state().log.clear();
    // Ten intervals leave room for ten ticks, so that just three in the log prove the timer
    // stopped by itself. Pumping after each step delivers a tick before the clock moves on.
    for (int32_t i = 0; i < 10; ++i) {
        platform::advanceClock(50);
        pump();
    }
    // It answered 2, 1, then 0: three ticks, then it stopped.
    EXPECT_EQ(state().log, (Log{"tick", "tick", "tick"}));
}

TEST_F(Scripting, ANewHandlerCutsTheRunningAnimationAndOneWithoutHandlerLetsItRunOut)
{
    ASSERT_TRUE(ensureScriptContext());
    // The switch's bitmap, a resource of the skin.
    auto* element = new UIBitmapElement;
    // The name has to match the "bitmap" attribute of the first switch below.
    element->setName("pic");
    auto* image = new UDIBitmap(UPoint(20, 20), 32, nullptr);
    element->setBitmap(image);
    // The element keeps the image, so the reference from new is given up here.
    image->release();
    // The bitmap must be in the description before the template is built, since "blend" is
    // attached only to a switch that has one. build() adds its text to this same description.
    wizard.getDescription()->getResources()->insertChild(element);
    UView* root = build("<skin><templates><template name='t' size='0,0,120,80'>"
                        "<switch name='s' size='0,0,20,20' bitmap='pic' onMouseover='blend' "
                        "onMousedown='inline:log down'/>"
                        "<switch name='plain' size='30,0,20,20' onMouseover='blend'/>"
                        "</template></templates></skin>");
    ASSERT_NE(root, nullptr);
    UIEventCollection& events = UIEventCollection::instance();
    // Without a bitmap a switch has nothing to animate.
    EXPECT_FALSE(events.hasHandlers(child(root, 1)));
    UView* s = child(root, 0);
    // The cast serves as a check too: "blend" must have made a handler that runs an animation, not
    // one that runs a script.
    auto* over = dynamic_cast<UAnimationExecutor*>(events.getHandler(s, UIEventEntry::kMouseOver));
    ASSERT_NE(over, nullptr);
    UAnimation* blend = over->getAnimation();

    // Events are triggered directly, without a window or mouse, so nothing but these calls changes
    // the state of the animation.
    events.trigger(s, UIEventEntry::kMouseOver);
    EXPECT_TRUE(blend->isRunning());
    // An event without a handler only asks it to stop.
    events.trigger(s, UIEventEntry::kMouseUp);
    // The request alone does not end the animation; it is still running and only marked to stop.
    EXPECT_TRUE(blend->isRunning());
    EXPECT_TRUE(blend->isStopRequested());
    events.trigger(s, UIEventEntry::kMouseOver);
    // Starting the same handler again takes back the pending stop request.
    EXPECT_FALSE(blend->isStopRequested());
    // A handler of another event cuts it off at once.
    events.trigger(s, UIEventEntry::kMouseDown);
    // Here the animation is no longer running right after the call, unlike after the event without
    // a handler above. The new handler has also run, as the log shows.
    EXPECT_FALSE(blend->isRunning());
    EXPECT_EQ(state().log, Log{"down"});
}

TEST_F(Scripting, ErrorLinesAreFilledWithoutAFormatter)
{
    ASSERT_TRUE(ensureScriptContext());
    // Catches the lines in memory. The test keeps its own reference so that it can read them after
    // each report.
    auto* console = new TestConsole;
    UIScriptContext* context = UIScriptContext::getCurrent();
    context->setConsole(console);
    // Each row pairs an error with the exact line expected. A code of 0 leaves the number out
    // ("Error :"), a code of 7 gives "Error 7:", and null texts come out empty.
    struct Row
    {
        ScriptErrorInfo error;
        const char* line;
    } rows[] = {
        {{"skin.xml@s", 3, 0, "bad", "unknown command"}, "skin.xml@s(3): Error : 'bad' unknown command\n"},
        {{"skin.xml@s", 4, 7, nullptr, nullptr}, "skin.xml@s(4): Error 7: '' \n"},
        // Markers in what is filled in stay as they are.
        {{"%s%n", 1, 2, "%d", "%s"}, "%s%n(1): Error 2: '%d' %s\n"},
    };
    for (const Row& row : rows) {
        // Cleared for each row, so a report that writes two lines or none fails the comparison.
        console->lines.clear();
        context->reportError(&row.error);
        EXPECT_EQ(console->lines, Log{row.line});
    }
    // A translation that reorders or adds markers is filled, never formatted.
    setTranslateFunction([](const char* text) -> const char* {
        // Only the text of the error line is replaced; other texts pass through unchanged. The
        // replacement has six text markers and no number marker, plus two the original does not
        // have.
        return std::string(text) == "%s(%d): Error %s: '%s' %s\n" ? "%s %s %s %s %s %s %n %x\n" : text;
    });
    console->lines.clear();
    const ScriptErrorInfo error{"f", 1, 7, "t", "d"};
    context->reportError(&error);
    // Puts back a function that asks the translation table, so the replacement above does not leak
    // into later tests.
    setTranslateFunction([](const char* text) { return UTranslationTable::instance().translate(text); });
    // The text markers take the file "f", the code 7, the token "t" and the description "d" in
    // turn. The line number 1 has no "%d" to go to and is left out, and the surplus markers stay
    // in the line as written.
    EXPECT_EQ(console->lines, Log{"f 7 t d %s %s %n %x\n"});

    // A compile error of the skin reaches the console with the script's source name.
    console->lines.clear();
    build("<skin><scripts><script name='onLoad'>jump now</script></scripts><templates><template name='t'/>"
          "</templates></skin>");
    // One mistake gives one line, even though the skin itself still builds.
    ASSERT_EQ(console->lines.size(), 1u);
    // Searched for as a part of the line, so the test does not depend on what stands before
    // "@onLoad".
    EXPECT_NE(console->lines[0].find("@onLoad(1): Error 7: 'jump' unknown command"), std::string::npos)
        << console->lines[0];
    // Comes last because the checks above still read the lines of this object.
    console->release();
}

// Writes its name and the event's word to the test engine's log.
class NamedHandler : public UIEventHandler
{
public:
    // In the initialiser the name in brackets is the parameter and the one before it the member.
    // The parameter is moved from and is not used afterwards.
    explicit NamedHandler(std::string name) : name(std::move(name)) {}
    void execute() override { fakescriptengine::log(name); }
    std::string name;
};

// Calls the event collection directly with points, so the result depends on the views and their
// handlers alone.
TEST_F(Scripting, TheDeepestViewWithHandlersUnderThePointTakesTheEvent)
{
    UIEventCollection& events = UIEventCollection::instance();
    // Rectangles are relative to the parent. Inner starts at 5 within outer, which starts at 10,
    // so it covers 15 to 35 in the root. The root gets no handlers.
    auto* root = new UView(URect(0, 0, 100, 100), FString("root"));
    auto* outer = new UView(URect(10, 10, 60, 60), FString("outer"));
    auto* inner = new UView(URect(5, 5, 25, 25), FString("inner"));
    auto* hidden = new UView(URect(70, 0, 90, 20), FString("hidden"));
    root->addView(outer);
    outer->addView(inner);
    root->addView(hidden);
    // Listed first because show() takes the view out of the list again when the window takes it
    // over.
    built.push_back(root);
    show(root); // views are visible only in a window that shows
    hidden->hide();
    for (UView* v : {outer, inner, hidden}) {
        const std::string n = v->getName().text();
        // Each log line names both the view and the event, so one comparison tells who took the
        // event and which one it was.
        events.addHandler(v, UIEventEntry::kMouseOver, new NamedHandler(n + " over"));
        events.addHandler(v, UIEventEntry::kMouseOut, new NamedHandler(n + " out"));
        events.addHandler(v, UIEventEntry::kMouseDown, new NamedHandler(n + " down"));
    }
    // The rows are one continued story: the view under the mouse carries over from row to row, so
    // their order matters. The "inner out" of the fifth row comes from the first row's move into
    // inner.
    struct Step
    {
        const char* what;
        UPoint at;
        Log log;
    } steps[] = {
        {"move", UPoint(20, 20), {"inner over"}},           // inside inner (15..35)
        {"move", UPoint(21, 22), {}},                       // the same view
        {"down", UPoint(20, 20), {"inner down"}},           // inner, though outer has one too
        {"down", UPoint(50, 50), {"outer down"}},
        {"move", UPoint(50, 50), {"inner out", "outer over"}},
        {"move", UPoint(75, 5), {"outer out"}},             // the hidden view is not found: root has no entry
        {"down", UPoint(75, 5), {}},
    };
    // The log is emptied before each step, so a step that should do nothing is checked against an
    // empty log.
    for (const Step& s : steps) {
        state().log.clear();
        if (std::string(s.what) == "move")
            events.mouseMoved(window, s.at);
        else
            events.mouseDown(window, s.at);
        EXPECT_EQ(state().log, s.log) << s.what << " " << s.at.x << "," << s.at.y;
    }
    // A second handler for the same event releases the first; the view's death forgets them all.
    events.addHandler(outer, UIEventEntry::kMouseDown, new NamedHandler("outer down 2"));
    state().log.clear();
    // Only the second name may appear: handlers for one event replace each other and do not add
    // up.
    events.trigger(outer, UIEventEntry::kMouseDown);
    EXPECT_EQ(state().log, Log{"outer down 2"});
    // Takes the root out of the window first, which leaves the release below to end the whole tree
    // with outer, inner and hidden.
    window->removeView(root);
    root->release();
    EXPECT_FALSE(events.hasHandlers(inner));
    EXPECT_EQ(events.getHoverView(), nullptr); // it was the root, under the hidden view
}

// The published objects and classes, called as the engine calls them.
class ScriptObjects : public controllertest::PlainSchemeFixture
{
protected:
    // Builds an integer argument as the engine passes it. The type is what tells the receiver
    // which field holds the value.
    static AttributeVariant integer(int64_t v)
    {
        AttributeVariant r;
        r.type = scriptvalue::kInteger;
        r.intValue = v;
        return r;
    }
    // Calls a class factory the way the engine does. The argument record points into the vector,
    // which is a parameter and so lives until the factory has returned. The result can be null,
    // and otherwise the caller releases it.
    static IScriptObject* make(const ScriptClassDescriptor& d, std::vector<AttributeVariant> values)
    {
        ScriptArguments arguments{int32_t(values.size()), values.data(), nullptr};
        return d.factory(&arguments);
    }
    // Reads one member as an integer. A refused id fails the test with the id in the message.
    static int64_t property(IScriptObject* o, int32_t id)
    {
        AttributeVariant out;
        EXPECT_EQ(o->getProperty(id, out), 0) << id;
        return out.intValue;
    }
};

TEST_F(ScriptObjects, SchemeRectAndColoursAnswerByMemberId)
{
    USScheme scheme;
    UScheme::getDefault()->setMetric(2, 77);
    EXPECT_EQ(property(&scheme, 2), 77);
    // Member 54 answers colour 38, a shift of 16, and 55, just past it, is already refused below.
    EXPECT_EQ(property(&scheme, 54), FScriptObject::colorToScript(UScheme::getDefault()->getColor(38)));
    AttributeVariant out;
    EXPECT_EQ(scheme.getProperty(55, out), 1);
    EXPECT_EQ(scheme.getProperty(-1, out), 1);

    // Red is the low byte.
    const UColor red = FScriptObject::colorFromScript(0x0000FF);
    // A script colour has 8 bits for each part and UColor has 16, so 0xFF becomes 0xFF00.
    EXPECT_EQ(red.getRed(), 0xFF00);
    EXPECT_EQ(red.getBlue(), 0);
    // The high byte of each part is kept: 0x12 for red goes lowest, then 0x34, and 0x56 for blue
    // highest.
    EXPECT_EQ(FScriptObject::colorToScript(UColor(0x1200, 0x3400, 0x5600)), 0x563412);

    // Three of the four numbers are not enough, and the factory then makes an empty rectangle
    // instead of failing.
    IScriptObject* empty = make(USRect::descriptor, {integer(1), integer(2), integer(3)});
    EXPECT_EQ(property(empty, USRect::kWidth), 0);
    IScriptObject* rect = make(USRect::descriptor, {integer(5), integer(1), integer(9), integer(4)});
    AttributeVariant ten = integer(10);
    rect->setProperty(USRect::kWidth, ten);
    // The numbers are left 5, top 1, right 9 and bottom 4. Setting the width moves the right edge,
    // 5 + 10 = 15, and leaves the height at 4 - 1 = 3.
    EXPECT_EQ(property(rect, USRect::kRight), 15);
    EXPECT_EQ(property(rect, USRect::kHeight), 3);
    empty->release();
    rect->release();
}

TEST_F(ScriptObjects, BitmapSizesAreBoundedAndSectionsClipped)
{
    struct Size
    {
        // 64 bits wide like the script's integers, so that a size beyond 32 bits reaches the
        // factory whole.
        int64_t width, height;
        bool made;
    } sizes[] = {
        {16, 8, true},
        {kMaxScriptBitmapSide, 1, true},
        {kMaxScriptBitmapSide + 1, 1, false},
        {1, int64_t(1) << 33, false}, // would wrap to a small side as 32 bits
        {0, 5, false},
        {-4, 5, false},
    };
    for (const Size& s : sizes) {
        // A refused size gives null from the factory, so there is an object to release only in the
        // other case.
        IScriptObject* b = make(USBitmap::descriptor, {integer(s.width), integer(s.height), integer(32)});
        EXPECT_EQ(b != nullptr, s.made) << s.width << "x" << s.height;
        if (b)
            b->release();
    }

    IScriptObject* bitmap = make(USBitmap::descriptor, {integer(16), integer(8), integer(32)});
    ASSERT_NE(bitmap, nullptr);
    // Each row asks for an area of the 16 by 8 bitmap made above. The second, 10 to 40 by 4 to 90,
    // is cut to 10 to 16 by 4 to 8, which leaves 6 by 4. The third starts at -5 and is cut to
    // begin at 0, which leaves 3 by 2.
    struct Section
    {
        URect area;
        int64_t width, height; // 0: refused
    } sections[] = {
        {URect(2, 2, 6, 5), 4, 3},
        {URect(10, 4, 40, 90), 6, 4},  // clipped to the bitmap
        {URect(-5, -5, 3, 2), 3, 2},
        {URect(20, 0, 30, 8), 0, 0},   // wholly outside
        {URect(3, 3, 3, 9), 0, 0},     // empty
    };
    for (const Section& s : sections) {
        auto* area = new USRect(s.area);
        AttributeVariant record;
        record.type = scriptvalue::kObject;
        record.object = area->getScriptObject();
        ScriptArguments arguments{1, &record, nullptr};
        AttributeVariant out;
        const tresult r = bitmap->invoke(0, &arguments, out);
        // The call must succeed exactly for the rows that expect a width.
        EXPECT_EQ(r == 0, s.width != 0) << s.area.left << "," << s.area.top;
        if (r == 0) {
            auto* part = static_cast<IScriptObject*>(out.object);
            // A section is a new object handed over to the caller, which the owned flag marks.
            EXPECT_EQ(out.type, scriptvalue::kObject | scriptvalue::kOwned);
            EXPECT_EQ(property(part, 0), s.width);
            EXPECT_EQ(property(part, 1), s.height);
        }
        // The record only borrowed the rectangle. Clearing the type before the release keeps it
        // from referring to an object that is gone.
        record.type = 0;
        area->release();
    }
    bitmap->release();
}

// Builds a text argument. As with integers the type decides: the command cases below are refused
// when an integer stands where text belongs.
AttributeVariant text(const char* t)
{
    AttributeVariant r;
    r.type = scriptvalue::kText;
    r.string = t;
    return r;
}

// Kept outside the test because the hook is a plain function and cannot carry a reference to local
// data.
std::vector<std::string> commands;

// Notes whether a command was to be run or only asked about, and says yes to both, which the
// caller sees as a result of 1.
bool recordCommand(const char* category, const char* name, bool execute)
{
    commands.push_back(std::string(execute ? "run " : "ask ") + category + "/" + name);
    return true;
}

TEST_F(ScriptObjects, ApplicationCommandsAskOnlyWithAThirdArgumentOfZero)
{
    USApplication::setCommandHook(&recordCommand);
    USApplication app;
    // A third argument of 0 only asks; a missing one or a 1 runs the command. An empty name, a
    // name that is not text, or a missing name is refused before the hook is reached.
    struct Case
    {
        std::vector<AttributeVariant> arguments;
        tresult result;
        const char* command; // null: the hook is not called
    } cases[] = {
        {{text("Edit"), text("Copy"), integer(0)}, 0, "ask Edit/Copy"},
        {{text("Edit"), text("Copy")}, 0, "run Edit/Copy"},
        {{text("Edit"), text("Copy"), integer(1)}, 0, "run Edit/Copy"},
        {{text("Edit"), text("")}, 1, nullptr},
        {{text("Edit"), integer(3)}, 1, nullptr},
        {{text("Edit")}, 1, nullptr},
    };
    for (Case& c : cases) {
        commands.clear();
        ScriptArguments arguments{int32_t(c.arguments.size()), c.arguments.data(), nullptr};
        AttributeVariant out;
        EXPECT_EQ(app.invoke(0, &arguments, out), c.result);
        EXPECT_EQ(commands, c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{});
        if (c.result == 0)
            EXPECT_EQ(out.intValue, 1);
    }
    // The hook is held by the class and would otherwise go on recording in later tests.
    USApplication::setCommandHook(nullptr);
}

TEST_F(ScriptObjects, SkinBitmapsAreKeptByNameUntilTheSkinLoadsAgain)
{
    // This fixture sets up no wizard, so the test installs one of its own and puts the earlier one
    // back at the end.
    UIWizard* previous = UIWizard::getCurrent();
    UIWizard wizard;
    UIWizard::setCurrent(&wizard);
    auto* element = new UIBitmapElement;
    element->setName("pic");
    auto* image = new UDIBitmap(UPoint(3, 2), 32, nullptr);
    element->setBitmap(image);
    image->release();
    wizard.getDescription()->getResources()->insertChild(element);

    auto* skin = new USSkin;
    // Asks for a bitmap by name as a script would, and gives null if the call is refused.
    auto getBitmap = [skin](const char* name) -> IScriptObject* {
        AttributeVariant argument = text(name);
        ScriptArguments arguments{1, &argument, nullptr};
        AttributeVariant out;
        const tresult r = skin->invoke(USSkin::kGetBitmap, &arguments, out);
        argument.type = 0;
        if (r != 0)
            return nullptr;
        EXPECT_EQ(out.type, scriptvalue::kObject); // lent, not owned
        auto* object = static_cast<IScriptObject*>(out.object);
        // The object is only lent, so the result is emptied before it goes out of scope and leaves
        // the skin's reference alone.
        out.type = 0;
        return object;
    };
    IScriptObject* first = getBitmap("pic");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(property(first, 0), 3);
    // The same pointer again shows that the second request was answered from what the skin object
    // keeps.
    EXPECT_EQ(getBitmap("pic"), first);
    EXPECT_EQ(getBitmap("missing"), nullptr);
    // While this reference is held the address cannot be used for a new bitmap, so different
    // pointers do mean different objects.
    first->addRef(); // kept across the reload to tell the objects apart
    // Stands in for loading the skin again: the observers are told, and the kept bitmaps have to
    // be dropped.
    UIWizardObserver::notifyObservers();
    EXPECT_NE(getBitmap("pic"), first);
    first->release();
    skin->release();
    wizard.setDescription(nullptr);
    UIWizard::setCurrent(previous);
}

} // namespace scriptingtest
