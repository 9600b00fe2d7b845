/*
 * Loads and saves pictures through the platform's image codecs and registers a handler for each
 * decoder it finds, apart from BMP. Loading makes the stream seekable, wraps it in a COM adapter,
 * decodes it into a temporary image and copies the pixels into the toolkit's bitmap. Saving
 * encodes into memory and then writes the bytes out. One further handler without a file type
 * serves generic images and passes BMP data on to the BMP handler. Registration happens once per
 * process, while the codec library can be stopped and started again, so loading and saving check
 * that it runs.
 */
#include "framework/gui/draw/GDIGraphicHandler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/core/FInitializer.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FStream.h"
#include "framework/gui/draw/UBitmapFileHandler.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/persistence/FComStreamAdapter.h"
#include "framework/persistence/FCompressionStream.h"
#include "platform/draw/ImageCodecs.h"

namespace {

// Stays true after the codecs are stopped, so a restart does not register the file types and
// handlers a second time.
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
    // For example, "*.JPG;*.JPEG" becomes "JPG;JPEG" and then "JPG". A null list gives an empty
    // text.
    std::string text = list ? list : "";
    for (size_t at; (at = text.find("*.")) != std::string::npos;)
        text.erase(at, 2);
    size_t semicolon = text.find(';');
    if (semicolon != std::string::npos && semicolon > 0)
        text.erase(semicolon);
    return text;
}

// The imaging library reads the image through the stream's COM face, a
// piece at a time, from where the stream stands.
class ComImageSource final : public platform::ImageSource
{
public:
    explicit ComImageSource(IStream& stream) : stream(stream) {}
    size_t read(void* buffer, size_t count) override
    {
        uint32_t got = 0;
        // The COM call counts in 32 bits, so a larger request is cut down and answered with fewer
        // bytes. A failed read looks like the end of the data.
        const auto asked = uint32_t(std::min<size_t>(count, UINT32_MAX));
        return stream.Read(buffer, asked, &got) == kResultOk ? got : 0;
    }
    int64_t remaining() override
    {
        StreamStatistics statistics;
        uint64_t at = 0;
        // Seeking by 0 from the current position only asks where the stream stands. A size of 1000
        // at position 200 gives 800; a failure or a position past the end gives -1.
        if (stream.Stat(&statistics, 1) != kResultOk || stream.Seek(0, 1, &at) != kResultOk || statistics.size < at)
            return -1;
        return int64_t(statistics.size - at);
    }

private:
    // Borrowed without a reference, so the stream must outlive this source.
    IStream& stream;
};

// True when the stream holds BMP data from where it stands; it is sought back there.
bool holdsBmp(IStream& stream)
{
    uint64_t start = 0;
    if (stream.Seek(0, 1, &start) != kResultOk)
        return false;
    uint8_t head[2] = {};
    uint32_t got = 0;
    const bool read = stream.Read(head, sizeof head, &got) == kResultOk;
    // The position is restored before the read result is looked at, so a failed read does not
    // leave the stream moved.
    if (stream.Seek(int64_t(start), 0, nullptr) != kResultOk)
        return false;
    return read && platform::detectImageFormat(head, got) == platform::ImageFormat::Bmp;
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
    // The handler keeps a file type object of its own, independent of the caller's; a copied
    // handler shares that object by reference.
    if (type)
        fileType = new (std::nothrow) FFileType(*type);
    // The identifier must have 16 bytes. Without one, save refuses every bitmap.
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
    FStream* seekable = makeSeekableStream(stream);
    if (!seekable)
        return false;
    auto* com = new (std::nothrow) FComStreamAdapter(seekable);
    bool loaded = false;
    if (com) {
        loaded = loadFrom(*com, bitmap, seekable, depth);
        // The adapter goes before the stream it was built on; then the reference from
        // makeSeekableStream is given back, on success and failure alike.
        com->release();
    }
    seekable->removeReference();
    return loaded;
}

