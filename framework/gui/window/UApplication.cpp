/*
 * Brings a GUI program up around one controller, holds its process-wide state and takes it down
 * again. The constructor makes the controller; startup fills the scheme slots, runs the
 * pre-initializers and initializers, sets the menu bar and enters the controller's loop.
 * waitForSkin is a separate step that startup does not call: it runs the post-initializers, joins
 * the skin thread, shows the frame window and opens the command line's document. The hosted
 * variant has no loop of its own, so startPlugin goes through a shorter sequence and calls
 * waitForSkin itself. Other layers plug in through function pointers, which may be null and are
 * tested before use.
 */
#include "framework/gui/window/UApplication.h"

#include "framework/gui/window/CrashHandler.h"
#include "framework/gui/window/UScheme.h"

#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"

#include "framework/core/CmString.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "platform/gui/Window.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace {

UApplication* application = nullptr;
UController* controller = nullptr;
// These pointers belong to the process, not to an application object: the destructor leaves them
// set, so an application made later finds them still installed.
UApplication::WindowPlacementFactory windowPlacementFactory = nullptr;
void (*scriptShutdownHook)() = nullptr;
void (*messengerStopHook)() = nullptr;
UApplication::SkinLoadFunction skinLoadFunction = nullptr;
UApplication::LastSkinLoadFunction lastSkinLoadFunction = nullptr;

// The background skin load: the last skin, without alerts.
class SkinLoaderThread : public FThread
{
public:
    SkinLoaderThread(UApplication& application, std::atomic<int32_t>& state) : application(application), state(state) {}
    // The result is stored last, after the load is over, because waitForSkin polls the state and
    // takes anything but kSkinLoadRunning as the final answer.
    uint32_t run() override
    {
        state.store(UApplication::kSkinLoadRunning);
        state.store(application.loadLastSkin(false) ? UApplication::kSkinLoadSucceeded : UApplication::kSkinLoadFailed);
        return 0;
    }

private:
    UApplication& application;
    std::atomic<int32_t>& state;
};

// Shared by all application objects of the process. An empty displayName stands for "use name",
// and a lastUniqueTime of 0 means that no value has been handed out yet.
struct ApplicationTexts
{
    FString name{"Uninitialized"};
    FString version{"Uninitialized"};
    FString versionDetail;
    FString displayName;
    int32_t intProperty = -1;
    uint32_t splashTimeLimit = 8000;
    uint32_t lastUniqueTime = 0;
};

// Built at the first call, so the static setters such as setDisplayName work before an application
// exists, even while other global objects are being constructed.
ApplicationTexts& texts()
{
    static ApplicationTexts t;
    return t;
}

// For a start that failed: hooks still waiting in the lists must not run afterwards. A normal end
// leaves the lists alone; the destructor deletes only the terminators.
void dropStartupLists()
{
    FPreInitializer::deleteList();
    FInitializer::deleteList();
    FPostInitializer::deleteList();
}

