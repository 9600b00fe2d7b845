#pragma once
// The one application object of a program with a GUI: it makes the event
// loop's controller, carries the application's name and version, runs the
// start-up sequence and the main loop, opens the documents that reach the
// program, and tears the framework's global objects down at the end.

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/core/FThread.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/window/UKeyCode.h"

class FMessage;
class FPath;

class UApplication : public CmObject
{
    CM_DECLARE_CLASS(UApplication, CmObject)
public:
    // Skin loader states.
    static constexpr int32_t kSkinLoadNotStarted = -2;
    static constexpr int32_t kSkinLoadRunning = 1;
    static constexpr int32_t kSkinLoadSucceeded = 0;
    static constexpr int32_t kSkinLoadFailed = -1;
    // Commands of the File and Edit menus that the application answers itself.
    static constexpr int32_t kCommandQuit = 7;
    static constexpr int32_t kCommandAbout = 16;

    // mode: the controller's (0 a program with a frame window of its own, 3 hosted).
    // showFrame: the frame window is shown once the skin is ready.
    UApplication(int32_t mode, const char* name = nullptr, bool showFrame = false);
    UApplication(const UApplication&) = delete;
    UApplication& operator=(const UApplication&) = delete;
    ~UApplication() override;
    static UApplication* getInstance();

    virtual bool startup();
    virtual bool waitForSkin();
    virtual bool runPreInitializers();
    virtual void setFlag(bool state) { flag = state; }
    virtual bool getFlag() const { return flag; }
    // A new menu bar (the caller's reference) with the File and Edit menus; null once they exist.
    virtual CmObject* createMenuBar();
    virtual CmObject* getMenuItem(int32_t command);
    virtual CmObject* getFileMenu() { return fileMenu; }
    virtual CmObject* getEditMenu() { return editMenu; }
    // Makes the GUI's scheme the default, dialog, menu and current scheme.
    virtual bool createSchemes();
    virtual bool skinLoaded() { return true; }
    // The window tracker, made by the maker that the controls install at start-up (none without them).
    virtual CmObject* createWindowPlacement();
    using WindowPlacementFactory = CmObject* (*)();
    static void setWindowPlacementFactory(WindowPlacementFactory factory);
    // The skin layer's teardown of its script context and engine, run first
    // at shutdown; installed at start-up.
    static void setScriptShutdownHook(void (*hook)());
    // Stops the global network messenger (installed by the application layer).
    static void setMessengerStopHook(void (*hook)());
    virtual bool canQuit() { return true; }
    virtual const FString& getApplicationName() const;
    virtual void setApplicationName(const char* name);
    virtual const FString& getVersion() const;
    virtual const FString& getVersionDetail() const;
    virtual void setVersion(const char* version, const char* detail);
    virtual void setIntProperty(int32_t value);
    virtual int32_t getIntProperty() const;
    virtual uint32_t getSignature() const { return 0x3F3F3F3F; } // "????"
    // At start-up the splash box; later the about alert naming the application.
    virtual void showAbout(bool atStartup);
    virtual void closeSplash();
    virtual void setSplashText(const char* text);
    virtual bool openDocument(const FPath& path, CmObject* data = nullptr);
    virtual bool openDocuments(const std::vector<const FPath*>& paths);
    virtual bool canOpenDocument(const FPath&) { return false; }
    virtual bool openDocumentByText(const char* text);
    virtual bool handleKey(const UKeyCode& key);
    // Counts uses of an item in a group of the usage profile; nothing here.
    virtual void countUsage(const char* group, const char* item, int32_t increment) {}
    int32_t notify(FMessage& message) override;

    const FString& getDisplayName() const;
    static void setDisplayName(const char* name);
    static void setSplashTimeLimit(uint32_t ms);
    // Milliseconds since 1970 made unique: never the same value twice, always rising.
    static uint32_t uniqueTime();

    bool isStopped() const { return stopped; }
    bool getShowFrame() const { return showFrame; }
    int32_t getSkinLoaderState() const { return skinLoaderState.load(); }

    // ---- Skins ----
    // Loading belongs to the skin layer, which installs it at start-up;
    // without it nothing is loaded (false).
    using SkinLoadFunction = bool (*)(UApplication& application, const FNPath& path, bool showErrors);
    using LastSkinLoadFunction = bool (*)(UApplication& application, bool showErrors);
    static void setSkinLoadFunctions(SkinLoadFunction load, LastSkinLoadFunction loadLast);
    bool loadSkin(const FNPath& path, bool showErrors);
    // The last skin used, else the skin manager's default, else its first skin.
    bool loadLastSkin(bool showErrors);
    // Loads the last skin on a thread of its own, without alerts;
    // waitForSkin waits for it.
    void startSkinLoader();
    void setDefaultSkinPath(const FNPath& path) { defaultSkinPath = path; }
    const FNPath& getDefaultSkinPath() const { return defaultSkinPath; }
    FThread* getGuiThread() const { return guiThread; }

protected:
    // Loads the system's colours and metrics into each distinct scheme slot.
    static void prepareSchemes();

    bool flag = false;
    bool stopped = false;
    bool showFrame = false;
    std::atomic<int32_t> skinLoaderState{kSkinLoadNotStarted};
    FThread* skinLoader = nullptr;
    FNPath defaultSkinPath{"", int16_t(0)};
    CmObject* fileMenu = nullptr;
    CmObject* editMenu = nullptr;
    CmObject* splash = nullptr;
    CmObject* windowPlacement = nullptr; // one reference
    FThread* guiThread = nullptr;
};

// The application of a GUI that lives inside a host program's window: the
// host runs the loop, so start-up is startPlugin.
class UPluginApplication : public UApplication
{
    CM_DECLARE_CLASS(UPluginApplication, UApplication)
public:
    explicit UPluginApplication(const char* name = nullptr);
    ~UPluginApplication() override;

    bool startup() override { return true; }
    bool runPreInitializers() override;
    bool waitForSkin() override;
    // Makes a scheme only when there is no default one, and fills only empty slots.
    bool createSchemes() override;
    // Schemes, pre-initializers, initializers, then waitForSkin; false when start-up stopped.
    virtual bool startPlugin();
    // Lets the host run its idle work (it repaints while a modal loop of ours
    // runs); nothing here.
    virtual void idleHost() {}
};
