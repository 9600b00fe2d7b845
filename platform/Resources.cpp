/*
 * Looks up resource records by type and name in a section of blocks and hands back either pointers
 * into those bytes or an appended copy. One walker does all the parsing: it runs once over the
 * section linked into this binary to build a cached list, and again for every lookup in other
 * bytes. Resources of another module go from handle to path, then through an ELF section reader
 * that works alike on files and memory images. Found records point into the section they came
 * from, so those bytes must outlive them.
 */
#include "platform/Resources.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <string_view>

#include "platform/Text.h"

// The bounds of this binary's resource section, made by the linker; null when
// nothing linked into the binary embeds resources.
extern "C" {
// Hidden visibility ties both symbols to the section of the binary being linked, so they cannot
// resolve to the bounds of another loaded module. Weak lets the link succeed without such a
// section.
extern const uint8_t __start_qm_resources[] __attribute__((weak, visibility("hidden")));
extern const uint8_t __stop_qm_resources[] __attribute__((weak, visibility("hidden")));
}

namespace platform {

namespace {

constexpr uint32_t kTypeNameSize = 16;
// The type name and four 32-bit fields: 32 bytes, with the fields at offsets 16, 20, 24 and 28.
constexpr uint32_t kRecordHeader = kTypeNameSize + 16;

// Assembled byte by byte, so p needs no alignment and the host's byte order does not matter.
uint32_t readLe32(const uint8_t* p)
{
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

// Returns the number of padding bytes, not the padded size: 5 gives 3, 8 gives 0.
size_t padded(size_t n)
{
    return (4 - n % 4) % 4;
}

// A null text leaves number at its default of -1, so it is refused here, as are an empty text and
// a negative number.
bool isValidQuery(ResourceName n)
{
    return n.text ? *n.text != 0 : n.number >= 0;
}

// Numbers and texts never match each other: a query for type 0 skips a named type although its
// record carries typeNumber 0.
bool matches(ResourceName query, int32_t number, const char* text)
{
    if (query.text)
        return text && equalsNoCase(text, query.text);
    return !text && number == query.number;
}

// Calls visit for every record of the blocks in the section, one after the
// other with zero padding allowed between them, until visit returns true.
// Stops at the first damage.
template <typename Visit>
bool walkSection(const uint8_t* section, size_t size, Visit&& visit)
{
    // The result is true only when visit stopped the walk. Reaching the end and meeting damage
    // both give false, so records visited before the damage still count.
    if (!section || size > kMaxResourceBlockSize)
        return false;
    size_t at = 0;
    // at never passes size, so the subtraction cannot wrap. Eight bytes are the magic and the
    // count; a shorter tail ends the walk.
    while (size - at >= 8) {
        if (readLe32(section + at) == 0) { // alignment between blocks
            at += 4;
            continue;
        }
        if (std::memcmp(section + at, "QMRS", 4) != 0)
            return false;
        const uint32_t count = readLe32(section + at + 4);
        at += 8;
        for (uint32_t i = 0; i < count; ++i) {
            // Lengths are compared with the bytes left rather than added to at first, so a huge
            // stored length cannot wrap around and pass.
            if (size - at < kRecordHeader)
                return false;
            const uint8_t* record = section + at;
            // The last byte of the type field must be zero because the field is used below as a C
            // string in place.
            if (record[kTypeNameSize - 1] != 0)
                return false;
            const int32_t typeNumber = int32_t(readLe32(record + kTypeNameSize));
            const int32_t id = int32_t(readLe32(record + kTypeNameSize + 4));
            const uint32_t nameLength = readLe32(record + kTypeNameSize + 8);
            const uint32_t dataSize = readLe32(record + kTypeNameSize + 12);
            at += kRecordHeader;
            const char* name = nullptr;
            if (nameLength > 0) {
                const size_t stored = size_t(nameLength) + 1;
                // A name of 5 bytes is stored as 6 and padded by 2, so at moves on by 8. The
                // terminator is read only after the bounds tests before it have passed.
                if (stored > size - at || stored + padded(stored) > size - at || section[at + nameLength] != 0)
                    return false;
                name = reinterpret_cast<const char*>(section + at);
                at += stored + padded(stored);
            }
            if (dataSize > size - at || padded(dataSize) > size - at - dataSize)
                return false;
            const char* typeName = record[0] ? reinterpret_cast<const char*>(record) : nullptr;
            // Named types and names override the stored numbers with 0 and -1, whatever the record
            // holds.
            const EmbeddedResource r{typeName ? 0 : typeNumber, typeName, name ? -1 : id, name, section + at, dataSize};
            if (visit(r))
                return true;
            at += dataSize + padded(dataSize);
        }
    }
    return false;
}

// The first match in section order wins, and found is written only on a match.
bool findIn(const uint8_t* section, size_t size, ResourceName type, ResourceName name, EmbeddedResource& found)
{
    if (!isValidQuery(type) || !isValidQuery(name))
        return false;
    return walkSection(section, size, [&](const EmbeddedResource& r) {
        if (!matches(type, r.typeNumber, r.typeName) || !matches(name, r.id, r.name))
            return false;
        found = r;
        return true;
    });
}

const std::vector<EmbeddedResource>& ownResources()
{
    // Built once on first use and not changed afterwards, so pointers to its elements stay valid
    // for later callers.
    static const std::vector<EmbeddedResource> all = [] {
        std::vector<EmbeddedResource> list;
        // The unary plus turns the arrays into pointers, so the addresses are tested and compared.
        if (+__start_qm_resources && +__stop_qm_resources > +__start_qm_resources)
            walkSection(__start_qm_resources, size_t(__stop_qm_resources - __start_qm_resources),
                        [&](const EmbeddedResource& r) {
                            list.push_back(r);
                            return false;
                        });
        return list;
    }();
    return all;
}

bool isOwn(ModuleHandle module)
{
    return !module || module == ownResourceModule();
}

// Positioned reads of a module image: a file, or bytes in memory.
class ImageReader
{
public:
    virtual ~ImageReader() = default;
    // All or nothing: true means that exactly count bytes were read.
    virtual bool readAt(uint64_t offset, void* buffer, size_t count) = 0;
};

class FileReader : public ImageReader
{
public:
    // A null path or a failed open leaves file null; check isOpen before calling readAt, which
    // uses the stream unchecked.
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
        // Testing offset first keeps size - offset from wrapping: with size 100 and offset 90, a
        // count of 20 exceeds the 10 left and is refused.
        if (!bytes || offset > size || count > size - offset)
            return false;
        std::memcpy(buffer, bytes + offset, count);
        return true;
    }

private:
    const uint8_t* bytes;
    size_t size;
};

struct ElfSection
{
    uint64_t address = 0, offset = 0, size = 0;
    uint32_t type = 0;
};

// The header of the first section of that name of an ELF64 little-endian image.
bool findElfSection(ImageReader& image, const char* name, ElfSection& found)
{
    uint8_t header[64];
    if (!image.readAt(0, header, sizeof header))
        return false;
    // Byte 4 is the ELF class, 2 for 64-bit; byte 5 the data encoding, 1 for little-endian.
    if (std::memcmp(header, "\x7f" "ELF", 4) != 0 || header[4] != 2 || header[5] != 1)
        return false;
    const uint64_t sectionsOffset = readLe64(header + 0x28);
    const uint16_t entrySize = readLe16(header + 0x3A);
    const uint16_t sectionCount = readLe16(header + 0x3C);
    const uint16_t namesIndex = readLe16(header + 0x3E);
    // Entries larger than 64 bytes are accepted: entrySize is the stride, and only the first 64
    // bytes are read.
    if (entrySize < 64 || sectionCount == 0 || namesIndex >= sectionCount)
        return false;

    auto readSection = [&](uint16_t index, uint8_t (&section)[64]) {
        const uint64_t at = sectionsOffset + uint64_t(index) * entrySize;
        return at >= sectionsOffset && image.readAt(at, section, sizeof section);
    };
    uint8_t namesSection[64];
    if (!readSection(namesIndex, namesSection))
        return false;
    const uint64_t namesOffset = readLe64(namesSection + 0x18);
    const uint64_t namesSize = readLe64(namesSection + 0x20);
    if (namesSize == 0 || namesSize > kMaxResourceBlockSize)
        return false;
    // The extra zero byte ends strcmp inside the buffer even when the name table lacks its final
    // terminator.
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
        found = {readLe64(section + 0x10), readLe64(section + 0x18), readLe64(section + 0x20), type};
        return true;
    }
    return false;
}

// The bytes of the named section of an ELF64 little-endian image.
bool readElfSection(ImageReader& image, const char* name, std::vector<uint8_t>& out)
{
    ElfSection section;
    if (!findElfSection(image, name, section) || section.type == 8 /* no bits in the file */ ||
        section.size > kMaxResourceBlockSize)
        return false;
    out.resize(size_t(section.size));
    // An empty section succeeds without a read; the search over it then finds nothing.
    return section.size == 0 || image.readAt(section.offset, out.data(), size_t(section.size));
}

bool readFromImage(ImageReader& image, ResourceName type, ResourceName name, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> section;
    if (!readElfSection(image, kResourceSection, section))
        return false;
    EmbeddedResource found{};
    if (!findIn(section.data(), section.size(), type, name, found))
        return false;
    // found points into the local section buffer, so the bytes must be copied before returning.
    // Existing content of out is kept.
    out.insert(out.end(), found.data, found.data + found.size);
    return true;
}

} // namespace

