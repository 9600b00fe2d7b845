#include "platform/draw/ImageCodecs.h"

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

bool fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

} // namespace

ImageFormat detectImageFormat(const uint8_t* d, size_t n)
{
    if (!d)
        return ImageFormat::Unknown;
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
    case ImageFormat::Bmp: return decodeBmp(d, n, out, error);
    default: return fail(error, "unknown image format");
    }
}

bool decodePng(const uint8_t* d, size_t n, Bitmap& out, std::string* error)
{
    out.clear();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!d || !png_image_begin_read_from_memory(&image, d, n))
        return fail(error, image.message[0] ? image.message : "not a PNG image");
    // Deflate packs at most about 1032 bytes into one, and a pixel takes at
    // least one bit: a header promising more pixels than that lies.
    int64_t pixels = int64_t(image.width) * image.height;
    if (pixels > kMaxImagePixels || pixels > int64_t(n) * 8300 + 65536) {
        png_image_free(&image);
        return fail(error, "image too large");
    }
    image.format = PNG_FORMAT_BGRA; // 0xAARRGGBB in memory order on little-endian machines
    if (!out.create(int32_t(image.width), int32_t(image.height))) {
        png_image_free(&image);
        return fail(error, "out of memory");
    }
    if (!png_image_finish_read(&image, nullptr, out.data(), out.strideBytes(), nullptr)) {
        out.clear();
        return fail(error, image.message);
    }
    return true;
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
    std::vector<Pixel> opaque;
    const void* pixels = bitmap.data();
    if (!withAlpha) {
        opaque.assign(bitmap.data(), bitmap.data() + size_t(bitmap.width()) * size_t(bitmap.height()));
        for (Pixel& p : opaque)
            p |= 0xFF000000u;
        pixels = opaque.data();
        image.format = PNG_FORMAT_BGRA;
    }
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, bitmap.strideBytes(), nullptr))
        return false;
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels, bitmap.strideBytes(), nullptr)) {
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

namespace {

struct JpegError
{
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr info)
{
    JpegError* e = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

} // namespace

bool decodeJpeg(const uint8_t* d, size_t n, Bitmap& out, std::string* error)
{
    out.clear();
    if (!d || n == 0)
        return fail(error, "empty JPEG data");
    jpeg_decompress_struct info;
    JpegError err;
    err.message[0] = 0;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    jpeg_create_decompress(&info);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        out.clear();
        return fail(error, err.message[0] ? err.message : "bad JPEG data");
    }
    jpeg_mem_src(&info, d, static_cast<unsigned long>(n));
    jpeg_read_header(&info, TRUE);
    // Even a flat picture costs a few bits per block of 8 x 8 pixels.
    int64_t pixels = int64_t(info.image_width) * info.image_height;
    if (pixels > kMaxImagePixels || pixels > int64_t(n) * 2048 + 65536) {
        jpeg_destroy_decompress(&info);
        return fail(error, "image too large");
    }
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    if (!out.create(int32_t(info.output_width), int32_t(info.output_height))) {
        jpeg_destroy_decompress(&info);
        return fail(error, "out of memory");
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out.row(int32_t(info.output_scanline)));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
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
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(bitmap.width());
    info.image_height = JDIMENSION(bitmap.height());
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::max(1, std::min(100, quality)), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(bitmap.row(int32_t(info.next_scanline))));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}

