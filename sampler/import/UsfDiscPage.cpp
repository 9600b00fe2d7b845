// The import page's disc page searches with the sampler discs' reader.

#include <new>

#include "framework/core/FInitializer.h"
#include "sampler/browser/ImportController.h"
#include "sampler/import/UsfDiscImportController.h"

namespace {

DiscImportController* makeDiscController(ImportController* owner)
{
    return new (std::nothrow) UsfDiscImportController(owner);
}

bool installDiscPage()
{
    ImportController::setDiscControllerFactory(&makeDiscController);
    return true;
}

FInitializer discPageHook(&installDiscPage, "UsfDiscPage");

} // namespace
