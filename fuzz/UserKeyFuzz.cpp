// The per-user key file and the protected texts it opens. The first byte
// chooses the key file: bits 0-1 none (one is made), a file of the given
// bytes, a link to such a file, or a folder in its place; bit 2 leaves the
// file readable by others; bit 3 puts the protected prefix before the text.
// The second byte is the key file's length (its low six bits), then its
// bytes, then the stored text. Whatever they hold: a text opens to its clear
// text or to nothing, a text protected with the key opens to itself, a key
// file is never replaced, and the one in use ends private to the user.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/Paths.h"
#include "platform/Secret.h"

namespace userkeyfuzz {

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "user key: %s\n", what);
        std::abort();
    }
}

void writeFile(const std::string& path, const std::string& bytes, mode_t mode)
{
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    ::chmod(path.c_str(), mode);
}

std::string readFile(const std::string& path)
{
    std::string bytes;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        char buffer[256];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            bytes.append(buffer, n);
        std::fclose(in);
    }
    return bytes;
}

struct Home
{
    explicit Home(std::string folder) : path(std::move(folder))
    {
        std::error_code error;
        std::filesystem::create_directories(path, error);
        ::setenv("QUILLMARK_HOME", path.c_str(), 1);
    }
    ~Home()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 16))
        return 0;
    // A folder of its own for each input: the key is kept per folder for
    // the life of the process, as a user's folder does not change.
    static unsigned run = 0;
    const Home own(platform::tempFolder() + "/tessel-user-key-" + std::to_string(::getpid()) + "-" +
                   std::to_string(run++));
    const std::string& home = own.path;
    const std::string keyFile = home + "/.userkey";
    const int form = data[0] & 3;
    const mode_t mode = (data[0] & 4) ? 0644 : 0600;
    const size_t keyLength = std::min<size_t>(data[1] & 63, size - 2);
    const std::string key(reinterpret_cast<const char*>(data + 2), keyLength);
    std::string stored(reinterpret_cast<const char*>(data + 2 + keyLength), size - 2 - keyLength);
    if (data[0] & 8)
        stored.insert(0, platform::secret::kPrefix);
    const std::string aside = home + "/aside";
    if (form == 1) {
        writeFile(keyFile, key, mode);
    } else if (form == 2) {
        writeFile(aside, key, mode);
        ::symlink(aside.c_str(), keyFile.c_str());
    } else if (form == 3) {
        ::mkdir(keyFile.c_str(), 0700);
    }

    std::string clear = "left over";
    const bool opened = platform::secret::unprotect(stored, clear);
    if (!platform::secret::isProtected(stored))
        check(opened && clear == stored, "a text in clear not passed through");
    else if (!opened)
        check(clear.empty(), "a text that does not open gave something");

    std::string again = "left over";
    const bool made = platform::secret::protect(stored, again);
    if (made) {
        check(platform::secret::isProtected(again), "a protected form without its prefix");
        std::string back;
        check(platform::secret::unprotect(again, back) && back == stored, "a protected text does not open to itself");
    } else {
        check(again.empty(), "a failed protection gave something");
    }
    // A key file of another form than 32 private bytes of this user's own
    // is refused, never replaced; a fresh one is made only where none was.
    const bool usable = form == 0 || (form == 1 && key.size() == 32);
    check(made == usable, usable ? "a usable key refused" : "an unusable key file used");
    struct stat info {};
    if (form == 1 || form == 2)
        check(readFile(form == 1 ? keyFile : aside) == key, "a key file changed");
    if (form == 2)
        check(::lstat(keyFile.c_str(), &info) == 0 && S_ISLNK(info.st_mode), "a linked key file replaced");
    if (form == 3)
        check(::lstat(keyFile.c_str(), &info) == 0 && S_ISDIR(info.st_mode), "a folder replaced");
    if (usable)
        check(::stat(keyFile.c_str(), &info) == 0 && (info.st_mode & 0777) == 0600, "a key file others may read");
    if (form == 2)
        check(::stat(aside.c_str(), &info) == 0 && (info.st_mode & 0777) == mode, "a linked file's mode changed");
    return 0;
}

} // namespace userkeyfuzz
