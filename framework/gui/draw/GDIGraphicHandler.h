#pragma once
// Every image format but BMP goes through the platform's imaging library,
// which reads the image through the stream's COM face (FComStreamAdapter):
// one handler per decoder, registered under a type made of the decoder's
// description, first extension and MIME type, and able to save when an
// encoder has the same MIME type; one more handler, under the generic image
// type, decodes whatever the library recognises by content.

#include <cstdint>

#include "framework/gui/draw/UGraphicFileHandler.h"

class IStream;

class GDIGraphicHandler : public UGraphicFileHandler
{
    CM_DECLARE_CLASS(GDIGraphicHandler, UGraphicFileHandler)
public:
    // A null type and class id make the generic handler.
    GDIGraphicHandler(const FFileType* fileType, bool canSave, const uint8_t* classId);
    GDIGraphicHandler(const GDIGraphicHandler& other);
    ~GDIGraphicHandler() override;
    GDIGraphicHandler& operator=(const GDIGraphicHandler&) = delete;

    // The flags and meta information are not used: the image is always
    // decoded. Depths from 16 up are kept, smaller ones give 32 bits.
    bool load(UDIBitmap* bitmap, FStream* stream, int32_t depth, int32_t flags, UGraphicMetaInfo* metaInfo) override;
    bool canSave() override { return saving; }
    bool save(UDIBitmap* bitmap, FStream* stream, UGraphicMetaInfo* metaInfo) override;

    const FFileType* getFileType() const { return fileType; }

private:
    // Decodes through the stream's COM face; `stream` is the framework stream behind it.
    bool loadFrom(IStream& com, UDIBitmap* bitmap, FStream* stream, int32_t depth);

    FFileType* fileType = nullptr;
    bool saving = false;
    bool hasClassId = false;
    uint8_t classId[16] = {};
};

// The stream itself with a new reference; for a compressed stream a new
// memory stream holding its whole uncompressed content (from where it
// stands), which the imaging library can seek in. The caller releases it.
FStream* makeSeekableStream(FStream* stream);
// Starts the imaging library and registers its handlers; once.
void startGdiPlusHandlers();
// Shuts the imaging library down. The handlers stay, and start it again when
// they are next used.
void stopGdiPlus();
