#pragma once
// The native side of a menu: exists only while a menu shows as a pop-up or a
// bar is attached to a window, built from the menu tree and told of every
// later change of an entry.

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

// The window system's menus: a pop-up, or a window's menu bar.
class UWin32Menu : public UPlatformMenu
{
public:
    explicit UWin32Menu(bool bar);
    ~UWin32Menu() override;
    platform::MenuHandle getHandle() const { return handle; }
    bool attach(UWindow* window) override;
    bool detach(UWindow* window) override;
    void redraw(UWindow* window) override;
    bool isHandle(const void* h) const override { return h == handle; }
    bool insertItem(UMenuItem* item, int32_t position, UMenuItem* following) override;
    bool removeItem(UMenuItem* item, int32_t position) override;
    UMenuItem* track(UMenu* menu, const UPoint& where) override;
    void setDefaultItem(UMenuItem* item, int32_t position) override;
    bool updateItem(UMenuItem* item, int32_t what) override;
    // Pixels taken by the entries inserted since the last column break.
    int32_t getColumnHeight() const { return columnHeight; }

    // Measured once per process: inserting entries costs no device context.
    struct Metrics
    {
        int32_t entryHeight = 0, separatorHeight = 0, workAreaHeight = 0;
    };
    static const Metrics& metrics();

private:
    platform::MenuHandle handle = nullptr;
    int32_t columnHeight = 0;
};
