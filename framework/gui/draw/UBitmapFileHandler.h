#pragma once
// The BMP file handler: reads uncompressed BMP files of 1, 4, 8, 16, 24 and
// 32 bits per pixel with the 12-, 40- and 64-byte headers (bottom-up and
// top-down), and writes them with the 40-byte header, 32-bit bitmaps as
// 24-bit files. Registered under the BMP file type together with a detector
// that knows BMP data by its first two bytes.

#include "framework/core/FString.h"
#include "framework/gui/draw/UGraphicFileHandler.h"

class UBitmapFileHandler : public UGraphicFileHandler
{
    CM_DECLARE_CLASS(UBitmapFileHandler, UGraphicFileHandler)
public:
    UBitmapFileHandler() = default;
    UBitmapFileHandler(const UBitmapFileHandler& other) = default;

    // The requested depth is not used: the bitmap takes the file's bit count.
    bool load(UDIBitmap* bitmap, FStream* stream, int32_t depth, int32_t flags, UGraphicMetaInfo* metaInfo) override;
    bool canSave() override { return true; }
    // False when the bitmap has no pixels or a write falls short.
    bool save(UDIBitmap* bitmap, FStream* stream, UGraphicMetaInfo* metaInfo) override;
    // The last failure's text; it stays until the next failure.
    const char* getErrorText() override { return errorText.text(); }

    static const FFileType& getFileType();

private:
    bool fail(const char* text);

    FString errorText;
};

// Registers the BMP type, its detector and handler; later calls do nothing.
void registerBitmapFileHandler();
// The BMP file type when the data starts with "BM", else null.
const FFileType* detectBitmapFile(const uint8_t* data, int32_t count);
