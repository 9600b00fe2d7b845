// Kestrel's menus: the File and Help menus on the editor's window, shown by X,
// their entries following what the plug-in offers, and their commands reaching
// the host.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/StateDeadline.h"
#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/gui/controls/UAboutDialog.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UPlatformMenu.h"
#include "host/app/HostMidiInput.h"
#include "host/app/KestrelApplication.h"
#include "host/app/KestrelSetupDialog.h"
#include "host/app/HostSettings.h"
#include "framework/persistence/GHTMLBrowser.h"
#include "host/app/VstPlugEditorWind.h"
#include "host/framework/PStudio.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/host/app/FakeAsio.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace kestrelmenutest {

using namespace hosttest;

// Fontconfig and Pango keep their caches for the life of the process (the menus' titles).
namespace kestrelmenus {

// The application with a plug-in of the test's own in place of the one beside the program.
class MenuKestrel : public KestrelApplication
{
public:
    explicit MenuKestrel(const char* name) : KestrelApplication(name) {}
    // Keeps a bare pointer. The fixture owns the instance and passes null here before it releases
    // the application.
    void usePlugin(PluginInstance* instance) { plugin = instance; }
    void useMidiInput(HostMidiInput* input) { midiInput = input; }
};

// The step to run from a timer while a menu is open. A click on a menu title does not return until
// the menu closes, so whatever has to happen inside it must be set up beforehand.
std::function<void()> pendingStep;
void runPendingStep(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    // A timer repeats until it is killed, so it goes first and the step runs once. The step is
    // moved out before the call, so it could set the next one itself.
    platform::killTimer(nullptr, id);
    if (auto s = std::move(pendingStep))
        s();
}

platform::IPoint centreOf(const platform::IRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The pointer is moved first, so that the window below it is the right one when the button goes
// down.
void clickOn(platform::IPoint p)
{
    platform::injectMouseMove(p);
    platform::injectButton(1, true, p);
    platform::injectButton(1, false, p);
}

// The entries from top to bottom as a comparable list; a separator appears as "~-~".
std::vector<std::string> titles(UMenu* menu)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < menu->countEntries(); ++i)
        out.push_back(menu->getItem(i)->getTitle());
    return out;
}

