#include "host/app/KestrelApplication.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "framework/app/GAction.h"
#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UAboutDialog.h"
#include "framework/gui/controls/UFileSelector.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/GHTMLBrowser.h"
#include "host/app/AsioDrivers.h"
#include "host/app/AudioClient.h"
#include "host/app/HostMidiInput.h"
#include "host/app/HostSettings.h"
#include "host/app/KestrelSetup.h"
#include "host/app/KestrelSetupDialog.h"
#include "host/app/PluginInstance.h"
#include "host/app/PluginManager.h"
#include "host/app/VstPlugEditorWind.h"
#include "host/framework/PSoloManager.h"
#include "host/framework/PPanelStrip.h"
#include "host/framework/PStudio.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"

namespace {

// Quit signals not yet seen by the idle step (counted in a signal handler):
// those that ask first (SIGINT) and those that end at once (SIGTERM).
std::atomic<int> quitSignals{0};
std::atomic<int> terminateSignals{0};

// A second signal within this time quits without asking again.
constexpr uint32_t kSecondSignalMs = 5000;

// The application that hears the quit signals. A timer without a window
// looks for them: its messages also run while an alert is open, when the
// framework holds its idle work back.
KestrelApplication* signalListener = nullptr;
uintptr_t signalTimer = 0;

void lookForQuitSignals(platform::WindowHandle, uint32_t, uintptr_t, uint32_t)
{
    if (!signalListener)
        return;
    if (terminateSignals.exchange(0)) {
        quitSignals.store(0);
        signalListener->quitAtOnce();
    } else if (const int signals = quitSignals.exchange(0)) {
        signalListener->quitOnSignal(signals);
    }
}

// The driver's requests (a reset, which tells why a device stopped) are
// served from a timer of their own: timers run in every loop, so what the
// driver shows comes up at once over a question or dialog that is open.
uintptr_t driverTimer = 0;

void serveDriverRequests(platform::WindowHandle, uint32_t, uintptr_t, uint32_t)
{
    if (AudioClient* client = getAudioClient())
        client->onIdle();
}

// The question a quit signal asks, once.
uintptr_t askTimer = 0;

void askFromTimer(platform::WindowHandle, uint32_t, uintptr_t, uint32_t)
{
    platform::killTimer(nullptr, std::exchange(askTimer, 0));
    if (signalListener)
        signalListener->askToQuitOnSignal();
}

// Set once Kestrel quits at once: the plug-in's own modal loops end too.
bool endingPluginLoops = false;

// The plug-in asks for idle time from its own modal loops (an alert, a
// folder dialog): our windows draw meanwhile, the quit signals are looked
// for, and once Kestrel quits at once the plug-in's editor closes there,
// which ends those loops.
void idleDuringPluginLoops()
{
    platform::pumpPending();
    if (endingPluginLoops && signalListener)
        if (PluginInstance* plugin = signalListener->getPlugin(); plugin && plugin->editorWindow)
            plugin->editorWindow->closeEditor();
}

// Loops that know nothing of the controller's quit request end as well: a
// menu's, a file or folder dialog's (on the quit message, as each loop of
// the window system does), the plug-in's and a driver's dialog (asked to
// close as its close box would).
void endLoopsOutsideTheController()
{
    platform::endMenus();
    platform::postQuitMessage(0);
    platform::closeForeignDialogs();
    endingPluginLoops = true;
}

constexpr const char* kSection = "Kestrel";
constexpr const char* kFilesFolderKey = "Files Folder";
constexpr const char* kPreferencesCommand = "Preferences";

// The maker's pages, kept as settings so that they can follow the maker.
struct WebPage
{
    int32_t tag;
    const char* title;
    const char* key;
    const char* address;
};
constexpr WebPage kWebPages[] = {
    {KestrelApplication::kTagHomePage, "Quillmark Home Page", "HomePageURL", "https://www.quillmark.com/"},
    {KestrelApplication::kTagUsersForum, "Users Forum", "UsersForumURL", "https://www.quillmark.com/forum/"},
    {KestrelApplication::kTagProductUpdates, "Product Updates", "ProductUpdatesURL",
     "https://www.quillmark.com/downloads/"},
};

void alert(const std::string& text) { showQuestionAlert(text.c_str(), "OK", nullptr); }

// Whether alerts show in a window (else they are written to the terminal).
bool alertsShowInWindows()
{
    const char* off = std::getenv("QUILLMARK_NONINTERACTIVE");
    return platform::hasDisplay() && !(off && *off && std::strcmp(off, "0") != 0);
}

// An alert that matters to whoever started Kestrel from a terminal: there too.
void alertAlsoOnTerminal(const std::string& text)
{
    if (alertsShowInWindows())
        std::fprintf(stderr, "Kestrel: %s\n", text.c_str());
    alert(text);
}

// The newest "registry.db.damaged[-n]" beside the settings registry: what a
// program found damaged and moved aside, starting a new registry. Empty for none.
std::string newestDamagedRegistry(std::string& stamp)
{
    namespace fs = std::filesystem;
    const std::string folder = platform::userFolder();
    std::error_code error;
    std::string newest;
    fs::file_time_type newestTime{};
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("registry.db.damaged", 0) != 0)
            continue;
        std::error_code timeError;
        const fs::file_time_type time = fs::last_write_time(it->path(), timeError);
        if (!timeError && (newest.empty() || time > newestTime)) {
            newest = it->path().string();
            newestTime = time;
        }
    }
    if (!newest.empty()) {
        // The moved file's change time is when it was moved aside.
        struct stat st{};
        if (::stat(newest.c_str(), &st) == 0)
            stamp = newest + "@" + std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
    }
    return newest;
}

