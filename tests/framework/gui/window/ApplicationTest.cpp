/*
 * Takes an application object through construction, start-up, its message loop, quitting and
 * deletion, and checks the controller, menus, frame window and kept registry record along the way.
 * Construction brings up the controller and its frame; startup() then runs the initializer hooks,
 * opens the document from the command line and enters the loop; deletion takes the controller down
 * again. Hooks, application and window controller append to one shared list, so a test can compare
 * the order of events in one go. The fixture gives each test its own application name, because
 * settings and data folder are filed under it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/core/FInitializer.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UPlatformMenu.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"

namespace {

// Log shared by the hooks, TestApplication and Keeper. Tests compare it as a whole vector, so an
// extra, missing or swapped entry fails. It outlives a single test, which is why SetUp clears it.
std::vector<std::string> steps;

class TestApplication : public UApplication
{
public:
    int32_t quitQuestions = 0;
    TestApplication(int32_t mode, const char* name) : UApplication(mode, name, false) {}
    // Counts before it answers, so the first call sees 1 and refuses while later calls agree. One
    // refusal is enough to show that the loop goes on after a no.
    bool canQuit() override
    {
        ++quitQuestions;
        steps.push_back("may quit? " + std::string(quitQuestions == 1 ? "no" : "yes"));
        return quitQuestions > 1;
    }
    // Logs the path as the framework parsed it and opens nothing, so the tests need no real files.
    // The quotes in the entry make an empty path visible as open ''.
    bool openDocument(const FPath& path, CmObject*) override
    {
        FString text;
        path.getFullPath(text);
        steps.push_back(std::string("open '") + text.text() + "'");
        return true;
    }
};

// Refuses the first close request of its window.
class Keeper : public FController
{
public:
    // Goes down with each close request: at 1 the answer is -1 (refuse) and the value becomes 0;
    // from then on the answer is 0 (may close), even as the value sinks below zero.
    int32_t refusals = 1;
    UValue* getParameter(const char*) override { return nullptr; }
    int32_t notify(FMessage& m) override
    {
        if (!m.isNamed("MsgCloseRequest"))
            return 0;
        // Must log before the return line lowers the counter, or the text would not match the
        // answer given.
        steps.push_back(refusals > 0 ? "window refuses" : "window closes");
        return refusals-- > 0 ? -1 : 0;
    }
};

// Asks the application to quit each time its timer fires.
class Quitter : public CmObject
{
public:
    UApplication* application = nullptr;
    bool barShown = false; // the main bar on the frame while the loop ran
    int32_t notify(FMessage& m) override
    {
        if (!m.isNamed("Timer"))
            return 0;
        // Looked up here because the bar is on the frame only while the loop runs; the test finds
        // it detached after startup() returns. Comparing handles shows that the frame carries this
        // very bar and not just some menu.
        if (UController* c = UController::getInstance(); c && c->getMenuBar() && c->getMenuBar()->getNativeBar())
            barShown = platform::getMenu(c->getFrameWindowHandle()) ==
                       static_cast<UWin32Menu*>(c->getMenuBar()->getNativeBar())->getHandle();
        FMessage quit("MenuSelect");
        quit.setIntAttribute("Tag", UApplication::kCommandQuit);
        // Delivered directly, not posted, so the answer is known before the timer call returns. A
        // refusal needs no extra handling: the timer keeps running and the next tick asks again.
        application->notify(quit);
        return 1;
    }
};

bool pre()
{
    steps.push_back("pre-initializers");
    return true;
}
bool init()
{
    steps.push_back("initializers");
    return true;
}
bool post()
{
    steps.push_back("post-initializers");
    return true;
}

class Application : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        steps.clear();
        // The process id keeps parallel test processes apart, the counter keeps tests of one
        // process apart. The x between them prevents mix-ups: process 12, run 3 gives 12x3, while
        // process 1, run 23 gives 1x23.
        name = "AppTest" + std::to_string(getpid()) + "x" + std::to_string(++runs);
    }
    void TearDown() override
    {
        // The command line is static and would otherwise reach the application of the next test,
        // which would then try to open that document.
        UController::setCommandLine(nullptr);
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    // As a member it exists before SetUp and goes after TearDown, so the user's folder is the
    // temporary one for as long as a test's application lives.
    testsupport::TempHome home;
    std::string name;
    // Static because the test framework makes a new fixture object for each test; an ordinary
    // member would start at 0 every time and repeat the name.
    static inline int runs = 0;
};

TEST_F(Application, StartsRunsUntilEveryoneAgreesToQuitAndTearsDown)
{
    FPreInitializer preHook(pre, "test pre");
    FInitializer initHook(init, "test init");
    FPostInitializer postHook(post, "test post");
    // Windows paint through the shared offscreen without the program making it.
    UOffscreen::releaseSharedOffscreenBitmap();
    // Static so that the hook below can write to it: the lambda captures nothing, and a plain
    // local would be out of its reach.
    static platform::IRect offscreenAtStart;
    // Only the first application of this test process finds the program's own start-up hooks.
    const bool programHooks = FInitializer::isListed("UOffscreen");
    FInitializer offscreenHook(
        [] {
            // With no shared bitmap the rectangle stays all zero. The comparison after the loop is
            // therefore made only when the program's own hook was listed.
            if (const platform::Bitmap* b = UOffscreen::getSharedBitmap())
                offscreenAtStart = b->bounds();
            return true;
        },
        "test offscreen", "UOffscreen");
    // The quotes hold a path with a blank in it and a flag follows. Only the text between the
    // quotes may arrive in openDocument, as the expected steps show.
    UController::setCommandLine("\"/songs/first song.fxb\" --flag");
    // On the heap because the test has to delete it in mid-test and then check that the singletons
    // are gone.
    auto* app = new TestApplication(UController::kWindowMode, name.c_str());
    UController* controller = UController::getInstance();
    ASSERT_TRUE(controller);
    EXPECT_EQ(UApplication::getInstance(), app);
    EXPECT_FALSE(app->isStopped());
    // The GUI started with the application: a hidden frame with the idle timer.
    ASSERT_TRUE(controller->getFrameWindowHandle());
    EXPECT_FALSE(platform::isVisible(controller->getFrameWindowHandle()));
    // Application data belong to the user, never beside the program.
    const std::string data = UController::getApplicationDataFolder().text();
    EXPECT_EQ(data, home.path() + "/" + name);
    struct stat info{};
    EXPECT_EQ(stat(data.c_str(), &info), 0);
    // rfind with position 0 can match only at the very start, so a result other than 0 means that
    // the data folder does not lie under the module's path.
    EXPECT_NE(data.rfind(UController::getModulePath().text(), 0), 0u);

    auto* window = new UWindow(URect(20, 40, 220, 140), UWindow::kTitle, FString("doc"));
    Keeper keeper;
    window->setController(&keeper);
    window->show();
    controller->getDesktop()->addChildWindow(window); // attached: asked before the program ends
    Quitter quitter;
    quitter.application = app;
    // The quitter is a local object, so the timer is stopped by hand once the loop has ended, well
    // before the quitter goes out of scope.
    UTimer* timer = controller->startTimer(&quitter, 0, 50);
    // The first quit also comes as a posted message, delivered after the first native one.
    auto* menu = new FMessage("MenuSelect");
    menu->setIntAttribute("Tag", UApplication::kCommandQuit);
    FMessenger::getInstance()->postMessage(app, menu);

    EXPECT_TRUE(app->startup());
    controller->stopTimer(timer);
    // Start-up handed the File and Edit menus' bar to the controller, shown while the loop ran.
    ASSERT_NE(controller->getMenuBar(), nullptr);
    EXPECT_EQ(controller->getMenuBar()->getMenu(0), app->getFileMenu());
    EXPECT_TRUE(quitter.barShown);
    EXPECT_FALSE(controller->getMenuBar()->getFlags() & UMenuBar::kAttached);
    EXPECT_EQ(app->getMenuItem(UApplication::kCommandAbout), nullptr) << "no help menu";
    // The five quit questions fall into three rounds. The first ends with the application's no.
    // The second gets two yes answers and then the window's refusal. The third gets two yes
    // answers again and the window closes, which ends the loop.
    EXPECT_EQ(steps, (std::vector<std::string>{"pre-initializers", "initializers", "post-initializers",
                                                "open '/songs/first song.fxb'", "may quit? no", "may quit? yes",
                                                "may quit? yes", "window refuses", "may quit? yes", "may quit? yes",
                                                "window closes"}));
    // The test never closes its window itself; an empty desktop shows that the agreed quit did.
    EXPECT_EQ(controller->getDesktop()->countWindows(), 0);

    const platform::Monitor screen = platform::getMonitors().front();
    if (programHooks) {
        // Bitmap bounds are compared with the monitor's width and height, not its right and
        // bottom, because a monitor's rectangle need not start at 0, 0.
        EXPECT_EQ(offscreenAtStart.right, screen.rect.right - screen.rect.left);
        EXPECT_EQ(offscreenAtStart.bottom, screen.rect.bottom - screen.rect.top);
    }

    // From here on app and controller point to deleted objects, so the checks go through the
    // static getters only.
    delete app;
    EXPECT_EQ(UApplication::getInstance(), nullptr);
    EXPECT_EQ(UController::getInstance(), nullptr);
    EXPECT_EQ(UOffscreen::getSharedBitmap(), nullptr); // ended with the GUI
    // The frame's place is kept for the next start.
    platform::RegistryKey key;
    ASSERT_EQ(platform::Registry::openKey(platform::RegistryRoot::CurrentUser,
                                          std::string("Software\\Quillmark\\") + name, platform::kKeyQueryValue, key),
              0);
    std::vector<uint8_t> placement;
    uint32_t type = 0;
    EXPECT_EQ(platform::Registry::queryValue(key, "Framewindow", type, placement), 0);
    // Five 32-bit integers of 4 bytes each, the same layout that the kept-place test writes by
    // hand.
    EXPECT_EQ(placement.size(), 20u);
}

TEST_F(Application, ASecondStartsCommandLineOpensWithoutItsQuotes)
{
    // startup() is not called here. The documents arrive through notify() alone, without a running
    // loop.
    TestApplication app(UController::kFrameMode, name.c_str());
    struct Case
    {
        const char* line;
        // Null means that openDocument must not be called at all. That differs from a pair of
        // empty quotes, where it is called with an empty path and logs open ''.
        const char* opened;
    } cases[] = {
        {"  \"/songs/a b.fxp\"  ", "open '/songs/a b.fxp'"},
        {"/songs/plain.fxb", "open '/songs/plain.fxb'"},
        {"\"\"", "open ''"},
        {"", nullptr}, // a start without a command line names no document
    };
    for (const Case& c : cases) {
        steps.clear();
        FMessage twice("AppStartedTwice");
        twice.setStringAttribute("CommandLine", c.line);
        EXPECT_EQ(app.notify(twice), 1);
        EXPECT_EQ(steps, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}) << c.line;
    }
    // Through the frame window, as a second process hands it over.
    steps.clear();
    UController* controller = UController::getInstance();
    ASSERT_TRUE(controller->getFrameWindowHandle());
    // The window message carries only integers, so the text travels as an atom number that the
    // receiver turns back into a string.
    const uint32_t atom = platform::globalAddAtom("\"/songs/handed.fxb\"");
    platform::sendMessage(controller->getFrameWindowHandle(), UController::kHandOverMessage, atom, 0);
    // Can be checked without pumping because sendMessage returns only after the frame window has
    // handled the message.
    EXPECT_EQ(steps, (std::vector<std::string>{"open '/songs/handed.fxb'"}));
}

TEST_F(Application, AnswersItsOwnMenuCommandsAndCountsTimeUniquely)
{
    TestApplication app(UController::kWindowMode, name.c_str());
    // The first element names std::pair so that the list's type can be deduced; the bare braces
    // after it are converted to that type. Tag 16 is answered with 1 although no menu item carries
    // it.
    for (auto [tag, answer] : {std::pair{7, 1}, {16, 1}, {3, 0}, {0, 0}, {17, 0}}) {
        FMessage can("MenuCanSelect");
        can.setIntAttribute("Tag", tag);
        EXPECT_EQ(app.notify(can), answer) << tag;
    }
    EXPECT_EQ(app.getMenuItem(16), nullptr);
    EXPECT_EQ(std::string(app.getApplicationName().text()), name);
    EXPECT_EQ(std::string(UController::getApplicationName().text()), name);
    EXPECT_EQ(app.getIntProperty(), -1);
    UApplication::setDisplayName("Shown Name");
    EXPECT_EQ(std::string(app.getDisplayName().text()), "Shown Name");
    // Null drops the display name and the application name shows again. The setter is static, so
    // this also keeps the name from reaching later tests.
    UApplication::setDisplayName(nullptr);
    EXPECT_EQ(std::string(app.getDisplayName().text()), name);
    const uint32_t first = UApplication::uniqueTime();
    // Called at once after the first, when a plain clock reading could well be the same. The value
    // must still be strictly greater.
    const uint32_t second = UApplication::uniqueTime();
    EXPECT_GT(second, first);
}

TEST_F(Application, BuildsTheFileAndEditMenusWithTheirKeys)
{
    TestApplication app(UController::kWindowMode, name.c_str());
    EXPECT_EQ(app.getMenuItem(1), nullptr) << "no menus before the bar is built";
    // The test owns the returned bar and releases it at the end. A second call answers null, so
    // the first result must be kept.
    CmObject* bar = app.createMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isTypeOf("UMenuBar"));
    EXPECT_EQ(app.createMenuBar(), nullptr) << "built once";
    auto* file = static_cast<UMenu*>(app.getFileMenu());
    auto* edit = static_cast<UMenu*>(app.getEditMenu());
    ASSERT_TRUE(file && edit);
    EXPECT_STREQ(file->getTitle(), "File");
    EXPECT_EQ(file->countEntries(), 9);
    EXPECT_EQ(edit->countEntries(), 10);
    EXPECT_TRUE(edit->getFlags() & UMenuItem::kStaysEnabled);
    struct Row
    {
        int32_t command;
        const char* title;
        UKeyCode key;
        bool enabled;
    };
    // Builds the expected key from the letter's code and that code plus 80: N is 78, so the pair
    // is 78 and 158. Even Z gives 170, which still fits uint8_t.
    auto ctrl = [](char letter) { return UKeyCode(uint8_t(letter), uint8_t(letter + 80), kModifierCtrl); };
    const Row rows[] = {
        {1, "New", ctrl('N'), true},   {5, "Save As...", UKeyCode(), true},
        {7, "Quit", ctrl('Q'), true},  {8, "Undo", ctrl('Z'), false},
        {9, "Redo", ctrl('Y'), false}, {13, "Delete", UKeyCode(0, 22, 0), true},
        {15, "Select None", UKeyCode(), true},
    };
    for (const Row& r : rows) {
        auto* item = static_cast<UMenuItem*>(app.getMenuItem(r.command));
        ASSERT_NE(item, nullptr) << r.command;
        EXPECT_STREQ(item->getTitle(), r.title);
        UKeyCode key;
        item->getKey(key);
        // Compared as integers, so character, key code and modifiers count together. An empty key
        // stands for an item without a shortcut.
        EXPECT_EQ(key.toInt(), r.key.toInt()) << r.title;
        EXPECT_EQ(item->isEnabled(), r.enabled) << r.title;
        EXPECT_EQ(item->getTarget(), &app);
    }
    EXPECT_STREQ(static_cast<UMenuItem*>(app.getMenuItem(7))->getName(), "quit item");
    // The bar performs the shortcuts from the keys as the controller makes them of key presses.
    for (int32_t vk : {'S', 'A'}) {
        UKeyCode pressed;
        ASSERT_TRUE(UController::translateKey(0, vk, pressed.character, pressed.code));
        // translateKey fills in only the character and the code, so the modifier is added by hand
        // before the bar looks for a match.
        pressed.modifiers = kModifierCtrl;
        EXPECT_TRUE(static_cast<UMenuBar*>(bar)->matchKey(pressed)) << "Ctrl+" << char(vk);
    }
    // Undo and Redo keep their own state: asking the application does not enable them.
    edit->canSelect();
    EXPECT_FALSE(static_cast<UMenuItem*>(app.getMenuItem(8))->isEnabled());
    EXPECT_EQ(app.getMenuItem(0), nullptr);
    EXPECT_EQ(app.getMenuItem(16), nullptr);
    bar->release();
}

} // namespace

namespace {

TEST_F(Application, TheFrameStartsWhereItWasKeptOrMaximizedOnAFirstStart)
{
    // A place kept from a monitor that is gone: the frame starts at 0, 0 with the kept size.
    {
        platform::RegistryKey key;
        ASSERT_EQ(platform::Registry::createKey(platform::RegistryRoot::CurrentUser,
                                                std::string("Software\\Quillmark\\") + name, platform::kKeyAllAccess,
                                                key),
                  0);
        // The second and third numbers are a position far off any usual screen, the last two the
        // width and height. The width returns below as 640 while the position falls back to 0, 0.
        const int32_t record[5] = {0, -5000, -4000, 640, 480};
        uint8_t bytes[20];
        // Copied as raw bytes in the machine's own order: 5 integers of 4 bytes fill the 20 bytes
        // exactly.
        std::memcpy(bytes, record, sizeof bytes);
        ASSERT_EQ(platform::Registry::setValue(key, "Framewindow", platform::kRegBinary, bytes, sizeof bytes), 0);
    }
    {
        // The inner scope ends this application before the second one is made, since both rely on
        // the single controller instance.
        TestApplication app(UController::kFrameMode, name.c_str());
        platform::WindowHandle frame = UController::getInstance()->getFrameWindowHandle();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(platform::isVisible(frame));
        EXPECT_FALSE(platform::isMaximized(frame));
        platform::IRect r = platform::getWindowRect(frame);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right - r.left, 640);
        // Closing the frame only asks the loop to end; the frame stays until shut-down.
        platform::sendMessage(frame, platform::WM_CLOSE, 0, 0);
        EXPECT_TRUE(UController::getInstance()->isQuitting());
        EXPECT_TRUE(platform::isWindow(frame));
    }
    platform::resetWindowSystem();
    // No record at all: shown maximized once the program asks for its frame.
    class LateFrame : public UApplication
    {
    public:
        // Passes true where TestApplication passes false. The frame is then created but stays
        // hidden until waitForSkin().
        explicit LateFrame(const char* n) : UApplication(UController::kFrameMode, n, true) {}
    } app((name + "new").c_str());
    platform::WindowHandle frame = UController::getInstance()->getFrameWindowHandle();
    EXPECT_FALSE(platform::isVisible(frame));
    app.waitForSkin();
    EXPECT_TRUE(platform::isVisible(frame));
    EXPECT_TRUE(platform::isMaximized(frame));
}

TEST_F(Application, APlugInStartsInsideItsHostEvenWhenTheClassesExistAlready)
{
    // The plug-in application saves and closes the process's settings pool when it goes: run it apart.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process and only its exit code comes back. Failed expectations in
    // there would not reach this test, so check() collects the names of failed conditions, prints
    // them to stderr and turns them into exit code 1.
    EXPECT_EXIT(
        {
            std::string failed;
            auto check = [&failed](bool ok, const char* what) {
                if (!ok)
                    failed += std::string(what) + "; ";
            };
            // An earlier instance in this process registered the frame class.
            UController::setApplicationName(name.c_str());
            check(platform::registerClass({name + "FrameWindowClass", platform::defWindowProc, 0, 0xFFFFFFFF}),
                  "class");
            FPreInitializer preHook(pre, "plug pre");
            FInitializer initHook(init, "plug init");
            FPostInitializer postHook(post, "plug post");
            {
                UPluginApplication app(name.c_str());
                UController* controller = UController::getInstance();
                check(controller && controller->getMode() == UController::kHostedMode, "hosted controller");
                check(!app.isStopped(), "started");
                check(controller && controller->getFrameWindowHandle() &&
                          !platform::isVisible(controller->getFrameWindowHandle()),
                      "hidden frame");
                check(app.startPlugin(), "startPlugin");
                check(steps == std::vector<std::string>{"pre-initializers", "initializers", "post-initializers"},
                      "hooks in order");
                check(controller && controller->getMainObject() == &app, "main object");
            }
            check(UController::getInstance() == nullptr, "controller gone");
            std::fprintf(stderr, "%s\n", failed.c_str());
            std::exit(failed.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// At namespace scope because the window procedure is a plain function and has no object to store
// its result in.
std::vector<std::string> handed;

// Plays the window of the instance that is already running: it turns the atom in wp back into text
// and leaves the rest to the default procedure.
platform::LResult firstInstance(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp)
{
    if (m == UController::kHandOverMessage)
        handed.push_back(platform::globalGetAtomName(uint32_t(wp)));
    return platform::defWindowProc(w, m, wp, lp);
}

TEST_F(Application, ASecondStartHandsOverItsCommandLineAndStopsBeforeItsLoop)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    handed.clear();
    platform::registerClass({"FirstInstance", firstInstance, 0, 0xFFFFFFFF});
    platform::WindowHandle first = platform::createWindow("FirstInstance", "", 0, 0, {0, 0, 10, 10}, nullptr);
    uintptr_t other = 0;
    // The claimed name has to be the application's frame class name, or the second start would not
    // notice the first and would run as usual.
    ASSERT_TRUE(platform::claimInstance(name + "FrameWindowClass", first, other));
    UController::setCommandLine("--open song.fxb");
    {
        TestApplication second(UController::kFrameMode, name.c_str());
        EXPECT_TRUE(second.isStopped());
        EXPECT_TRUE(UController::didStartFail());
        EXPECT_FALSE(second.startup()); // no loop runs
    }
    // The hand-over goes through the X server, in real time whatever the
    // test clock says; a loaded machine may take a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends as soon as something has arrived. When the time runs out the list is still empty and
    // the comparison below reports it.
    while (handed.empty() && std::chrono::steady_clock::now() < deadline) {
        platform::waitMessage(10);
        // Waiting alone does not call firstInstance; pending messages have to be dispatched before
        // the list can fill.
        platform::pumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(handed, (std::vector<std::string>{"--open song.fxb"}));
}

// An application ended before its start-up leaves the hooks to whoever starts
// the framework next: a sampler made later in the process needs the
// registries they fill (a program saved without them failed as out of memory).
TEST_F(Application, EndedBeforeItsStartUpLeavesTheStartUpHooksForTheNextStart)
{
    FPreInitializer preHook(pre, "test pre");
    FInitializer initHook(init, "test init");
    FPostInitializer postHook(post, "test post");
    // Made and deleted without startup(), so the hooks must still be listed and must not have
    // logged anything.
    delete new TestApplication(UController::kWindowMode, name.c_str());
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(FInitializer::isListed("test init"));
    EXPECT_TRUE(FPreInitializer::runAll());
    EXPECT_TRUE(FInitializer::runAll());
    EXPECT_TRUE(FPostInitializer::runAll());
    // One entry for each hook shows that the manual runs found them unused and ran each of them
    // once.
    EXPECT_EQ(steps, (std::vector<std::string>{"pre-initializers", "initializers", "post-initializers"}));
}

} // namespace
