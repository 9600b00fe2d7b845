#pragma once
// The popups a test's steps open: the popup slider that is open, and the
// last step of a popup's script, which closes a popup list the steps left
// open so that a fault cannot hang the test.

#include <gtest/gtest.h>

#include "framework/gui/controls/UPopupList.h"
#include "framework/gui/controls/UPopupSlider.h"
#include "framework/gui/window/UDesktop.h"

namespace controlstest {

// The popup slider that is open, if one is.
inline UPopupSlider* openPopupSlider()
{
    UDesktop* d = UDesktop::getInstance();
    for (int32_t i = 0; d && i < 5; ++i)
        for (UView* w : d->getPlane(i)->getSubViews())
            if (w->isTypeOf(UPopupSlider::kClassName))
                return static_cast<UPopupSlider*>(w);
    return nullptr;
}

inline void closePopupListLeftOpen()
{
    if (UPopupListWindow* open = UPopupListWindow::getCurrent()) {
        ADD_FAILURE() << "the popup was left open";
        open->deactivate();
    }
}

} // namespace controlstest
