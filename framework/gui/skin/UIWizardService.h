#pragma once
// The skin machinery for modules that reach the framework only through the
// host-class registry: loading skins and descriptions, running template
// dialogs, opening template windows, building template views, handing out
// skin bitmaps and offering framework views to hosts. The service keeps a
// wizard of its own, and the windows it opened until they close or it goes.

#include <vector>

#include "framework/core/CmObject.h"
#include "framework/gui/window/UWindow.h"

class IPlugController;
class IPlugViewSource;
class UBitmap;
class UIWizard;
class UView;

class IWizardService : public FUnknown
{
public:
    static constexpr FUID kIID{0x31554188, 0x3023454A, 0xA3CCDDFA, 0xEB024D1B};
    // Results 0 success, 1 failure unless said otherwise.
    // An object answering an "FNPath" for the null id; E_INVALIDARG otherwise.
    virtual tresult loadSkinFromPath(FUnknown* path) = 0;
    virtual tresult loadDescriptionResource(void* module, const char* name) = 0;
    virtual tresult loadSkin(void* module, const char* name) = 0;
    virtual tresult addDescriptionText(const char* text) = 0;
    virtual tresult runDialog(const char* name, IPlugController* controller) = 0;
    // The window with a reference for the caller.
    virtual tresult openWindow(const char* name, IPlugController* controller, FUnknown** window) = 0;
    virtual tresult openWindowMode2(const char* name, IPlugController* controller, FUnknown** window) = 0;
    // The view with a reference for the caller.
    virtual tresult createView(const char* name, IPlugController* controller, FUnknown** view) = 0;
    // No reference added.
    virtual tresult getBitmap(const char* name, FUnknown** bitmap) = 0;
    // The object's view over the arguments, offered as a host view: its peer face with a reference.
    virtual tresult createHostPlugView(IPlugViewSource* object, FUnknown* arguments, FUnknown** view) = 0;

protected:
    ~IWizardService() = default;
};

// A module object handed to createHostPlugView (never asked for by id).
class IPlugViewSource : public FUnknown
{
public:
    // Its view object over the arguments, with a reference for the caller.
    virtual tresult getView(FUnknown* arguments, FUnknown** view) = 0;

protected:
    ~IPlugViewSource() = default;
};

inline constexpr FUID kWizardServiceClassID2{0xE31B24EB, 0x95854378, 0xA66D1827, 0x83280BB5};

class UIWizardService : public CmObject, public IWizardService, public ICloseWindowNotification
{
    CM_DECLARE_CLASS(UIWizardService, CmObject)

public:
    UIWizardService();
    ~UIWizardService() override;
    UIWizardService(const UIWizardService&) = delete;
    UIWizardService& operator=(const UIWizardService&) = delete;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult loadSkinFromPath(FUnknown* path) override;
    tresult loadDescriptionResource(void* module, const char* name) override;
    tresult loadSkin(void* module, const char* name) override;
    tresult addDescriptionText(const char* text) override;
    tresult runDialog(const char* name, IPlugController* controller) override;
    tresult openWindow(const char* name, IPlugController* controller, FUnknown** window) override;
    tresult openWindowMode2(const char* name, IPlugController* controller, FUnknown** window) override;
    tresult createView(const char* name, IPlugController* controller, FUnknown** view) override;
    tresult getBitmap(const char* name, FUnknown** bitmap) override;
    tresult createHostPlugView(IPlugViewSource* object, FUnknown* arguments, FUnknown** view) override;

    void windowClosed(IWindow* window) override;

    UIWizard* getWizard() const { return wizard; }
    const std::vector<UWindow*>& getWindows() const { return windows; }
    IWizardService* getServiceFace() { return this; }

    // The host-class registry's maker.
    static FUnknown* create();

private:
    template <class Load>
    tresult load(Load load);
    UView* build(const char* name, IPlugController* controller);
    tresult open(const char* name, IPlugController* controller, int32_t mode, FUnknown** out);

    UIWizard* wizard = nullptr;
    std::vector<UWindow*> windows; // not counted: each tells us when it goes
};
