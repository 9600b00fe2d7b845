#pragma once
// The native side of a menu: exists only while a menu shows as a pop-up, built
// from the menu tree and told of every later change of an entry.

#include <cstdint>

#include "framework/gui/draw/URect.h"
#include "platform/gui/Menu.h"

class UMenu;
class UMenuItem;
class UWindow;

class UPlatformMenu
{
public:
    virtual ~UPlatformMenu() = default;
    virtual bool attach(UWindow*) { return false; }
    virtual bool detach(UWindow*) { return false; }
    virtual void redraw(UWindow*) {}
    virtual void setRedraw(bool) {}
    virtual bool isHandle(const void* handle) const = 0;
    virtual bool insertItem(UMenuItem* item, int32_t position, UMenuItem* following) = 0;
    virtual bool removeItem(UMenuItem* item, int32_t position) = 0;
    virtual UMenuItem* track(UMenu* menu, const UPoint& where) = 0;
    virtual void setDefaultItem(UMenuItem* item, int32_t position) = 0;
    virtual bool setEnabled(bool, int32_t) { return true; }
    // what: 0 title, 1 enabled, 2 checked, 3 mnemonic, 4 key, 5 hidden. False: not applied in place.
    virtual bool updateItem(UMenuItem* item, int32_t what) = 0;
};

// Our own pop-up menus (the window system's menu windows).
class UNativeMenu : public UPlatformMenu
{
public:
    UNativeMenu();
    ~UNativeMenu() override;
    platform::MenuHandle getHandle() const { return handle; }
    bool isHandle(const void* h) const override { return h == handle; }
    bool insertItem(UMenuItem* item, int32_t position, UMenuItem* following) override;
    bool removeItem(UMenuItem* item, int32_t position) override;
    UMenuItem* track(UMenu* menu, const UPoint& where) override;
    void setDefaultItem(UMenuItem* item, int32_t position) override;
    bool updateItem(UMenuItem* item, int32_t what) override;

private:
    platform::MenuHandle handle = nullptr;
};