// A path as one word of a shell command line.
std::string shellWord(const std::string& path)
{
    if (path.find_first_of(" \t\n'\"\\$`;&|<>()*?[]#~") == std::string::npos)
        return path;
    std::string quoted = "'";
    for (char ch : path)
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

// Why the audio could not start, and what the user can do about it.
std::string audioFailureText(bool& noDriver)
{
    std::string text = "Audio Engine could not be started !";
    noDriver = AsioDriverList().asioGetNumDev() == 0;
    if (!noDriver)
        return text;
    // Kestrel ships with its driver and the registration tool beside it.
    const std::string folder = std::filesystem::path(platform::programPath()).parent_path().string();
    return text + "\nNo audio driver is registered. Register Pellow, the driver beside Kestrel, with:\n" +
           shellWord(folder + "/regserver") + " " + shellWord(folder + "/Pellow.so");
}

// The user's home folder; empty when it cannot be had.
std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

const FFileType& programFileType()
{
    static const FFileType type("VST Effect Program", "AFxP", "fxp", "fxp",
                                "application/x-vnd.Quillmark-vst-effect-program");
    return type;
}

const FFileType& bankFileType()
{
    static const FFileType type("VST Effect Bank", "AFxB", "fxb", "fxb", "application/x-vnd.Quillmark-vst-effect-bank");
    return type;
}

[[maybe_unused]] const bool fileTypesRegistered =
    (registerFileType(&programFileType()), registerFileType(&bankFileType()), true);

// The path the user chose in the file selector; empty when nothing was chosen.
// The selector opens in the folder of the last program or bank file, else
// in the user's home: never in the program's own folder (inside a build tree
// that a clean-up deletes).
std::string chooseFile(int32_t kind, const FString& title, const FFileType& type, const char* description)
{
    FFileType shown(type);
    shown.setDescription(translateText(description));
    std::string start = HostSettings::getString(kSection, kFilesFolderKey).value_or("");
    std::error_code error;
    if (start.empty() || !std::filesystem::is_directory(start, error))
        start = homeFolder();
    FNPath startFolder(start.c_str(), kPathFolder);
    auto* selector = new UFileSelector(kind, title.text(), shown, start.empty() ? nullptr : &startFolder);
    FString path;
    if (selector->run() > 0)
        if (FNPath* chosen = selector->getPath(0))
            chosen->getFullPath(path);
    selector->release();
    if (!path.isEmpty())
        HostSettings::setString(kSection, kFilesFolderKey,
                                std::filesystem::path(path.text()).parent_path().string());
    return path.text();
}

} // namespace

void requestKestrelQuit(bool atOnce) { (atOnce ? terminateSignals : quitSignals).fetch_add(1); }

