#pragma once
// The menu tree: entries (UMenuItem), the ordinary choice (UCommandMenuItem) and
// menus (UMenu), which are entries themselves so submenus nest. The tree lives
// apart from the window system; a native menu is built from it only while it
// shows, and every change of an entry reaches that native menu.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/window/IMenu.h"
#include "framework/gui/window/UKeyCode.h"

class UMenu;
class UPlatformMenu;

class UMenuItem : public CmObject
{
    CM_DECLARE_CLASS(UMenuItem, CmObject)

public:
    enum Flags : int32_t
    {
        kEnabled = 0x1,
        kChecked = 0x2,
        kMenuBreak = 0x4,
        kHidden = 0x8,
        kBarDisabled = 0x10,
        kInserted = 0x20,
        kFixedState = 0x40,
        kStaysEnabled = 0x80,
        kNoTidy = 0x100,
        kFixedVisibility = 0x200,
        kNoMnemonics = 0x400,
        kOwnsTarget = 0x800,
        kOwnerDrawn = 0x1000,
    };
    // The title that marks a separator.
    static constexpr const char* kSeparatorTitle = "~-~";

    UMenuItem();
    UMenuItem(const UMenuItem& other);
    ~UMenuItem() override;

    virtual bool isSeparator() const { return false; }
    virtual UMenu* getSubMenu() { return nullptr; }
    virtual void setEnabled(bool state);
    virtual void setChecked(bool) {}
    virtual CmObject* getIcon() const { return icon; }
    virtual bool setTarget(CmObject*, bool) { return false; }
    virtual CmObject* getTarget() const { return nullptr; }
    virtual void setKey(const UKeyCode&) {}
    virtual bool getKey(UKeyCode&) const { return false; }
    virtual bool canSelect() { return isEnabled(); }
    virtual bool select() { return false; }
    virtual void createNative() {}
    virtual void releaseNative() {}
    // Tag of the choice; 0 for entries that carry none.
    virtual int32_t getTag() const { return 0; }

    void setTitle(const char* text);
    const char* getTitle() const { return title.text(); }
    void setName(const char* text) { name.assign(text ? text : ""); }
    // Filled with the untranslated title on first use.
    const char* getName();
    // "/MainMenu/File/Open..." for an entry of a bar's menu (true); the path up to
    // the outermost menu otherwise (false).
    bool getPath(FString& out);
    void setMnemonic(int16_t character);
    int16_t getMnemonic() const { return mnemonic; }
    void setHidden(bool state);
    void checkExclusive();
    int32_t getIndexInParent() const;
    UMenu* getParentMenu() const { return parent; }
    int32_t getNativeID() const { return nativeID; }
    void getNativeTitle(FString& out) const;

    tresult queryInterface(const FUID& iid, void** object) override;
    IMenuItem* getItemFace() { return &itemFace; }

    int32_t getFlags() const { return flags; }
    bool isEnabled() const { return flags & kEnabled; }
    bool isChecked() const { return flags & kChecked; }
    bool isHidden() const { return flags & kHidden; }
    void setFlag(int32_t bit, bool state) { flags = state ? (flags | bit) : (flags & ~bit); }

protected:
    friend class UMenu;
    friend class UMenuBar;
    // An enabled entry with its title, flags and icon (a reference is taken).
    UMenuItem(const char* title, int32_t flags, CmObject* icon);
    // Pushes a changed aspect to the parent's native menu.
    void updateNative(int32_t what);

    FString title;
    FString name;
    int16_t mnemonic = 0;
    int32_t flags = kEnabled;
    int32_t nativeID = 0;
    UMenu* parent = nullptr;
    CmObject* icon = nullptr;
    // Set on a menu while a menu bar holds it: the path's root.
    CmObject* barParent = nullptr;

private:
    struct ItemFace : IMenuItem
    {
        explicit ItemFace(UMenuItem* o) : owner(o) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        int32_t getType() override;
        const char* getTitle() override { return owner->getTitle(); }
        void setTitle(const char* title) override { owner->setTitle(title); }
        IMenu* getParentMenu() override;
        int32_t getState() override;
        tresult setState(int32_t state) override;
        int32_t getTag() override { return owner->getTag(); }
        void setTag(int32_t tag) override;
        tresult setTarget(IMenuTarget* target) override;
        IMenuTarget* getTarget() override;
        UMenuItem* owner;
    };
    ItemFace itemFace{this};
};

class UCommandMenuItem : public UMenuItem
{
    CM_DECLARE_CLASS(UCommandMenuItem, UMenuItem)

public:
    UCommandMenuItem(const char* title = nullptr, int32_t tag = 0, CmObject* target = nullptr,
                     CmObject* icon = nullptr, int32_t flags = 0);
    UCommandMenuItem(const UCommandMenuItem& other);
    ~UCommandMenuItem() override;

    bool isSeparator() const override { return title.compare(kSeparatorTitle) == 0; }
    void setChecked(bool state) override;
    bool setTarget(CmObject* target, bool owned) override;
    CmObject* getTarget() const override { return target; }
    void setKey(const UKeyCode& key) override;
    bool getKey(UKeyCode& out) const override;
    bool canSelect() override;
    bool select() override;
    int32_t getTag() const override { return tag; }
    void setTag(int32_t value) { tag = value; }

private:
    CmObject* target = nullptr;
    int32_t tag = 0;
    UKeyCode key;
};

