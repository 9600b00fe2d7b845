#pragma once
// Builders of sampler files and disk images for the disk importer tests,
// and running the command-line tools that serve as their oracles.

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace disktest {

using Bytes = std::vector<uint8_t>;

inline void be16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

inline void be32(Bytes& out, uint32_t v)
{
    be16(out, v >> 16);
    be16(out, v);
}

inline void setBe16(Bytes& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

inline void setBe32(Bytes& out, size_t at, uint32_t v)
{
    setBe16(out, at, v >> 16);
    setBe16(out, at + 2, v);
}

inline void setLe16(Bytes& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

inline void setLe32(Bytes& out, size_t at, uint32_t v)
{
    setLe16(out, at, v);
    setLe16(out, at + 2, v >> 16);
}

// Runs a command (test-made arguments only); its standard output, and the
// exit status through status.
inline std::string run(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

inline bool writeFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline Bytes readFile(const std::string& path)
{
    Bytes bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

// Patches bytes of a file in place.
inline bool patchFile(const std::string& path, long at, const void* bytes, size_t n)
{
    FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f)
        return false;
    const bool ok = std::fseek(f, at, SEEK_SET) == 0 && std::fwrite(bytes, 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
}

// A Kurzweil object file: "PRAM", the sample data offset, objects in blocks
// of negative sizes, and the 16-bit big-endian sample data.
struct KrzHeader
{
    uint8_t rootKey = 60;
    uint8_t flags = 0x10; // has data, looped
    uint16_t fine = 0;
    uint32_t start = 0, loopStart = 0, end = 0;
    uint32_t period = 22675;
};

struct KrzObject
{
    int32_t type;
    int32_t id;
    std::string name;
    Bytes body;
};

inline KrzObject krzSample(int32_t id, const std::string& name, const std::vector<KrzHeader>& headers, bool stereo)
{
    Bytes body(12, 0);
    setBe16(body, 2, uint32_t(headers.size() - 1));
    body[6] = stereo ? 1 : 0;
    for (const KrzHeader& h : headers) {
        Bytes b(32, 0);
        b[0] = h.rootKey;
        b[1] = h.flags;
        setBe16(b, 4, h.fine);
        setBe32(b, 8, h.start);
        setBe32(b, 16, h.loopStart);
        setBe32(b, 20, h.end);
        setBe32(b, 28, h.period);
        body.insert(body.end(), b.begin(), b.end());
    }
    return {38, id, name, body};
}

struct KrzEntry
{
    int16_t tuning;
    uint16_t sample;
    uint8_t sub;
};

// Method 16 + 2 + 1: 16-bit tuning, sample id and sub-sample in every entry.
inline KrzObject krzKeymap(int32_t id, const std::string& name, const std::vector<KrzEntry>& entries,
                           const std::vector<uint16_t>& levels = std::vector<uint16_t>(9, 0))
{
    Bytes body(30, 0);
    setBe16(body, 2, 19);
    setBe16(body, 8, uint32_t(entries.size() - 1));
    for (size_t i = 0; i < 9 && i < levels.size(); ++i)
        setBe16(body, 12 + 2 * i, levels[i]);
    // Each velocity zone (a level above the one before starts one) has its entries.
    int32_t zones = 1;
    for (size_t i = 1; i < 8 && i < levels.size(); ++i)
        zones += levels[i] > levels[i - 1] ? 1 : 0;
    for (int32_t z = 0; z < zones; ++z)
        for (const KrzEntry& e : entries) {
            be16(body, uint16_t(e.tuning));
            be16(body, e.sample);
            body.push_back(e.sub);
        }
    return {37, id, name, body};
}

struct KrzLayer
{
    uint8_t lowKey = 0, highKey = 127, velocity = 0;
    int8_t transpose = 0;
    uint16_t keymap1 = 0, keymap2 = 0;
};

inline KrzObject krzProgram(int32_t id, const std::string& name, const std::vector<KrzLayer>& layers)
{
    Bytes body;
    for (const KrzLayer& l : layers) {
        Bytes nine(16, 0);
        nine[0] = 9;
        nine[1 + 3] = l.lowKey;
        nine[1 + 4] = l.highKey;
        nine[1 + 5] = l.velocity;
        nine[1 + 6] = 1;
        body.insert(body.end(), nine.begin(), nine.end());
        Bytes sixtyFour(32, 0);
        sixtyFour[0] = 64;
        sixtyFour[1 + 1] = uint8_t(l.transpose);
        setBe16(sixtyFour, 1 + 7, l.keymap2);
        setBe16(sixtyFour, 1 + 11, l.keymap1);
        body.insert(body.end(), sixtyFour.begin(), sixtyFour.end());
    }
    body.push_back(0);
    return {36, id, name, body};
}

inline Bytes krzFile(const std::vector<KrzObject>& objects, const std::vector<int16_t>& frames)
{
    Bytes out;
    out.insert(out.end(), {'P', 'R', 'A', 'M'});
    be32(out, 0);
    out.resize(32, 0);
    for (const KrzObject& o : objects) {
        const size_t start = out.size();
        be32(out, 0);
        if (o.type >= 36 && o.type <= 42) {
            out.push_back(uint8_t(o.type * 4 + o.id / 256));
            out.push_back(uint8_t(o.id % 256));
        } else {
            out.push_back(uint8_t(o.type));
            out.push_back(uint8_t(o.id));
        }
        be16(out, 0);
        be16(out, uint32_t(o.name.size() + 2));
        out.insert(out.end(), o.name.begin(), o.name.end());
        out.insert(out.end(), o.body.begin(), o.body.end());
        setBe32(out, start, uint32_t(-int32_t(out.size() - start)));
    }
    be32(out, 0);
    setBe32(out, 4, uint32_t(out.size()));
    for (int16_t f : frames)
        be16(out, uint16_t(f));
    return out;
}

} // namespace disktest