// The folder part of a path, without its trailing slash except for the root: "/a/b" gives "/a",
// "/b" gives "/", and "b" or null gives an empty string.
std::string folderOf(const char* path)
{
    std::string text = path ? path : "";
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

// The name is passed on before the controller is made, so it is already set when the controller's
// constructor runs. A null or empty name becomes "Application". Virtual calls in here reach this
// class's own versions, not a subclass's.
UApplication::UApplication(int32_t mode, const char* name, bool show) : showFrame(show)
{
    guiThread = new FThread(); // stands for this thread; never started
    setApplicationName(name && *name ? name : "Application");
    application = this;
    controller = new UController(mode);
    if (controller->isQuitting())
        stopped = true; // the program runs already, or the GUI could not start
}

UApplication::~UApplication()
{
    // The global objects go in the reverse order of their making; the controller last of all.
    // Scripts' timers and views still need the controller while they go.
    if (skinLoader) {
        // The thread works on this object and its state member, so it has to end before either
        // goes. Normally waitForSkin has joined it already; this covers a start that was given up
        // before that.
        skinLoader->waitForEnd(-1);
        delete skinLoader;
        skinLoader = nullptr;
    }
    // The network messenger stops before the other global objects go; the
    // shut-down hook deletes it later.
    if (messengerStopHook)
        messengerStopHook();
    if (scriptShutdownHook)
        scriptShutdownHook();
    // Gives back the reference that createMenuBar took with addRef for the application itself.
    if (fileMenu)
        fileMenu->release();
    if (editMenu)
        editMenu->release();
    fileMenu = editMenu = nullptr;
    if (windowPlacement)
        windowPlacement->release();
    windowPlacement = nullptr;
    delete controller;
    controller = nullptr;
    UScheme::setCurrent(nullptr);
    UScheme::setMenu(nullptr);
    UScheme::setDialog(nullptr);
    UScheme::setDefault(nullptr);
    // Start-up hooks that never ran stay for whoever starts the framework
    // next (a plug-in's sampler in the same process needs its registries).
    FTerminator::deleteList();
    delete guiThread;
    guiThread = nullptr;
    // An application made after this one has put itself here, and its entry must survive.
    if (application == this)
        application = nullptr;
}

UApplication* UApplication::getInstance() { return application; }

// The caller gets the reference. startup keeps it in windowPlacement and the destructor releases
// it.
CmObject* UApplication::createWindowPlacement() { return windowPlacementFactory ? windowPlacementFactory() : nullptr; }

void UApplication::setWindowPlacementFactory(WindowPlacementFactory factory) { windowPlacementFactory = factory; }

void UApplication::setScriptShutdownHook(void (*hook)()) { scriptShutdownHook = hook; }
void UApplication::setMessengerStopHook(void (*hook)()) { messengerStopHook = hook; }

void UApplication::setSkinLoadFunctions(SkinLoadFunction load, LastSkinLoadFunction loadLast)
{
    skinLoadFunction = load;
    lastSkinLoadFunction = loadLast;
}

// False covers both cases: no skin layer has installed a loader, or its load failed.
bool UApplication::loadSkin(const FNPath& path, bool showErrors)
{
    return skinLoadFunction && skinLoadFunction(*this, path, showErrors);
}

bool UApplication::loadLastSkin(bool showErrors)
{
    return lastSkinLoadFunction && lastSkinLoadFunction(*this, showErrors);
}

// Does nothing while a loader exists. waitForSkin clears the pointer once the thread has ended,
// and only then can another load begin.
void UApplication::startSkinLoader()
{
    if (skinLoader)
        return;
    // Running before the thread runs: waitForSkin never finds the load not yet begun.
    skinLoaderState.store(kSkinLoadRunning);
    skinLoader = new SkinLoaderThread(*this, skinLoaderState);
    skinLoader->start(0, "FThread");
}

// One scheme serves all four slots, so a change made through one slot shows in the others until a
// slot is given a scheme of its own.
bool UApplication::createSchemes()
{
    auto* scheme = new UScheme();
    UScheme::setDefault(scheme);
    UScheme::setDialog(scheme);
    UScheme::setMenu(scheme);
    UScheme::setCurrent(scheme);
    scheme->release(); // the three slots hold it
    return true;
}

void UApplication::prepareSchemes()
{
    UScheme* schemes[3] = {UScheme::getDefault(), UScheme::getDialog(), UScheme::getMenu()};
    for (int32_t i = 0; i < 3; ++i) {
        UScheme* s = schemes[i];
        // Skips empty slots and schemes met before. With one scheme in all three slots only the
        // first pass loads; with a separate dialog scheme that the menu slot shares, passes 0 and
        // 1 load and pass 2 is skipped.
        if (!s || (i > 0 && s == schemes[0]) || (i > 1 && s == schemes[1]))
            continue;
        s->loadSystemColors();
        s->loadSystemMetrics();
    }
}

bool UApplication::runPreInitializers() { return FPreInitializer::runAll(); }

// False means that the loop was never entered; the splash is closed and stopped is set on those
// paths. True comes only after the controller's run has returned, so callers get it at the end of
// the program, not at its start.
bool UApplication::startup()
{
    UController* c = UController::getInstance();
    if (!c || c->isQuitting()) {
        stopped = true;
        return false;
    }
    if (createSchemes())
        prepareSchemes();
    // Taken before the initializers, so their time counts towards the splash limit: with a limit
    // of 8000 and initializers that need 3000 ms, the wait further down lasts about 5000 ms at
    // most.
    const uint32_t start = platform::tickCount();
    showAbout(true);
    if (splash)
        c->flushMessages();
    // stopped is tested as well, because an override may set it and still return true.
    if (!runPreInitializers() || stopped) {
        closeSplash();
        dropStartupLists();
        stopped = true;
        return false;
    }
    if (!FInitializer::runAll()) {
        closeSplash();
        dropStartupLists();
        stopped = true;
        return false;
    }
    // The bar arrives as a plain object with a reference for this caller. Something other than a
    // menu bar cannot be handed to the controller, so it is released here. Null is fine and leaves
    // the controller without a new bar.
    if (CmObject* bar = createMenuBar()) {
        if (bar->isTypeOf("UMenuBar"))
            c->setMenuBar(static_cast<UMenuBar*>(bar));
        else
            bar->release();
    }
    // A splash box stays until a click, a modifier key or its time limit.
    while (splash) {
        // The loop only polls and sleeps, so buttons and modifiers are asked for directly instead
        // of being awaited as messages.
        if (c->getMouseButtonsNow() || c->updateModifiers() ||
            platform::tickCount() - start > texts().splashTimeLimit)
            break;
        platform::sleepMilliseconds(20);
    }
    // Made after the initializers have run, since the factory is installed during start-up; asked
    // for earlier, it could still be null.
    if (!windowPlacement)
        windowPlacement = createWindowPlacement();
    c->run(this);
    return true;
}

// The order matters: the skin load must be over before the splash closes and the frame window
// appears, and documents are opened last. The result is true even after a failed load, since that
// only requests a quit and the remaining steps still run.
bool UApplication::waitForSkin()
{
    FPostInitializer::runAll();
    // A program works from its own folder; a GUI inside a host leaves the
    // host's current folder alone.
    UController* controller = UController::getInstance();
    const bool hosted = controller && controller->getMode() == UController::kHostedMode;
    const std::string folder = folderOf(UController::getModulePath().text());
    if (!folder.empty() && !hosted) {
        FNPath programFolder(folder.c_str(), kPathFolder);
        nativeFileSystem()->setCurrentFolder(&programFolder);
    }
    UController* c = UController::getInstance();
    // A program that never called startSkinLoader skips this block, so a missing skin does not
    // make it quit.
    if (skinLoaderState.load() != kSkinLoadNotStarted) {
        while (skinLoaderState.load() == kSkinLoadRunning)
            platform::sleepMilliseconds(100);
        if (skinLoader) {
            // The thread still has to return from run after storing its result, so it is joined
            // before its object is deleted.
            skinLoader->waitForEnd(-1);
            delete skinLoader;
            skinLoader = nullptr;
        }
        // A failed load ends the program. That includes the case where no loader function is
        // installed, because loadLastSkin then returns false.
        if (skinLoaderState.load() == kSkinLoadFailed && c)
            c->requestQuit();
    }
    closeSplash();
    if (c && c->getMenuBar() && !(c->getMenuBar()->getFlags() & UMenuBar::kAttached))
        c->getMenuBar()->attach(nullptr);
    if (showFrame && c && c->getMode() == UController::kFrameMode)
        c->showFrameWindow();
    // The document named on the command line: the first path, quoted or not.
    if (const char* line = UController::getCommandLine(); line && *line) {
        std::string text(line, std::min<size_t>(259, std::strlen(line)));
        // A quoted line is cut at its closing quote: "my song.x" -v yields my song.x. Without a
        // closing quote everything after the first quote is kept, and an unquoted line goes on
        // whole, spaces included.
        if (!text.empty() && text.front() == '"') {
            text.erase(0, 1);
            const size_t quote = text.find('"');
            if (quote != std::string::npos)
                text.resize(quote);
        }
        openDocumentByText(text.c_str());
    }
    return true;
}

CmObject* UApplication::createMenuBar()
{
    if (fileMenu || editMenu)
        return nullptr;
    struct Entry
    {
        const char* title;
        int32_t command;
        char key;        // with Ctrl; 0 none
        uint8_t keyCode; // a named key without modifiers
        int32_t flags;
    };
    // The command numbers must stay within 1 to 7 here and 8 to 15 in the Edit table: getMenuItem
    // picks the menu by these ranges, and kCommandQuit refers to the 7.
    static constexpr Entry fileEntries[] = {
        {"New", 1, 'N', 0, 0},    {"Open...", 2, 'O', 0, 0}, {"Close", 3, 'W', 0, 0}, {UMenuItem::kSeparatorTitle, 0, 0, 0, 0},
        {"Save", 4, 'S', 0, 0},   {"Save As...", 5, 0, 0, 0}, {"Revert", 6, 0, 0, 0}, {UMenuItem::kSeparatorTitle, 0, 0, 0, 0},
        {"Quit", 7, 'Q', 0, 0}};
    static constexpr Entry editEntries[] = {
        {"Undo", 8, 'Z', 0, UMenuItem::kFixedState},
        {"Redo", 9, 'Y', 0, UMenuItem::kFixedState},
        {UMenuItem::kSeparatorTitle, 0, 0, 0, 0},
        {"Cut", 10, 'X', 0, 0},
        {"Copy", 11, 'C', 0, 0},
        {"Paste", 12, 'V', 0, 0},
        {"Delete", 13, 0, 22, 0}, // "Del"
        {UMenuItem::kSeparatorTitle, 0, 0, 0, 0},
        {"Select All", 14, 'A', 0, 0},
        {"Select None", 15, 0, 0, 0}};
    // Adds the entries with this application as the object they report to; notify answers the
    // commands it knows.
    auto fill = [this](UMenu* menu, const Entry* entries, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const Entry& e = entries[i];
            // The separator title is a marker, not a text to show, so it must reach addItem
            // untranslated.
            const bool separator = std::strcmp(e.title, UMenuItem::kSeparatorTitle) == 0;
            UCommandMenuItem* item =
                menu->addItem(separator ? e.title : translateText(e.title), e.command, this, nullptr, e.flags);
            if (e.key)
                // The letter's key code too: a key press carries both.
                item->setKey(UKeyCode(uint8_t(e.key), uint8_t(e.key + UKeyCode::kCharacterCodeOffset), kModifierCtrl));
            else if (e.keyCode)
                item->setKey(UKeyCode(0, e.keyCode, 0));
            // Undo and Redo start disabled. Code that has something to undo can reach them through
            // getMenuItem with 8 and 9.
            if (e.flags & UMenuItem::kFixedState)
                item->setEnabled(false);
            // This name does not pass through translateText, so it identifies the item whatever
            // the language.
            if (e.command == kCommandQuit)
                item->setName("quit item");
        }
    };
    auto* file = new UMenu(translateText("File"));
    fill(file, fileEntries, std::size(fileEntries));
    auto* edit = new UMenu(translateText("Edit"), UMenuItem::kStaysEnabled);
    fill(edit, editEntries, std::size(editEntries));
    fileMenu = file;
    editMenu = edit;
    // The bar holds the menus; the application keeps a reference of its own to reach them.
    auto* bar = new UMenuBar;
    file->addRef();
    bar->addMenu(file);
    edit->addRef();
    bar->addMenu(edit);
    return bar;
}

