/*
 * Formats error codes, copies and searches text, and places windows and bitmaps for the driver's
 * dialogs. The text and memory helpers accept null pointers and then do nothing or answer null.
 * Both window movers check the window first and then go through placeOnScreen, which converts the
 * screen position for child windows.
 */
#include "driver/DriverUtilities.h"

#include <cstring>

#include "platform/Text.h"
#include "platform/draw/DeviceContext.h"
#include "platform/gui/Window.h"

void formatErrorCode(char* out, std::size_t size, std::uint32_t code)
{
    if (!out || size == 0)
        return;
    // copyBounded writes nothing behind the terminator, so this is what leaves the rest of the
    // buffer zero.
    std::memset(out, 0, size);
    static const char digits[] = "0123456789ABCDEF";
    char hex[8];
    // The shift falls from 28 to 0, so for 0xFE12004D hex[0] is F and hex[7] is D.
    for (int i = 0; i < 8; ++i)
        hex[i] = digits[(code >> (28 - 4 * i)) & 0xf];
    const char text[12] = {hex[0], hex[1], hex[2], '-', hex[3], '-', hex[4], hex[5], hex[6], hex[7], 0, 0};
    copyBounded(text, out, size);
}

void copyBounded(const char* source, char* destination, std::size_t size)
{
    if (!source || !destination || size == 0)
        return;
    // strnlen stops after size bytes, so an unterminated source is not read further. With size 8,
    // 7 bytes fit whole and longer text is cut.
    const std::size_t length = strnlen(source, size);
    if (length >= size) {
        // Cut at a character boundary: the text is UTF-8.
        const std::size_t cut = platform::truncatedUtf8Length(std::string_view(source, size), size - 1);
        std::memcpy(destination, source, cut);
        destination[cut] = 0;
    } else {
        std::memcpy(destination, source, length + 1);
    }
}

void fillBytes(void* buffer, std::uint8_t byte, std::int32_t count)
{
    // A negative count would become a huge std::size_t.
    if (buffer && count > 0)
        std::memset(buffer, byte, std::size_t(count));
}

const char* findText(const char* text, const char* part)
{
    return text && part ? std::strstr(text, part) : nullptr;
}

namespace {

// A top-level window's place is in screen coordinates, a child's in its parent's client area.
void placeOnScreen(platform::WindowHandle window, int x, int y)
{
    const platform::IRect r = platform::getWindowRect(window);
    platform::IPoint at{x, y};
    if (platform::WindowHandle parent = platform::getParent(window))
        at = platform::screenToClient(parent, at);
    platform::moveWindow(window, {at.x, at.y, at.x + (r.right - r.left), at.y + (r.bottom - r.top)}, true);
}

} // namespace

void centreWindow(platform::WindowHandle reference, platform::WindowHandle window, int offset)
{
    if (!platform::isWindow(window))
        return;
    // Stays in use when no monitor is marked primary.
    platform::IRect area{0, 0, 1024, 768};
    if (reference && platform::isWindow(reference)) {
        area = platform::getWindowRect(reference);
    } else {
        for (const platform::Monitor& m : platform::getMonitors())
            if (m.primary)
                area = m.rect;
    }
    const platform::IRect r = platform::getWindowRect(window);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // A 400 by 300 window in an area of 1024 by 768 at the origin lands at 312, 234 + offset.
    placeOnScreen(window, area.left + (area.right - area.left - width) / 2,
                  area.top + (area.bottom - area.top - height) / 2 + offset);
}

void moveWindowTo(platform::WindowHandle window, int x, int y)
{
    if (platform::isWindow(window))
        placeOnScreen(window, x, y);
}

void drawBitmap(platform::DeviceContext& dc, const platform::Bitmap& bitmap, int x, int y)
{
    platform::Bitmap& source = const_cast<platform::Bitmap&>(bitmap); // only read
    platform::DeviceContext memory(&source);
    dc.bitBlt({x, y, x + bitmap.width(), y + bitmap.height()}, memory, {0, 0}, platform::rop::kSrcCopy);
}
