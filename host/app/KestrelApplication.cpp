#include "host/app/KestrelApplication.h"

#include <atomic>
#include <string>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "host/app/AudioClient.h"
#include "host/app/HostMidiInput.h"
#include "host/app/HostSettings.h"
#include "host/app/PluginInstance.h"
#include "host/app/PluginManager.h"
#include "host/app/VstPlugEditorWind.h"
#include "host/framework/PSoloManager.h"
#include "host/framework/PStudio.h"

namespace {

// Quit signals not yet seen by the idle step (counted in a signal handler).
std::atomic<int> quitSignals{0};

// A second signal within this time quits without asking again.
constexpr uint32_t kSecondSignalMs = 5000;

// The application that hears the quit signals. A timer without a window
// looks for them: its messages also run while an alert is open, when the
// framework holds its idle work back.
KestrelApplication* signalListener = nullptr;
uintptr_t signalTimer = 0;

void lookForQuitSignals(platform::WindowHandle, uint32_t, uintptr_t, uint32_t)
{
    if (const int signals = quitSignals.exchange(0); signals && signalListener)
        signalListener->quitOnSignal(signals);
}

constexpr const char* kSection = "Kestrel";
constexpr const char* kQuitSignalMessage = "Kestrel QuitSignal";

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

bool openInBrowser(const std::string& address)
{
    std::string program = "xdg-open", argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    return launchDetached(argv);
}

} // namespace

void requestKestrelQuit() { quitSignals.fetch_add(1); }

KestrelApplication::KestrelApplication(const char* name)
    : UApplication(UController::kWindowMode, name, false), studio(new PStudio())
{
    idle.owner = this;
    // The crash log's header names the version that crashed.
    setVersion(TESSEL_VERSION, TESSEL_BUILD);
    PSoloManager::instance();
}

KestrelApplication::~KestrelApplication()
{
    if (UController* c = UController::getInstance())
        c->removeIdleHandler(&idle);
    if (signalListener == this) {
        platform::killTimer(nullptr, signalTimer);
        signalListener = nullptr;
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
    auto* file = new UMenu(translateText("File"), UMenuItem::kFixedState);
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
        const std::string title = std::string(translateText("About")) + " " + plugin->name;
        help->addItem(title.c_str(), kCommandAbout, this)->setName("about item");
    }
}

void KestrelApplication::addDefaultBankItem()
{
    if (!kestrelFileMenu || !plugin || plugin->vendorCall(fourCC("?ADB"), 0.0f) != 1)
        return;
    // After "Save Bank..." once that is there; until then first, apart from Quit.
    UMenuItem* saveBank = kestrelFileMenu->findItem(kTagSaveBank);
    const int32_t at = saveBank ? kestrelFileMenu->indexOfItem(saveBank) + 1 : 0;
    kestrelFileMenu->insertItemAt(at, translateText("Save as Default Bank"), kTagSaveDefaultBank, this);
    if (!saveBank)
        kestrelFileMenu->insertItemAt(at + 1, UMenuItem::kSeparatorTitle);
}

int32_t KestrelApplication::notify(FMessage& message)
{
    if (message.isNamed(kQuitSignalMessage)) {
        askToQuitOnSignal();
        return 1;
    }
    const int32_t tag = int32_t(message.getIntAttribute("Tag"));
    if (message.isNamed("MenuCanSelect")) {
        // The host's commands are there while what they act on is.
        switch (tag) {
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
        case kCommandAbout:
            if (plugin && plugin->vendorCall(fourCC("SAbo"), 1.0f) == 1)
                return 1;
            break; // the framework's about box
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
                if (page.tag == tag)
                    openInBrowser(HostSettings::getString(kSection, page.key).value_or(page.address));
            return 1;
        default:
            break;
        }
    }
    return UApplication::notify(message);
}

bool KestrelApplication::canQuit()
{
    if (quitConfirmed || !plugin || !plugin->editorWindow)
        return true;
    const std::string question = "Do you want to quit " + std::string(getApplicationName().text()) + "?";
    if (showQuestionAlert(question.c_str(), "Quit", "Cancel") != 1)
        return false;
    quitConfirmed = true;
    return true;
}

void KestrelApplication::quitOnSignal(int signals)
{
    UController* c = UController::getInstance();
    if (!c)
        return;
    const uint32_t now = platform::tickCount();
    const bool again = signals > 1 || askingOnSignal || (lastQuitSignal && now - lastQuitSignal < kSecondSignalMs);
    lastQuitSignal = now ? now : 1;
    if (again) {
        quitConfirmed = true;
        c->requestQuit(); // also ends a question still open
        return;
    }
    // Asked from a message of its own, not inside the timer's call, so that
    // the timer goes on looking for a second signal during the question.
    FMessenger* messenger = FMessenger::getInstance();
    if (!messenger) {
        c->requestQuit();
        return;
    }
    askingOnSignal = true;
    messenger->postMessage(this, new FMessage(kQuitSignalMessage));
}

void KestrelApplication::askToQuitOnSignal()
{
    // The question's own loop stops once the quit flag is up, so the flag
    // goes up only after the answer, as for a window closed by the user.
    const bool quit = canQuit();
    askingOnSignal = false;
    if (UController* c = UController::getInstance(); c && (quit || quitConfirmed))
        c->requestQuit();
}

bool KestrelApplication::waitForSkin()
{
    UApplication::waitForSkin();
    UController* c = UController::getInstance();
    if (!c || c->isQuitting())
        return false;
    running = startHost();
    if (!running) {
        c->requestQuit();
        return false;
    }
    c->addIdleHandler(&idle);
    signalListener = this;
    signalTimer = platform::setTimer(nullptr, 0, 50, &lookForQuitSignals);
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
    manager->idleHook = &platform::pumpPending;
    c->setWaitCursor(true);
    plugin = manager->loadPlugin(0);
    c->setWaitCursor(false);
    if (!plugin) {
        const std::string& refused = manager->getLoadError();
        alert(refused.empty() ? "Plugin \"" + manager->getMissingModuleName() + "\" not found!"
                              : "Plugin could not be loaded: " + refused);
        closeSplash();
        return false;
    }
    closeSplash();
    if (!openPluginEditor(manager, plugin)) {
        alert("Failed to open Plugin Editor!");
        return false;
    }
    c->setWaitCursor(true);
    buildHelpMenu();
    addDefaultBankItem();
    midiInput = new HostMidiInput;
    midiInput->openFromSettings();
    beforeAudioStart();
    if (!startAudio(plugin)) {
        alert("Audio Engine could not be started !");
        c->setWaitCursor(false);
        return false;
    }
    if (!HostSettings::getInt(kSection, "First Start")) {
        // The settings dialog opens here once it is built.
        HostSettings::setInt(kSection, "First Start", 1);
        if (plugin->editorWindow)
            plugin->editorWindow->toFront();
    }
    if (AudioClient* client = getAudioClient())
        manager->setTimeInfoDefaults(client->getSampleRate(), HostSettings::getInt(kSection, "Tempo", 120),
                                     HostSettings::getInt(kSection, "SigNumerator", 4),
                                     HostSettings::getInt(kSection, "SigDenominator", 4));
    c->setWaitCursor(false);
    return true;
}

void KestrelApplication::Idle::onIdle()
{
    // The plug-in's and the driver's idle work, every 20 ms.
    const uint32_t now = platform::tickCount();
    if (now - last < 20)
        return;
    last = now;
    if (owner->plugin)
        owner->plugin->onIdle();
    if (AudioClient* client = getAudioClient())
        client->onIdle();
}