// Null for a number outside the ranges and for File and Edit commands before createMenuBar has
// run. The casts rely on fileMenu and editMenu holding UMenu objects, which an override of
// createMenuBar that sets them must respect.
CmObject* UApplication::getMenuItem(int32_t command)
{
    // 16 lives in the main menu bar's help menu, which the menu bar layer brings.
    if (command >= 1 && command <= 7 && fileMenu)
        return static_cast<UMenu*>(fileMenu)->findItem(command);
    if (command >= 8 && command <= 15 && editMenu)
        return static_cast<UMenu*>(editMenu)->findItem(command);
    if (command == kCommandAbout) {
        UController* c = UController::getInstance();
        UMenuBar* bar = c ? c->getMenuBar() : nullptr;
        UMenu* help = bar ? bar->getHelpMenu() : nullptr;
        return help ? help->findItem(command) : nullptr;
    }
    return nullptr;
}

const FString& UApplication::getApplicationName() const { return texts().name; }

// The name is kept twice, here and in the controller, so a change has to go through this method to
// keep both in step.
void UApplication::setApplicationName(const char* name)
{
    texts().name.assign(name ? name : "");
    UController::setApplicationName(name);
}

const FString& UApplication::getVersion() const { return texts().version; }
const FString& UApplication::getVersionDetail() const { return texts().versionDetail; }

