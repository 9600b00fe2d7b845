/*
 * Builds Kurzweil object files and Akai disk images in memory, so that tests can write them out
 * and import them again. Plain structs describe the contents; the krz functions turn them into
 * typed objects that krzFile() joins, while AkaiDisk::build() lays out a whole partition. Both
 * rest on the small byte writers at the top, which fix the byte order whatever the machine. The
 * remaining helpers save and patch files, run outside tools, and open an image and read its frames
 * back for comparison.
 */
#pragma once
// Builders of sampler files and disk images for the disk importer tests,
// and running the command-line tools that serve as their oracles.

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfSamp.h"
#include "sampler/import/UsfStream.h"

namespace disktest {

using Bytes = std::vector<uint8_t>;

// The be functions append to the end, while the set functions overwrite bytes that must already be
// there: setBe32() at offset 4 needs at least 8 bytes in the vector.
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
    // Standard error is not captured. The status is -1 if the command could not be started or did
    // not exit normally, for example when a signal ended it.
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
    // The pipe is read to its end first, so the command is not cut off while it still has output
    // to write.
    const int rc = pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// Every frame of a sample through the importer's stream.
inline std::vector<int16_t> readAll(UsfImport& importer, UsfSamp* sample)
{
    // The result is empty if there is no stream, the sample has no frames or the read fails. A
    // short read returns just the frames that arrived, so comparing sizes reveals it.
    std::unique_ptr<UsfStream> stream(importer.makeSampleStream(sample));
    std::vector<int16_t> frames(sample->length);
    if (!stream || frames.empty())
        return {};
    stream->setPosition(0);
    const int32_t got = stream->readFrames16(frames.data(), int32_t(frames.size()));
    frames.resize(size_t(got > 0 ? got : 0));
    return frames;
}

// The importer a disk image asks for (the kind is read from the image).
inline std::unique_ptr<UsfImport> openImage(const std::string& path)
{
    // The library object ends with this function, and the importer passes to the caller, who uses
    // it without the library.
    UsfLib lib;
    return std::unique_ptr<UsfImport>(lib.newImageImport(path.c_str()));
}

// The frames the fixture generators (tests/fixtures/*/make_*_image.py) write:
// a ramp of `step` a frame, wrapped at `wrap` and centred on 0.
inline std::vector<int16_t> rampFrames(int32_t count, int32_t step, int32_t wrap)
{
    // With step 100 and wrap 1000 the ramp starts at -500, reaches 400 at frame 9 and is back at
    // -500 at frame 10. A wrap of up to 65536 keeps the values within 16 bits.
    std::vector<int16_t> frames;
    for (int32_t i = 0; i < count; ++i)
        frames.push_back(int16_t((i * step) % wrap - wrap / 2));
    return frames;
}

// The `count` names an importer lists, "<null>" for a missing one.
inline std::vector<std::string> namesOf(int32_t count, const std::function<const char*(int32_t)>& name)
{
    // A string cannot be made from a null pointer, so a missing name gets a text that shows up in
    // the comparison.
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i)
        out.push_back(name(i) ? name(i) : "<null>");
    return out;
}

inline bool writeFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the condition so that it happens even after a failed write. Its
    // result counts too, because buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