KestrelApplication::KestrelApplication(const char* name)
    : GApplication(UController::kWindowMode, name, true), studio(new PStudio()), urlOpener(new GHTMLBrowser(1))
{
    // Kestrel holds its share of the X connection while it runs: another
    // user letting go of its own never closes it under Kestrel's windows.
    platform::holdDisplay();
    idle.owner = this;
    // The crash log's header names the version that crashed.
    setVersion(TESSEL_VERSION, TESSEL_BUILD);
    PSoloManager::instance();
    // One factory for the program: the window manager can make the panel
    // strip again by its name. The manager's list holds it.
    static const bool stripFactory = [] {
        (new PPanelStripFactory)->release();
        return true;
    }();
    (void)stripFactory;
}

KestrelApplication::~KestrelApplication()
{
    if (UController* c = UController::getInstance())
        c->removeIdleHandler(&idle);
    if (signalListener == this) {
        platform::killTimer(nullptr, signalTimer);
        platform::killTimer(nullptr, std::exchange(driverTimer, 0));
        if (askTimer)
            platform::killTimer(nullptr, std::exchange(askTimer, 0));
        signalListener = nullptr;
    }
    // The open settings dialog goes first: its controller stores the tempo
    // and signature before the store is saved, and it uses the audio side.
    if (KestrelSetupDialog* dialog = setupDialog) {
        dialog->removeDependent(this);
        setupDialog = nullptr;
        dialog->close();
    }
    // The engine stops a block before the plug-in is stopped and freed.
    stopAudio();
    if (midiInput) {
        midiInput->close();
        midiInput->release();
        midiInput = nullptr;
    }
    // The MIDI drivers go with the studio's devices.
    studio->stop();
    studio->removeAllDevices();
    studio->removeReference();
    studio = nullptr;
    if (manager) {
        if (plugin)
            manager->unloadPlugin(plugin);
        plugin = nullptr;
        manager->unloadAll();
        delete manager;
        manager = nullptr;
    }
    VstPlugEditorWind::unregisterChildClass();
    // The devices' and ports' settings are handed in by the save callbacks.
    if (FDefaultPool* pool = getDefaultPool(); pool && pool->isLoaded() && !pool->save())
        std::fprintf(stderr, "Kestrel: the settings could not be saved\n");
    urlOpener->release();
    urlOpener = nullptr;
    if (ownStandardFolders)
        unregisterStandardFolders();
    platform::releaseDisplay();
}

bool KestrelApplication::runPreInitializers()
{
    const bool result = UApplication::runPreInitializers();
    // The settings file lies in the application's folder of the per-user data.
    FString folder;
    if (!getStandardFolderText(kFolderUserData, folder))
        ownStandardFolders = registerStandardFolders(getApplicationName().text());
    if (FDefaultPool* pool = getDefaultPool()) {
        pool->loadFromFile();
        HostSettings::takeOverRegistry();
    }
    return result;
}

UMenuBar* KestrelApplication::mainBar() const
{
    UController* c = UController::getInstance();
    return c ? c->getMenuBar() : nullptr;
}

CmObject* KestrelApplication::createMenuBar()
{
    // The preferences (the settings dialog) and the program and bank files
    // (their file choosers) join the File menu with what they need.
    auto* bar = new UMenuBar;
    // "Show Panels" is there for a key command to bind: no menu offers it.
    if (GCommandManager* commands = GCommandManager::getGlobal()) {
        commands->addCommand("File", kPreferencesCommand, "Preferences...");
        commands->addCommand("Devices", "Show Panels", "Show Panels");
    }
    auto* file = new UMenu(translateText("File"), UMenuItem::kFixedState);
    UCommandMenuItem* preferences = file->addItem(translateText("Preferences..."), kTagPreferences, this);
    preferences->setName("preferences item");
    preferences->setKey(UKeyCode(0, UKeyCode::kF1, kModifierCtrl));
    file->addItem(UMenuItem::kSeparatorTitle);
    file->addItem(translateText("Save Program..."), kTagSaveProgram, this)
        ->setKey(UKeyCode('S', 'S' + 80, kModifierCtrl));
    file->addItem(translateText("Load Program..."), kTagLoadProgram, this)
        ->setKey(UKeyCode('O', 'O' + 80, kModifierCtrl));
    file->addItem(translateText("Save Bank..."), kTagSaveBank, this);
    file->addItem(translateText("Load Bank..."), kTagLoadBank, this);
    file->addItem(UMenuItem::kSeparatorTitle);
    file->addItem(translateText("Reset MIDI"), kTagResetMidi, this)->setKey(UKeyCode('R', 'R' + 80, kModifierCtrl));
    file->addItem(UMenuItem::kSeparatorTitle);
    UCommandMenuItem* quit = file->addItem(translateText("Quit"), kCommandQuit, this);
    quit->setName("quit item");
    quit->setKey(UKeyCode('Q', 'Q' + 80, kModifierCtrl));
    bar->addMenu(file);
    kestrelFileMenu = file;
    auto* help = new UMenu(translateText("Help"));
    help->setName("Help");
    bar->setHelpMenu(help);
    return bar;
}