// Both texts are stored before the crash handler is told, so it cannot pick up a new version with
// an old detail.
void UApplication::setVersion(const char* version, const char* detail)
{
    texts().version.assign(version ? version : "");
    texts().versionDetail.assign(detail ? detail : "");
    CrashHandler::updateHeader();
}

void UApplication::setIntProperty(int32_t value) { texts().intProperty = value; }
int32_t UApplication::getIntProperty() const { return texts().intProperty; }

// Setting an empty or null display name brings the application name back.
const FString& UApplication::getDisplayName() const
{
    return texts().displayName.isEmpty() ? texts().name : texts().displayName;
}

void UApplication::setDisplayName(const char* name) { texts().displayName.assign(name ? name : ""); }
void UApplication::setSplashTimeLimit(uint32_t ms) { texts().splashTimeLimit = ms; }

uint32_t UApplication::uniqueTime()
{
    using namespace std::chrono;
    const uint64_t seconds = uint64_t(duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count());
    // The thousands come from the clock and the rest from the tick counter, which do not roll over
    // together. In second 5, tick 12345 gives 5345 and the later tick 13002 gives 5002, so the
    // value can step back.
    uint32_t value = uint32_t(seconds * 1000 + platform::tickCount() % 1000);
    uint32_t& last = texts().lastUniqueTime;
    // In that example the second call returns 5346. The signed difference keeps the order across
    // the 32-bit wrap: with last at 0xFFFFFFFF, a value of 5 is 6 ahead and is accepted. The first
    // call has nothing to compare with, hence the test for 0.
    if (int32_t(value - last) <= 0 && last != 0)
        value = last + 1;
    last = value;
    return value;
}

