#pragma once
// Icons: a colour picture with a transparency mask, or with alpha. They come
// from icon files (our own reader), from icon resources of a module, or from
// the three system icons (question, warning, information), which are
// resources of this module. Drawing follows the system's icon drawing: the
// mask keeps what lies below, the colours are combined into it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/Bitmap.h"
#include "platform/draw/DeviceContext.h"

namespace platform {

// The system icons' ids (the Win32 numbers).
inline constexpr int32_t IDI_QUESTION = 32514, IDI_WARNING = 32515, IDI_INFORMATION = 32516;
// The resource type icon files are embedded as (the Win32 icon group type).
inline constexpr int32_t kResourceIconGroup = 14;

struct Icon
{
    Bitmap image;           // colours (0xFFRRGGBB), or straight ARGB when alpha is set
    std::vector<uint8_t> mask; // one byte per pixel: 1 keeps the screen; empty with alpha
    bool alpha = false;
    int32_t width() const { return image.width(); }
    int32_t height() const { return image.height(); }
    bool empty() const { return image.empty(); }
};

// The images of an icon file (1) or cursor file (2): how many the directory lists; -1 when the header is damaged.
int32_t countIconImages(const uint8_t* data, size_t size);
// The image at a directory index. False (the icon left empty) for a damaged
// header, an index outside the directory, an entry whose data lies outside
// the bytes, or image data that cannot be read.
bool readIconImage(const uint8_t* data, size_t size, int32_t index, Icon& out, std::string* error = nullptr);
// The image that suits a size best: that size exactly (most colours first),
// else the smallest larger one, else the largest; false when none reads.
bool readIconForSize(const uint8_t* data, size_t size, int32_t wanted, Icon& out);

// A system icon at a size (0: its own size, 32); false for an unknown id.
bool loadSystemIcon(int32_t id, int32_t wanted, Icon& out);
// The icon `index` of a file: an icon file holds one icon (index 0); a module
// holds its icon resources in the order of their ids. False when there is none.
bool extractIcon(const std::string& path, int32_t index, int32_t wanted, Icon& out);

// Draws the icon at (x, y), scaled to width x height when they differ from its size.
bool drawIcon(DeviceContext& dc, int32_t x, int32_t y, const Icon& icon, int32_t width = 0, int32_t height = 0);

} // namespace platform
