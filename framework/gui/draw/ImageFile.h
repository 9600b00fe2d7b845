#pragma once
// An image file's path tied to the bitmap read from it: loaded once through
// the graphic file handler of the path's type (no fall-back to the generic
// one), its meta information read on its own when asked, and a scaled 24-bit
// copy kept for previews. Registered by name, so descriptions and archives
// can make it.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/gui/draw/URect.h"

class FFileType;
class FPath;
class FStream;
class UDIBitmap;
class UGraphicFileHandler;
class UGraphicFormat;
class UGraphicMetaInfo;

class ImageFile : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(ImageFile, CmObject)
public:
    ImageFile() = default;
    // Takes a reference to the path.
    ImageFile(FPath* path, int32_t depth);
    // Shares the path, bitmap, meta information and scaled copy.
    ImageFile(const ImageFile& other);
    ~ImageFile() override;
    ImageFile& operator=(const ImageFile&) = delete;

    // True when there is a bitmap, read now or before.
    virtual bool load();
    // Fills the meta information without the pixels; true at once when a
    // bitmap is there already.
    virtual bool loadMetaInfo();
    // Writes the bitmap through the handler of the path's type; the file is
    // replaced whole or, on failure, kept as it was. False without bitmap.
    virtual bool save(int32_t interactive);
    // The path's type; null without path.
    virtual FFileType* getFileType();
    // The handler of the path's type and a stream opened (or, for writing a
    // missing file, created) with the mode; false, both null, when either is missing.
    virtual bool openStream(int32_t openMode, UGraphicFileHandler*& handler, FStream*& stream);
    virtual void closeStream(FStream* stream);

    void setDepth(int32_t value) { depth = value; }
    int32_t getDepth() const { return depth; }
    FPath* getPath() const { return path; }
    void setPath(FPath* newPath);
    UDIBitmap* getBitmap() const { return bitmap; }
    int32_t getWidth() const;
    int32_t getHeight() const;
    // Takes a reference; the scaled copy goes.
    void setBitmap(UDIBitmap* newBitmap);
    // Keeps a 32-bit copy; false for null.
    bool setBitmapCopy(UDIBitmap* source);
    void setMetaInfo(UGraphicMetaInfo* info);
    // Made empty on first use.
    UGraphicMetaInfo* getMetaInfo();
    // The format under 'GFmt', a default one stored there when there is none;
    // borrowed from the meta information.
    UGraphicFormat* getFormat();
    // A 24-bit copy stretched to the size, made once and then returned for
    // every size until the bitmap changes; null without bitmap.
    UDIBitmap* getScaledBitmap(const UPoint& size);

private:
    void dropScaledBitmap();

    FPath* path = nullptr;
    int32_t depth = 0;
    UDIBitmap* bitmap = nullptr;
    UGraphicMetaInfo* metaInfo = nullptr;
    UDIBitmap* scaledBitmap = nullptr;
};
