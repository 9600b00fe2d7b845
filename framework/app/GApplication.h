#pragma once
// The application object of programs built on the framework: the GUI
// toolkit's application with documents, the standard "File" and "Edit"
// commands, undo and redo through a current action processor, the recent
// documents and their menus, a start-up action and the auto-save settings.
// A program derives its own application and supplies the document class.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/gui/skin/ApplicationSkinServices.h"
#include "framework/gui/window/UApplication.h"

class FFileType;
class FNPath;
class FPath;
class GActionProcessorBase;
class GRecentDocumentPaths;
class UMenu;
class UMenuBar;
class UMenuItem;
class UValue;

// What the application requires of a document: it is stored in and read from
// a binary object archive through save and load, and told of both.
class GDocument : public CmObject
{
    CM_DECLARE_CLASS(GDocument, CmObject)
public:
    // Changes not yet saved: "Save" and "Save New Version" only then.
    virtual bool isModified() = 0;
    virtual void documentSaved() = 0;
    // 0 after the document was read and accepted.
    virtual void documentOpened(int32_t code) = 0;
    // The document keeps a copy; null clears it.
    virtual void setPath(const FNPath* path) = 0;
    // Null until the document has a path.
    virtual const FNPath* getPath() = 0;
    // A suggested file name for a document without a path.
    virtual void getDefaultPath(FNPath& path) = 0;
    // "Revert" has read the saved version again: the old document goes.
    virtual void discard() = 0;
    // Asked after reading; false rejects the document.
    virtual bool acceptLoaded() = 0;
};

class GApplication : public UApplication
{
    CM_DECLARE_CLASS(GApplication, UApplication)
public:
    static constexpr const char* kDefaultsGroup = "GApplication";
    // Start-up actions as stored in "Startup Action" (in the frameless mode one lower).
    static constexpr int32_t kStartupNothing = 0;
    static constexpr int32_t kStartupOpenLast = 1;
    static constexpr int32_t kStartupOpenDefault = 2;
    static constexpr int32_t kStartupOpenDialog = 3;
    static constexpr int32_t kStartupTemplateDialog = 4;
    static constexpr int32_t kStartupOpenOptions = 5;

    // windowMode: the controller's (1 the frameless mode). startHidden: the
    // frame window is not shown once the skin is ready.
    explicit GApplication(int32_t windowMode, const char* name = nullptr, bool startHidden = false);
    ~GApplication() override;

    int32_t notify(FMessage& message) override;
    // The start-up completion: the settings, the base's completion, the
    // recent menus, then the start-up action unless a document is open.
    bool waitForSkin() override;
    // The base's File and Edit menus with their items bound to the commands.
    CmObject* createMenuBar() override;
    // A path that reaches the program (command line, second start).
    bool openDocument(const FPath& path, CmObject* data = nullptr) override;
    bool canOpenDocument(const FPath& path) override { return canOpen(path); }
    // The menu bar's shortcuts, then the key commands.
    bool handleKey(const UKeyCode& key) override;

    // An object is going away: a recent menu, else a macro menu of the command manager.
    virtual bool detachObject(CmObject* object);
    virtual bool openPath(const FPath& path);
    // The path's file type matches one that collectFileTypes gives for opening.
    virtual bool canOpen(const FPath& path);
    virtual CmObject* getAttachedObject() const { return attachedObject; }

    // ---- the operations a program overrides ----
    virtual CmObject* queryHook() { return nullptr; }
    virtual void knobModeChanged(int32_t) {}
    virtual GDocument* newDocument(CmObject*) { return nullptr; }
    // Reads a document; without a path the user chooses one. The answer
    // carries one reference for the caller; null when nothing was read.
    virtual GDocument* openDocument(FNPath* path, bool reopen);
    // Writes a temporary file beside the target and renames it over it: a
    // failed save answers false and leaves the old file as it was.
    virtual bool saveDocument(GDocument* document, FPath* path);
    virtual void notifyHook() {}
    virtual GDocument* getActiveDocument() { return nullptr; }
    // Appends (not owned) the types of documents to open or save.
    virtual void collectFileTypes(bool forOpening, CmLinkedList& list);
    virtual const FFileType& getDocumentFileType();
    virtual UMenuItem* insertCommandItem(UMenu* menu, const char* category, const char* name, const char* title,
                                         int32_t position, int32_t tag = 0, CmObject* icon = nullptr,
                                         int32_t flags = 0);
    // The item of that id in the menu or its submenus, bound; null when there is none.
    virtual UMenuItem* bindMenuItem(UMenu* menu, int32_t id, const char* category, const char* name);
    virtual void bindItemToCommand(UMenuItem* item, const char* category, const char* name, const char* title);
    virtual UMenu* addRecentMenu(const char* title);
    virtual void addRecentDocument(const FNPath* path);
    // The given menu, or every recent menu.
    virtual void updateRecentMenus(UMenu* menu);
    virtual void showOpenOptions();

