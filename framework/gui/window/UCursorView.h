#pragma once
// A view that shows its cursor while the mouse is over it; the skin builder
// puts one over every view whose element names a cursor.

#include "framework/gui/window/UView.h"

class UCursor;

class UCursorView : public UView
{
    CM_DECLARE_CLASS(UCursorView, UView)
public:
    // Takes its own reference on the cursor.
    UCursorView(const URect& size, UCursor* cursor, const char* name);
    UCursorView(const UCursorView& other);
    ~UCursorView() override;

    UCursor* getCursor() const { return cursor; }
    // Makes the cursor current and the view the controller's mouse-over view; false without a cursor.
    bool onMouseEnter(const UPoint& p) override;

private:
    UCursor* cursor = nullptr;
};
