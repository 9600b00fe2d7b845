#pragma once
// Lets a module that reaches the framework only through interfaces register
// window factories of its own with the window manager: it creates the plug-in
// window manager through the host-class registry and hands it factory
// interfaces, each of which is wrapped in a plug-in window factory.

#include "framework/app/UWindowManager.h"
#include "framework/core/CmObject.h"
#include "framework/core/FUID.h"

// The factory interface the other module supplies. Fixed slot order and no
// virtual destructor: the table matches across modules.
class IPlugWindowFactory : public FUnknown
{
public:
    virtual const char* getFactoryId() = 0;
    // 0: the window takes part in layouts. The window is handed as its own
    // FUnknown face (null for none).
    virtual tresult isLayoutWindow(FUnknown* window, FUnknown* context) = 0;
    // A new window, or null; the window keeps its own reference, as a
    // factory's createWindow hands it.
    virtual FUnknown* createWindow(FUnknown* context) = 0;

protected:
    ~IPlugWindowFactory() = default;
};

class IPlugWindowManager : public FUnknown
{
public:
    virtual tresult registerFactory(IPlugWindowFactory* factory) = 0;
    // 0 when a factory of the interface's id was removed, 1 otherwise.
    virtual tresult unregisterFactory(IPlugWindowFactory* factory) = 0;

protected:
    ~IPlugWindowManager() = default;
};

class UPlugWindowManager : public IPlugWindowManager, public CmObject
{
    CM_DECLARE_CLASS(UPlugWindowManager, CmObject)

public:
    // The class id, also the interface's id.
    static constexpr FUID kClassId = FUID::FUIDFromLongs(0x23F569F3, 0x6EBE44D6, 0x9C0364CE, 0x6908C3E8);

    UPlugWindowManager() = default;
    // A copy is a new, empty manager.
    UPlugWindowManager(const UPlugWindowManager&) : IPlugWindowManager(), CmObject() {}
    ~UPlugWindowManager() override = default;

    // The host-class registry's maker: a new manager owned by the caller.
    static FUnknown* create();

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    tresult registerFactory(IPlugWindowFactory* factory) override;
    tresult unregisterFactory(IPlugWindowFactory* factory) override;
};

class UPlugWindowFactory : public UWindowFactory
{
    CM_DECLARE_CLASS(UPlugWindowFactory, UWindowFactory)

public:
    // Holds one reference on the interface; joins the window manager's factories.
    explicit UPlugWindowFactory(IPlugWindowFactory* factory);
    // The same interface with a reference of its own; not registered.
    UPlugWindowFactory(const UPlugWindowFactory& other);
    UPlugWindowFactory& operator=(const UPlugWindowFactory&) = delete;
    ~UPlugWindowFactory() override;

    IPlugWindowFactory* getInterface() const { return face; }
    const char* getFactoryId() override;
    bool ownsWindow(UWindow* window) override;
    bool isLayoutWindow(UWindow* window, CmObject* context) override;
    UWindow* createWindow(CmObject* context) override;
    bool saveWindowState(UWindow* window, FAttributes& attributes, CmObject* context) override;

private:
    IPlugWindowFactory* face = nullptr;
};