void KestrelApplication::buildHelpMenu()
{
    UMenuBar* bar = mainBar();
    UMenu* help = bar ? bar->getHelpMenu() : nullptr;
    if (!help || !plugin)
        return;
    if (plugin->vendorCall(fourCC("?Hel"), 0.0f) == 1) {
        help->addItem(translateText("Help..."), kTagHelp, this);
        help->addItem(UMenuItem::kSeparatorTitle);
    }
    for (const WebPage& page : kWebPages)
        help->addItem(translateText(page.title), page.tag, this);
    if (plugin->vendorCall(fourCC("?Abo"), 0.0f) == 1) {
        help->addItem(UMenuItem::kSeparatorTitle);
        const FString title = fillPlaceholder(translateText("About %s"), plugin->name.c_str());
        help->addItem(title.text(), kCommandAbout, this)->setName("about item");
    }
}

void KestrelApplication::addDefaultBankItem()
{
    if (!kestrelFileMenu || !plugin || plugin->vendorCall(fourCC("?ADB"), 0.0f) != 1)
        return;
    UMenuItem* saveBank = kestrelFileMenu->findItem(kTagSaveBank);
    if (!saveBank)
        return;
    kestrelFileMenu->insertItemAt(kestrelFileMenu->indexOfItem(saveBank) + 1, translateText("Save as Default Bank"),
                                  kTagSaveDefaultBank, this);
}

int32_t KestrelApplication::notify(FMessage& message)
{
    if (message.isNamed("AppStartedTwice")) {
        // Kestrel opens no documents: a second start brings its window to
        // the front, with the Preferences, when open, above it.
        // Raised on the screen even while it is our active window: another
        // program's window may cover it.
        for (UWindow* window : {static_cast<UWindow*>(plugin ? plugin->editorWindow : nullptr),
                                static_cast<UWindow*>(setupDialog)})
            if (window && window->getHandle()) {
                window->toFront();
                platform::bringToTop(window->getHandle());
            }
        return 1;
    }
    const int32_t tag = int32_t(message.getIntAttribute("Tag"));
    if (message.isNamed("MenuCanSelect")) {
        // The host's commands are there while what they act on is.
        switch (tag) {
        case kTagPreferences:
            return 1;
        case kTagSaveProgram:
        case kTagLoadProgram:
        case kTagSaveBank:
        case kTagLoadBank:
        case kTagSaveDefaultBank:
        case kTagHelp:
            return plugin ? 1 : 0;
        case kTagResetMidi:
            return midiInput ? 1 : 0;
        case kTagHomePage:
        case kTagUsersForum:
        case kTagProductUpdates:
            return 1;
        default:
            break;
        }
    } else if (message.isNamed("MenuSelect")) {
        switch (tag) {
        case kTagPreferences:
            openPreferences();
            return 1;
        case kCommandAbout:
            if (plugin && plugin->vendorCall(fourCC("SAbo"), 1.0f) == 1)
                return 1;
            break; // the framework's about box
        case kTagSaveProgram:
        case kTagLoadProgram:
        case kTagSaveBank:
        case kTagLoadBank:
            fileCommand(tag);
            return 1;
        case kTagSaveDefaultBank:
            return plugin && plugin->vendorCall(fourCC("SADB"), 1.0f) == 1 ? 1 : 0;
        case kTagResetMidi:
            if (midiInput)
                midiInput->resetMidi();
            return 1;
        case kTagHelp:
            return plugin && plugin->vendorCall(fourCC("SHel"), 1.0f) == 1 ? 1 : 0;
        case kTagHomePage:
        case kTagUsersForum:
        case kTagProductUpdates:
            for (const WebPage& page : kWebPages)
                if (page.tag == tag && urlOpener)
                    urlOpener->openUrl(HostSettings::getString(kSection, page.key).value_or(page.address).c_str());
            return 1;
        default:
            break;
        }
    } else if (message.isNamed("Interpret")) {
        if (auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
            action && action->getCategory().equals("File") && action->getName().equals(kPreferencesCommand)) {
            openPreferences();
            return 1;
        }
    }
    // The studio's device panels: their menu tags and the "Devices" commands.
    if (studio && (message.isNamed("MenuSelect") || message.isNamed("Interpret")))
        if (const int32_t answer = studio->notify(message))
            return answer;
    return UApplication::notify(message);
}

