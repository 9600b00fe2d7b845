#pragma once
// Resources embedded in a module at build time (EmbedResources.cmake): typed,
// numbered byte blocks, found in this module's memory or read out of another
// module's file without loading it (so no code of that module runs).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Module.h"

class VstModuleResource
{
public:
    // The ELF section that holds a module's resource block.
    static constexpr const char* kSectionName = "qm_resources";
    // A block or a file section larger than this is taken as damaged.
    static constexpr uint32_t kMaxBlockSize = 64u << 20;

    // The resource of that type and id in a resource block. False when it is
    // absent or the block is damaged; *data then stays untouched.
    static bool findInBlock(const uint8_t* block, size_t blockSize, const char* type, int32_t id,
                            const uint8_t** data, uint32_t* size);
    // In the block linked into this module.
    static bool findOwn(const char* type, int32_t id, const uint8_t** data, uint32_t* size);
    // Appends the resource's bytes from a module file (64-bit little-endian
    // ELF); false when the file is no such module or holds no such resource.
    static bool readFromFile(const char* path, const char* type, int32_t id, std::vector<uint8_t>& out);
    // The same over a module file's bytes in memory.
    static bool readFromImage(const uint8_t* image, size_t size, const char* type, int32_t id,
                              std::vector<uint8_t>& out);
    // From a loaded module: this module's own block for a null handle or a
    // handle of this module, else read from the module's file.
    static bool readFromModule(platform::ModuleHandle module, const char* type, int32_t id, std::vector<uint8_t>& out);
};
