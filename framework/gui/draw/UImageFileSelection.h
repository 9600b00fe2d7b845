#pragma once
// Image files chosen by the user and bitmaps saved through the handlers: the
// open dialog lists every readable image type (with a preview of the image
// under the selection when asked), the save dialog the writable ones with BMP
// preselected.
//
// The preview view and the options dialog are views of the layers above; they
// reach this layer through the two hooks below, installed at start-up.

#include <cstdint>

class CmObject;
class FPath;
class URect;
class UView;

// Makes the preview view for the open dialog (the caller's reference).
using UImagePreviewFactory = CmObject* (*)(const URect& rect);
void setImagePreviewFactory(UImagePreviewFactory factory);

// Shows a handler's options view in a modal dialog; true when confirmed.
using UImageOptionsFunction = bool (*)(UView* optionsView);
void setImageOptionsFunction(UImageOptionsFunction function);
UImageOptionsFunction getImageOptionsFunction();

// The chosen path (the caller's) or null.
FPath* selectImageFileToOpen(const char* title, bool withPreview);
// Only an FNPath start is used; the accessory view is shown in the dialog.
FPath* selectImageFileToSave(const char* title, FPath* startPath, CmObject* accessoryView);
