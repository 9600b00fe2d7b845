/*
 * Finds a resource by type and id in a record block that is either linked into this module or
 * stored as a named section of an ELF image. For another module, its path is resolved, the section
 * is read through an ImageReader and the copied block is searched; for the own module the linked
 * block is searched directly. Both ways end in findInBlock(), which hands out a pointer into the
 * block, and the read functions append those bytes to the caller's vector only on success.
 */
#include "sampler/files/VstModuleResource.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>

extern const unsigned char gVstModuleResourceBlock[];
extern const std::size_t gVstModuleResourceBlockSize;

namespace {

constexpr uint32_t kTypeSize = 16;
constexpr uint32_t kRecordHeader = kTypeSize + 8;

uint32_t readLe32(const uint8_t* p)
{
    // Built byte by byte, so the address needs no alignment and the host's byte order does not
    // matter. The casts come before the shifts, as a byte promoted to int could overflow at << 24.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t readLe64(const uint8_t* p)
{
    return uint64_t(readLe32(p)) | uint64_t(readLe32(p + 4)) << 32;
}

uint16_t readLe16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Positioned reads of a module image: a file, or bytes in memory.
class ImageReader
{
public:
    virtual ~ImageReader() = default;
    // Fills the whole buffer or returns false; no partial count is reported.
    virtual bool readAt(uint64_t offset, void* buffer, size_t count) = 0;
};

class FileReader : public ImageReader
{
public:
    explicit FileReader(const char* path) : file(path ? std::fopen(path, "rb") : nullptr) {}
    ~FileReader() override
    {
        if (file)
            std::fclose(file);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool isOpen() const { return file != nullptr; }
    bool readAt(uint64_t offset, void* buffer, size_t count) override
    {
        // off_t is signed, so a larger offset would turn negative. The file must be open here,
        // which isOpen() tells.
        if (offset > uint64_t(INT64_MAX) || fseeko(file, off_t(offset), SEEK_SET) != 0)
            return false;
        return std::fread(buffer, 1, count, file) == count;
    }

private:
    std::FILE* file;
};

class MemoryReader : public ImageReader
{
public:
    MemoryReader(const uint8_t* bytes, size_t size) : bytes(bytes), size(size) {}
    bool readAt(uint64_t offset, void* buffer, size_t count) override
    {
        // Subtracting after the offset test cannot wrap, whereas offset + count could.
        if (!bytes || offset > size || count > size - offset)
            return false;
        std::memcpy(buffer, bytes + offset, count);
        return true;
    }

private:
    const uint8_t* bytes;
    size_t size;
};

// The bytes of the named section of an ELF64 little-endian image.
bool readElfSection(ImageReader& image, const char* name, std::vector<uint8_t>& out)
{
    uint8_t header[64];
    if (!image.readAt(0, header, sizeof header))
        return false;
    if (std::memcmp(header, "\x7f" "ELF", 4) != 0 || header[4] != 2 || header[5] != 1)
        return false;
    const uint64_t sectionsOffset = readLe64(header + 0x28);
    const uint16_t entrySize = readLe16(header + 0x3A);
    const uint16_t sectionCount = readLe16(header + 0x3C);
    const uint16_t namesIndex = readLe16(header + 0x3E);
    // Entries may be longer than the 64 bytes used here, as entrySize is only the stride; a
    // shorter one could not hold the fields.
    if (entrySize < 64 || sectionCount == 0 || namesIndex >= sectionCount)
        return false;

    auto readSection = [&](uint16_t index, uint8_t (&section)[64]) {
        const uint64_t at = sectionsOffset + uint64_t(index) * entrySize;
        // A sum that wrapped around is smaller than its start.
        return at >= sectionsOffset && image.readAt(at, section, sizeof section);
    };
    uint8_t namesSection[64];
    if (!readSection(namesIndex, namesSection))
        return false;
    const uint64_t namesOffset = readLe64(namesSection + 0x18);
    const uint64_t namesSize = readLe64(namesSection + 0x20);
    if (namesSize == 0 || namesSize > VstModuleResource::kMaxBlockSize)
        return false;
    // The extra 0 ends the last name even if the table does not, so strcmp() stays inside.
    std::vector<char> names(size_t(namesSize) + 1, 0);
    if (!image.readAt(namesOffset, names.data(), size_t(namesSize)))
        return false;

    for (uint16_t i = 0; i < sectionCount; ++i) {
        uint8_t section[64];
        if (!readSection(i, section))
            return false;
        const uint32_t nameOffset = readLe32(section);
        const uint32_t type = readLe32(section + 4);
        if (nameOffset >= namesSize || std::strcmp(names.data() + nameOffset, name) != 0)
            continue;
        const uint64_t offset = readLe64(section + 0x18);
        const uint64_t size = readLe64(section + 0x20);
        if (type == 8 /* no bits in the file */ || size > VstModuleResource::kMaxBlockSize)
            return false;
        out.resize(size_t(size));
        return size == 0 || image.readAt(offset, out.data(), size_t(size));
    }
    return false;
}

bool findInImage(ImageReader& image, const char* type, int32_t id, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> block;
    if (!readElfSection(image, VstModuleResource::kSectionName, block))
        return false;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!VstModuleResource::findInBlock(block.data(), block.size(), type, id, &data, &size))
        return false;
    out.insert(out.end(), data, data + size);
    return true;
}

} // namespace

// Walks the records from offset 8 to the first match. The offset never passes blockSize, so the
// subtractions cannot wrap, and a count too large for the block ends at one of the size tests. The
// result points into the block and is valid only as long as the block is.
bool VstModuleResource::findInBlock(const uint8_t* block, size_t blockSize, const char* type, int32_t id,
                                    const uint8_t** data, uint32_t* size)
{
    if (!block || !type || blockSize < 8 || blockSize > kMaxBlockSize || std::memcmp(block, "QMRS", 4) != 0)
        return false;
    const uint32_t count = readLe32(block + 4);
    size_t at = 8;
    for (uint32_t i = 0; i < count; ++i) {
        if (blockSize - at < kRecordHeader)
            return false;
        const uint8_t* record = block + at;
        const uint32_t recordId = readLe32(record + kTypeSize);
        const uint32_t recordSize = readLe32(record + kTypeSize + 4);
        at += kRecordHeader;
        if (recordSize > blockSize - at)
            return false;
        // strncmp() alone would accept a type of more than 16 characters that agrees in the first
        // 16; the length test refuses it.
        if (int32_t(recordId) == id && std::strncmp(reinterpret_cast<const char*>(record), type, kTypeSize) == 0
            && std::strlen(type) < kTypeSize) {
            *data = block + at;
            *size = recordSize;
            return true;
        }
        at += recordSize;
        // Data is padded to a multiple of 4: a size of 5 skips 3 more bytes, a size of 8 none.
        const size_t padding = (4 - recordSize % 4) % 4;
        if (padding > blockSize - at)
            return false;
        at += padding;
    }
    return false;
}

bool VstModuleResource::findOwn(const char* type, int32_t id, const uint8_t** data, uint32_t* size)
{
    return findInBlock(gVstModuleResourceBlock, gVstModuleResourceBlockSize, type, id, data, size);
}

bool VstModuleResource::readFromFile(const char* path, const char* type, int32_t id, std::vector<uint8_t>& out)
{
    FileReader file(path);
    return file.isOpen() && findInImage(file, type, id, out);
}

bool VstModuleResource::readFromImage(const uint8_t* image, size_t size, const char* type, int32_t id,
                                      std::vector<uint8_t>& out)
{
    MemoryReader memory(image, size);
    return findInImage(memory, type, id, out);
}

bool VstModuleResource::readFromModule(platform::ModuleHandle module, const char* type, int32_t id,
                                       std::vector<uint8_t>& out)
{
    std::string path;
    if (module) {
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map)
            return false;
        // The loader gives the main program an empty name, so its path is asked for separately.
        path = map->l_name && *map->l_name ? map->l_name : platform::programPath();
    }
    // No module, or this one by path, is served from the linked block without opening a file. The
    // paths are compared as text, so another spelling of the own path is read from the file.
    if (!module || path == platform::ownModulePath()) {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!findOwn(type, id, &data, &size))
            return false;
        out.insert(out.end(), data, data + size);
        return true;
    }
    return readFromFile(path.c_str(), type, id, out);
}
