/*
 * Recognises image data by its signature, decodes PNG through libpng and JPEG through libjpeg into
 * 32-bit bitmaps, and encodes bitmaps back. Memory and stream input share one routine per format,
 * which weighs the promised pixel count against the input length before it creates the bitmap. The
 * codec-table functions add a process-wide switch: they refuse or return nothing until
 * startImageCodecs has run, while the direct encode and decode functions work without it. The
 * public decoders clear their output first, so a failure does not leave an earlier picture behind.
 */
#include "platform/draw/ImageCodecs.h"

#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include <jpeglib.h>
#include <png.h>

namespace platform {

namespace {

bool codecFail(std::string* error, const char* text)
{
    // The text is copied into the string, so callers may pass message buffers that live in their
    // own stack frame.
    if (error)
        *error = text;
    return false;
}


} // namespace

ImageFormat detectImageFormat(const uint8_t* d, size_t n)
{
    if (!d)
        return ImageFormat::Unknown;
    // Each length test stands before its byte comparison, so short input is never read past its
    // end. Eight bytes are enough for every format here, which the stream decoder relies on.
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0)
        return ImageFormat::Png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return ImageFormat::Jpeg;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M')
        return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

bool decodeImage(const uint8_t* d, size_t n, Bitmap& out, std::string* error)
{
    switch (detectImageFormat(d, n)) {
    case ImageFormat::Png: return decodePng(d, n, out, error);
    case ImageFormat::Jpeg: return decodeJpeg(d, n, out, error);
    // BMP data ends here too: it is recognised by its signature, but has no decoder in this
    // switch.
    default: return codecFail(error, "unknown image format");
    }
}

namespace {

// After the header: the pixels, when the input can hold that many. Deflate
// packs at most about 1032 bytes into one, and a pixel takes at least one
// bit: a header promising more pixels than that lies. inputBytes < 0: not known.
bool finishPng(png_image& image, int64_t inputBytes, Bitmap& out, std::string* error)
{
    // PNG sides stay below 2^31, so the product fits in 64 bits.
    int64_t pixels = int64_t(image.width) * image.height;
    // 1032 bytes of 8 one-bit pixels are 8256 pixels per input byte, rounded up to 8300; the
    // constant gives tiny files some room. An input of 100 bytes may promise 895536 pixels, so
    // 1000 x 1000 is refused.
    if (pixels > kMaxImagePixels || (inputBytes >= 0 && pixels > inputBytes * 8300 + 65536)) {
        // Begin-read has allocated decoder state that finish-read would release. Paths that leave
        // before finish-read must free it themselves.
        png_image_free(&image);
        return codecFail(error, "image too large");
    }
    image.format = PNG_FORMAT_BGRA; // 0xAARRGGBB in memory order on little-endian machines
    if (!out.create(int32_t(image.width), int32_t(image.height))) {
        png_image_free(&image);
        return codecFail(error, "out of memory");
    }
    // libpng releases its state here on success and on failure, so no free follows. The message
    // stays readable because it is an array inside the struct.
    if (!png_image_finish_read(&image, nullptr, out.data(), out.strideBytes(), nullptr)) {
        out.clear();
        return codecFail(error, image.message);
    }
    return true;
}

// Neither clears the bitmap at the start nor closes the stream; both are left to the caller.
bool decodePngFile(FILE* file, int64_t inputBytes, Bitmap& out, std::string* error)
{
    png_image image;
    // libpng expects the struct zeroed, with only the version set, before a read begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file))
        return codecFail(error, image.message[0] ? image.message : "not a PNG image");
    return finishPng(image, inputBytes, out, error);
}

} // namespace

bool decodePng(const uint8_t* d, size_t n, Bitmap& out, std::string* error)
{
    out.clear();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // With null data libpng is not called, so the message is still empty from the memset and the
    // fixed text is used.
    if (!d || !png_image_begin_read_from_memory(&image, d, n))
        return codecFail(error, image.message[0] ? image.message : "not a PNG image");
    return finishPng(image, int64_t(n), out, error);
}

bool encodePng(const Bitmap& bitmap, std::vector<uint8_t>& out, bool withAlpha)
{
    out.clear();
    if (bitmap.empty())
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(bitmap.width());
    image.height = png_uint_32(bitmap.height());
    image.format = PNG_FORMAT_BGRA;
    // Without alpha the file has none either: three samples per pixel.
    std::vector<uint8_t> colours;
    const void* pixels = bitmap.data();
    png_int_32 stride = png_int_32(bitmap.strideBytes());
    if (!withAlpha) {
        const size_t count = size_t(bitmap.width()) * size_t(bitmap.height());
        colours.resize(count * 3);
        // Takes the pixels as one run of width x height, so it depends on rows that follow each
        // other without padding. The pixel 0xFF102030 becomes the bytes 30 20 10.
        const Pixel* from = bitmap.data();
        for (size_t i = 0; i < count; ++i) {
            colours[i * 3] = uint8_t(from[i]);
            colours[i * 3 + 1] = uint8_t(from[i] >> 8);
            colours[i * 3 + 2] = uint8_t(from[i] >> 16);
        }
        pixels = colours.data();
        // The stride has to change together with the buffer: the packed copy has 3 bytes per pixel
        // and no row padding.
        stride = png_int_32(bitmap.width()) * 3;
        image.format = PNG_FORMAT_BGR;
    }
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call writes the file. The
    // last resize then trims to what was written.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, stride, nullptr))
        return false;
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, stride, nullptr)) {
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

namespace {

struct JpegError
{
    // Must stay the first member: libjpeg knows only this part, and jpegFail casts its address
    // back to the whole struct.
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's error handler must not return to the library. This one saves the text and jumps to the
// setjmp of the running decode or encode, which does the cleanup.
void jpegFail(j_common_ptr info)
{
    JpegError* e = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

// Replaces the handler for warnings and traces, so nothing is printed to stderr. Data that libjpeg
// can carry on from still counts as decoded.
void jpegQuiet(j_common_ptr, int) {}

} // namespace

namespace {

// Bundles pointer and length, because the source callback gets a single context pointer.
struct JpegMemory
{
    const uint8_t* data;
    size_t size;
};

void jpegFromMemory(j_decompress_ptr info, void* context)
{
    auto* memory = static_cast<JpegMemory*>(context);
    jpeg_mem_src(info, memory->data, static_cast<unsigned long>(memory->size));
}

void jpegFromFile(j_decompress_ptr info, void* context) { jpeg_stdio_src(info, static_cast<FILE*>(context)); }

// The source is set by the callback; inputBytes < 0: not known.
bool decodeJpegFrom(void (*setSource)(j_decompress_ptr, void*), void* context, int64_t inputBytes, Bitmap& out,
                    std::string* error)
{
    jpeg_decompress_struct info;
    JpegError err;
    err.message[0] = 0;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    jpeg_create_decompress(&info);
    // A libjpeg error in the steps below comes back here with a nonzero value. The bitmap may be
    // partly filled by then, so it is cleared along with the decoder.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        out.clear();
        return codecFail(error, err.message[0] ? err.message : "bad JPEG data");
    }
    setSource(&info, context);
    // Reads only as far as the dimensions, so the size can be judged before pixel memory is
    // reserved.
    jpeg_read_header(&info, TRUE);
    // Even a flat picture costs a few bits per block of 8 x 8 pixels.
    int64_t pixels = int64_t(info.image_width) * info.image_height;
    // The factor 2048 allows 32 blocks per input byte. With 100 bytes the limit is 270336 pixels,
    // so a promised 600 x 600 is refused.
    if (pixels > kMaxImagePixels || (inputBytes >= 0 && pixels > inputBytes * 2048 + 65536)) {
        jpeg_destroy_decompress(&info);
        return codecFail(error, "image too large");
    }
    // Has to sit between the header, which sets a default colour space, and the start of
    // decompression, which fixes it. This libjpeg-turbo format matches the bitmap's byte order and
    // fills alpha with 255.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (!out.create(int32_t(info.output_width), int32_t(info.output_height))) {
        jpeg_destroy_decompress(&info);
        return codecFail(error, "out of memory");
    }
    // Each row is decoded straight into the bitmap; libjpeg advances output_scanline itself.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out.row(int32_t(info.output_scanline)));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

bool decodeJpeg(const uint8_t* d, size_t n, Bitmap& out, std::string* error)
{
    out.clear();
    if (!d || n == 0)
        return codecFail(error, "empty JPEG data");
    JpegMemory memory{d, n};
    return decodeJpegFrom(jpegFromMemory, &memory, int64_t(n), out, error);
}

bool encodeJpeg(const Bitmap& bitmap, int32_t quality, std::vector<uint8_t>& out)
{
    out.clear();
    if (bitmap.empty())
        return false;
    jpeg_compress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_create_compress(&info);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    // Starting from a null buffer, libjpeg allocates the memory and enlarges it as needed;
    // releasing it is up to this function.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(bitmap.width());
    info.image_height = JDIMENSION(bitmap.height());
    info.input_components = 4;
    // The fourth byte is skipped, not blended: a transparent pixel is written with whatever colour
    // it holds. The colour space must be set before jpeg_set_defaults, which derives its settings
    // from it.
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    // Follows the defaults, which would otherwise overwrite the quality tables. Values outside 1
    // to 100 are clamped, so 0 becomes 1.
    jpeg_set_quality(&info, std::max(1, std::min(100, quality)), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's interface takes non-const rows but only reads them when compressing.
        JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(bitmap.row(int32_t(info.next_scanline))));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Buffer and size are final only once jpeg_finish_compress has flushed the output.
    out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}

bool readImageFile(const std::string& path, Bitmap& out, std::string* error)
{
    out.clear();
    // A FIFO or device would never end, and a huge file is no picture of ours.
    struct stat info;
    // Checked by path before opening, since opening a FIFO can itself block. A link to a regular
    // file passes, because stat follows links.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return codecFail(error, "cannot open file");
    if (info.st_size > kMaxImageFileBytes)
        return codecFail(error, "image file too large");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return codecFail(error, "cannot open file");
    std::vector<uint8_t> data;
    data.resize(size_t(info.st_size));
    in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
    // If the file became shorter after the size was taken, only the bytes really read are decoded.
    data.resize(size_t(in.gcount()));
    return decodeImage(data.data(), data.size(), out, error);
}

bool writePngFile(const std::string& path, const Bitmap& bitmap, bool withAlpha, std::string* error)
{
    std::vector<uint8_t> data;
    // Encoding comes first, so a bitmap that cannot be encoded leaves an existing file untouched.
    if (!encodePng(bitmap, data, withAlpha))
        return codecFail(error, "cannot encode PNG");
    if (!writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))) {
        if (error)
            *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// ---- The codec table ----

namespace {

// A flag, not a count: one stop ends the codecs after any number of starts.
bool codecsStarted = false;

const std::vector<ImageCodec>& codecTable()
{
    // Built on the first call and kept until the program ends, so the pointers that codecOf
    // returns stay valid.
    static const std::vector<ImageCodec> table = {
        {"JPEG", "*.JPG;*.JPEG;*.JPE;*.JFIF", "image/jpeg", ImageFormat::Jpeg,
         {0x5B, 0x0E, 0x6F, 0x41, 0x2D, 0x93, 0x4C, 0x1A, 0x8E, 0x61, 0x37, 0xB2, 0xC4, 0x09, 0xD5, 0x7A}},
        {"PNG", "*.PNG", "image/png", ImageFormat::Png,
         {0x5B, 0x0E, 0x6F, 0x42, 0x2D, 0x93, 0x4C, 0x1A, 0x8E, 0x61, 0x37, 0xB2, 0xC4, 0x09, 0xD5, 0x7A}},
    };
    return table;
}

const ImageCodec* codecOf(const uint8_t classId[16])
{
    for (const ImageCodec& c : codecTable())
        if (std::memcmp(c.classId, classId, 16) == 0)
            return &c;
    return nullptr;
}

} // namespace

bool startImageCodecs()
{
    codecsStarted = true;
    return true;
}

void stopImageCodecs() { codecsStarted = false; }

bool imageCodecsStarted() { return codecsStarted; }

std::vector<ImageCodec> imageDecoders()
{
    // The caller gets a copy. Decoders and encoders share one table, so an entry added there is
    // announced as able to do both.
    return codecsStarted ? codecTable() : std::vector<ImageCodec>();
}

std::vector<ImageCodec> imageEncoders()
{
    return codecsStarted ? codecTable() : std::vector<ImageCodec>();
}

bool decodeWithCodecs(const uint8_t* data, size_t size, Bitmap& out, std::string* error)
{
    out.clear();
    // The switch is the difference from decodeImage, which decodes the same formats without it.
    if (!codecsStarted)
        return codecFail(error, "image codecs not started");
    switch (detectImageFormat(data, size)) {
    case ImageFormat::Png: return decodePng(data, size, out, error);
    case ImageFormat::Jpeg: return decodeJpeg(data, size, out, error);
    default: return codecFail(error, "unknown image format");
    }
}

namespace {

// A read-only C stream over an image source, the bytes already taken from it
// (the signature) first: the codec libraries read C streams a buffer at a time.
struct SourceFile
{
    // Source and taken are borrowed: both must outlive the C stream that reads through this
    // struct.
    ImageSource* source;
    const uint8_t* taken;
    size_t takenSize;
    size_t at;
};

ssize_t readSourceFile(void* cookie, char* buffer, size_t size)
{
    auto* file = static_cast<SourceFile*>(cookie);
    if (file->at < file->takenSize) {
        // The signature bytes go out first, as a short read if need be: with 8 taken bytes, a
        // request for 4096 returns 8, and the next call goes to the source. A result of 0 tells
        // the stream that the input has ended.
        const size_t n = std::min(size, file->takenSize - file->at);
        std::memcpy(buffer, file->taken + file->at, n);
        file->at += n;
        return ssize_t(n);
    }
    return ssize_t(file->source->read(buffer, size));
}

} // namespace

bool decodeWithCodecs(ImageSource& source, Bitmap& out, std::string* error)
{
    out.clear();
    if (!codecsStarted)
        return codecFail(error, "image codecs not started");
    // Asked before the signature is taken, so that the size check counts the whole input.
    const int64_t inputBytes = source.remaining();
    uint8_t signature[8];
    size_t got = 0;
    // A source may return fewer bytes than asked for, so this repeats until 8 are there or nothing
    // more comes. Shorter input can still be recognised, as JPEG needs only 3 bytes.
    while (got < sizeof signature)
        if (size_t n = source.read(signature + got, sizeof signature - got); n > 0)
            got += n;
        else
            break;
    const ImageFormat format = detectImageFormat(signature, got);
    if (format != ImageFormat::Png && format != ImageFormat::Jpeg)
        return codecFail(error, "unknown image format");
    SourceFile state{&source, signature, got, 0};
    // Only reading is provided, with no seek and no close, so the decoders must go straight
    // through the input. The stream reads ahead into its buffer, so the source may end up beyond
    // the end of the picture.
    cookie_io_functions_t functions{readSourceFile, nullptr, nullptr, nullptr};
    FILE* file = fopencookie(&state, "r", functions);
    if (!file)
        return codecFail(error, "out of memory");
    const bool decoded = format == ImageFormat::Png ? decodePngFile(file, inputBytes, out, error)
                                                    : decodeJpegFrom(jpegFromFile, file, inputBytes, out, error);
    // Closes only the C stream, on success and failure alike; the source stays with the caller.
    std::fclose(file);
    return decoded;
}

bool encodeWithCodec(const uint8_t classId[16], const Bitmap& bitmap, bool withAlpha, std::vector<uint8_t>& out)
{
    out.clear();
    // Stopped codecs, a null id and an unknown id all give the same result: false with empty
    // output.
    const ImageCodec* codec = codecsStarted && classId ? codecOf(classId) : nullptr;
    if (!codec)
        return false;
    if (codec->format == ImageFormat::Png)
        return encodePng(bitmap, out, withAlpha);
    // Everything that is not PNG lands here, so a new table entry needs its own branch above. The
    // alpha wish has no effect for JPEG.
    return encodeJpeg(bitmap, kDefaultJpegQuality, out);
}

} // namespace platform
