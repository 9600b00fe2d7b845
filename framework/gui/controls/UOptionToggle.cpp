#include "framework/gui/controls/UOptionToggle.h"

#include "framework/core/CmClassRecord.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"

CM_REGISTER_CLASS(UOptionToggle);

namespace optiontoggle {

// The value the toggle steps, with the creation reference that the toggle drops.
UValue* valueOrOnOff(UValue* given) { return given ? given : new UValue; }

} // namespace optiontoggle

UOptionToggle::UOptionToggle(const URect& size, int32_t style, UValue* v, const FString& name, int32_t textWidth)
    : UTextDisplay(size, style, optiontoggle::valueOrOnOff(v), name, textWidth)
{
    if (!v)
        value->release(); // the toggle holds the only reference now
    autoSize(0, 0);
    updateClientRect();
}

bool UOptionToggle::onMouseDown(const UPoint&)
{
    if (!value->isEnabled())
        return true;
    // The wait for the release dispatches messages that may let go of either.
    addRef();
    UValue* v = value;
    v->addRef();
    const bool reportsEdits = v->isNotifyOnEdit();
    if (reportsEdits)
        v->beginEdit();
    IValue2* face = v->getIValue2();
    if (v->getValue() == v->getMax())
        face->setValue(v->getMin());
    else if (v->getKind() == UValue::kKindPlain)
        face->setValue(v->getMax());
    else
        v->increment();
    if (reportsEdits) {
        drawRect(URect(0, 0, getWidth(), getHeight()));
        UController* c = UController::getInstance();
        while (c && c->getMouseButtons())
            if (!c->yield())
                break;
        v->endEdit();
    }
    v->release();
    release();
    return true;
}