bool decodeBmp(const uint8_t* d, size_t n, Bitmap& out, std::string* error)
{
    out.clear();
    if (!d || n < 14 + 12 || d[0] != 'B' || d[1] != 'M')
        return fail(error, "not a BMP file");
    uint32_t pixelOffset = le32(d + 10);
    uint32_t headerSize = le32(d + 14);
    if (headerSize < 12 || headerSize > n - 14)
        return fail(error, "bad BMP header size");
    const uint8_t* h = d + 14;
    int64_t width, height;
    uint32_t bits, compression = 0, colorsUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    if (headerSize == 12) { // the core header
        width = le16(h + 4);
        height = int16_t(le16(h + 6));
        bits = le16(h + 10);
    } else {
        if (headerSize < 40)
            return fail(error, "bad BMP header size");
        width = int32_t(le32(h + 4));
        height = int32_t(le32(h + 8));
        bits = le16(h + 14);
        compression = le32(h + 16);
        colorsUsed = le32(h + 32);
        if (headerSize >= 52) {
            masks[0] = le32(h + 40);
            masks[1] = le32(h + 44);
            masks[2] = le32(h + 48);
        }
        if (headerSize >= 56)
            masks[3] = le32(h + 52);
    }
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0 || width * height > kMaxImagePixels)
        return fail(error, "bad BMP size");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail(error, "unsupported BMP bit count");
    // Bit fields may follow a 40-byte header as three masks.
    size_t tableAt = 14 + headerSize;
    if (compression == 3 && headerSize == 40) {
        if (tableAt + 12 > n)
            return fail(error, "truncated BMP masks");
        masks[0] = le32(d + tableAt);
        masks[1] = le32(d + tableAt + 4);
        masks[2] = le32(d + tableAt + 8);
        tableAt += 12;
    }
    if (compression == 3 && bits != 16 && bits != 32)
        return fail(error, "bad BMP compression");
    if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4) || compression > 3)
        return fail(error, "unsupported BMP compression");
    std::vector<Pixel> palette;
    if (bits <= 8) {
        uint32_t entries = colorsUsed ? colorsUsed : (1u << bits);
        if (entries > 256)
            return fail(error, "bad BMP colour count");
        size_t entrySize = headerSize == 12 ? 3 : 4;
        if (tableAt + entries * entrySize > n)
            return fail(error, "truncated BMP colour table");
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = d + tableAt + i * entrySize;
            palette.push_back(0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0]);
        }
        palette.resize(256, 0xFF000000u); // indexes beyond the table read black
    }
    if (pixelOffset >= n)
        return fail(error, "truncated BMP pixels");
    size_t stride = size_t(((width * bits + 31) / 32) * 4);
    if (compression == 1 || compression == 2) {
        // Runs reach at most 255 pixels per two bytes and jumps 255 rows or
        // columns per four: a header promising more than its codes can reach lies.
        int64_t codes = int64_t(n - pixelOffset);
        int64_t reach = (codes / 2 + 1) * 255;
        if (height > reach || width > reach)
            return fail(error, "bad BMP size");
    } else {
        // A short last row is common in files from careless writers; a missing
        // part of the image is not. Checked before anything is allocated.
        size_t have = n - pixelOffset;
        if (stride * size_t(height) > have && stride * size_t(height - 1) + size_t((width * bits + 7) / 8) > have)
            return fail(error, "truncated BMP pixels");
    }
    if (!out.create(int32_t(width), int32_t(height)))
        return fail(error, "out of memory");
    const uint8_t* px = d + pixelOffset;
    size_t avail = n - pixelOffset;
    auto rowOf = [&](int64_t fileRow) { return out.row(int32_t(topDown ? fileRow : height - 1 - fileRow)); };

    if (compression == 1 || compression == 2) {
        // Run-length coding; pixels it never reaches stay black.
        int64_t x = 0, y = 0;
        size_t i = 0;
        while (i + 1 < avail && y < height) {
            uint8_t count = px[i], value = px[i + 1];
            i += 2;
            if (count) {
                for (int k = 0; k < count && x < width; ++k, ++x) {
                    uint8_t index = compression == 1 ? value : ((k & 1) ? value & 0x0F : value >> 4);
                    rowOf(y)[x] = palette[index];
                }
            } else if (value == 0) {
                x = 0;
                ++y;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                if (i + 1 >= avail)
                    break;
                x += px[i];
                y += px[i + 1];
                i += 2;
            } else {
                size_t bytes = compression == 1 ? value : (value + 1u) / 2;
                if (i + bytes > avail)
                    break;
                for (int k = 0; k < value && x < width; ++k, ++x) {
                    uint8_t index = compression == 1 ? px[i + k] : ((k & 1) ? px[i + k / 2] & 0x0F : px[i + k / 2] >> 4);
                    rowOf(y)[x] = palette[index];
                }
                i += (bytes + 1) & ~size_t(1);
            }
        }
        return true;
    }

    auto shiftOf = [](uint32_t mask, int& bitsOut) {
        int shift = 0;
        bitsOut = 0;
        if (!mask)
            return 0;
        while (!(mask >> shift & 1))
            ++shift;
        while (shift + bitsOut < 32 && (mask >> (shift + bitsOut) & 1))
            ++bitsOut;
        return shift;
    };
    if (compression != 3) {
        if (bits == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bits == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0xFF00;
            masks[2] = 0xFF;
        }
    }
    int mb[4], ms[4];
    for (int c = 0; c < 4; ++c)
        ms[c] = shiftOf(masks[c], mb[c]);
    auto channel = [&](uint32_t v, int c) -> uint32_t {
        if (!mb[c])
            return c == 3 ? 255 : 0;
        uint32_t x = (v & masks[c]) >> ms[c];
        uint32_t maxv = mb[c] >= 32 ? 0xFFFFFFFFu : (1u << mb[c]) - 1;
        return uint32_t((uint64_t(x) * 255 + maxv / 2) / maxv);
    };
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* src = px + size_t(y) * stride;
        size_t rowAvail = avail - std::min(avail, size_t(y) * stride);
        Pixel* dst = rowOf(y);
        for (int64_t x = 0; x < width; ++x) {
            size_t need = size_t((x + 1) * bits + 7) / 8;
            if (need > rowAvail)
                break;
            switch (bits) {
            case 1: dst[x] = palette[src[x / 8] >> (7 - x % 8) & 1]; break;
            case 4: dst[x] = palette[(x & 1) ? src[x / 2] & 0x0F : src[x / 2] >> 4]; break;
            case 8: dst[x] = palette[src[x]]; break;
            case 24: dst[x] = 0xFF000000u | uint32_t(src[3 * x + 2]) << 16 | uint32_t(src[3 * x + 1]) << 8 | src[3 * x]; break;
            case 16:
            case 32: {
                uint32_t v = bits == 16 ? le16(src + 2 * x) : le32(src + 4 * x);
                dst[x] = channel(v, 3) << 24 | channel(v, 0) << 16 | channel(v, 1) << 8 | channel(v, 2);
                break;
            }
            }
        }
    }
    return true;
}

bool readImageFile(const std::string& path, Bitmap& out, std::string* error)
{
    out.clear();
    // A FIFO or device would never end, and a huge file is no picture of ours.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail(error, "cannot open file");
    if (info.st_size > kMaxImageFileBytes)
        return fail(error, "image file too large");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(error, "cannot open file");
    std::vector<uint8_t> data;
    data.resize(size_t(info.st_size));
    in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
    data.resize(size_t(in.gcount()));
    return decodeImage(data.data(), data.size(), out, error);
}

bool writePngFile(const std::string& path, const Bitmap& bitmap, bool withAlpha)
{
    std::vector<uint8_t> data;
    if (!encodePng(bitmap, data, withAlpha))
        return false;
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size())) || !out.flush())
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace platform