// Builds as much of the application as the menus need, around a fake plug-in with an editor.
// SetUp() makes the application and its controller; open() adds the menus and the editor's window.
// A test sets what the fake plug-in offers before open(), since the entries depend on it, and then
// sends commands with command(), which go through the window like those of the native bar.
class KestrelMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        // Set before the instance is made, so that the plug-in has an editor from the start;
        // open() fails without an editor window.
        fake.effect.flags |= vst::effFlagsHasEditor;
        instance.reset(makeInstance(fake, "Fake"));
        // The process id and a running count give each application a name of its own, such as
        // "KestrelMenus4711x2", so that tests running side by side or one after another do not
        // share one.
        const std::string name = "KestrelMenus" + std::to_string(getpid()) + "x" + std::to_string(++runs);
        app = new MenuKestrel(name.c_str());
        // The controller is looked up after the application has been made and is not owned here.
        controller = UController::getInstance();
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override
    {
        // The order matters: the editor closes while its plug-in and the application still exist,
        // the application forgets the plug-in before it is released, and the instance is deleted
        // after that. The window system is reset last, when no window is in use any more.
        closePluginEditor(instance.get());
        app->usePlugin(nullptr);
        app->release();
        instance.reset();
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    // The start-up's part that builds the menus and opens the editor's window.
    void open()
    {
        CmObject* bar = app->createMenuBar();
        ASSERT_TRUE(bar && bar->isTypeOf("UMenuBar"));
        // The controller gets the bar before the editor opens, because the editor's window takes
        // it over from there.
        controller->setMenuBar(static_cast<UMenuBar*>(bar));
        app->usePlugin(instance.get());
        ASSERT_TRUE(openPluginEditor(nullptr, instance.get()));
        // These two add entries according to what the plug-in offers, so they come after
        // usePlugin().
        app->buildHelpMenu();
        app->addDefaultBankItem();
        window = instance->editorWindow;
        ASSERT_NE(window, nullptr);
    }
    void pump()
    {
        // PM_NOREMOVE leaves the message in the queue for processMessage() to take. The loop ends
        // when the queue is empty, so messages posted by a handler are dealt with as well.
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    void command(int32_t tag)
    {
        // Looks the tag up in the File menu and then in the Help menu. The window is sent the
        // entry's native id, not the tag, just as a native menu would do it. The pump afterwards
        // handles what the command posted.
        UMenuItem* item = controller->getMenuBar()->getMenu(0)->findItem(tag);
        if (!item)
            item = controller->getMenuBar()->getHelpMenu()->findItem(tag);
        ASSERT_NE(item, nullptr) << tag;
        platform::sendMessage(window->getHandle(), platform::WM_COMMAND, platform::WParam(item->getNativeID()), 0);
        pump();
    }

    testsupport::TempHome home;
    static inline int runs = 0;
    FakeEffect fake{2, true};
    std::unique_ptr<PluginInstance> instance;
    MenuKestrel* app = nullptr;
    UController* controller = nullptr;
    VstPlugEditorWind* window = nullptr;
};

TEST_F(KestrelMenus, APlugInThatOffersNothingGetsTheWebPagesResetMidiAndQuitOnly)
{
    open();
    UMenuBar* bar = controller->getMenuBar();
    UMenu* file = bar->getMenu(0);
    // The fake plug-in's vendorYes is empty here, so "Save as Default Bank" is missing from this
    // menu, and "Help..." and the About entry from the next.
    EXPECT_EQ(titles(file),
              (std::vector<std::string>{"Preferences...", "~-~", "Save Program...", "Load Program...", "Save Bank...",
                                        "Load Bank...", "~-~", "Reset MIDI", "~-~", "Quit"}));
    EXPECT_TRUE(file->getFlags() & 0x40);
    EXPECT_EQ(titles(bar->getHelpMenu()),
              (std::vector<std::string>{"Quillmark Home Page", "Users Forum", "Product Updates"}));
    EXPECT_STREQ(file->findItem(UApplication::kCommandQuit)->getName(), "quit item");
    struct Shortcut
    {
        int32_t tag;
        int32_t key; // 0: none
    };
    EXPECT_STREQ(file->findItem(KestrelApplication::kTagPreferences)->getName(), "preferences item");
    for (const Shortcut& s : {Shortcut{KestrelApplication::kTagPreferences, UKeyCode(0, 40, kModifierCtrl).toInt()},
                              Shortcut{KestrelApplication::kTagSaveProgram, UKeyCode('S', 163, kModifierCtrl).toInt()},
                              Shortcut{KestrelApplication::kTagLoadProgram, UKeyCode('O', 159, kModifierCtrl).toInt()},
                              Shortcut{KestrelApplication::kTagSaveBank, 0}, Shortcut{KestrelApplication::kTagLoadBank, 0},
                              Shortcut{KestrelApplication::kTagResetMidi, UKeyCode('R', 162, kModifierCtrl).toInt()},
                              Shortcut{UApplication::kCommandQuit, UKeyCode('Q', 161, kModifierCtrl).toInt()}}) {
        UMenuItem* item = file->findItem(s.tag);
        ASSERT_NE(item, nullptr) << s.tag;
        UKeyCode key;
        // For an item without a shortcut getKey() returns false. That reads as 0, the table's mark
        // for none, so a shortcut added by mistake fails too.
        EXPECT_EQ(item->getKey(key) ? key.toInt() : 0, s.key) << s.tag;
    }
}

TEST_F(KestrelMenus, ProgramAndBankFilesGoThroughTheFileSelector)
{
    open();
    // The name typed into the selector's field, then Return; or Cancel.
    auto typed = [](const std::string& path) {
        // The step is queued before the command that opens the dialog, since that command returns
        // only when the dialog has closed. The path is captured by value because typed() has
        // returned by the time the step runs.
        dialogtest::drive({[path] {
            using namespace dialogtest;
            WindowHandle field = fileDialogControl(currentCommonDialog(), kFileNameField);
            setFocus(field);
            // The field may come up with a name already in it. One backspace for each byte empties
            // it, so that the typed path stands alone.
            for (size_t i = getWindowText(field).size(); i > 0; --i)
                key(VK_BACK);
            type(path);
            key(VK_RETURN);
        }});
    };
    const std::string program = home.path() + "/mine.fxp", bank = home.path() + "/mine.fxb";
    // 0.25 is what both files hold. The value is changed to 0.75 before each load, so its return
    // proves that this very file was read. These fractions are exact in binary and can be compared
    // with ==.
    fake.params[0][1] = 0.25f;
    typed(program);
    EXPECT_EQ(app->fileCommand(KestrelApplication::kTagSaveProgram), 1);
    typed(bank);
    EXPECT_EQ(app->fileCommand(KestrelApplication::kTagSaveBank), 1);
    ASSERT_TRUE(std::filesystem::exists(program));
    ASSERT_TRUE(std::filesystem::exists(bank));

    fake.params[0][1] = 0.75f;
    typed(program);
    EXPECT_EQ(app->fileCommand(KestrelApplication::kTagLoadProgram), 1);
    EXPECT_EQ(fake.params[0][1], 0.25f);
    fake.params[0][1] = 0.75f;
    typed(bank);
    EXPECT_EQ(app->fileCommand(KestrelApplication::kTagLoadBank), 1);
    EXPECT_EQ(fake.params[0][1], 0.25f);

    // Nothing chosen: nothing read.
    fake.params[0][1] = 0.5f;
    // Cancel makes the command return 0, and the parameter keeps its 0.5 instead of the 0.25 in
    // the file.
    dialogtest::drive({[] { dialogtest::clickControl(platform::IDCANCEL); }});
    EXPECT_EQ(app->fileCommand(KestrelApplication::kTagLoadProgram), 0);
    EXPECT_EQ(fake.params[0][1], 0.5f);
}

TEST_F(KestrelMenus, AboutShowsTheHostsBoxWithThePluginsNameOnItsBottomLine)
{
    fake.vendorYes = {fourCC("?Abo")}; // the entry, but no box of the plug-in's own
    open();
    std::string bottom;
    int32_t gap = -1;
    bool opened = false;
    platform::Bitmap shown;
    // Runs while the box is open inside command(). The locals may be captured by reference because
    // command() returns before they go out of scope.
    dialogtest::drive({[&] {
        UAboutDialog* box = app->getAboutBox();
        // Without a box the step leaves `opened` false, and the expectation after the command
        // reports it.
        if (!box)
            return;
        opened = true;
        // The host's line is recognised by its position: it is the view whose lower edge is the
        // box's own.
        for (UView* view : box->getSubViews())
            if (view->getSize().bottom == box->getHeight()) {
                bottom = view->getName().text();
                gap = view->getSize().getHeight();
            }
        // The picture is taken before the click, which closes the box.
        shown = xscreenshot::shown(box->getHandle(), platform::pumpPending);
        dialogtest::clickWindow(box->getHandle());
    }});
    command(UApplication::kCommandAbout);
    EXPECT_TRUE(opened);
    // The host's line as X shows it (the box's middle names this run's application).
    ASSERT_GT(shown.height(), 25);
    // Copies the lowest 25 rows: from a box 200 high, row 0 of `line` is row 175. The assertion
    // before it keeps the source row from going negative. The top byte is set so that each pixel
    // is opaque.
    platform::Bitmap line(shown.width(), 25);
    for (int32_t y = 0; y < 25; ++y)
        for (int32_t x = 0; x < shown.width(); ++x)
            line.at(x, y) = 0xFF000000 | shown.at(x, shown.height() - 25 + y);
    fieldtest::matchReferencePicture(line, "about-line.png", line.at(2, 2) & 0xFFFFFF, "tests/fixtures/host");
    EXPECT_EQ(bottom, "Fake");
    EXPECT_EQ(gap, 25);
    // The click closed the box, and the application no longer points to it.
    EXPECT_EQ(app->getAboutBox(), nullptr);
}

TEST_F(KestrelMenus, ResetMidiSendsTheControllerResetsOfEveryChannelToThePlugin)
{
    open();
    command(KestrelApplication::kTagResetMidi); // no MIDI input yet: nothing happens
    auto* input = new HostMidiInput;
    app->useMidiInput(input);
    command(KestrelApplication::kTagResetMidi);
    std::vector<uint8_t> storage(sizeof(vst::VstEvents) + sizeof(vst::VstEvent*) * 4096);
    std::vector<vst::VstMidiEvent> records(4096);
    auto* list = reinterpret_cast<vst::VstEvents*>(storage.data());
    for (size_t i = 0; i < records.size(); ++i)
        list->at(i) = reinterpret_cast<vst::VstEvent*>(&records[i]);
    // 16 channels with 7 messages each make 112. The command sent before there was an input adds
    // nothing to that.
    ASSERT_EQ(input->fillVstEvents(list, 0, 4096, {HostMidiInput::clockNow(), 64, 44100.0}), 112);
    // The seven messages of channel 0 and the first of channel 1, which shows that the channels
    // follow one another whole. The pitch bend 0xE0 0 64 is the centre: 64 * 128 + 0 = 8192.
    const uint8_t first[][3] = {{0xB0, 1, 0}, {0xB0, 2, 0}, {0xB0, 64, 0}, {0xB0, 121, 0},
                                {0xB0, 123, 0}, {0xD0, 0, 127}, {0xE0, 0, 64}, {0xB1, 1, 0}};
    for (size_t i = 0; i < std::size(first); ++i) {
        EXPECT_EQ(uint8_t(records[i].midiData[0]), first[i][0]) << i;
        EXPECT_EQ(uint8_t(records[i].midiData[1]), first[i][1]) << i;
        EXPECT_EQ(uint8_t(records[i].midiData[2]), first[i][2]) << i;
        EXPECT_EQ(records[i].deltaFrames, 0);
    }
    // Index 111 is 15 * 7 + 6, the seventh message of the last channel: its pitch bend, 0xE0 + 15.
    EXPECT_EQ(uint8_t(records[111].midiData[0]), 0xEF);
}

TEST_F(KestrelMenus, TheEditorsWindowShowsTheBarAndItsCommandsReachTheHost)
{
    // Set before open(), which builds the menus from these answers. They bring "Save as Default
    // Bank", "Help..." and "About Fake" into the lists below.
    fake.vendorYes = {fourCC("?Hel"), fourCC("?Abo"), fourCC("?ADB"), fourCC("SAbo"), fourCC("SADB")};
    open();
    UMenuBar* bar = controller->getMenuBar();
    EXPECT_EQ(titles(bar->getMenu(0)),
              (std::vector<std::string>{"Preferences...", "~-~", "Save Program...", "Load Program...", "Save Bank...",
                                        "Save as Default Bank", "Load Bank...", "~-~", "Reset MIDI", "~-~", "Quit"}));
    EXPECT_EQ(titles(bar->getHelpMenu()), (std::vector<std::string>{"Help...", "~-~", "Quillmark Home Page",
                                                                     "Users Forum", "Product Updates", "~-~",
                                                                     "About Fake"}));
    EXPECT_STREQ(bar->getHelpMenu()->findItem(UApplication::kCommandAbout)->getName(), "about item");

    // The bar moved onto the editor's window, which grew by it: the editor keeps its size.
    EXPECT_EQ(window->getMenu(), bar);
    ASSERT_NE(bar->getNativeBar(), nullptr);
    const auto* native = static_cast<UWin32Menu*>(bar->getNativeBar());
    EXPECT_EQ(platform::getMenu(window->getHandle()), native->getHandle());
    // A bar hangs on one window at a time, so the frame window must have given it up.
    EXPECT_EQ(platform::getMenu(controller->getFrameWindowHandle()), nullptr);
    const platform::IRect client = platform::getClientRect(window->getHandle());
    // The client area leaves out the menu bar, so 300 by 200 is the editor's full size with the
    // bar above it.
    EXPECT_EQ(client.right - client.left, 300);
    EXPECT_EQ(client.bottom - client.top, 200);
    // File at position 0 and Help at 1; the ampersand in the title marks its access key.
    ASSERT_EQ(platform::getMenuItemCount(native->getHandle()), 2);
    platform::MenuItemInfo info;
    platform::getMenuItemInfo(native->getHandle(), 1, info);
    EXPECT_EQ(info.text, "&Help");

    // Compares the pixels with those the X server holds, read over a second connection. Without a
    // display this part is skipped.
    if (Display* display = XOpenDisplay(nullptr)) {
        // What X shows of the bar is what the window system drew, and it holds the titles' text.
        platform::WindowHandle strip = platform::menuBarWindow(window->getHandle());
        ASSERT_TRUE(strip);
        // Starts as a text so that the loop is entered, and so that the check after it fails if X
        // never delivers an image.
        std::string difference = "no image";
        size_t colours = 0;
        // Drawing reaches the X server with some delay, so the comparison is repeated until the
        // pictures agree or the time is up.
        for (const statedeadline::Deadline limit; !limit.passed() && !difference.empty();) {
            platform::pumpPending();
            XSync(display, False);
            const platform::Bitmap kept = platform::readPixels(strip);
            XImage* image = XGetImage(display, Window(platform::nativeWindow(strip)), 0, 0, unsigned(kept.width()),
                                      unsigned(kept.height()), AllPlanes, ZPixmap);
            if (!image) {
                usleep(10000);
                continue;
            }
            difference.clear();
            std::vector<uint32_t> seen;
            for (int32_t y = 0; y < kept.height(); ++y)
                for (int32_t x = 0; x < kept.width(); ++x) {
                    // The top byte is masked off on both sides, since it carries no colour and may
                    // differ.
                    const uint32_t shown = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
                    // Keeps the first difference alone, so a failure names one pixel, as in
                    // "differs at 12,3".
                    if (difference.empty() && shown != (kept.at(x, y) & 0xFFFFFF))
                        difference = "differs at " + std::to_string(x) + "," + std::to_string(y);
                    // Counts the distinct colours. An empty bar could match the kept picture too,
                    // but it would have a single colour; text needs at least two.
                    if (std::find(seen.begin(), seen.end(), shown) == seen.end())
                        seen.push_back(shown);
                }
            colours = seen.size();
            XDestroyImage(image);
            if (!difference.empty())
                usleep(10000);
        }
        EXPECT_EQ(difference, "");
        EXPECT_GE(colours, 2u) << "the bar shows no titles";
        XCloseDisplay(display);
    }

    // Commands through the window's procedure, as the native bar sends them.
    fake.vendorCalls.clear();
    command(KestrelApplication::kTagSaveDefaultBank);
    command(UApplication::kCommandAbout);
    command(KestrelApplication::kTagHelp);
    EXPECT_EQ(fake.vendorCalls, (std::vector<int32_t>{fourCC("SADB"), fourCC("SAbo"), fourCC("SHel")}));

    // Chosen with the mouse: the Help title, then the About entry.
    fake.vendorCalls.clear();
    platform::IRect helpTitle{};
    ASSERT_TRUE(platform::getMenuBarItemRect(window->getHandle(), 1, helpTitle));
    // Set up and timed before the click on the title, which then runs the menu's own loop. The
    // timer fires inside that loop, when the menu is open and its entries have places on the
    // screen. The entry is found by its tag, so its position may change.
    pendingStep = [&] {
        UMenu* help = bar->getHelpMenu();
        platform::IRect entry{};
        ASSERT_TRUE(platform::getMenuItemRect(static_cast<UWin32Menu*>(help->getNativeMenu())->getHandle(),
                                              help->indexOfItem(help->findItem(UApplication::kCommandAbout)), entry));
        clickOn(centreOf(entry));
    };
    platform::setTimer(nullptr, 0, 10, runPendingStep);
    clickOn(centreOf(helpTitle));
    pump();
    // One call and no more: the click chose the About entry once and no other entry.
    EXPECT_EQ(fake.vendorCalls, (std::vector<int32_t>{fourCC("SAbo")}));

    // Quit asks once (headless: the default answer, Quit) and ends the loop.
    EXPECT_FALSE(controller->isQuitting());
    command(UApplication::kCommandQuit);
    EXPECT_TRUE(controller->isQuitting());
}

TEST_F(KestrelMenus, PreferencesOpenOnceFromTheMenuAndFromTheCommand)
{
    open();
    ASSERT_TRUE(KestrelSetupDialog::registerDescription());
    command(KestrelApplication::kTagPreferences);
    // The dialog does not block: command() has returned while it is still open. That is what lets
    // the second command meet the same dialog.
    KestrelSetupDialog* dialog = app->getSetupDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->getSubViews().empty());
    command(KestrelApplication::kTagPreferences);
    EXPECT_EQ(app->getSetupDialog(), dialog);
    dialog->close();
    // The application forgets the dialog once the messages of its closing have been handled.
    pump();
    EXPECT_EQ(app->getSetupDialog(), nullptr);
    // The first start fires the command; the application opens the dialog.
    GCommand* preferences = GCommandManager::getGlobal()->findCommand("File", "Preferences");
    ASSERT_NE(preferences, nullptr);
    // Fires the command by its category and name, without any menu, and must lead to the same
    // dialog.
    preferences->fire(0);
    pump();
    ASSERT_NE(app->getSetupDialog(), nullptr);
    app->getSetupDialog()->close();
}

