#pragma once
// The window manager keeps named arrangements of the application's top-level
// windows (window layouts) in three lists: the global layouts kept with the
// user's settings, the project layouts that travel with a project, and the
// workspaces between which the user switches. Windows reach it only through
// their factories, which recognise them, store them and make them again.
// One manager per process, made on first use; its commands, menus and
// settings file work only once an application installs it.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class FArchive;
class FAttributes;
class FMessage;
class UMenu;
class UMenuItem;
class UWindow;
class UWindowLayout;

class UWindowFactory : public CmObject
{
    CM_DECLARE_CLASS(UWindowFactory, CmObject)

public:
    // Joins the end of the manager's factory list (which holds one reference).
    UWindowFactory();
    // A copy is not registered.
    UWindowFactory(const UWindowFactory& other) : CmObject(other) {}
    ~UWindowFactory() override = default;

    // Null: the factory writes no states.
    virtual const char* getFactoryId() = 0;
    virtual bool ownsWindow(UWindow* window) = 0;
    // The window takes part in layouts: it is captured, and closed by a
    // restore that does not bring it back.
    virtual bool isLayoutWindow(UWindow* window, CmObject* context) = 0;
    // A new window, not yet shown; none here.
    virtual UWindow* createWindow(CmObject* context);
    // Made, restored from the attributes, marked as placed by a layout and shown.
    virtual UWindow* restoreWindow(FAttributes& attributes, CmObject* context);
    virtual bool saveWindowState(UWindow* window, FAttributes& attributes, CmObject* context);
};

class UWindowManager : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(UWindowManager, CmObject)

