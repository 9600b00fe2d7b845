/*
 * Holds one import handler and puts the feedback it makes on the drag package; without a handler,
 * a package or feedback the drag is refused.
 */
#include "sampler/editor/IImportDragHandler.h"

#include "framework/gui/controls/UDragPack.h"

namespace {
IImportDragHandler* gHandler = nullptr;
}

void IImportDragHandler::install(IImportDragHandler* handler) { gHandler = handler; }

IImportDragHandler* IImportDragHandler::get() { return gHandler; }

bool IImportDragHandler::enterDrag(UDragPack* pack, UView* view, VstSampler* sampler)
{
    IDragFeedback* feedback = gHandler && pack ? gHandler->makeFeedback(pack, view, sampler) : nullptr;
    if (!feedback)
        return false;
    pack->setFeedback(feedback);
    return true;
}
