// The BMP file handler over arbitrary bytes: a load fails with a text or
// succeeds, never reads outside the input and never takes memory that the
// bytes do not back. A picture that loads is drawn, cut, turned and saved.
#include <cstddef>
#include <cstdint>

#include "framework/core/FMemoryStream.h"
#include "framework/gui/draw/UBitmapFileHandler.h"
#include "framework/gui/draw/UDIBitmap.h"

namespace bmphandlerfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    registerBitmapFileHandler();
    UBitmapFileHandler handler;
    auto* stream = new FMemoryStream(const_cast<uint8_t*>(data), int32_t(size));
    auto* info = new UGraphicMetaInfo;
    auto* bitmap = new UDIBitmap;
    handler.load(bitmap, stream, 0, UGraphicFileHandler::kMetaInfoOnly, info);
    stream->rewind();
    if (handler.load(bitmap, stream, 0, 0, info)) {
        bitmap->getNativeBitmap();
        if (UBitmap* part = bitmap->createPart(URect(1, 1, 9, 5)))
            part->release();
        auto* copy = new UDIBitmap(*bitmap);
        auto* turned = new UDIBitmap(UPoint(bitmap->getHeight(), bitmap->getWidth()), 32, nullptr);
        turned->rotateLeft(copy);
        turned->drawRotated(copy, 0.7f);
        turned->release();
        copy->release();
        auto* out = new FMemoryStream;
        handler.save(bitmap, out, nullptr);
        out->release();
    }
    // The stream constructor finds the type by content.
    stream->rewind();
    auto* detected = new UDIBitmap(stream, 0);
    detected->release();
    bitmap->release();
    info->release();
    stream->release();
    return 0;
}

} // namespace bmphandlerfuzz
