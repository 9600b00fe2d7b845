#pragma once
// Resources embedded in a binary at build time (bitmaps, cursors, skins,
// texts, translation files, parameter structure documents), made by
// tessel_embed_resources (platform/EmbedResources.cmake).
//
// Each generated table is a resource block in the ELF section "qm_resources";
// static libraries linked into one binary put several blocks one after the
// other in that section. A binary finds its own resources in memory, and the
// resources of another module are read out of its file without loading it, so
// none of its code runs.
//
// Block (integers little-endian, records 4-byte aligned): the magic "QMRS", a
// 32-bit record count, then per record
//   16 bytes type name, zero-padded (empty when the type is a number)
//   32-bit type number (0 when the type is named)
//   32-bit id (-1 when the resource is named)
//   32-bit name length (0 when numbered)
//   32-bit data size
//   the name, a zero byte, zero padding to 4 bytes
//   the data, zero padding to 4 bytes

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Module.h"

namespace platform {

// Type numbers, those of the Windows resource types they stand for.
inline constexpr int32_t kResourceCursor = 1;
inline constexpr int32_t kResourceBitmap = 2;
inline constexpr int32_t kResourceData = 10;

// The ELF section that holds a module's resource blocks.
inline constexpr const char* kResourceSection = "qm_resources";
// A section, block or name larger than this is taken as damaged.
inline constexpr uint32_t kMaxResourceBlockSize = 64u << 20;
// Longest type name, in bytes.
inline constexpr size_t kMaxResourceTypeName = 15;

// A resource type or resource name: a number or a text (compared without case,
// as on Windows). A null text names nothing.
struct ResourceName
{
    constexpr ResourceName(int32_t number) : number(number) {}
    constexpr ResourceName(const char* text) : text(text) {}

    bool isText() const { return text != nullptr; }

    int32_t number = -1;
    const char* text = nullptr;
};

struct EmbeddedResource
{
    int32_t typeNumber;   // 0 for a named type
    const char* typeName; // null for a numbered type
    int32_t id;           // -1 for a named resource
    const char* name;     // null for a numbered resource
    const unsigned char* data;
    uint32_t size;
};

// The module whose resources these are: the binary this code is linked into.
ModuleHandle ownResourceModule();

// A resource of this binary; a null module means this binary too. Null when
// there is no such resource, or the module is another binary (its resources
// are read with readResource).
const EmbeddedResource* findResource(ModuleHandle module, ResourceName type, ResourceName name);

// The resource in section bytes holding one or more blocks. False when it is
// absent or the bytes are damaged before it; *data and *size then stay
// untouched.
bool findResourceInSection(const uint8_t* section, size_t sectionSize, ResourceName type, ResourceName name,
                           const uint8_t** data, uint32_t* size);

// Appends the resource's bytes read from a module file (64-bit little-endian
// ELF) without loading it; false when the file is no such module or holds no
// such resource.
bool readResourceFromFile(const char* path, ResourceName type, ResourceName name, std::vector<uint8_t>& out);
// The same over a module file's bytes in memory.
bool readResourceFromImage(const uint8_t* image, size_t imageSize, ResourceName type, ResourceName name,
                           std::vector<uint8_t>& out);
// From a loaded module: this binary's own resources for a null handle or a
// handle of this binary, else read from the module's file.
bool readResource(ModuleHandle module, ResourceName type, ResourceName name, std::vector<uint8_t>& out);

} // namespace platform
