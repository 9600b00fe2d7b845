#pragma once
// The faces of the menu objects for code that sees only interfaces (plug-ins
// and modules created by class id), and the interface an outside menu target
// implements. Results: 0 success, 1 false, kInvalidArgument for an unusable argument.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FUID.h"

class IMenu;
class IMenuTarget;

// {A0D22837-EA2D-40E2-87DB-DD7985F89A2A}
inline constexpr FUID kIMenuItemIID(0xA0D22837, 0xEA2D40E2, 0x87DBDD79, 0x85F89A2A);
// {12EF0904-61EE-43BC-81EF-D6283544BCB1}
inline constexpr FUID kIMenuIID(0x12EF0904, 0x61EE43BC, 0x81EFD628, 0x3544BCB1);
// {CD7AA5E1-8C7D-4341-AA35-ED3019171C07}
inline constexpr FUID kIPopupMenuIID(0xCD7AA5E1, 0x8C7D4341, 0xAA35ED30, 0x19171C07);
// {D176AC71-0546-47A3-85B4-951AC8F95AA8}
inline constexpr FUID kIMenuBarIID(0xD176AC71, 0x054647A3, 0x85B4951A, 0xC8F95AA8);

class IMenuItem : public FUnknown
{
public:
    enum Type : int32_t { kItem = 0, kSubMenu = 1, kSeparator = 2 };
    enum State : int32_t { kStateEnabled = 1, kStateChecked = 2 };
    virtual int32_t getType() = 0;
    virtual const char* getTitle() = 0;
    virtual void setTitle(const char* title) = 0;
    virtual IMenu* getParentMenu() = 0;
    virtual int32_t getState() = 0;
    virtual tresult setState(int32_t state) = 0;
    virtual int32_t getTag() = 0;
    virtual void setTag(int32_t tag) = 0;
    virtual tresult setTarget(IMenuTarget* target) = 0;
    virtual IMenuTarget* getTarget() = 0;

protected:
    ~IMenuItem() = default;
};

class IMenu : public FUnknown
{
public:
    virtual tresult insertItem(IMenuItem* item, int32_t position) = 0;
    virtual IMenuItem* addCommand(const char* category, const char* name, int32_t position) = 0;
    virtual tresult removeItem(IMenuItem* item) = 0;
    virtual tresult removeAllItems() = 0;
    virtual IMenuItem* findItem(int32_t tag) = 0;
    virtual int32_t countItems() = 0;
    virtual IMenuItem* getItem(int32_t index) = 0;
    virtual int32_t countAllItems() = 0;
    virtual IMenuItem* getItemAtPosition(int32_t position) = 0;
    virtual int32_t getItemPosition(IMenuItem* item) = 0;

protected:
    ~IMenu() = default;
};

class IPopupMenu : public FUnknown
{
public:
    virtual tresult popup(int32_t x, int32_t y, int32_t checkIndex, int32_t* tag, int32_t revealTag) = 0;

protected:
    ~IPopupMenu() = default;
};

class IMenuBar : public FUnknown
{
public:
    virtual int32_t countMenus() = 0;
    virtual IMenu* getMenu(int32_t index) = 0;
    virtual IMenu* findMenu(const char* path) = 0;
    virtual tresult addMenu(IMenu* menu) = 0;
    virtual tresult removeMenu(IMenu* menu) = 0;
    virtual void update() = 0;

protected:
    ~IMenuBar() = default;
};

class IMenuTarget : public FUnknown
{
public:
    virtual tresult onSelect(IMenuItem* item) = 0;
    virtual tresult canSelect(IMenuItem* item) = 0;

protected:
    ~IMenuTarget() = default;
};

// The object behind an interface when its run-time class accepts the name; null otherwise.
CmObject* menuObjectOf(FUnknown* face, const char* className);

// Wraps an outside target: the entry's messages become onSelect and canSelect calls.
class UPluginMenuTarget : public CmObject
{
    CM_DECLARE_CLASS(UPluginMenuTarget, CmObject)

public:
    explicit UPluginMenuTarget(IMenuTarget* target);
    UPluginMenuTarget(const UPluginMenuTarget& other);
    ~UPluginMenuTarget() override;
    int32_t notify(FMessage& message) override;
    IMenuTarget* getInterface() const { return target; }

private:
    IMenuTarget* target = nullptr;
};

// The command manager lives in the application layer above; it installs this at
// start-up so that entries can be bound to named commands.
class IMenuCommands
{
public:
    // The command, made when it does not exist; no reference added.
    virtual CmObject* addCommand(const char* category, const char* name) = 0;
    virtual const char* getDisplayTitle(CmObject* command) = 0;
    virtual bool isAvailable(CmObject* command) = 0;
    virtual bool isEnabled(CmObject* command) = 0;
    // The key event of the first key command bound to the command; false when none.
    virtual bool findKeyCommand(const char* category, const char* name, struct UKeyCode& key) = 0;
    // The category and name of an action object of the command layer; false
    // (the texts left as they are) for anything else.
    virtual bool getActionNames(CmObject* action, const char*& category, const char*& name)
    {
        (void)action, (void)category, (void)name;
        return false;
    }
    // As addCommand, titled when it is made.
    virtual CmObject* addTitledCommand(const char* category, const char* name, const char* title)
    {
        (void)title;
        return addCommand(category, name);
    }
    // Binds the key to the command unless the command has that key already;
    // true when it was bound.
    virtual bool addCommandKey(const char* category, const char* name, const struct UKeyCode& key)
    {
        (void)category, (void)name, (void)key;
        return false;
    }
    // Objects offered the commands' "Interpret" and "CanInterpret" messages (not counted).
    virtual bool addCommandHandler(CmObject* handler)
    {
        (void)handler;
        return false;
    }
    virtual bool removeCommandHandler(CmObject* handler)
    {
        (void)handler;
        return false;
    }

protected:
    ~IMenuCommands() = default;
};
void setMenuCommands(IMenuCommands* commands);
IMenuCommands* getMenuCommands();