// Leaving splash null here makes startup skip its waiting loop. An override that wants a splash
// box sets the member during the start-up call.
void UApplication::showAbout(bool atStartup)
{
    if (atStartup)
        return; // no splash box of its own
    showQuestionAlert(getApplicationName().text(), "OK", nullptr);
}

void UApplication::closeSplash()
{
    if (splash) {
        splash->release();
        splash = nullptr;
    }
}

// The text itself is not shown here; while a splash is up, the controller merely gets a turn.
void UApplication::setSplashText(const char* text)
{
    if (!splash || !text || !*text)
        return;
    if (UController* c = UController::getInstance())
        c->yield();
}

// Refuses every document. The command line, a second start and openDocuments all end here, so a
// program that has documents overrides this one.
bool UApplication::openDocument(const FPath&, CmObject*) { return false; }

// A failure does not stop the loop. True means that at least one document opened; null entries are
// skipped and an empty list gives false.
bool UApplication::openDocuments(const std::vector<const FPath*>& paths)
{
    bool any = false;
    for (const FPath* path : paths)
        if (path && openDocument(*path))
            any = true;
    return any;
}

bool UApplication::openDocumentByText(const char* text)
{
    // The path is local, so an override of openDocument that needs it later must keep a copy.
    FNPath path(text ? text : "", kPathFile);
    return openDocument(path);
}

bool UApplication::handleKey(const UKeyCode& key)
{
    UController* c = UController::getInstance();
    UMenuBar* bar = c ? c->getMenuBar() : nullptr;
    // A key without a character is not offered to the menu bar here, even though an item such as
    // Delete has its key set by key code alone.
    return key.character && bar && bar->matchKey(key);
}

