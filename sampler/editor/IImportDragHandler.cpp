#include "sampler/editor/IImportDragHandler.h"

namespace {
IImportDragHandler* gHandler = nullptr;
}

void IImportDragHandler::install(IImportDragHandler* handler) { gHandler = handler; }

IImportDragHandler* IImportDragHandler::get() { return gHandler; }