bool KestrelApplication::handleKey(const UKeyCode& key)
{
    if (key.code == UKeyCode::kEscape && key.modifiers == 0 && setupDialog && setupDialog->getHandle() &&
        platform::getActiveWindow() == setupDialog->getHandle()) {
        UWindow::postCloseMessage(setupDialog);
        return true;
    }
    return GApplication::handleKey(key);
}

void KestrelApplication::openPreferences()
{
    if (setupDialog) {
        setupDialog->toFront();
        return;
    }
    setupDialog = new KestrelSetupDialog;
    setupDialog->addDependent(this);
    setupDialog->show();
}

void KestrelApplication::update(CmObject* sender, int32_t code)
{
    if (code == kDestroyed && sender && sender == setupDialog) {
        setupDialog->removeDependent(this);
        setupDialog = nullptr;
        return;
    }
    GApplication::update(sender, code);
}

bool KestrelApplication::canQuit()
{
    // A start-up that failed has told why and has nothing to lose; its quit
    // request, already up, would end the question's loop before an answer.
    if (quitConfirmed || startFailing || !plugin || !plugin->editorWindow)
        return true;
    const std::string question = quitQuestion(getApplicationName().text());
    if (showQuestionAlert(question.c_str(), "Quit", "Cancel") != 1)
        return false;
    quitConfirmed = true;
    return true;
}

int32_t KestrelApplication::fileCommand(int32_t tag)
{
    if (!plugin)
        return 0;
    // The plug-in reads and writes through the manager, which names the file
    // to it while it does (the chunk file it may ask for).
    const char* name = plugin->name.c_str();
    switch (tag) {
    case kTagSaveProgram: {
        const std::string path = chooseFile(UFileSelector::kSaveFile,
                                            fillPlaceholder(translateText("Save %s Program"), name),
                                            programFileType(), "Effect Program");
        return path.empty() ? 0 : plugin->saveProgramFile(path);
    }
    case kTagLoadProgram: {
        const std::string path = chooseFile(UFileSelector::kOpenFile, translateText("Open Effect Program"),
                                            programFileType(), "Effect Program");
        return path.empty() ? 0 : plugin->loadProgramFile(path);
    }
    case kTagSaveBank: {
        if (plugin->getNumPrograms() < 1)
            return 0;
        const std::string path = chooseFile(UFileSelector::kSaveFile,
                                            fillPlaceholder(translateText("Save %s Bank"), name), bankFileType(),
                                            "Effect Bank");
        return path.empty() ? 0 : plugin->saveBankFile(path);
    }
    case kTagLoadBank: {
        const std::string path = chooseFile(UFileSelector::kOpenFile, translateText("Open Effect Bank"),
                                            bankFileType(), "Effect Bank");
        return path.empty() ? 0 : plugin->loadBankFile(path);
    }
    default:
        return 0;
    }
}

void KestrelApplication::showAbout(bool atStartup)
{
    // The start-up shows no splash: the plug-in's editor comes up at once.
    if (atStartup || aboutBox)
        return;
    auto* dialog = new UAboutDialog(false, getApplicationName().text(), 1000, true);
    if (plugin) {
        URect area;
        dialog->getBounds(area);
        area.top = area.bottom - 25;
        dialog->addTextLine(area, plugin->name.c_str(), UFont(4, 12, 1, 0, 1.0f));
    }
    aboutBox = dialog;
    dialog->open(); // runs until clicked, then gives the dialog back
    aboutBox = nullptr;
}

