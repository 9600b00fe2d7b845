#pragma once
// A 16-byte unique id in the COM GUID layout: data1, data2 and data3 are
// little-endian in memory, data4 is 8 single bytes. Any 16-byte record with
// that layout can be copied into and out of a Guid with memcpy.

#include <bit>
#include <compare>
#include <cstdint>

namespace platform {

struct Guid
{
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};

    // True for the all-zero id, which stands for no id.
    bool isNull() const;

    friend bool operator==(const Guid&, const Guid&) = default;
    // Orders by data1, data2, data3, then the bytes of data4.
    friend std::strong_ordering operator<=>(const Guid&, const Guid&) = default;
};

static_assert(sizeof(Guid) == 16, "Guid must keep the COM layout");
static_assert(std::endian::native == std::endian::little, "Guid fields are little-endian in memory");

// A random (version 4) id from the kernel's random source; the null id when no random bytes can be had.
Guid generateGuid();

} // namespace platform