inline Bytes readFile(const std::string& path)
{
    // A file that cannot be opened gives the same empty result as an empty file.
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
    // This mode needs an existing file and keeps the bytes around the patch, where "wb" would
    // empty it.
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

// The body is 12 bytes and then 32 for each header. Offset 2 holds the index of the last header,
// not the count, so there must be at least one: two headers give a 1 there and a body of 76 bytes.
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

// Written as five bytes in a keymap: tuning, sample id, sub-sample.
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
    // Nine levels of two bytes from offset 12 end exactly at byte 30, where the entries begin.
    // Offset 8 holds the number of entries less one, so the list must not be empty.
    Bytes body(30, 0);
    setBe16(body, 2, 19);
    setBe16(body, 8, uint32_t(entries.size() - 1));
    for (size_t i = 0; i < 9 && i < levels.size(); ++i)
        setBe16(body, 12 + 2 * i, levels[i]);
    // Each velocity zone (a level above the one before starts one) has its entries.
    int32_t zones = 1;
    // Levels 0,0,0,5,5,5,5,5,5 rise once, which makes two zones, and the same entries are then
    // written twice. The ninth level is stored but not compared here. With the default of nine
    // zeros there is one zone.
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

// A layer is a run of segments, each a tag byte followed by its data: three of 16 bytes and one of
// 32, so 80 bytes a layer. Offsets are written as 1 + n to count from behind the tag. The segment
// with tag 9 starts each layer, and a single 0 after the last layer ends the program.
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
        // The layer takes the default envelope, which sustains.
        Bytes thirtyTwo(16, 0), thirtyThree(16, 0);
        thirtyTwo[0] = 32;
        thirtyTwo[1 + 1] = 1;
        thirtyThree[0] = 33;
        body.insert(body.end(), thirtyTwo.begin(), thirtyTwo.end());
        body.insert(body.end(), thirtyThree.begin(), thirtyThree.end());
        Bytes sixtyFour(32, 0);
        sixtyFour[0] = 64;
        // The transposition is stored as a signed byte, so -12 becomes 244.
        sixtyFour[1 + 1] = uint8_t(l.transpose);
        sixtyFour[1 + 3] = 43; // key-follow 1: a semitone a key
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
        // The size and the data offset in the file header are known only later, so zeros hold
        // their places until they are patched.
        const size_t start = out.size();
        be32(out, 0);
        // These types share two bytes with a ten-bit id: type 38 with id 300 gives 38 * 4 + 1 =
        // 153 and 44. An id of 1024 or more would run into the type. Other types have one byte
        // each for type and id.
        if (o.type >= 36 && o.type <= 42) {
            out.push_back(uint8_t(o.type * 4 + o.id / 256));
            out.push_back(uint8_t(o.id % 256));
        } else {
            out.push_back(uint8_t(o.type));
            out.push_back(uint8_t(o.id));
        }
        be16(out, 0);
        // Counted from this field itself, so it leads past its own two bytes and the name to the
        // body.
        be16(out, uint32_t(o.name.size() + 2));
        out.insert(out.end(), o.name.begin(), o.name.end());
        out.insert(out.end(), o.body.begin(), o.body.end());
        // The size covers the whole block including these four bytes. A name of 4 letters and a
        // body of 76 bytes give 10 + 4 + 76 = 90, stored as -90.
        setBe32(out, start, uint32_t(-int32_t(out.size() - start)));
    }
    // A size of 0 ends the list of objects. The data offset is taken after it, because the frames
    // start right behind these four bytes.
    be32(out, 0);
    setBe32(out, 4, uint32_t(out.size()));
    for (int16_t f : frames)
        be16(out, uint16_t(f));
    return out;
}

// --- Akai S1000/S3000 disks

inline void setAkaiName(Bytes& out, size_t at, const std::string& text)
{
    // A letter is stored as its index in this table, so a space is 10 and "KICK 1" begins 21, 19,
    // 13, 21, 10, 1. Names are padded with spaces or cut to 12 letters. Letters outside the table,
    // lower case among them, become spaces. The test of c is needed because strchr() also finds
    // the closing zero of the table.
    static const char kTable[] = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ#+-.";
    for (size_t i = 0; i < 12; ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        const char* found = std::strchr(kTable, c);
        out[at + i] = uint8_t(found && c ? found - kTable : 10);
    }
}

// The frames must not be empty, since build() stores the index of the last one. The rate is
// written in 16 bits, so it has to stay below 65536.
struct AkaiSample
{
    std::string name;
    std::vector<int16_t> frames;
    uint32_t rate = 44100;
    uint8_t rootKey = 60;
    uint32_t loopEnd = 0;    // 0: not looped
    uint32_t loopLength = 0;
    uint16_t tune = 0;
};

// A zone finds its sample by name alone, so both names must be the same after setAkaiName() has
// cut and converted them.
struct AkaiZone
{
    std::string sample;
    uint8_t lowVelocity = 0, highVelocity = 127;
};

// Up to four zones are written; further ones are left out.
struct AkaiKeygroup
{
    uint8_t lowKey, highKey;
    std::vector<AkaiZone> zones;
};

struct AkaiProgram
{
    std::string name;
    std::vector<AkaiKeygroup> keygroups;
};

