/*
 * Keeps one counted reference on a cursor for the life of the view and adds another each time the
 * mouse enters, so the share released in the destructor is still the view's own.
 */
#include "framework/gui/window/UCursorView.h"

#include "framework/gui/draw/UCursor.h"

UCursorView::UCursorView(const URect& size, UCursor* c, const char* name)
    : UView(size, FString(name ? name : "")), cursor(c)
{
    if (cursor)
        cursor->addRef();
}

UCursorView::UCursorView(const UCursorView& other) : UView(other), cursor(other.cursor)
{
    if (cursor)
        cursor->addRef();
}

UCursorView::~UCursorView()
{
    if (cursor)
        cursor->release();
}

bool UCursorView::onMouseEnter(const UPoint&)
{
    if (!cursor)
        return false;
    cursor->addRef(); // the controller takes this one over
    setCursor(cursor);
    return true;
}
