#pragma once
// Lets a module put items for its commands into the application's menus and
// take them out again. Each item is tagged with the module's owner id, so
// that all of a module's items go in one call.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FUID.h"

class UMenu;
class UMenuItem;

// Fixed slot order and no virtual destructor: the table matches across modules.
class IHostMenuBar : public FUnknown
{
public:
    static constexpr FUID kIID{0x231C02C4, 0x81A04725, 0x9C48705D, 0x5EDC66B3};

    // Inserts an item for the command into the named menu of the application's
    // menu bar, before the separator of that number (counted from 0), or at the
    // end when the menu has fewer. E_FAIL without an application or menu
    // bar; kInvalidArgument for an unknown menu.
    virtual tresult addCommandItem(uint64_t ownerId, const char* menuName, int32_t itemValue,
                                   int32_t separatorNumber, const char* category, const char* name) = 0;
    // Removes the owner's items from every menu of the menu bar.
    virtual tresult removeCommandItems(uint64_t ownerId, int32_t unused1, int32_t unused2) = 0;

protected:
    ~IHostMenuBar() = default;
};

// The application's insertion of command items (the application layer installs it).
class IHostMenuApplication
{
public:
    // An item for the command (category, name) inserted into the menu at the
    // position (-1 appends), carrying the value; the command is found or made
    // in the command manager and bit 1 of its flags is cleared. The new item,
    // or null.
    virtual UMenuItem* insertCommandItem(UMenu* menu, int32_t position, const char* category, const char* name,
                                         int32_t itemValue) = 0;

protected:
    ~IHostMenuApplication() = default;
};

class UHostMenuBar : public CmObject, public IHostMenuBar
{
    CM_DECLARE_CLASS(UHostMenuBar, CmObject)
public:
    // The application object's class, the only one that takes module items.
    static constexpr const char* kApplicationClass = "GApplication";

    UHostMenuBar() = default;
    UHostMenuBar(const UHostMenuBar&) : CmObject(), IHostMenuBar() {}
    UHostMenuBar& operator=(const UHostMenuBar&) = delete;

    // The own id answers this face; the application menu id the controller's
    // menu bar (E_NOINTERFACE without one).
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult addCommandItem(uint64_t ownerId, const char* menuName, int32_t itemValue, int32_t separatorNumber,
                           const char* category, const char* name) override;
    tresult removeCommandItems(uint64_t ownerId, int32_t unused1, int32_t unused2) override;

    // Installed by the application; null takes it away.
    static void setApplication(IHostMenuApplication* application);
    // A new object's interface, carrying the creation reference.
    static FUnknown* create();
};