void KestrelApplication::quitOnSignal(int signals)
{
    UController* c = UController::getInstance();
    if (!c)
        return;
    if (startFailing) {
        // The start-up has failed and only its message is open: nothing to lose.
        quitAtOnce();
        return;
    }
    const uint32_t now = platform::tickCount();
    const bool again = signals > 1 || askingOnSignal || (lastQuitSignal && now - lastQuitSignal < kSecondSignalMs);
    lastQuitSignal = now ? now : 1;
    if (again) {
        quitAtOnce();
        return;
    }
    // Asked from a timer of its own, not inside the looking timer's call, so
    // that this one goes on looking for a second signal during the question;
    // a timer, not a posted message, as every loop runs timers: the question
    // shows over a file dialog or the plug-in's alert too.
    askingOnSignal = true;
    askTimer = platform::setTimer(nullptr, 0, 0, &askFromTimer);
}

void KestrelApplication::quitAtOnce()
{
    UController* c = UController::getInstance();
    if (!c)
        return;
    // What is told from here on (a save that fails as the plug-in closes) is
    // told on the terminal, ours and the plug-in's alike: an answer waited
    // for would keep Kestrel from ending. The start named the variable, so
    // this only replaces its value while other threads may read it.
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    quitConfirmed = true;
    c->requestQuit(); // also ends a question or message still open
    endLoopsOutsideTheController();
}

void KestrelApplication::tellRegistryReset()
{
    std::string stamp;
    const std::string damaged = newestDamagedRegistry(stamp);
    if (damaged.empty() || stamp.empty() || HostSettings::getString(kSection, "Registry Reset Told") == stamp)
        return;
    // Told once for each damaged file: Kestrel's own settings live in a file of their own.
    HostSettings::setString(kSection, "Registry Reset Told", stamp);
    const std::string registry = platform::userFolder() + "/registry.db";
    // The editor draws before the message stands over it (idle work waits while it is open).
    if (alertsShowInWindows() && plugin)
        for (int round = 0; round < 10; ++round) {
            platform::pumpPending();
            plugin->onIdle();
            platform::sleepMilliseconds(10);
        }
    alert("The settings registry \"" + registry + "\" was damaged and a new one was started.\n"
          "The settings kept there are back at their defaults, among them the audio driver's:\n"
          "Pellow's buffer size, sample rate and devices (\"ASIO Control Panel\" in File > Preferences... sets them).\n"
          "The damaged file is kept as \"" + damaged + "\".");
}

void KestrelApplication::tellRegistryNotices()
{
    std::string text;
    for (const std::string& line : platform::Registry::takeNotices())
        if (line.find("was damaged") == std::string::npos)
            text += (text.empty() ? "" : "\n") + line;
    // The terminal has them already.
    if (!text.empty() && alertsShowInWindows())
        alert(text);
}

void KestrelApplication::askToQuitOnSignal()
{
    // The question's own loop stops once the quit flag is up, so the flag
    // goes up only after the answer, as for a window closed by the user.
    const bool quit = canQuit();
    askingOnSignal = false;
    if (quit || quitConfirmed)
        quitAtOnce();
}

bool KestrelApplication::waitForSkin()
{
    // The framework's own wait, not the document application's start-up actions.
    UApplication::waitForSkin();
    // The framework has made the program's folder the current one; Kestrel's
    // lies in a build tree that a clean-up deletes: the plug-in's file
    // dialogs, which start in the current folder, start in the user's home.
    if (const std::string home = homeFolder(); !home.empty() && ::chdir(home.c_str()) != 0)
        std::fprintf(stderr, "Kestrel: cannot work from \"%s\": %s\n", home.c_str(), std::strerror(errno));
    if (FDefaultPool* pool = getDefaultPool())
        pool->load();
    UController* c = UController::getInstance();
    if (!c || c->isQuitting())
        return false;
    // Signals are heard during the start-up too: its messages and the
    // driver's dialogs wait for an answer.
    signalListener = this;
    signalTimer = platform::setTimer(nullptr, 0, 50, &lookForQuitSignals);
    running = startHost();
    if (!running) {
        c->requestQuit();
        return false;
    }
    c->addIdleHandler(&idle);
    driverTimer = platform::setTimer(nullptr, 0, 20, &serveDriverRequests);
    // A settings registry started anew is told once everything runs.
    tellRegistryReset();
    tellRegistryNotices();
    afterStartup();
    return true;
}

