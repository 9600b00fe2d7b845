#pragma once
// Small routines the driver's messages and dialogs share.

#include <cstddef>
#include <cstdint>

// "FE1-2-004D": eight upper-case hexadecimal digits grouped 3, 1 and 4.
void formatErrorCode(char* out, std::size_t size, std::uint32_t code);
// Copies at most size - 1 bytes, never half a character, and always ends the
// text (nothing for a null source).
void copyBounded(const char* source, char* destination, std::size_t size);
void fillBytes(void* buffer, std::uint8_t byte, std::int32_t count);
// Position of `part` in `text`, or null.
const char* findText(const char* text, const char* part);

namespace platform {
struct WindowObject;
class DeviceContext;
class Bitmap;
} // namespace platform

// Moves the window, keeping its size, to the centre of the reference
// window's rectangle (null: the primary screen), `offset` pixels lower.
void centreWindow(platform::WindowObject* reference, platform::WindowObject* window, int offset);
// Moves the window's top left corner to the screen point, keeping its size.
void moveWindowTo(platform::WindowObject* window, int x, int y);
// The whole bitmap at (x, y), copied through a memory context.
void drawBitmap(platform::DeviceContext& dc, const platform::Bitmap& bitmap, int x, int y);
