#pragma once
// Small helpers of the archive tests: files made and read directly on disk,
// archives built from such folders.

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "framework/core/FStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FResourceArchive.h"

namespace archivetest {

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

inline void makeFolder(const std::string& path)
{
    ::mkdir(path.c_str(), 0755);
}

// Everything a stream gives, read in small pieces.
inline std::string readAll(FStream& stream)
{
    std::string bytes;
    char buffer[777];
    for (;;) {
        int64_t got = stream.read(buffer, sizeof buffer);
        if (got <= 0)
            break;
        bytes.append(buffer, size_t(got));
    }
    return bytes;
}

// Text that compresses well.
inline std::string repetitive(size_t size)
{
    std::string text;
    while (text.size() < size)
        text += "the quick brown fox jumps over the lazy dog ";
    text.resize(size);
    return text;
}

// Bytes that do not compress (a fixed linear congruential sequence).
inline std::string noise(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 214013u + 2531011u;
        c = char(x >> 16);
    }
    return bytes;
}

// Holds one reference and gives it back at the end of the scope.
template <class T>
class Held
{
public:
    explicit Held(T* object = nullptr) : object(object) {}
    ~Held()
    {
        if (object)
            object->removeReference();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* get() const { return object; }
    T* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }

private:
    T* object;
};

inline int32_t tagOf(const std::string& file)
{
    if (file.size() < 4)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(file.data() + file.size() - 4);
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

inline int32_t int32At(const std::string& file, size_t position)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(file.data() + position);
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

} // namespace archivetest