ModuleHandle ownResourceModule()
{
    static ModuleHandle own = [] {
        Dl_info info{};
        // The address of a function in this code identifies the binary that contains it, be it the
        // program or a shared library.
        if (!dladdr(reinterpret_cast<void*>(&ownResourceModule), &info) || !info.dli_fname)
            return ModuleHandle(nullptr);
        // A handle to the already loaded module; closing it again keeps the
        // module loaded and the handle value valid.
        void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
        // When the reported name yields no loaded module, the main program's handle is used.
        if (!handle)
            handle = dlopen(nullptr, RTLD_LAZY);
        if (handle)
            dlclose(handle);
        return ModuleHandle(handle);
    }();
    return own;
}

const EmbeddedResource* findResource(ModuleHandle module, ResourceName type, ResourceName name)
{
    if (!isOwn(module) || !isValidQuery(type) || !isValidQuery(name))
        return nullptr;
    for (const EmbeddedResource& r : ownResources())
        if (matches(type, r.typeNumber, r.typeName) && matches(name, r.id, r.name))
            return &r;
    return nullptr;
}

// *data points into the caller's section, with nothing copied, so it is valid only as long as
// those bytes are.
bool findResourceInSection(const uint8_t* section, size_t sectionSize, ResourceName type, ResourceName name,
                           const uint8_t** data, uint32_t* size)
{
    EmbeddedResource found{};
    if (!findIn(section, sectionSize, type, name, found))
        return false;
    *data = found.data;
    *size = found.size;
    return true;
}

bool readResourceFromFile(const char* path, ResourceName type, ResourceName name, std::vector<uint8_t>& out)
{
    FileReader file(path);
    return file.isOpen() && readFromImage(file, type, name, out);
}

bool readResourceFromImage(const uint8_t* image, size_t imageSize, ResourceName type, ResourceName name,
                           std::vector<uint8_t>& out)
{
    MemoryReader memory(image, imageSize);
    return readFromImage(memory, type, name, out);
}

bool readResource(ModuleHandle module, ResourceName type, ResourceName name, std::vector<uint8_t>& out)
{
    bool own = isOwn(module);
    std::string path;
    if (!own) {
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map)
            return false;
        // The main program's link map has an empty name, so its path comes from programPath.
        path = map->l_name && *map->l_name ? map->l_name : programPath();
        // Catches a handle that differs from ownResourceModule's value yet names the same binary,
        // so the list in memory is used instead of the file.
        own = path == ownModulePath();
    }
    if (!own)
        return readResourceFromFile(path.c_str(), type, name, out);
    const EmbeddedResource* r = findResource(nullptr, type, name);
    if (!r)
        return false;
    out.insert(out.end(), r->data, r->data + r->size);
    return true;
}

} // namespace platform