    // ---- action processors ----
    // Null: the local processor, else the default one.
    void setActionProcessor(GActionProcessorBase* processor);
    void setLocalActionProcessor(GActionProcessorBase* processor);
    GActionProcessorBase* getActionProcessor() const { return currentProcessor; }
    GActionProcessorBase* getLocalActionProcessor() const { return localProcessor; }
    GActionProcessorBase* getFallbackActionProcessor() const;
    void updateEditMenus();

    // ---- settings ----
    void setAutoSave(bool state);
    bool isAutoSave() const { return autoSave; }
    void setAutoSaveInterval(int32_t milliseconds) { autoSaveInterval = milliseconds; }
    int32_t getAutoSaveInterval() const { return autoSaveInterval; }
    void setAutoSaveFiles(int32_t count) { autoSaveFiles = count; }
    int32_t getAutoSaveFiles() const { return autoSaveFiles; }
    void setStartupAction(int32_t action) { startupAction = action; }
    int32_t getStartupAction() const { return startupAction; }

    // ---- usage profile ----
    // One use of a command (key "GCommandFire-" and its category), counted while profiling is on.
    virtual void countCommandUse(const char* key, const char* name, int32_t count);
    void countUsage(const char* group, const char* item, int32_t increment) override
    {
        countCommandUse(group, item, increment);
    }
    virtual void setUsageProfiling(bool state) { usageProfiling = state; }
    virtual bool isUsageProfiling() const { return usageProfiling; }
    // The file "Usage Profile"; nothing while profiling is off.
    void loadUsageProfile();
    void saveUsageProfile();
    // Mails the profile to the usage-report address (too few uses: an alert instead).
    void sendUsageProfile();
    const CmLinkedList& getUsageProfile() const { return usageProfile; }

    // ---- preferences ----
    // The standard preferences the flags choose, into the global preference manager.
    void addPreferences(int32_t flags);
    // Their change callback: apply 0 fills the value from the application, else applies it.
    static void preferenceChanged(UValue* value, int32_t apply);

    // Takes a reference; the old object is released.
    void setAttachedObject(CmObject* object);
    void addDocument(GDocument* document);
    void removeDocument(GDocument* document);
    const CmLinkedList& getDocuments() const { return documents; }
    const CmLinkedList& getRecentMenus() const { return recentMenus; }
    void registerCommands();
    static GRecentDocumentPaths* getRecentDocuments();
    // The global application when it is one of ours.
    static GApplication* getInstance();

    // The start-up hook's work: the recent documents join the settings
    // pool's saved objects, and the defaults the group lacks are written.
    static bool installDefaults();
    // The settings pool's save callback: the fields into the group.
    static void storeSettings();
    // The key-command editor belongs to the layer of the editors, which installs its opener.
    using KeyCommandsDialogOpener = void (*)();
    static void setKeyCommandsDialogOpener(KeyCommandsDialogOpener opener);

protected:
    // Reads the settings into the fields (start-up step 1).
    virtual void readSettings();
    // Performs a start-up action as chosen (0 .. 5).
    virtual void runStartupAction(int32_t action);
    bool isFrameless() const;
    // "CanInterpret" answer for a command of ours; 0 when it is not ours.
    int32_t canInterpret(const char* category, const char* name);
    // Runs a command of ours; false when it is not ours.
    bool interpret(const char* category, const char* name);
    void saveActiveDocument(bool newVersion);
    void saveActiveDocumentAs();
    void revertActiveDocument();
    // Posts "StartupAction" with "Type" 2 through the global messenger.
    static void postStartupDone();
    void updateMenuBarEditItems(UMenuBar* bar, GActionProcessorBase* processor);

    CmLinkedList documents;   // GDocument, not owned
    CmLinkedList recentMenus; // UMenu, not owned
    GActionProcessorBase* currentProcessor = nullptr;
    GActionProcessorBase* localProcessor = nullptr;
    bool autoSave = false;
    int32_t autoSaveInterval = 600000;
    int32_t autoSaveFiles = 1;
    int32_t startupAction = 0;
    CmLinkedList usageProfile; // UsageProfile, owned
    bool usageProfiling = false;
    CmObject* attachedObject = nullptr; // one reference

private:
    GActionProcessorBase* defaultProcessor = nullptr; // one reference
    // The process's default before ours (the plug-in's initialisation may have made one); back at the end.
    GActionProcessorBase* previousDefaultProcessor = nullptr;
    // The program's installed skins and colour themes, made at start-up unless the process has them.
    ApplicationSkinServices skinServices;
};
