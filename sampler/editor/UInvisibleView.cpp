/*
 * Gives a skin a placeholder view that is hidden from construction on and declines the mouse
 * wheel.
 */
#include "sampler/editor/UInvisibleView.h"

#include <new>

#include "framework/foundation/FMessage.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UViewClass.h"

UInvisibleView::UInvisibleView(const URect& size) : UView(size, FString())
{
    // The header's show and hide only return true, so nothing there sets this flag again.
    setFlag(kVisible, false);
}

int32_t UInvisibleView::notify(FMessage& message)
{
    if (message.isNamed("WantsWheel"))
        return -1;
    // Goes straight to the root class, so UView's own message handling is passed over.
    return CmObject::notify(message);
}

namespace uinvisibleview {

UView* make(UIElement* element, IController*)
{
    FTypes::Rect r;
    if (element && element->isTag(UITag::kView))
        static_cast<UIViewElement*>(element)->getRect(r);
    return new (std::nothrow) UInvisibleView(URect(r.left, r.top, r.right, r.bottom));
}

[[maybe_unused]] const bool registered = UViewClass::registerClass("UInvisibleView", &make);

} // namespace uinvisibleview
