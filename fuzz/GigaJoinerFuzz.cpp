// The merge of split Giga files over fuzzed part bytes. The input's first
// byte gives the number of parts (low two bits + 1) and whether an earlier
// part is offered again in place of part 2 (bit 7); 16-bit lengths of all
// parts but the last follow, then the bytes of the parts. Whatever the
// header announces, the merged file never grows past it, a complete merge
// holds exactly the announced bytes of the parts in order, and nothing but
// a complete merged file is left in the folder.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "sampler/browser/GigaJoiner.h"

namespace gigajoinerfuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::string readAll(const std::string& path)
{
    std::string out;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            out.append(buffer, n);
        std::fclose(in);
    }
    return out;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.emplace_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        const std::string made = platform::tempFolder() + "/tessel-giga-fuzz-" + std::to_string(getpid());
        ::mkdir(made.c_str(), 0700);
        static std::string gone = made;
        std::atexit([] { ::rmdir(gone.c_str()); });
        return made + "/";
    }();
    if (size < 1)
        return 0;
    const int32_t count = (data[0] & 3) + 1;
    const bool repeat = (data[0] & 0x80) != 0;
    size_t at = 1;
    std::vector<size_t> lengths;
    for (int32_t i = 0; i + 1 < count; ++i) {
        size_t length = 0;
        if (at + 2 <= size)
            length = size_t(data[at]) | size_t(data[at + 1]) << 8;
        at = std::min(at + 2, size);
        lengths.push_back(length);
    }
    std::vector<std::string> parts, paths;
    for (int32_t i = 0; i < count; ++i) {
        const size_t length = i + 1 < count ? std::min(lengths[size_t(i)], size - at) : size - at;
        parts.emplace_back(reinterpret_cast<const char*>(data + at), length);
        at += length;
        paths.push_back(folder + "f_H" + std::to_string(i + 1) + ".gi!");
        FILE* out = std::fopen(paths.back().c_str(), "wb");
        if (!out)
            return 0;
        std::fwrite(parts.back().data(), 1, parts.back().size(), out);
        std::fclose(out);
    }

    GigaJoiner joiner;
    joiner.init();
    const int64_t total = joiner.openFirstPart(paths[0].c_str());
    bool complete = false;
    if (total < 1) {
        check(parts[0].size() < 8 || parts[0].compare(0, 4, "RIFF") != 0);
    } else {
        check(parts[0].size() >= 8 && parts[0].compare(0, 4, "RIFF") == 0);
        joiner.setTargetFolder(folder.c_str());
        check(joiner.ensureOutput());
        for (;;) {
            while (joiner.copyBlock())
                check(joiner.getCopied() <= joiner.getTotal());
            check(joiner.getCopied() <= joiner.getTotal());
            const int32_t next = joiner.nextPart();
            if (next == 0) {
                complete = true;
                break;
            }
            if (next < 0 || next > count)
                break;
            const std::string& path = repeat && next == 2 ? paths[0] : paths[size_t(next - 1)];
            if (!joiner.openPart(path.c_str())) {
                check(repeat && next == 2); // an earlier part is refused
                break;
            }
        }
        joiner.closeAll();
    }

    const std::string merged = folder + "f.gig";
    if (complete) {
        std::string expected;
        for (const std::string& part : parts)
            expected += part;
        expected.resize(size_t(total));
        check(readAll(merged) == expected);
    }
    // The parts, and the merged file only when complete.
    check(namesIn(folder).size() == size_t(count) + (complete ? 1 : 0));
    ::unlink(merged.c_str());
    for (const std::string& path : paths)
        ::unlink(path.c_str());
    return 0;
}

} // namespace gigajoinerfuzz