bool GDIGraphicHandler::loadFrom(IStream& com, UDIBitmap* bitmap, FStream* stream, int32_t depth)
{
    // The generic handler meets BMP data in files no handler claims by name;
    // the one BMP reader takes it.
    if (!fileType && holdsBmp(com)) {
        UGraphicFileHandler* bmp = findHandler(&UBitmapFileHandler::getFileType());
        // The BMP handler reads from the stream itself and finds the data's start there, because
        // holdsBmp has sought back.
        return bmp && bmp->load(bitmap, stream, depth, 0, nullptr);
    }
    platform::Bitmap image;
    ComImageSource source(com);
    if (!ensureStarted() || !platform::decodeWithCodecs(source, image))
        return false;
    UPoint imageSize(image.width(), image.height());
    // Depths below 16 go straight to 32 bits; a depth from 16 up that the bitmap refuses is tried
    // again at 32.
    if (depth < 16 || !bitmap->create(imageSize, depth, nullptr))
        if (!bitmap->create(imageSize, 32, nullptr))
            return false;
    platform::Bitmap* native = bitmap->getNativeBitmap();
    if (!native)
        return false;
    // Drawn onto cleared pixels: at 32 bits the picture keeps its alpha
    // (premultiplied); shallower pixels get it over black.
    image.premultiply();
    // Asks the bitmap for its depth instead of using the requested one, since the fallback above
    // may have chosen 32.
    const bool keepAlpha = bitmap->getDepth() == 32;
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x) {
            platform::Pixel p = image.at(x, y);
            native->at(x, y) = keepAlpha ? p : p | 0xFF000000u;
        }
    // Announced only after all pixels are written, so whoever reacts sees the finished picture.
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
    // Undoes the premultiplied form that load gives 32-bit bitmaps; other depths are encoded
    // without alpha.
    if (withAlpha)
        straight.unpremultiply();
    std::vector<uint8_t> out;
    // The whole file is encoded in memory first, so an encoder failure leaves the target stream
    // untouched.
    if (!platform::encodeWithCodec(classId, straight, withAlpha, out))
        return false;
    // Written through the stream's COM face, as the imaging library writes.
    auto* com = new (std::nothrow) FComStreamAdapter(stream);
    if (!com)
        return false;
    bool written = true;
    for (size_t at = 0; written && at < out.size();) {
        const auto piece = uint32_t(std::min<size_t>(out.size() - at, UINT32_MAX));
        uint32_t put = 0;
        // A short write counts as a failure and ends the loop, even when the call itself reports
        // success.
        written = com->Write(out.data() + at, piece, &put) == kResultOk && put == piece;
        at += put;
    }
    com->release();
    return written;
}

// Hands the caller one reference to give back: an added one on the same stream, or the first one
// on a new memory stream. A null stream comes back as null.
FStream* makeSeekableStream(FStream* stream)
{
    auto* compressed = cmCast<FCompressionStream>(stream);
    if (!compressed) {
        if (stream)
            stream->addReference();
        return stream;
    }
    auto* memory = new (std::nothrow) FMemoryStream;
    if (!memory)
        return nullptr;
    // Bounded like every image file we read; a larger one stays empty and fails to decode.
    const int64_t expected = compressed->getExpectedSize();
    if (expected > 0 && expected <= platform::kMaxImageFileBytes) {
        memory->setSize(expected);
        int64_t got = 0;
        // The size test catches a memory stream that could not grow to the expected size; nothing
        // is read into it then.
        while (memory->getSize() == expected && got < expected) {
            const int64_t n = compressed->read(memory->getData() + got, expected - got);
            if (n <= 0)
                break;
            got += n;
        }
        // Cuts the buffer to what really arrived: 600 bytes out of an expected 1000 leave a size
        // of 600, so the decoder meets no unfilled tail.
        memory->setSize(memory->getSize() == expected ? got : 0);
    }
    memory->rewind();
    return memory;
}

void startGdiPlusHandlers()
{
    // Runs on each call, before the registration test, and must come before the decoder and
    // encoder lists are asked for.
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
        // Stored before registration, so the reference that keeps the type alive is held as long
        // as the list may point to it.
        codecTypes.types.push_back(type);
        registerFileType(type);
        if (auto* handler = new (std::nothrow) GDIGraphicHandler(type, canSave, canSave ? decoder.classId : nullptr))
            UGraphicFileHandler::registerHandler(*type, handler);
    }
    // The null type is what makes loadFrom look for BMP data, so the handlers made for single
    // codecs skip that check.
    if (auto* generic = new (std::nothrow) GDIGraphicHandler(nullptr, false, nullptr))
        UGraphicFileHandler::registerHandler(UGraphicFileHandler::getGenericImageType(), generic);
}

// Registered handlers stay in place; their next load or save starts the library again.
void stopGdiPlus() { platform::stopImageCodecs(); }

void registerImageFileHandlers()
{
    registerBitmapFileHandler();
    startGdiPlusHandlers();
}

namespace {

bool preInitializeGdiPlus()
{
    // This hook and registerImageFileHandlers may both run, in either order, because the flag lets
    // only the first call register.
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
