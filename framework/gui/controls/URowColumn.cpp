/*
 * Views that leave the placing of their sub-views to a layout record. Each change goes through the
 * base class first, and then the layout runs over the resulting sub-view list. The rack adds a
 * list of its expandable sections, each held by a reference, and uses their names as keys to save
 * and restore which are open.
 */
#include "framework/gui/controls/URowColumn.h"

#include <algorithm>

#include "framework/core/CmObject.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UExpandView.h"
#include "framework/gui/value/UValue.h"

URowColumn::URowColumn(const URect& rect, uint32_t layoutFlags) : UView(rect, FString()), layout(layoutFlags) {}

void URowColumn::setInsets(int32_t marginX, int32_t marginY, int32_t spacingX, int32_t spacingY)
{
    layout.setInsets(marginX, marginY, spacingX, spacingY);
    layout.arrange(this);
}

bool URowColumn::insertViewAt(UView* view, int32_t index)
{
    // Past the end the view stays last.
    const int32_t count = int32_t(subViews.size());
    // With three sub-views, index 1 inserts before the second, while -1 and 3 both append.
    if (!UView::insertView(index >= 0 && index < count ? index : count, view))
        return false;
    layout.arrange(this);
    return true;
}

bool URowColumn::addView(UView* view)
{
    UView::addView(view);
    layout.arrange(this);
    return true;
}

bool URowColumn::removeView(UView* view)
{
    if (!UView::removeView(view))
        return false;
    layout.arrange(this);
    return true;
}

bool URowColumn::resizeSubViews(const URect& oldClient)
{
    UView::resizeSubViews(oldClient);
    layout.sizeChanged(this, oldClient);
    return true;
}

bool URowColumn::resizeChild(UView* child, const URect& r, bool redraw)
{
    // A nested row that sizes itself to its content arrives here through its layout, so its growth
    // moves its neighbours too. Nothing is re-arranged when setSize returns false.
    if (child && child->setSize(r, redraw))
        layout.arrange(this);
    return true;
}

void URowColumn::autoSize(int32_t h, int32_t v)
{
    // A wrapped layout ignores h and v and measures its sub-views instead. Otherwise the margins
    // are added: h of 5 with a marginX of 4 passes 9 on.
    if (layout.getFlags() & URowColumnLayout::kWordWrap)
        layout.fitSize(this);
    else
        UView::autoSize(h + layout.marginX, v + layout.marginY);
}

bool URowColumn::attached(UView* parentView)
{
    layout.arrange(this);
    return UView::attached(parentView);
}

URackView::URackView(const URect& rect, UValue* value) : URowColumn(rect, URowColumnLayout::kVertical), value(value)
{
    setFlag(kKeepState, true);
    if (value)
        value->addRef();
}

URackView::URackView(const URackView& other) : URowColumn(other), expandViews(other.expandViews), value(other.value)
{
    // The copied list holds the same pointers, so each needs a second reference to match the
    // release in this copy's destructor.
    for (UView* v : expandViews)
        v->addRef();
    if (value)
        value->addRef();
}

URackView::~URackView()
{
    for (UView* v : expandViews)
        v->release();
    expandViews.clear();
    if (value)
        value->release();
    value = nullptr;
}

bool URackView::addView(UView* view)
{
    URowColumn::addView(view);
    // The class name must match exactly. A section added again after a removal is still listed and
    // is not entered twice.
    if (view && cmNameEquals(view->getClassName(), UExpandView::kClassName) &&
        std::find(expandViews.begin(), expandViews.end(), view) == expandViews.end())
    {
        // Held: a section removed and destroyed must not leave the list pointing at freed memory.
        view->addRef();
        expandViews.push_back(view);
    }
    return true;
}

int32_t URackView::notify(FMessage& message)
{
    if (message.isNamed("UExpandViewAware"))
        return 1;
    if (message.isNamed("expandStateChanged")) {
        if (value)
            value->getIValue2()->setValue(0);
        return 1;
    }
    return 0;
}

bool URackView::storeAttributes(FAttributes& attributes)
{
    // The name is the key, so sections need distinct names to keep separate states.
    for (UView* v : expandViews)
        attributes.setInt(v->getName().text(), static_cast<UExpandView*>(v)->isExpanded() ? 1 : 0);
    return true;
}

bool URackView::restoreAttributes(FAttributes& attributes)
{
    for (UView* v : expandViews) {
        int32_t open = 0;
        const bool present = attributes.getInt32(v->getName().text(), open);
        // A section with no stored entry is closed, not left as it was.
        static_cast<UExpandView*>(v)->setExpanded(present && open > 0);
    }
    return true;
}
