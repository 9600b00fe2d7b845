#pragma once
// Image files into and out of 32-bit pixel buffers: PNG through libpng, JPEG
// through libjpeg-turbo, BMP with our own reader. Decoded pixels carry
// straight (not premultiplied) alpha; formats without alpha give 255.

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
// Any of the three formats, found by its signature.
bool decodeImage(const uint8_t* data, size_t size, Bitmap& out, std::string* error = nullptr);
bool decodePng(const uint8_t* data, size_t size, Bitmap& out, std::string* error = nullptr);
bool decodeJpeg(const uint8_t* data, size_t size, Bitmap& out, std::string* error = nullptr);
bool decodeBmp(const uint8_t* data, size_t size, Bitmap& out, std::string* error = nullptr);

bool encodePng(const Bitmap& bitmap, std::vector<uint8_t>& out, bool withAlpha = true);
// Quality 1..100.
bool encodeJpeg(const Bitmap& bitmap, int32_t quality, std::vector<uint8_t>& out);

// Largest image file read (256 MiB); larger ones and anything but a regular file fail unread.
inline constexpr int64_t kMaxImageFileBytes = int64_t(256) << 20;
bool readImageFile(const std::string& path, Bitmap& out, std::string* error = nullptr);
bool writePngFile(const std::string& path, const Bitmap& bitmap, bool withAlpha = true);

} // namespace platform