// Makes a panel's view on demand, here a plain one of 120 by 80. The view comes into being when
// the panel is opened, which the test uses to tell an open panel from a closed one.
UView* makeStripTestPanel(void*, PDevicePanel*, bool) { return new UView(URect(0, 0, 120, 80), FString("Mixer")); }

TEST_F(KestrelMenus, AKeyBoundToShowPanelsShowsTheDevicesStrip)
{
    // The scheme of the system's metrics the buttons take their size from.
    ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
    auto* scheme = new UScheme;
    scheme->loadSystemMetrics();
    UScheme::setDefault(scheme);
    scheme->release();
    open();
    PStudio* studio = getStudio();
    ASSERT_NE(studio, nullptr);
    for (const char* name : {"Mixer", "Transport Panel"}) {
        auto* panel = new PDevicePanel(name, &makeStripTestPanel, nullptr);
        studio->addDevicePanel(panel);
        // Gives up the test's own reference; the studio keeps the panel, which is asked for again
        // by index below.
        panel->release();
    }
    GCommandManager* commands = GCommandManager::getGlobal();
    ASSERT_NE(commands->findCommand("Devices", "Show Panels"), nullptr);
    // kF1 + 4 is F5, the same key that is injected below as VK_F1 + 4.
    ASSERT_TRUE(commands->addKeyCommand("Devices", "Show Panels", UKeyCode(0, UKeyCode::kF1 + 4, 0)));
    // The plug-in must turn the key down, as it sits in the focused window and would otherwise use
    // it up before the host's commands see it.
    fake.takesKeys = false;
    controller->setMainObject(app);
    platform::setFocus(window->getHandle());
    platform::injectKey(platform::VK_F1 + 4, true);
    pump();
    platform::injectKey(platform::VK_F1 + 4, false);
    pump();
    UWindow* strip = studio->getPanelStrip();
    ASSERT_NE(strip, nullptr) << "the key reached no strip";
    // Whole at the screen's right edge, 100 below its top.
    const URect& screen = controller->getDesktop()->getScreenRect();
    EXPECT_EQ(strip->getSize().right, screen.right);
    EXPECT_EQ(strip->getSize().top, screen.top + 100);
    const platform::Bitmap shown = xscreenshot::shown(strip->getHandle(), [this] { pump(); });
    fieldtest::matchReferencePicture(shown, "panel-strip.png", shown.at(1, 1) & 0xFFFFFF, "tests/fixtures/host");
    // Each button opens its panel.
    std::vector<UView*> buttons;
    // The buttons lie two levels down: the strip holds a frame, the frame a column, and the column
    // the buttons.
    for (UView* frame : strip->getSubViews())
        for (UView* column : frame->getSubViews())
            buttons = column->getSubViews();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->getWidth(), buttons[1]->getWidth());
    // Acts as a press of the second button: the strip tells its buttons apart by their value.
    // Panel 1, the "Transport Panel", has a view from then on.
    strip->update(static_cast<UControl*>(buttons[1])->getValue(), kChanged);
    EXPECT_NE(studio->getPanel(1)->getView(), nullptr);
    // The windows are closed and their messages handled before the scheme and the shared bitmap
    // go, since they use both for drawing.
    if (UDesktop* desktop = controller->getDesktop())
        desktop->closeAll();
    pump();
    UScheme::setDefault(nullptr);
    UOffscreen::releaseSharedOffscreenBitmap();
}

TEST_F(KestrelMenus, TheWebPagesOpenThroughTheUrlOpenerAtTheirStoredAddresses)
{
    // Takes the place of the opener that would start a browser. It notes each address and returns
    // true, as if the page had opened.
    struct Recorder : IUrlOpener
    {
        bool openUrl(const char* url) override
        {
            urls.emplace_back(url);
            return true;
        }
        std::vector<std::string> urls;
    } recorder;
    open();
    ASSERT_NE(app->getUrlOpener(), nullptr);
    app->getUrlOpener()->setUrlOpener(&recorder);
    // Stored after open(), so the address must be read when the command runs. The home page has
    // nothing stored here and falls back to its built-in address.
    ASSERT_TRUE(HostSettings::setString("Kestrel", "UsersForumURL", "https://example.org/forum"));
    command(KestrelApplication::kTagHomePage);
    command(KestrelApplication::kTagUsersForum);
    EXPECT_EQ(recorder.urls, (std::vector<std::string>{"https://www.quillmark.com/", "https://example.org/forum"}));
    // The recorder is a local of this test, so the application must let go of it before the test
    // returns.
    app->getUrlOpener()->setUrlOpener(nullptr);
}

} // namespace kestrelmenus

} // namespace kestrelmenutest
