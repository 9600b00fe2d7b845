#include "framework/core/FUID.h"

#include "platform/Guid.h"

#include <cstdio>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Reads up to `count` hex digits; a non-hex character ends the number.
uint32_t readHex(const char* text, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + uint32_t(digit);
    }
    return value;
}

void writeHex(char* out, uint32_t value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = kHexDigits[value & 0xF];
        value >>= 4;
    }
}

} // namespace

FUID FUID::FUIDFromBytes(const uint8_t* record)
{
    FUID id;
    if (record)
        std::memcpy(id.bytes, record, 16);
    return id;
}

bool FUID::generate()
{
    platform::Guid guid = platform::generateGuid();
    static_assert(sizeof(guid) == 16);
    if (guid.isNull())
        return false;
    std::memcpy(bytes, &guid, 16);
    return true;
}

bool FUID::isValid() const
{
    for (uint8_t b : bytes)
        if (b)
            return true;
    return false;
}

void FUID::assignFromBytes(const uint8_t* record)
{
    if (record)
        std::memcpy(bytes, record, 16);
}

void FUID::toBytes(uint8_t* record) const
{
    if (record)
        std::memcpy(record, bytes, 16);
}

uint32_t FUID::getLong1() const
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint32_t FUID::getLong2() const
{
    return (uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8) << 16 | uint32_t(bytes[6]) | uint32_t(bytes[7]) << 8;
}

uint32_t FUID::getLong3() const
{
    return packBytesToLong(bytes[8], bytes[9], bytes[10], bytes[11]);
}

uint32_t FUID::getLong4() const
{
    return packBytesToLong(bytes[12], bytes[13], bytes[14], bytes[15]);
}

void FUID::toString(char* buffer) const
{
    if (!buffer)
        return;
    writeHex(buffer, getLong1(), 8);
    writeHex(buffer + 8, getLong2() >> 16, 4);
    writeHex(buffer + 12, getLong2() & 0xFFFF, 4);
    hexFromBytes(buffer + 16, bytes, 8, 16);
}

bool FUID::fromString(const char* text)
{
    if (!text || std::strlen(text) != 32)
        return false;
    uint32_t d1 = readHex(text, 8);
    uint32_t d2 = readHex(text + 8, 4);
    uint32_t d3 = readHex(text + 12, 4);
    uint8_t d4[16];
    bytesFromHex(text + 16, d4, 0, 8);
    *this = FUID(d1, d2 << 16 | d3, packBytesToLong(d4[0], d4[1], d4[2], d4[3]),
                 packBytesToLong(d4[4], d4[5], d4[6], d4[7]));
    return true;
}

void FUID::toRegistryString(char* buffer) const
{
    if (!buffer)
        return;
    char* p = buffer;
    *p++ = '{';
    writeHex(p, getLong1(), 8);
    p += 8;
    *p++ = '-';
    writeHex(p, getLong2() >> 16, 4);
    p += 4;
    *p++ = '-';
    writeHex(p, getLong2() & 0xFFFF, 4);
    p += 4;
    *p++ = '-';
    hexFromBytes(p, bytes, 8, 10);
    p += 4;
    *p++ = '-';
    hexFromBytes(p, bytes, 10, 16);
    p += 12;
    *p++ = '}';
    *p = 0;
}

bool FUID::fromRegistryString(const char* text)
{
    if (!text || std::strlen(text) != 38)
        return false;
    uint32_t d1 = readHex(text + 1, 8);
    uint32_t d2 = readHex(text + 10, 4);
    uint32_t d3 = readHex(text + 15, 4);
    uint8_t d4[8];
    bytesFromHex(text + 20, d4, 0, 2);
    bytesFromHex(text + 25, d4, 2, 8);
    *this = FUID(d1, d2 << 16 | d3, packBytesToLong(d4[0], d4[1], d4[2], d4[3]),
                 packBytesToLong(d4[4], d4[5], d4[6], d4[7]));
    return true;
}

void FUID::print(char* buffer, int32_t form) const
{
    const char* format;
    switch (form) {
    case kInlineForm: format = "INLINE_UID (0x%08X, 0x%08X, 0x%08X, 0x%08X)"; break;
    case kDeclareForm: format = "DECLARE_UID (0x%08X, 0x%08X, 0x%08X, 0x%08X)"; break;
    case kFUIDForm: format = "FUID (0x%08X, 0x%08X, 0x%08X, 0x%08X)"; break;
    default: format = "DECLARE_CLASS_IID (Interface, 0x%08X, 0x%08X, 0x%08X, 0x%08X)"; break;
    }
    char text[128];
    std::snprintf(text, sizeof text, format, getLong1(), getLong2(), getLong3(), getLong4());
    if (buffer)
        std::strcpy(buffer, text);
    else
        std::fprintf(stderr, "%s\n", text);
}

void hexFromBytes(char* text, const uint8_t* bytes, int32_t first, int32_t end)
{
    for (int32_t i = first; i < end; ++i) {
        *text++ = kHexDigits[bytes[i] >> 4];
        *text++ = kHexDigits[bytes[i] & 0xF];
    }
    *text = 0;
}

void bytesFromHex(const char* text, uint8_t* bytes, int32_t first, int32_t end)
{
    for (int32_t i = first; i < end; ++i)
        bytes[i] = uint8_t(readHex(text + 2 * (i - first), 2));
}

uint32_t packBytesToLong(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d);
}