struct AkaiVolume
{
    std::string name;
    // Chooses headers of 192 bytes instead of 150 for samples, programs and keygroups, and the
    // type stored in the volume's entry.
    bool s3000 = false;
    std::vector<AkaiProgram> programs;
    std::vector<AkaiSample> samples;
};

// One partition holding the volumes. With fragmented set, every file's
// blocks are two apart, so reading a file must follow its chain.
struct AkaiDisk
{
    std::vector<AkaiVolume> volumes;
    // Blocks of 8192 bytes, including the three header blocks and two for each volume's directory.
    // The partition does not grow with its contents.
    int32_t partitionBlocks = 120;
    bool fragmented = true;
    // File types as the S1000 writes them ('p' and 's'); the importer reads their low four bits.
    uint8_t programType = 0x70, sampleType = 0x73;

    Bytes build() const
    {
        // Behind the partition one block whose header carries the end marker.
        Bytes disk(size_t(partitionBlocks + 1) * 8192, 0);
        {
            const size_t end = size_t(partitionBlocks) * 8192;
            setLe16(disk, end, 1);
            const uint8_t tag[12] = {0x00, 0x00, 0x05, 0x0D, 0x0A, 0x1A, 0x0F, 0x27, 0x14, 0x34, 0x19, 0x41};
            std::memcpy(disk.data() + end + 2, tag, 12);
            setLe16(disk, end + 198, 0xD1D5);
        }
        setLe16(disk, 0, uint32_t(partitionBlocks));
        const uint8_t tag[12] = {0x00, 0x00, 0x05, 0x0D, 0x0A, 0x1A, 0x0F, 0x27, 0x14, 0x34, 0x19, 0x41};
        std::memcpy(disk.data() + 2, tag, 12);
        // Each volume's directory takes two consecutive blocks behind the header.
        const int32_t firstFileBlock = 3 + 2 * int32_t(volumes.size());
        std::vector<int32_t> order;
        for (int32_t b = firstFileBlock; b < partitionBlocks; b += fragmented ? 2 : 1)
            order.push_back(b);
        if (fragmented)
            for (int32_t b = firstFileBlock + 1; b < partitionBlocks; b += 2)
                order.push_back(b);
        size_t next = 0;
        // The block map has two bytes for each block: the number of the next block in the chain,
        // or 0xC000 at its end. The three header blocks belong to no chain and get 0x4000.
        const auto mapAt = [&](int32_t block, uint32_t value) { setLe16(disk, 1802 + 2 * size_t(block), value); };
        for (int32_t b = 0; b < 3; ++b)
            mapAt(b, 0x4000);
        // Writes a file's bytes into a fresh chain; answers its first block.
        const auto store = [&](const Bytes& bytes) {
            // Rounded up, with at least one block: 8192 bytes take one, 8193 take two, and an
            // empty file still gets one to point at.
            const size_t blocks = std::max<size_t>(1, (bytes.size() + 8191) / 8192);
            int32_t first = -1, previous = -1;
            for (size_t k = 0; k < blocks; ++k) {
                // All volumes draw from the same list, so no block is used twice. If the partition
                // is too small, at() throws instead of writing over other data.
                const int32_t block = order.at(next++);
                if (previous >= 0)
                    mapAt(previous, uint32_t(block));
                else
                    first = block;
                // The last block may be partly filled; the rest of it keeps the zeros the disk
                // began with.
                const size_t from = k * 8192, n = std::min<size_t>(8192, bytes.size() - from);
                std::memcpy(disk.data() + size_t(block) * 8192, bytes.data() + from, n);
                previous = block;
            }
            mapAt(previous, 0xC000);
            return first;
        };
        for (size_t v = 0; v < volumes.size(); ++v) {
            const AkaiVolume& volume = volumes[v];
            const size_t layout = volume.s3000 ? 192 : 150;
            // 512 entries of 24 bytes make 12288 bytes, more than one block, which is why each
            // volume sets two aside.
            Bytes directory(512 * 24, 0);
            size_t entry = 0;
            const auto addEntry = [&](const std::string& name, uint8_t type, size_t size, int32_t block) {
                const size_t at = 24 * entry++;
                setAkaiName(directory, at, name);
                directory[at + 16] = type;
                // The size takes three bytes, low byte first, followed by the first block of the
                // chain.
                directory[at + 17] = uint8_t(size);
                directory[at + 18] = uint8_t(size >> 8);
                directory[at + 19] = uint8_t(size >> 16);
                setLe16(directory, at + 20, uint32_t(block));
            };
            for (const AkaiSample& sample : volume.samples) {
                Bytes file(layout, 0);
                file[0] = 3;
                file[1] = 1;
                file[2] = sample.rootKey;
                setAkaiName(file, 3, sample.name);
                // The two loop bytes change together: 1 and 0 for a looped sample, 0 and 2 for one
                // that plays straight through.
                file[16] = sample.loopEnd ? 1 : 0;
                file[19] = sample.loopEnd ? 0 : 2;
                setLe16(file, 20, sample.tune);
                setLe32(file, 26, uint32_t(sample.frames.size()));
                setLe32(file, 30, 0);
                setLe32(file, 34, uint32_t(sample.frames.size() - 1));
                setLe32(file, 38, sample.loopEnd);
                setLe32(file, 44, sample.loopLength);
                setLe16(file, 48, sample.loopEnd ? 9999 : 0);
                setLe16(file, 138, sample.rate);
                // The first block holds the header and (8192 - header) / 2
                // frames, every further block 4096 frames from its start.
                size_t at = layout;
                // Frames follow the header without a gap and store() cuts the file into blocks, so
                // the first block holds 4021 frames behind a header of 150 bytes and 4000 behind
                // one of 192.
                for (int16_t f : sample.frames) {
                    if (file.size() < at + 2)
                        file.resize(at + 2, 0);
                    file[at] = uint8_t(f);
                    file[at + 1] = uint8_t(uint16_t(f) >> 8);
                    at += 2;
                }
                addEntry(sample.name, sampleType, file.size(), store(file));
            }
            for (const AkaiProgram& program : volume.programs) {
                // The program header and each keygroup take one record of the same size. Two
                // keygroups in a volume with 150-byte records make 450 bytes, with the keygroups
                // at 150 and 300.
                Bytes file(layout * (program.keygroups.size() + 1), 0);
                file[0] = 1;
                setAkaiName(file, 3, program.name);
                file[19] = 24;
                file[20] = 127;
                file[25] = 80;
                file[39] = 2;
                file[42] = uint8_t(program.keygroups.size());
                for (size_t k = 0; k < program.keygroups.size(); ++k) {
                    const AkaiKeygroup& g = program.keygroups[k];
                    const size_t at = layout * (k + 1);
                    file[at] = 2;
                    file[at + 3] = g.lowKey;
                    file[at + 4] = g.highKey;
                    file[at + 7] = 99;
                    file[at + 14] = 99; // the amplitude envelope sustains
                    file[at + 15] = 20;
                    // Four zone slots of 24 bytes start 34 bytes into the keygroup and end at 130,
                    // within the smaller record.
                    for (size_t z = 0; z < g.zones.size() && z < 4; ++z) {
                        const size_t zone = at + 34 + 24 * z;
                        setAkaiName(file, zone, g.zones[z].sample);
                        file[zone + 12] = g.zones[z].lowVelocity;
                        file[zone + 13] = g.zones[z].highVelocity;
                    }
                    // Unused slots get a name of spaces. Left as zeros they would read as
                    // "000000000000", since index 0 in the table is the digit 0.
                    for (size_t z = g.zones.size(); z < 4; ++z)
                        setAkaiName(file, at + 34 + 24 * z, "");
                }
                addEntry(program.name, programType, file.size(), store(file));
            }
            // The directory goes in after its files because its entries need their first blocks.
            // Its own two blocks were kept out of the order list and are chained by hand.
            const int32_t first = 3 + 2 * int32_t(v);
            std::memcpy(disk.data() + size_t(first) * 8192, directory.data(), directory.size());
            mapAt(first, uint32_t(first + 1));
            mapAt(first + 1, 0xC000);
            // The volume entries of 16 bytes start at 202, so the hundredth ends at 1802, where
            // the block map begins.
            const size_t at = 202 + 16 * v;
            setAkaiName(disk, at, volume.name);
            setLe16(disk, at + 12, volume.s3000 ? 3 : 1);
            setLe16(disk, at + 14, uint32_t(first));
        }
        return disk;
    }
};

} // namespace disktest
