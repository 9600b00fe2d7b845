#include "platform/Module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

std::string absolutePath(const char* path)
{
    std::error_code ec;
    std::filesystem::path result = std::filesystem::absolute(path, ec);
    return ec ? std::string(path) : result.lexically_normal().string();
}

// Reads exactly `size` bytes at `offset`.
bool readAt(int fd, void* out, std::size_t size, std::uint64_t offset)
{
    auto* bytes = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = ::pread(fd, bytes, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return true;
}

// The loader maps a module's segments straight from its file: a file cut
// short (an interrupted copy or build) makes it touch pages beyond the end,
// which ends the process with SIGBUS. The headers and every segment must
// lie within the file before it is handed over.
bool checkModuleFile(const std::string& path, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st{};
    Elf64_Ehdr header{};
    const bool readable = ::fstat(fd, &st) == 0;
    const std::uint64_t size = readable ? std::uint64_t(st.st_size) : 0;
    bool ok = false;
    if (!readable || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (!readAt(fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        why = "not a module (no ELF header)";
    } else if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
               header.e_machine != EM_X86_64) {
        why = "a module for another kind of machine";
    } else if (header.e_type != ET_DYN) {
        why = "not a shared object";
    } else if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 ||
               header.e_phoff > size || std::uint64_t(header.e_phnum) * sizeof(Elf64_Phdr) > size - header.e_phoff) {
        why = "damaged (its program headers lie outside the file)";
    } else {
        ok = true;
        for (std::uint16_t i = 0; ok && i < header.e_phnum; ++i) {
            Elf64_Phdr segment{};
            if (!readAt(fd, &segment, sizeof segment, header.e_phoff + std::uint64_t(i) * sizeof segment)) {
                why = "damaged (its program headers cannot be read)";
                ok = false;
            } else if (segment.p_type == PT_LOAD &&
                       (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)) {
                why = "cut short (" + std::to_string(size) + " bytes, its contents need " +
                      std::to_string(segment.p_offset + segment.p_filesz) + ")";
                ok = false;
            }
        }
        if (ok && header.e_shnum > 0 &&
            (header.e_shoff > size || std::uint64_t(header.e_shnum) * header.e_shentsize > size - header.e_shoff)) {
            why = "cut short (" + std::to_string(size) + " bytes, its section headers end beyond)";
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

ModuleHandle loadModule(const std::string& path, std::string* errorText)
{
    dlerror(); // forget an older error of this thread
    std::string refused;
    // A bare name is the loader's to search for; a path is a file to check.
    if (path.find('/') != std::string::npos && !checkModuleFile(path, refused)) {
        if (errorText)
            *errorText = path + ": " + refused;
        return nullptr;
    }
    void* handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (errorText) {
        if (handle) {
            errorText->clear();
        } else {
            const char* reason = path.empty() ? "empty module path" : dlerror();
            *errorText = reason ? reason : "cannot load module";
        }
    }
    return handle;
}

void* findSymbol(ModuleHandle module, const char* name)
{
    if (!module || !name)
        return nullptr;
    return dlsym(module, name);
}

bool unloadModule(ModuleHandle module)
{
    return module && dlclose(module) == 0;
}

std::string modulePathOf(const void* address)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP))
        return {};
    // The program itself has an empty name in the link map (dladdr would give argv[0]).
    if (!map || !map->l_name || !map->l_name[0])
        return programPath();
    // The file itself: a module loaded through a link (a host's plug-in
    // folder, a program's own name for it) finds its own files beside it.
    std::error_code failed;
    const std::filesystem::path resolved = std::filesystem::canonical(map->l_name, failed);
    return failed ? absolutePath(map->l_name) : resolved.string();
}

std::string ownModulePath()
{
    return modulePathOf(reinterpret_cast<const void*>(&ownModulePath));
}

std::string programPath()
{
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

} // namespace platform
