/*
 * Shows the picture file selected in an open dialog inside a fitted image view. The factory is
 * registered during static initialization; from then on the file selector's messages drive
 * `notify`, which reads each selected file and swaps the bitmap.
 */
#include "framework/gui/controls/UImagePreview.h"

#include <cstring>

#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/controls/UImage.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UImageFileSelection.h"
#include "framework/gui/window/UScheme.h"

namespace {

CmObject* makePreview(const URect& rect) { return new UImagePreview(rect); }

// The open dialog of the drawing layer makes its preview through this.
const bool previewInstalled = (setImagePreviewFactory(&makePreview), true);

} // namespace

UImagePreview::UImagePreview(const URect& rect) : UView(rect, FString())
{
    UScheme* scheme = getScheme();
    const int32_t margin = scheme ? scheme->getMetric(0) : 0;
    // In the preview's own coordinates: with a margin of 4, a 200 by 100 preview gives (8, 8, 192,
    // 92). Without a scheme the image fills the preview.
    URect inner(0, 0, rect.getWidth(), rect.getHeight());
    inner.inset(2 * margin);
    imageView = new UScaledImage(inner, nullptr, UScaledImage::kFitted);
    imageView->setAttachment(0xF00);
    addView(imageView); // the preview holds it from here
    setAttachment(0xF00);
}

UImagePreview::~UImagePreview() = default;

int32_t UImagePreview::notify(FMessage& message)
{
    if (!message.isNamed("FileSelector"))
        return 0;
    CmObject* type = message.getObjectAttribute("Type");
    if (!type)
        return -1;
    if (!type->isTypeOf("CmString") || std::strcmp(static_cast<CmString*>(type)->text(), "NewSelectedPath") != 0)
        return 1;
    CmObject* selected = message.getObjectAttribute("SelectedPath");
    if (!selected || !selected->isTypeOf("FPath"))
        return 1;
    auto* read = new UDIBitmap(static_cast<FPath*>(selected), 24);
    // A file that gives no pixels leaves the former picture showing.
    if (read->hasPixels()) {
        read->setBlendAlpha(255);
        imageView->setBitmap(read);
    }
    // The image view took its own reference, so this one is given up in both cases.
    read->release();
    return 1;
}
