#include "framework/gui/draw/GDIGraphicHandler.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/gui/draw/UBitmapFileHandler.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "platform/draw/ImageCodecs.h"

namespace {

bool handlersRegistered = false;

// The codecs' file types, known for the whole process (the list of file
// types keeps pointers to them).
struct CodecTypes
{
    std::vector<FFileType*> types;
    ~CodecTypes()
    {
        for (FFileType* t : types)
            t->release();
    }
} codecTypes;

// The first extension of "*.A;*.B", without the wildcard.
std::string firstExtension(const char* list)
{
    std::string text = list ? list : "";
    for (size_t at; (at = text.find("*.")) != std::string::npos;)
        text.erase(at, 2);
    size_t semicolon = text.find(';');
    if (semicolon != std::string::npos && semicolon > 0)
        text.erase(semicolon);
    return text;
}

// The rest of the stream from its position; the imaging library decodes
// from memory. Bounded like every image file we read.
bool readRest(FStream& stream, std::vector<uint8_t>& out)
{
    uint8_t block[65536];
    for (;;) {
        int64_t n = stream.read(block, sizeof block);
        if (n <= 0)
            return true;
        if (int64_t(out.size()) + n > platform::kMaxImageFileBytes)
            return false;
        out.insert(out.end(), block, block + n);
    }
}

// The imaging library is started again after a shut-down (the plug-in
// shuts it down when its last instance ends, and another may follow).
bool ensureStarted()
{
    return platform::imageCodecsStarted() || platform::startImageCodecs();
}

} // namespace

GDIGraphicHandler::GDIGraphicHandler(const FFileType* type, bool canSave, const uint8_t* id)
    : saving(canSave), hasClassId(id != nullptr)
{
    if (type)
        fileType = new (std::nothrow) FFileType(*type);
    if (id)
        std::memcpy(classId, id, 16);
}

GDIGraphicHandler::GDIGraphicHandler(const GDIGraphicHandler& other)
    : UGraphicFileHandler(), saving(other.saving), hasClassId(other.hasClassId)
{
    if (other.fileType) {
        fileType = other.fileType;
        fileType->addRef();
    }
    std::memcpy(classId, other.classId, 16);
}

GDIGraphicHandler::~GDIGraphicHandler()
{
    if (fileType)
        fileType->release();
}

bool GDIGraphicHandler::load(UDIBitmap* bitmap, FStream* stream, int32_t depth, int32_t, UGraphicMetaInfo*)
{
    if (!bitmap || !stream)
        return false;
    std::vector<uint8_t> data;
    int64_t start = stream->tell();
    if (!readRest(*stream, data))
        return false;
    // The generic handler meets BMP data in files no handler claims by name;
    // the one BMP reader takes it.
    if (!fileType && platform::detectImageFormat(data.data(), data.size()) == platform::ImageFormat::Bmp) {
        UGraphicFileHandler* bmp = findHandler(&UBitmapFileHandler::getFileType());
        return bmp && start >= 0 && stream->seek(start, FStreamer::kSeekSet) == start &&
               bmp->load(bitmap, stream, depth, 0, nullptr);
    }
    platform::Bitmap image;
    if (!ensureStarted() || !platform::decodeWithCodecs(data.data(), data.size(), image))
        return false;
    UPoint imageSize(image.width(), image.height());
    if (depth < 16 || !bitmap->create(imageSize, depth, nullptr))
        if (!bitmap->create(imageSize, 32, nullptr))
            return false;
    platform::Bitmap* native = bitmap->getNativeBitmap();
    if (!native)
        return false;
    // Drawn onto cleared pixels: at 32 bits the picture keeps its alpha
    // (premultiplied); shallower pixels get it over black.
    image.premultiply();
    const bool keepAlpha = bitmap->getDepth() == 32;
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x) {
            platform::Pixel p = image.at(x, y);
            native->at(x, y) = keepAlpha ? p : p | 0xFF000000u;
        }
    bitmap->changed(kChanged);
    return true;
}

bool GDIGraphicHandler::save(UDIBitmap* bitmap, FStream* stream, UGraphicMetaInfo*)
{
    if (!bitmap || !stream || !hasClassId)
        return false;
    platform::Bitmap* native = bitmap->getNativeBitmap();
    if (!native || !ensureStarted())
        return false;
    platform::Bitmap straight = *native;
    const bool withAlpha = bitmap->getDepth() == 32;
    if (withAlpha)
        straight.unpremultiply();
    std::vector<uint8_t> out;
    if (!platform::encodeWithCodec(classId, straight, withAlpha, out))
        return false;
    return stream->write(out.data(), int64_t(out.size())) == int64_t(out.size());
}

void startGdiPlusHandlers()
{
    platform::startImageCodecs();
    if (handlersRegistered)
        return;
    handlersRegistered = true;
    std::vector<platform::ImageCodec> decoders = platform::imageDecoders();
    std::vector<platform::ImageCodec> encoders = platform::imageEncoders();
    for (const platform::ImageCodec& decoder : decoders) {
        std::string extension = firstExtension(decoder.extensions);
        // BMP files belong to the BMP file handler.
        if (extension == "BMP")
            continue;
        bool canSave = false;
        for (const platform::ImageCodec& encoder : encoders)
            if (std::strcmp(encoder.mimeType, decoder.mimeType) == 0) {
                canSave = true;
                break;
            }
        auto* type = new (std::nothrow)
            FFileType(decoder.description, nullptr, extension.c_str(), extension.c_str(), decoder.mimeType);
        if (!type)
            continue;
        codecTypes.types.push_back(type);
        registerFileType(type);
        if (auto* handler = new (std::nothrow) GDIGraphicHandler(type, canSave, canSave ? decoder.classId : nullptr))
            UGraphicFileHandler::registerHandler(*type, handler);
    }
    if (auto* generic = new (std::nothrow) GDIGraphicHandler(nullptr, false, nullptr))
        UGraphicFileHandler::registerHandler(UGraphicFileHandler::getGenericImageType(), generic);
}

void stopGdiPlus() { platform::stopImageCodecs(); }

void registerImageFileHandlers()
{
    registerBitmapFileHandler();
    startGdiPlusHandlers();
}

namespace {

bool preInitializeGdiPlus()
{
    startGdiPlusHandlers();
    return true;
}

bool terminateGdiPlus()
{
    stopGdiPlus();
    return true;
}

FPreInitializer gdiPlusHook(&preInitializeGdiPlus, "GDIGraphicHandler");
FTerminator gdiPlusTerminator(&terminateGdiPlus, "GDIGraphicHandler");

} // namespace