public:
    enum Flags : int16_t
    {
        kRestoring = 0x01,
        kModified = 0x02,
        kRecordScreenSize = 0x04,
        kEnabled = 0x08,
        kUseLayoutIds = 0x10,
        kUseProjectLayouts = 0x20,
        kAutoInstantiate = 0x40,
        kOptions = 0x70,
    };
    // Menu tags the manager answers.
    enum Tag : int32_t
    {
        kTagNewLayout = 2,
        kTagOrganizeLayouts = 3,
        kTagFirstLayout = 4,
        kTagLastLayout = 1003,
        kTagRecapture = 1024,
        kTagNewWorkspace = 1025,
        kTagFirstWorkspace = 1026,
        kTagLastWorkspace = 2025,
        kTagOrganize = 2046,
        kTagLockWorkspace = 2048,
    };
    // The workspaces listed in a submenu before "More...".
    static constexpr int32_t kListedWorkspaces = 9;
    static constexpr const char* kSettingsFileName = "Window Layouts";
    static constexpr const char* kSettingsRootName = "Layouts";
    static constexpr const char* kDefaultsGroup = "Window Manager";

    UWindowManager();
    // All fields; the lists follow their ownership modes. A copy is never the
    // process-wide manager and keeps no menus.
    UWindowManager(const UWindowManager& other);
    UWindowManager& operator=(const UWindowManager&) = delete;
    ~UWindowManager() override;

    // ---- the process-wide manager ----
    static UWindowManager* instance();
    // Null until something made it.
    static UWindowManager* peekInstance();
    // Deletes the process-wide manager (GUI teardown, tests).
    static void destroyInstance();
    // First call: installs the manager's commands, handler, menus and settings file.
    static void install();
    // The manager's commands and keys in the global command manager (install
    // does it once; again after someone removed them).
    static void registerCommands();
    static bool isInstalled();

    void addFactory(UWindowFactory* factory);
    bool removeFactory(UWindowFactory* factory);
    int32_t countFactories() const { return factories.count(); }
    UWindowFactory* getFactory(int32_t index) const;
    UWindowFactory* findFactory(const char* id) const;
    UWindowFactory* findFactoryOfWindow(UWindow* window) const;
    void removeMenu(UMenu* menu);

    // ---- flags and options ----
    int16_t getFlags() const { return flags; }
    void enable();
    void disable();
    bool isEnabled() const { return flags & kEnabled; }
    void setModified() { flags |= kModified; }
    void clearModified() { flags &= ~kModified; }
    bool isModified() const { return flags & kModified; }
    void setRecordScreenSize(bool on) { setFlag(kRecordScreenSize, on); }
    bool isRecordingScreenSize() const { return flags & kRecordScreenSize; }
    void setUseLayoutIds(bool on);
    bool useLayoutIds() const { return flags & kUseLayoutIds; }
    void setUseProjectLayouts(bool on);
    bool useProjectLayouts() const { return flags & kUseProjectLayouts; }
    void setAutoInstantiate(bool on) { setFlag(kAutoInstantiate, on); }
    bool isAutoInstantiating() const { return flags & kAutoInstantiate; }
    bool isRestoring() const { return flags & kRestoring; }
    // Also the window toolkit's process-wide note.
    void setRestoring(bool on);
    int16_t getStoredWord() const { return storedWord; }
    CmObject* getLayoutContext() const { return layoutContext; }

    // ---- layouts of the current list ----
    CmLinkedList& getCurrentList() { return useProjectLayouts() ? projectLayouts : globalLayouts; }
    CmLinkedList& getGlobalLayouts() { return globalLayouts; }
    CmLinkedList& getProjectLayouts() { return projectLayouts; }
    CmLinkedList& getWorkspaces() { return workspaces; }
    int32_t getLayoutCount();
    UWindowLayout* getLayout(int32_t index);
    FString getLayoutName(int32_t index);
    int32_t getLayoutId(int32_t index);
    int32_t findLayoutIndex(UWindowLayout* layout);
    bool isCurrentLayout(int32_t index);
    int32_t getCurrentLayoutIndex();
    UWindowLayout* getCurrentLayout() const { return currentLayout; }
    void setCurrentLayout(UWindowLayout* layout);
    int32_t newLayout(bool ask);
    bool recaptureLayout();
    bool restoreLayout(int32_t index);
    bool removeLayout(int32_t index);
    void renameLayout(int32_t index, const FString& text);
    void setLayoutId(int32_t index, int32_t id);
    bool toggleLayoutLock(int32_t index);
    bool layoutToWorkspace(int32_t index);
    int32_t findIndexById(int32_t id, bool inWorkspaces);

    // ---- workspaces ----
    int32_t getWorkspaceCount() const { return workspaces.count(); }
    UWindowLayout* getWorkspace(int32_t index) const;
    int32_t getActiveWorkspaceIndex() const;
    UWindowLayout* getActiveWorkspace() const { return activeWorkspace; }
    int32_t getWorkspaceId(int32_t index) const;
    FString getWorkspaceName(int32_t index) const;
    int32_t newWorkspace(bool ask);
    bool activateWorkspace(int32_t index);
    bool toggleWorkspaceLock(int32_t index);
    bool removeWorkspace(int32_t index);
    void renameWorkspace(int32_t index, const FString& text);
    void setWorkspaceId(int32_t index, int32_t id);
    bool workspaceToLayout(int32_t index);

    // ---- projects ----
    void resetWorkspaces(CmLinkedList* source);
    bool storeProjectLayouts(FAttributes& a);
    bool restoreProjectLayouts(FAttributes& a);

    // ---- capture and restore for other code ----
    UWindowLayout* captureNewLayout(CmObject* context);
    bool applyLayout(CmObject* context, CmObject* object);
    bool showWindowFromLayout(UWindow* window, CmObject* context, CmObject* object);
    // The layout at the stored position of a layout list form, with a
    // reference for the caller; null when out of range or unreadable.
    UWindowLayout* readLayout(FArchive& archive);
    // The single-window restore's note for the next restore.
    void setReused(UWindow* window, CmObject* state);
    UWindow* takeReusedWindow(CmObject* state);
    UWindow* getReusedWindow() const { return reusedWindow; }

    // ---- menus and commands ----
    UMenu* createWorkspacesMenu();
    void fillWorkspacesMenu(UMenu* menu);
    void updateMenus();
    // The window menu's title as it is now.
    FString composeWindowMenuTitle() const;
    void openOrganizer();
    int32_t notify(FMessage& message) override;

    // ---- stored forms ----
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool storeAttributes(FAttributes& a) override;
    bool restoreAttributes(FAttributes& a) override;
    // The settings file "Window Layouts" (an installed manager only).
    static void loadSettingsFile();
    static void saveSettingsFile();

private:
    void setFlag(int16_t bit, bool on) { flags = int16_t(on ? (flags | bit) : (flags & ~bit)); }
    void changedAndModified();
    // A new layout of the name and flags captured from the open windows.
    UWindowLayout* snapshot(const FString& name, int32_t id, int16_t layoutFlags, bool recordScreenSize);
    bool askName(UWindowLayout* layout, const char* title);
    void interpretLayoutCommand(const FString& name);
    void interpretWorkspaceCommand(const FString& name);
    void menuSelect(int32_t tag);
    void autoInstantiate();

    int16_t flags = kAutoInstantiate;
    int16_t storedWord = -1;
    CmLinkedList globalLayouts;  // owning
    CmLinkedList workspaces;     // owning
    CmLinkedList projectLayouts; // owning
    UWindowLayout* activeWorkspace = nullptr;
    UWindowLayout* currentLayout = nullptr;
    CmLinkedList factories;      // shared
    CmLinkedList workspaceMenus; // not owning
    CmObject* layoutContext = nullptr;
    // The single-window restore's note (a reference is held on the window).
    UWindow* reusedWindow = nullptr;
    CmObject* reusedState = nullptr;
};
