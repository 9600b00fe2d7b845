#include "framework/gui/value/IController.h"

#include "framework/gui/value/UValue.h"

tresult FController::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IHostController::kIID) {
        addReference();
        *object = static_cast<IHostController*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

IValue2* FController::getHostParameter(const char* name)
{
    UValue* value = getParameter(name);
    return value ? value->getValueInterface() : nullptr;
}
