#pragma once
// Image files into and out of 32-bit pixel buffers: PNG through libpng, JPEG
// through libjpeg-turbo. Decoded pixels carry straight (not premultiplied)
// alpha; formats without alpha give 255. BMP files are the framework's own
// (its BMP file handler); here they are only recognised.
//
// The imaging library's face: a table of codecs (description, extensions,
// MIME type and a class id shared by a format's decoder and encoder), which
// works between startImageCodecs and stopImageCodecs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/Bitmap.h"

namespace platform {

enum class ImageFormat { Unknown, Bmp, Png, Jpeg };

// Largest image a reader accepts (64 Mi pixels); larger ones fail.
inline constexpr int64_t kMaxImagePixels = int64_t(1) << 26;

ImageFormat detectImageFormat(const uint8_t* data, size_t size);
// PNG or JPEG, found by its signature.
bool decodeImage(const uint8_t* data, size_t size, Bitmap& out, std::string* error = nullptr);
bool decodePng(const uint8_t* data, size_t size, Bitmap& out, std::string* error = nullptr);
bool decodeJpeg(const uint8_t* data, size_t size, Bitmap& out, std::string* error = nullptr);

bool encodePng(const Bitmap& bitmap, std::vector<uint8_t>& out, bool withAlpha = true);
// Quality 1..100.
bool encodeJpeg(const Bitmap& bitmap, int32_t quality, std::vector<uint8_t>& out);

// Largest image file read (256 MiB); larger ones and anything but a regular file fail unread.
inline constexpr int64_t kMaxImageFileBytes = int64_t(256) << 20;
bool readImageFile(const std::string& path, Bitmap& out, std::string* error = nullptr);
// Replaces the file as a whole (platform::writeFileAtomically); `error` tells why it failed.
bool writePngFile(const std::string& path, const Bitmap& bitmap, bool withAlpha = true, std::string* error = nullptr);

struct ImageCodec
{
    const char* description;
    // "*.A;*.B" as the imaging library lists them.
    const char* extensions;
    const char* mimeType;
    ImageFormat format;
    uint8_t classId[16];
};

inline constexpr int32_t kDefaultJpegQuality = 75;

bool startImageCodecs();
void stopImageCodecs();
bool imageCodecsStarted();
// Empty while the codecs are stopped.
std::vector<ImageCodec> imageDecoders();
std::vector<ImageCodec> imageEncoders();
// By content (PNG, JPEG); fails while the codecs are stopped.
bool decodeWithCodecs(const uint8_t* data, size_t size, Bitmap& out, std::string* error = nullptr);

// Where a decoder takes an image from, a piece at a time: an image in an
// archive or a large file is never held whole beside its pixels.
class ImageSource
{
public:
    // Up to `count` bytes; 0 at the end and on failure.
    virtual size_t read(void* buffer, size_t count) = 0;
    // The bytes from here to the end, -1 when not known; bounds the size a
    // header may promise.
    virtual int64_t remaining() { return -1; }

protected:
    ~ImageSource() = default;
};

// As above, reading the source from where it stands.
bool decodeWithCodecs(ImageSource& source, Bitmap& out, std::string* error = nullptr);
// The format of the codec's class id, JPEG at its default quality; fails
// while the codecs are stopped and for an unknown id.
bool encodeWithCodec(const uint8_t classId[16], const Bitmap& bitmap, bool withAlpha, std::vector<uint8_t>& out);

} // namespace platform