class UMenu : public UMenuItem
{
    CM_DECLARE_CLASS(UMenu, UMenuItem)

public:
    // The tag that asks popup to reveal no entry.
    static constexpr int32_t kNoReveal = -99999999;

    explicit UMenu(const char* title = nullptr, int32_t flags = 0, CmObject* icon = nullptr);
    // A menu with one enabled entry per text of the null-terminated list.
    static UMenu* withItems(const char* title, const char* const* items, int32_t flags = 0, CmObject* icon = nullptr);
    // A copy has no entries and no native menu of its own yet.
    UMenu(const UMenu& other);
    ~UMenu() override;
    // Told of every menu that goes (the window manager forgets the submenus it keeps).
    using DestroyHook = void (*)(UMenu* menu);
    static void setDestroyHook(DestroyHook hook);

    UMenu* getSubMenu() override { return this; }
    bool canSelect() override;
    void createNative() override;
    void releaseNative() override;
    UPlatformMenu* getNativeMenu() const { return native.get(); }
    tresult queryInterface(const FUID& iid, void** object) override;
    IMenu* getMenuFace() { return &menuFace; }
    IPopupMenu* getPopupFace() { return &popupFace; }
    // An entry bound to a named command: the command is its target, its state
    // decides visibility, its first key command is the shortcut.
    UCommandMenuItem* addCommandItem(const char* category, const char* name, const char* title = nullptr,
                                     int32_t position = -1, int32_t tag = 0, CmObject* icon = nullptr);

    UCommandMenuItem* addItem(const char* title, int32_t tag = 0, CmObject* target = nullptr, CmObject* icon = nullptr,
                              int32_t flags = 0);
    UCommandMenuItem* insertItemAt(int32_t position, const char* title, int32_t tag = 0, CmObject* target = nullptr,
                                   CmObject* icon = nullptr, int32_t flags = 0);
    // Both take over the caller's reference.
    UMenuItem* addItemObject(UMenuItem* item) { return insertItem(item, -1); }
    UMenuItem* insertItem(UMenuItem* item, int32_t position);
    bool removeItem(UMenuItem* item);
    bool removeAllItems();

    int32_t countEntries() const { return int32_t(entries.size()); }
    UMenuItem* getItem(int32_t index) const;
    int32_t indexOfItem(const UMenuItem* item) const;
    UMenuItem* findItem(int32_t tag);
    UMenuItem* findItemByNativeID(int32_t id);
    UMenuItem* findVisibleItemByNativeID(int32_t source, int32_t id);
    UMenuItem* findItemByTitle(const char* title) const;
    UMenuItem* findItemByName(const char* name) const;

    // Leaves: entries that are not menus, numbered in order through every submenu.
    int32_t countItems() const;
    UMenuItem* getItemAtPosition(int32_t position) const;
    int32_t getItemIndex(const UMenuItem* item) const;
    int32_t countVisibleItems() const;

    bool tidy();
    bool matchKey(const UKeyCode& key);
    // Shows the menu at a screen point; answers the chosen leaf's position or -1.
    int32_t popup(const UPoint& where, int32_t checkIndex = -1, int32_t* tag = nullptr, int32_t revealTag = kNoReveal,
                  UMenuItem** chosen = nullptr);

    // The native position: entries before it that are in the native menu; -1 when not in the list.
    int32_t nativePosition(const UMenuItem* item) const;
    void assignMnemonics();
    // The access characters of a row of entries: a menu's, or a bar's menus.
    static void assignMnemonics(const std::vector<UMenuItem*>& row);
    void showNative(UMenuItem* item);
    void hideNative(UMenuItem* item);

private:
    // Puts a visible entry into the existing native menu at its native position.
    void insertNative(UMenuItem* item);

    std::unique_ptr<UPlatformMenu> native;
    std::vector<UMenuItem*> entries;

    struct MenuFace : IMenu
    {
        explicit MenuFace(UMenu* o) : owner(o) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        tresult insertItem(IMenuItem* item, int32_t position) override;
        IMenuItem* addCommand(const char* category, const char* name, int32_t position) override;
        tresult removeItem(IMenuItem* item) override;
        tresult removeAllItems() override { return owner->removeAllItems(), kResultOk; }
        IMenuItem* findItem(int32_t tag) override;
        int32_t countItems() override { return owner->countEntries(); }
        IMenuItem* getItem(int32_t index) override;
        int32_t countAllItems() override { return owner->countItems(); }
        IMenuItem* getItemAtPosition(int32_t position) override;
        int32_t getItemPosition(IMenuItem* item) override;
        UMenu* owner;
    };
    struct PopupFace : IPopupMenu
    {
        explicit PopupFace(UMenu* o) : owner(o) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        tresult popup(int32_t x, int32_t y, int32_t checkIndex, int32_t* tag, int32_t revealTag) override;
        UMenu* owner;
    };
    MenuFace menuFace{this};
    PopupFace popupFace{this};
};
