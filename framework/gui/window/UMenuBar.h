#pragma once
// The row of menus at the top of a window: the controller's main bar on the
// frame window, or a window's own. It owns its menus, builds the native bar
// while it is attached, routes the native commands and highlights to its
// entries and performs the entries' key shortcuts.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/gui/window/IMenu.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UMenu.h"

class UPlatformMenu;
class UWindow;

// The menu that lists the open windows after its fixed commands, which
// arrange and close them. Windows beyond the tenth wait in the overflow list
// until a listed one goes.
class UWindowMenu : public UMenu
{
    CM_DECLARE_CLASS(UWindowMenu, UMenu)

public:
    enum Tag : int32_t
    {
        kMinimizeAll = -1000,
        kRestoreAll = -999,
        kCloseAll = -998,
        kClose = -997,
        kWindowsBrowser = -996,
        kWindowEntry = -995,
        kTileHorizontally = -994,
        kTileVertically = -993,
        kCascade = -992,
    };
    static constexpr int32_t kMaxListed = 10;

    explicit UWindowMenu(const char* title = nullptr, int32_t flags = 0) : UMenu(title, flags) {}
    // A copy lists no windows.
    UWindowMenu(const UWindowMenu& other) : UMenu(other) {}

    // The number of entries before the window list.
    int32_t getFirstWindowEntry() const { return firstWindowEntry; }
    const std::vector<UWindow*>& getOverflow() const { return overflow; }
    int32_t countWindowEntries() const;
    // The entry that lists the window; null when it is not listed.
    UCommandMenuItem* findWindowEntry(const UWindow* window) const;

private:
    friend class UMenuBar;
    std::vector<UWindow*> overflow; // not counted
    int32_t firstWindowEntry = 0;
};

class UMenuBar : public CmObject
{
    CM_DECLARE_CLASS(UMenuBar, CmObject)

public:
    enum Flags : int32_t
    {
        kAttached = 0x1,
        kTidyPending = 0x2,
        kDisabled = 0x4,
        kNoNative = 0x8, // never shown natively; the key shortcuts still work
    };

    UMenuBar();
    // A copy holds no menus, no native bar and no window of the original.
    UMenuBar(const UMenuBar& other);
    ~UMenuBar() override;

    // Takes over the caller's reference.
    bool addMenu(UMenu* menu);
    bool insertMenu(UMenu* menu, UMenu* before);
    bool setHelpMenu(UMenu* menu);
    // The caller gets the bar's reference back.
    bool removeMenu(UMenu* menu);
    UMenu* findMenu(const char* name) const;
    UMenu* getHelpMenu() const { return helpMenu; }
    UWindowMenu* getWindowMenu() const { return windowMenu; }
    UWindow* getWindow() const { return window; }
    int32_t countMenus() const { return int32_t(menus.size()); }
    UMenu* getMenu(int32_t index) const;

    // Null: the controller's frame window.
    bool attach(UWindow* window);
    bool detachNative();
    void showMenuNative(UMenu* menu, bool show);
    UPlatformMenu* getNativeBar() const { return native.get(); }

    // source: the control that sent the command, 0 for menus; id: the native command id.
    bool onCommand(intptr_t source, int32_t id);
    // The highlighted entry's native menu and the submenu it opens.
    bool onMenuSelect(const void* menuHandle, const void* subMenuHandle);
    bool matchKey(const UKeyCode& key);

    bool tidy();
    bool setDisabled(bool state);

    // The window menu: false when the bar has one already.
    bool createWindowMenu();
    // The window manager's submenu for every window menu made while it is
    // installed (the caller's reference; null adds nothing).
    using WorkspacesMenuHook = UMenuItem* (*)();
    static void setWorkspacesMenuHook(WorkspacesMenuHook hook);
    // The windows browser lives in the application layer, which installs how
    // "Windows..." opens it; without it the entry is left out.
    using WindowsBrowserHook = void (*)();
    static void setWindowsBrowserHook(WindowsBrowserHook hook);
    void addWindow(UWindow* window);
    void removeWindow(UWindow* window);
    void updateWindowTitle(UWindow* window);
    // "MenuSelect" of the window menu's fixed commands.
    int32_t notify(FMessage& message) override;
    int32_t getFlags() const { return flags; }
    void setFlag(int32_t bit, bool state) { flags = state ? (flags | bit) : (flags & ~bit); }

    tresult queryInterface(const FUID& iid, void** object) override;
    IMenuBar* getBarFace() { return &barFace; }

    // A menu's changed title or state reaches the native bar.
    void updateNative(UMenuItem* menu, int32_t what);

private:
    int32_t nativePosition(const UMenu* menu) const;
    void insertNative(UMenu* menu);
    std::vector<UMenuItem*> row() const;
    // Windows below others are listed under them, indented, unless the bar
    // belongs to a window of separate-window mode that lists only its children.
    bool indentsWindows() const;
    FString windowEntryTitle(UWindow* window) const;
    void listWindow(UWindow* window);

    std::vector<UMenu*> menus;
    UMenu* helpMenu = nullptr;
    UWindowMenu* windowMenu = nullptr;
    UWindow* window = nullptr;
    std::unique_ptr<UPlatformMenu> native;
    int32_t flags = 0;

    struct BarFace : IMenuBar
    {
        explicit BarFace(UMenuBar* o) : owner(o) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        int32_t countMenus() override { return owner->countMenus(); }
        IMenu* getMenu(int32_t index) override;
        IMenu* findMenu(const char* path) override;
        tresult addMenu(IMenu* menu) override;
        tresult removeMenu(IMenu* menu) override;
        void update() override { owner->tidy(); }
        UMenuBar* owner;
    };
    BarFace barFace{this};
};
