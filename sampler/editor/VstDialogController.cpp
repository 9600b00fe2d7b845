/*
 * Turns a close request into Cancel unless "ok" is already set, then passes the message to the
 * base class.
 */
#include "sampler/editor/VstDialogController.h"

#include "framework/foundation/FMessage.h"

int32_t VstDialogController::notify(FMessage& message)
{
    if (message.isNamed("MsgCloseRequest") && values.getValueNumber("ok") == 0)
        values.setValueNumber("cancel", 1);
    return UDialogController::notify(message);
}
