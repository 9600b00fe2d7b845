#pragma once
// A preset list value for skins: the parameters "store preset", "remove
// preset", "rename preset" (buttons fire the command when pressed) and
// "preset list", and the custom view "preset control".

#include "framework/core/CmObject.h"
#include "framework/gui/value/IController.h"

class FPresetList;
class IPresetListOwner;
class UPresetListValue;

class UPresetController : public CmObject, public IController
{
    CM_DECLARE_CLASS(UPresetController, CmObject)

public:
    // Takes over the caller's reference on the value.
    explicit UPresetController(UPresetListValue* value = nullptr) : value(value) {}
    UPresetController(const UPresetController& other);
    UPresetController& operator=(const UPresetController&) = delete;
    ~UPresetController() override;

    void update(CmObject* sender, int32_t code) override;

    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* getObject() override { return this; }
    UValue* getParameter(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;

    // A controller over a new value on the list, working for the owner, or
    // null. The caller's references on the list stay its own.
    static UPresetController* forList(CmObject* context, FPresetList* list, IPresetListOwner* owner);

    // The style of the option menu a "preset control" element makes.
    static int32_t styleOf(UIViewElement* element);

private:
    UValue* commandValue(UValue*& slot);

    UPresetListValue* value = nullptr;
    UValue* storeValue = nullptr;
    UValue* removeValue = nullptr;
    UValue* renameValue = nullptr;
};
