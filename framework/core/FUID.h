#pragma once
// 16-byte unique ids of interfaces, classes and services, in the memory
// layout of a COM GUID (data1 and data2/data3 little-endian, data4 as bytes).

#include <cstdint>
#include <cstring>

class FUID
{
public:
    enum SourceForm : int32_t { kInlineForm = 0, kDeclareForm = 1, kFUIDForm = 2, kClassIIDForm = 3 };

    constexpr FUID() : bytes{} {}
    // From the four-long form used in source code.
    constexpr FUID(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4)
        : bytes{uint8_t(l1), uint8_t(l1 >> 8), uint8_t(l1 >> 16), uint8_t(l1 >> 24),
                uint8_t(l2 >> 16), uint8_t(l2 >> 24), uint8_t(l2), uint8_t(l2 >> 8),
                uint8_t(l3 >> 24), uint8_t(l3 >> 16), uint8_t(l3 >> 8), uint8_t(l3),
                uint8_t(l4 >> 24), uint8_t(l4 >> 16), uint8_t(l4 >> 8), uint8_t(l4)}
    {
    }

    static FUID FUIDFromBytes(const uint8_t* record);
    static constexpr FUID FUIDFromLongs(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4)
    {
        return FUID(l1, l2, l3, l4);
    }

    // A fresh id from the system's generator; false (id unchanged) when it fails.
    bool generate();
    bool isValid() const;

    void assign(const FUID& other) { *this = other; }
    void assignFromBytes(const uint8_t* record);
    void toBytes(uint8_t* record) const;
    const uint8_t* data() const { return bytes; }

    uint32_t getLong1() const;
    uint32_t getLong2() const;
    uint32_t getLong3() const;
    uint32_t getLong4() const;

    // Plain form: 32 upper-case hex digits; buffer of at least 33 bytes.
    void toString(char* buffer) const;
    bool fromString(const char* text);
    // Registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; buffer of at least 39 bytes.
    void toRegistryString(char* buffer) const;
    bool fromRegistryString(const char* text);
    // Source-code form; a null buffer writes the text and a newline to the debug output.
    void print(char* buffer, int32_t form) const;

    friend bool operator==(const FUID& a, const FUID& b) { return std::memcmp(a.bytes, b.bytes, 16) == 0; }
    friend bool operator!=(const FUID& a, const FUID& b) { return !(a == b); }
    friend bool operator<(const FUID& a, const FUID& b) { return std::memcmp(a.bytes, b.bytes, 16) < 0; }

private:
    uint8_t bytes[16];
};

static_assert(sizeof(FUID) == 16);

// Text helpers of the id forms.
// Writes "%02X" of bytes [first, end) and a terminator.
void hexFromBytes(char* text, const uint8_t* bytes, int32_t first, int32_t end);
void bytesFromHex(const char* text, uint8_t* bytes, int32_t first, int32_t end);
uint32_t packBytesToLong(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
