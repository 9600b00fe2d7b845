#include "framework/gui/controls/UClipboard.h"

#include <cstring>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/gui/controls/UConverter.h"
#include "framework/gui/window/UController.h"
#include "platform/gui/Clipboard.h"

namespace {

constexpr const char* kRichTextFormatName = "Rich Text Format";

uint32_t formatOfKind(int32_t kind)
{
    switch (kind) {
    case UClipboard::kPlainText:
        return platform::CF_TEXT;
    case UClipboard::kRichText:
        return platform::registerClipboardFormat(kRichTextFormatName);
    case UClipboard::kBitmap:
        return platform::CF_BITMAP;
    default:
        return 0;
    }
}

platform::WindowHandle ownerWindow()
{
    UController* controller = UController::getInstance();
    return controller ? controller->getFrameWindowHandle() : nullptr;
}

} // namespace

void UClipboard::removeAll()
{
    if (platform::openClipboard(nullptr)) {
        platform::emptyClipboard();
        platform::closeClipboard();
    }
    UDataPackage::removeAll();
}

bool UClipboard::add(CmObject* object)
{
    UConverter* converter = UConverter::instance();
    const FFileType& textType = UTextFilter::getTextFileType();
    if (object && converter && converter->canWriteObject(object, &textType)) {
        auto* stream = new FMemoryStream();
        stream->setFileType(textType);
        if (converter->writeObjectToStream(object, stream) && platform::openClipboard(ownerWindow())) {
            platform::emptyClipboard();
            // The text filter writes the terminating zero too: an empty text
            // leaves the clipboard empty rather than holding an empty string.
            const auto* bytes = stream->getData();
            const std::size_t size = std::size_t(stream->getSize());
            const std::size_t length = bytes ? strnlen(reinterpret_cast<const char*>(bytes), size) : 0;
            if (length > 0) {
                std::vector<uint8_t> text(bytes, bytes + length);
                text.push_back(0);
                platform::setClipboardData(platform::CF_TEXT, text.data(), text.size());
            }
            platform::closeClipboard();
        }
        stream->release();
    }
    return UDataPackage::add(object);
}

bool UClipboard::putObject(CmObject* object, int32_t kind)
{
    const char* needed = kind == kBitmap ? "UBitmap" : "CmString";
    if (!object || !object->isTypeOf(needed))
        return false;
    if (!platform::openClipboard(ownerWindow()))
        return false;
    if (kind != kPlainText && kind != kRichText) {
        platform::closeClipboard(); // bitmaps are not written
        return false;
    }
    const auto* string = static_cast<CmString*>(object);
    const bool set = platform::setClipboardData(formatOfKind(kind), string->text(), std::size_t(string->length()) + 1);
    platform::closeClipboard();
    return set;
}

bool UClipboard::hasFormat(int32_t kind)
{
    const uint32_t format = formatOfKind(kind);
    if (format == 0)
        return false;
    return platform::getPriorityClipboardFormat(&format, 1) > 0;
}

CmString* UClipboard::getText(int32_t kind)
{
    if (kind != kPlainText && kind != kRichText)
        return nullptr;
    if (!platform::openClipboard(nullptr))
        return nullptr;
    std::vector<uint8_t> data;
    const bool got = platform::getClipboardData(formatOfKind(kind), data);
    platform::closeClipboard();
    if (!got || data.empty())
        return nullptr;
    // Only what was delivered is read, up to its first zero byte.
    const std::size_t length = strnlen(reinterpret_cast<const char*>(data.data()), data.size());
    return new CmString(reinterpret_cast<const char*>(data.data()), int32_t(length));
}
