#pragma once
// Shows the wait cursor while it lives, unless it is already shown.

#include "framework/gui/window/UController.h"

class VsWaitCursor
{
public:
    VsWaitCursor() : controller(UController::getInstance())
    {
        if (controller && !controller->isWaitCursor()) {
            controller->setWaitCursor(true);
            switched = true;
        }
    }
    ~VsWaitCursor()
    {
        if (switched)
            controller->setWaitCursor(false);
    }
    VsWaitCursor(const VsWaitCursor&) = delete;
    VsWaitCursor& operator=(const VsWaitCursor&) = delete;

private:
    UController* controller;
    bool switched = false;
};
