#pragma once
// The face through which code outside the framework (the plug-in's editor)
// drives a window. Its references are the window's own; once the window is
// destroyed every operation is refused, so a face held past close stays safe.

#include "framework/core/CmObject.h"

class IController;
class IValue2;
class UValue;

inline constexpr FUID kIWindowIID{0x4E2A7C31, 0x8B5D4F60, 0x9C1E2A3B, 0x6D7F8091};

class IWindow : public FUnknown
{
public:
    // The desktop takes the window as one of its child windows.
    virtual tresult attachToDesktop() = 0;
    // The parent must be one of this program's windows (its window face).
    virtual tresult setParentWindow(FUnknown* parent) = 0;
    virtual tresult setVisible(bool state) = 0;
    // 0 restores from minimized or maximized, 1 minimizes, 2 maximizes.
    virtual tresult setState(int32_t state) = 0;
    virtual tresult bringToFront() = 0;
    // The window's name; an empty text when none (valid while the window lives).
    virtual const char* getTitle() = 0;
    virtual tresult setTitle(const char* title) = 0;
    virtual tresult close() = 0;
    virtual tresult redraw() = 0;
    // The controller's answers; null without a controller.
    virtual UValue* getParameter(const char* name) = 0;
    virtual IController* getController(const char* name) = 0;
    // The controller's parameter as its value face, with a new reference.
    virtual IValue2* getValue(const char* name) = 0;

protected:
    ~IWindow() = default;
};

// Told when a window it watches is destroyed, with that window's face.
class ICloseWindowNotification
{
public:
    virtual void windowClosed(IWindow* window) = 0;

protected:
    ~ICloseWindowNotification() = default;
};
