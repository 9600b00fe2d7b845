#pragma once
// Kestrel's application: it brings up the plug-in beside the program, its
// editor and the audio output in a fixed order, carries the File and Help
// menus, asks before it quits, and takes everything down again at its end.

#include <cstdint>

#include "framework/app/GApplication.h"
#include "framework/gui/window/UController.h"

class GHTMLBrowser;
class HostMidiInput;
class KestrelSetupDialog;
class UAboutDialog;
class PluginInstance;
class PluginManager;
class PStudio;
class UMenu;
class UMenuBar;

class KestrelApplication : public GApplication
{
    CM_DECLARE_CLASS(KestrelApplication, GApplication)
public:
    // Menu tags of the host's own commands (7 Quit and 16 About are the framework's).
    enum Tag : int32_t
    {
        kTagPreferences = 1001,
        kTagSaveProgram = 1002,
        kTagLoadProgram = 1003,
        kTagSaveBank = 1004,
        kTagSaveDefaultBank = 1005,
        kTagLoadBank = 1006,
        kTagResetMidi = 1008,
        kTagHomePage = 1010,
        kTagUsersForum = 1011,
        kTagProductUpdates = 1012,
        kTagHelp = 1013,
    };

    // Separate windows: the editor's window carries the menu bar.
    explicit KestrelApplication(const char* name = nullptr);
    KestrelApplication(const KestrelApplication&) = delete;
    KestrelApplication& operator=(const KestrelApplication&) = delete;
    // The shut-down: audio, plug-in and manager go in this order.
    ~KestrelApplication() override;

    // The framework's start-up lists, then the settings store from its file.
    bool runPreInitializers() override;
    // The framework's skin wait, then the host's start-up: the plug-in, its
    // editor, its menus and the audio. A failure is told and ends the program.
    bool waitForSkin() override;
    // The File and Help menus.
    CmObject* createMenuBar() override;
    // The Help menu's entries that depend on the plug-in.
    void buildHelpMenu();
    // "Save as Default Bank" for a plug-in that offers it.
    void addDefaultBankItem();
    int32_t notify(FMessage& message) override;
    // Escape closes the Preferences while they are the active window.
    bool handleKey(const UKeyCode& key) override;
    // The settings dialog forgets itself here when it goes.
    void update(CmObject* sender, int32_t code) override;
    // Brings the open settings dialog to the front, or opens one.
    void openPreferences();
    // The open settings dialog, null when none is open.
    KestrelSetupDialog* getSetupDialog() const { return setupDialog; }
    bool canQuit() override;
    // The framework's about box with the plug-in's name on its bottom line.
    void showAbout(bool atStartup) override;
    // SIGINT or SIGTERM, seen on the idle step: the question a window close
    // asks; a second signal within a few seconds (or during the question)
    // quits without asking.
    void quitOnSignal(int signals);
    // SIGTERM, seen on the idle step: quits without asking (a session's end
    // or a shutdown sends it once and then kills).
    void quitAtOnce();
    // The question a quit signal asks (from a timer, so that it shows in
    // whatever loop runs); its answer Quit quits at once.
    void askToQuitOnSignal();
    // Tells once what a settings registry started anew has lost.
    void tellRegistryReset();
    // What the settings registry told on the terminal (read-only, unreadable)
    // shows in a window too; its damage is tellRegistryReset's to tell.
    void tellRegistryNotices();

    PluginManager* getPluginManager() const { return manager; }
    PluginInstance* getPlugin() const { return plugin; }
    HostMidiInput* getMidiInput() const { return midiInput; }
    UMenu* getKestrelFileMenu() const { return kestrelFileMenu; }
    GHTMLBrowser* getUrlOpener() const { return urlOpener; }
    // True once start-up brought everything up.
    bool isRunning() const { return running; }
    // The open about box, null when none is open.
    UAboutDialog* getAboutBox() const { return aboutBox; }
    // A program or bank file chosen in the file selector, saved or loaded:
    // the plug-in's answer, 0 when nothing was chosen.
    int32_t fileCommand(int32_t tag);

protected:
    // The program's own steps: before the audio starts (a state to restore)
    // and once everything runs.
    virtual void beforeAudioStart() {}
    virtual void afterStartup() {}

    PluginManager* manager = nullptr;
    PluginInstance* plugin = nullptr;
    HostMidiInput* midiInput = nullptr;

private:
    bool startHost();
    // Headless: which default bank plays, or why none does.
    void tellDefaultBank();
    UMenuBar* mainBar() const;

    bool quitConfirmed = false;
    bool ownStandardFolders = false;
    bool askingOnSignal = false;
    bool startFailing = false; // the start-up's failure is being told
    uint32_t lastQuitSignal = 0; // tick of the last quit signal, 0 for none
    bool running = false;
    UMenu* kestrelFileMenu = nullptr; // owned by the menu bar
    UAboutDialog* aboutBox = nullptr;  // while it runs
    KestrelSetupDialog* setupDialog = nullptr; // while it is open
    struct Idle : IIdleHandler
    {
        void onIdle() override;
        KestrelApplication* owner = nullptr;
        uint32_t last = 0;
    };
    Idle idle;
    // The host's device registry, from construction to destruction.
    PStudio* studio = nullptr;
    // Opens the maker's pages in the desktop's browser.
    GHTMLBrowser* urlOpener = nullptr;
};

// Called from a signal handler: the next idle step asks the user whether to
// quit, as closing the window does (see quitOnSignal), or quits at once
// (see quitAtOnce).
void requestKestrelQuit(bool atOnce);
