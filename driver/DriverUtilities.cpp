#include "driver/DriverUtilities.h"

#include <cstring>

#include "platform/Text.h"

void formatErrorCode(char* out, std::size_t size, std::uint32_t code)
{
    if (!out || size == 0)
        return;
    std::memset(out, 0, size);
    static const char digits[] = "0123456789ABCDEF";
    char hex[8];
    for (int i = 0; i < 8; ++i)
        hex[i] = digits[(code >> (28 - 4 * i)) & 0xf];
    const char text[12] = {hex[0], hex[1], hex[2], '-', hex[3], '-', hex[4], hex[5], hex[6], hex[7], 0, 0};
    copyBounded(text, out, size);
}

void copyBounded(const char* source, char* destination, std::size_t size)
{
    if (!source || !destination || size == 0)
        return;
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
    if (buffer && count > 0)
        std::memset(buffer, byte, std::size_t(count));
}

const char* findText(const char* text, const char* part)
{
    return text && part ? std::strstr(text, part) : nullptr;
}
