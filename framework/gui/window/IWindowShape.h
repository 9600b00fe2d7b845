#pragma once
// A window's outline object: the window calls it when it gets it and after
// every change of its size (the shapes themselves live in the controls).

#include "framework/core/CmObject.h"

class UWindow;

class IWindowShape : public FUnknown
{
public:
    static constexpr FUID kIID{0x526C5A2B, 0x7B754B24, 0x9095C654, 0x7CA89757};

    // Gives the window its outline now.
    virtual void applyTo(UWindow* window) = 0;
    // Told after the window's size changed.
    virtual void windowResized(UWindow* window) = 0;

protected:
    ~IWindowShape() = default;
};
