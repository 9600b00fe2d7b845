#pragma once
// Floating items of extended custom view settings: showing one opens its
// view in a window of its own, hiding it (or closing the window) closes it.
// The item's view is built with an item controller that passes on to the
// settings, answers "isFloatingItem" and offers the window's commands as
// the controller "floating".

#include <cstdint>

#include "framework/gui/controls/UWindowController.h"
#include "framework/gui/value/IController.h"

class UExtCustomSettingsItem;
class UExtCustomViewSettings;

class UFloatingItemController : public CmObject, public IController
{
    CM_DECLARE_CLASS(UFloatingItemController, CmObject)

public:
    static constexpr const char* kFloatingCondition = "isFloatingItem";
    static constexpr const char* kFloatingController = "floating";

    // Registers as a dependent of the settings.
    explicit UFloatingItemController(UExtCustomViewSettings* settings);
    UFloatingItemController(const UFloatingItemController&) = delete;
    UFloatingItemController& operator=(const UFloatingItemController&) = delete;
    ~UFloatingItemController() override;

    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* getObject() override { return target ? target->getObject() : nullptr; }
    int32_t notify(FMessage& message) override;
    UValue* getParameter(const char* name) override;
    bool checkCondition(const char* name) override;
    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    UView* verifyView(UView* view, UIViewElement* element) override;
    void viewsCreated(UView* root, UIViewElement* element) override;
    void update(CmObject* sender, int32_t code) override;

    UWindow* findWindow();

private:
    IController* target;
    UExtCustomViewSettings* settings;
    UFloatingWindowController* windowController;
};

// Opens (show) or closes the floating item's window; answers 0.
int32_t setItemFloating(UExtCustomViewSettings& settings, UExtCustomSettingsItem* item, bool show);