// Returns 1 for a message dealt with here and 0 for one left to others. For MenuCanSelect the 1
// means that the command can be chosen, so its list must match the commands answered under
// MenuSelect.
int32_t UApplication::notify(FMessage& message)
{
    if (message.isNamed("MenuSelect")) {
        const int64_t tag = message.getIntAttribute("Tag");
        if (tag == kCommandQuit) {
            // A refusal by canQuit still returns 1: the command was dealt with, although the
            // program goes on.
            if (canQuit())
                if (UController* c = UController::getInstance())
                    c->requestQuit();
            return 1;
        }
        if (tag == kCommandAbout) {
            showAbout(false);
            return 1;
        }
        return 0;
    }
    if (message.isNamed("MenuCanSelect")) {
        const int64_t tag = message.getIntAttribute("Tag");
        return tag == kCommandQuit || tag == kCommandAbout ? 1 : 0;
    }
    if (message.isNamed("AppStartedTwice")) {
        // The second start's command line: trimmed, without its quotes.
        std::string text;
        if (const char* s = message.getStringAttribute("CommandLine"))
            text = s;
        else if (CmObject* o = message.getObjectAttribute("CommandLine"); o && o->isTypeOf("CmString"))
            text = static_cast<CmString*>(o)->text();
        std::string unquoted;
        for (char ch : text)
            if (ch != '"')
                unquoted += ch;
        const size_t first = unquoted.find_first_not_of(" \t\r\n");
        const size_t last = unquoted.find_last_not_of(" \t\r\n");
        // If only blanks are left, both searches find nothing, and substr would throw for such a
        // start position; the result is the empty string instead.
        unquoted = first == std::string::npos ? std::string() : unquoted.substr(first, last - first + 1);
        UController* c = UController::getInstance();
        if (c && c->getMode() == UController::kFrameMode && c->getFrameWindowHandle()) {
            platform::showWindow(c->getFrameWindowHandle(), platform::SW_RESTORE);
            platform::setActiveWindow(c->getFrameWindowHandle());
        }
        // A start without a command line names no document (quotes alone name the empty one).
        if (!text.empty())
            openDocumentByText(unquoted.c_str());
        return 1;
    }
    return 0;
}

// ---- the application of a GUI inside a host -----------------------------------------------

UPluginApplication::UPluginApplication(const char* name) : UApplication(UController::kHostedMode, name, false) {}

// Several GUIs in one host process can share the schemes, so filled slots are left as they are.
// Unlike the base version, this one does not touch the current slot.
bool UPluginApplication::createSchemes()
{
    if (!UScheme::getDefault()) {
        auto* scheme = new UScheme();
        UScheme::setDefault(scheme);
        scheme->release();
    }
    UScheme* scheme = UScheme::getDefault();
    if (!UScheme::getDialog())
        UScheme::setDialog(scheme);
    if (!UScheme::getMenu())
        UScheme::setMenu(scheme);
    return true;
}

// Runs before the base destructor, so the defaults are saved while the controller and the schemes
// still exist. Saving has to come before clear empties the pool.
UPluginApplication::~UPluginApplication()
{
    if (FDefaultPool* pool = getDefaultPool()) {
        pool->save();
        pool->clear();
    }
}

bool UPluginApplication::runPreInitializers()
{
    const bool result = UApplication::runPreInitializers();
    // The pool is asked for only after the base call, so one that a pre-initializer sets up is
    // found too.
    if (FDefaultPool* pool = getDefaultPool())
        pool->loadFromFile();
    return result;
}

bool UPluginApplication::waitForSkin()
{
    UApplication::waitForSkin();
    if (FDefaultPool* pool = getDefaultPool())
        pool->load();
    return true;
}

// The hosted counterpart of startup: no splash, menu bar or window tracker is made and no loop is
// run. Only stopped ends it early, which the constructor sets when the controller is already
// quitting.
bool UPluginApplication::startPlugin()
{
    if (createSchemes())
        prepareSchemes();
    runPreInitializers();
    if (stopped) {
        dropStartupLists();
        return false;
    }
    FInitializer::runAll();
    // The host runs the loop: the controller knows the application as its main object.
    if (UController* c = UController::getInstance())
        c->setMainObject(this);
    waitForSkin();
    return true;
}