bool KestrelApplication::startHost()
{
    UController* c = UController::getInstance();
    const bool hybrid = HostSettings::getInt(kSection, "HybridRewireMode", 0) != 0;
    plugin = nullptr;
    manager = new PluginManager(true);
    manager->setHybridRewireMode(hybrid);
    // The plug-in's modal loops ask the host for idle time: our windows keep drawing meanwhile.
    manager->idleHook = &idleDuringPluginLoops;
    c->setWaitCursor(true);
    plugin = manager->loadPlugin(0);
    c->setWaitCursor(false);
    if (!plugin) {
        startFailing = true;
        const std::string& refused = manager->getLoadError();
        alert(refused.empty()
                  ? fillPlaceholder(translateText("Plugin \"%s\" not found!"), manager->getMissingModuleName().c_str())
                        .text()
                  : "Plugin could not be loaded: " + refused);
        closeSplash();
        return false;
    }
    closeSplash();
    if (!openPluginEditor(manager, plugin)) {
        startFailing = true;
        alert("Failed to open Plugin Editor!");
        return false;
    }
    c->setWaitCursor(true);
    buildHelpMenu();
    addDefaultBankItem();
    if (!platform::hasDisplay())
        tellDefaultBank();
    midiInput = new HostMidiInput;
    midiInput->openFromSettings();
    beforeAudioStart();
    // The driver's dialogs stand over the editor window, which keeps drawing while they wait.
    asioSetHostWindow(plugin->editorWindow ? plugin->editorWindow->getHandle() : nullptr);
    if (!startAudio(plugin)) {
        startFailing = true;
        // A registry started anew lost the driver's registration: that first.
        tellRegistryReset();
        tellRegistryNotices();
        bool noDriver = false;
        const std::string failure = audioFailureText(noDriver);
        // The command is for the terminal, where it can be copied and run.
        if (noDriver)
            alertAlsoOnTerminal(failure);
        else
            alert(failure);
        c->setWaitCursor(false);
        return false;
    }
    if (!HostSettings::getInt(kSection, "First Start")) {
        if (GCommandManager* commands = GCommandManager::getGlobal())
            if (GCommand* command = commands->findCommand("File", kPreferencesCommand))
                command->fire(0);
        HostSettings::setInt(kSection, "First Start", 1);
        if (plugin->editorWindow)
            plugin->editorWindow->toFront();
    }
    if (AudioClient* client = getAudioClient())
        applyStoredTempo(client->getSampleRate());
    c->setWaitCursor(false);
    return true;
}

void KestrelApplication::tellDefaultBank()
{
    // Without a display nothing but the default bank gives the plug-in a
    // sound: the terminal says which one plays, or why none does.
    if (!plugin || !plugin->module || plugin->vendorCall(fourCC("?ADB"), 0.0f) != 1)
        return;
    std::error_code error;
    const std::filesystem::path module = std::filesystem::canonical(plugin->module->getPath(), error);
    if (error)
        return;
    const std::filesystem::path bank = module.parent_path() / "tesseldef.fxb";
    const std::string effectName = plugin->getEffectName();
    const char* name = effectName.c_str();
    std::string program;
    plugin->getProgramName(program);
    if (!std::filesystem::exists(bank, error))
        std::fprintf(stderr, "Kestrel: no display, and no default bank (\"%s\" is missing): %s holds no sounds and "
                             "plays nothing. Save one with File > Save as Default Bank in a Kestrel with a display.\n",
                     bank.c_str(), name);
    else if (program != bank.stem().string()) // a bank loaded from a file takes the file's name
        std::fprintf(stderr, "Kestrel: no display, and %s did not load its default bank \"%s\": it holds no sounds "
                             "and plays nothing.\n", name, bank.c_str());
    else
        std::fprintf(stderr, "Kestrel: no display: playing the default bank \"%s\".\n", bank.c_str());
}

void KestrelApplication::Idle::onIdle()
{
    // The plug-in's idle work, every 20 ms.
    const uint32_t now = platform::tickCount();
    if (now - last < 20)
        return;
    last = now;
    if (owner->plugin)
        owner->plugin->onIdle();
}
