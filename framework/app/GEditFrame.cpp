#include "framework/app/GEditFrame.h"

#include "framework/app/GEditController.h"
#include "framework/foundation/FMessage.h"

GEditFrame::GEditFrame(const URect& size, GEditUnitController* editUnit) : UView(size, FString()), unit(editUnit)
{
    if (unit)
        unit->setView(this);
}

int32_t GEditFrame::notify(FMessage& message)
{
    if (unit && message.isNamed("ContextMenu"))
        unit->activate();
    return CmObject::notify(message);
}

bool GEditFrame::onMouseDown(const UPoint& p)
{
    if (unit)
        unit->activate();
    return UView::onMouseDown(p);
}

GEditController* GEditFrame::getEditController() const { return unit ? unit->getEditController() : nullptr; }
