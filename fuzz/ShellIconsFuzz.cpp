// The desktop's MIME glob list (globs2) and an icon theme's index.theme, as
// the shell icons read them from the data folders: the input up to its first
// NUL byte is the glob list, the rest the theme's index (which may inherit
// from itself or name other themes). Whatever they hold, the lookups answer
// in bounded time, name files only inside the data folder, and never
// overflow a size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzInputFile.h"
#include "platform/draw/ShellIcons.h"

namespace shelliconsfuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void writeFile(const std::filesystem::path& path, const char* data, size_t size)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(data, std::streamsize(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzsupport::OwnFolder folder("shellicons");
    const std::filesystem::path share = folder.path;
    setenv("XDG_DATA_HOME", share.c_str(), 1);
    setenv("XDG_DATA_DIRS", (share / "none").c_str(), 1);
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = size ? std::memchr(text, 0, size) : nullptr;
    const size_t globs = nul ? size_t(static_cast<const char*>(nul) - text) : size;
    writeFile(share / "mime" / "globs2", text, globs);
    const size_t rest = globs < size ? globs + 1 : size;
    writeFile(share / "icons" / "fuzz" / "index.theme", text + rest, size - rest);
    // One icon the theme may list a folder for.
    writeFile(share / "icons" / "fuzz" / "16x16" / "mimetypes" / "audio-x-wav.png", "", 0);

    platform::setIconTheme("fuzz");
    platform::resetShellIconData();
    for (const char* name : {"take.wav", "Bank.SF2", ".hidden", "a.tar.gz", "", "no-extension"}) {
        const std::string mime = platform::mimeTypeOfName(name);
        for (const std::string& icon : platform::iconNamesOfMimeType(mime.empty() ? "audio/x-wav" : mime))
            for (const int32_t pixels : {16, 32, 0, -1, 2147483647}) {
                const std::string file = platform::findThemedIcon(icon, pixels);
                check(file.empty() || file.compare(0, share.string().size(), share.string()) == 0);
                check(file.find("/../") == std::string::npos);
            }
    }
    return 0;
}

} // namespace shelliconsfuzz
