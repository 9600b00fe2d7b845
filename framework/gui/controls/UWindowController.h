#pragma once
// The named values a skin binds to control the window it is shown in:
// "window.minimize", "window.maximize", "window.close", "window.title" and
// "window.opacity". The served window is the open window whose controller is
// the owner; it is looked up at each use, so a closed window is never touched.

#include "framework/gui/value/IController.h"

class UIntValue;
class UStringValue;
class UValue;
class UWindow;

class UWindowController : public FController
{
    CM_DECLARE_CLASS(UWindowController, FController)

public:
    UWindowController();
    // Shares the values and the owner; the copy does not follow the values.
    UWindowController(const UWindowController& other);
    ~UWindowController() override;

    UValue* getParameter(const char* name) override;
    int32_t notify(FMessage& message) override;
    void update(CmObject* sender, int32_t code) override;
    virtual UWindow* getWindow();

    // Not counted: the embedding controller sets itself or its own controller.
    void setOwner(IController* controller) { owner = controller; }
    IController* getOwner() const { return owner; }

private:
    UValue* minimizeValue = nullptr;
    UValue* maximizeValue = nullptr;
    UValue* closeValue = nullptr;
    UStringValue* titleValue = nullptr;
    UIntValue* opacityValue = nullptr;
    IController* owner = nullptr;
    bool followsValues = false;
};

// The controller of the custom views' floating windows.
class UFloatingWindowController : public UWindowController
{
    CM_DECLARE_CLASS(UFloatingWindowController, UWindowController)
public:
    UFloatingWindowController() = default;
    // The item controller is not counted: it owns this controller.
    explicit UFloatingWindowController(IController* item) : item(item) {}
    UFloatingWindowController(const UFloatingWindowController& other) = default;

    // The desktop's window whose controller is the item controller.
    UWindow* getWindow() override;
    IController* getItemController() const { return item; }

private:
    IController* item = nullptr;
};
