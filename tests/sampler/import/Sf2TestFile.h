/*
 * Byte buffers grow from the inside out: the put helpers append little-endian fields, chunk()
 * wraps a body in its id and size, and list() nests finished chunks in a RIFF or LIST. A test
 * fills a File with samples, instruments and presets that refer to each other by index, and
 * build() flattens them into the tables of one font. Indexes and offsets are written as given, so
 * a test can also describe a damaged font.
 */
#pragma once
// Small SoundFont 2 files built in the tests, chunk by chunk.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace sf2test {

using Bytes = std::vector<uint8_t>;

// Writes the bytes as dir/name and answers the path.
inline std::string writeFile(const std::string& dir, const std::string& name, const Bytes& bytes)
{
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    // An empty buffer still creates the file, with no bytes in it.
    if (f && !bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    if (f)
        std::fclose(f);
    return path;
}

// Keeps the low 16 bits, low byte first: 0x12345 is written as 45 23.
inline void put16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void put32(Bytes& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A fixed field of 20 bytes, padded with zeros; a longer name is cut, and one of 20 or more
// characters has no closing zero.
inline void putName(Bytes& out, const std::string& name)
{
    char field[20] = {};
    std::memcpy(field, name.data(), name.size() < 20 ? name.size() : 20);
    out.insert(out.end(), field, field + 20);
}

inline Bytes chunk(const char* id, const Bytes& body)
{
    Bytes out(id, id + 4);
    put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets. The pad byte is not counted in the size: a body of 5
    // bytes says 5 and takes 14 with its header.
    if (body.size() & 1)
        out.push_back(0);
    return out;
}

// The four form bytes count towards the size, so a list around one 14-byte chunk says 18.
inline Bytes list(const char* id, const char* form, const std::vector<Bytes>& parts)
{
    Bytes body(form, form + 4);
    for (const Bytes& p : parts)
        body.insert(body.end(), p.begin(), p.end());
    return chunk(id, body);
}

// The amount is the raw 16 bits; a signed one goes in as two's complement, -500 as 0xFE0C.
struct Gen
{
    uint16_t op;
    uint16_t amount;
};

// The low end sits in the low byte: keys(0, 127) gives 0x7F00.
inline Gen keys(int low, int high) { return {43, uint16_t(low | high << 8)}; }
inline Gen velocities(int low, int high) { return {44, uint16_t(low | high << 8)}; }
// SoundFont readers expect this generator last in an instrument zone, as instrumentId in a preset
// zone; zones are written in the order given.
inline Gen sampleId(int n) { return {53, uint16_t(n)}; }
inline Gen instrumentId(int n) { return {41, uint16_t(n)}; }

using Zone = std::vector<Gen>;

struct Preset
{
    std::string name;
    uint16_t number = 0;
    uint16_t bank = 0;
    std::vector<Zone> zones;
};

struct Instrument
{
    std::string name;
    std::vector<Zone> zones;
};

// Positions are frames counted from the beginning of File::points, loop points included, not from
// the sample's own start; end is one past the last frame.
struct Sample
{
    std::string name;
    uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0;
    uint32_t rate = 44100;
    uint8_t pitch = 60;
    int8_t correction = 0;
    uint16_t link = 0;
    uint16_t type = 1;
};

struct File
{
    uint16_t major = 2, minor = 1;
    std::vector<int16_t> points = std::vector<int16_t>(2048, 0);
    std::vector<Preset> presets;
    std::vector<Instrument> instruments;
    std::vector<Sample> samples;
    bool withPhdr = true;
    bool withShdr = true;

    // Zones and their generators flattened into bag and generator lists.
    static void bags(const std::vector<Zone>& zones, Bytes& bag, Bytes& gen, uint32_t& bagCount, uint32_t& genCount)
    {
        for (const Zone& z : zones) {
            // A bag holds only the index of its first generator, so it must be written before the
            // zone's generators are counted; the next bag marks where the zone ends.
            put16(bag, genCount);
            put16(bag, 0);
            ++bagCount;
            for (const Gen& g : z) {
                put16(gen, g.op);
                put16(gen, g.amount);
                ++genCount;
            }
        }
    }

    Bytes build() const
    {
        Bytes ifil;
        put16(ifil, major);
        put16(ifil, minor);
        Bytes smpl;
        for (int16_t p : points)
            put16(smpl, uint16_t(p));

        Bytes phdr, pbag, pgen, inst, ibag, igen, shdr;
        uint32_t bagCount = 0, genCount = 0;
        for (const Preset& p : presets) {
            putName(phdr, p.name);
            put16(phdr, p.number);
            put16(phdr, p.bank);
            // Taken before bags() advances the count: presets of one and two zones get 0 and 1,
            // and the closing record 3.
            put16(phdr, bagCount);
            put32(phdr, 0), put32(phdr, 0), put32(phdr, 0);
            bags(p.zones, pbag, pgen, bagCount, genCount);
        }
        putName(phdr, "EOP");
        put16(phdr, 0), put16(phdr, 0), put16(phdr, bagCount);
        put32(phdr, 0), put32(phdr, 0), put32(phdr, 0);
        // This extra bag ends the last zone, as the EOP record ends the last preset.
        put16(pbag, genCount), put16(pbag, 0);
        put32(pgen, 0);

        // Instruments index their own ibag and igen tables, so both counts restart.
        bagCount = genCount = 0;
        for (const Instrument& i : instruments) {
            putName(inst, i.name);
            put16(inst, bagCount);
            bags(i.zones, ibag, igen, bagCount, genCount);
        }
        putName(inst, "EOI");
        put16(inst, bagCount);
        put16(ibag, genCount), put16(ibag, 0);
        put32(igen, 0);

        for (const Sample& s : samples) {
            putName(shdr, s.name);
            put32(shdr, s.start), put32(shdr, s.end), put32(shdr, s.loopStart), put32(shdr, s.loopEnd);
            put32(shdr, s.rate);
            shdr.push_back(s.pitch);
            shdr.push_back(uint8_t(s.correction));
            put16(shdr, s.link);
            put16(shdr, s.type);
        }
        putName(shdr, "EOS");
        // A sample header takes 46 bytes, 20 of them the name; the closing one is zero after it.
        shdr.resize(shdr.size() + 26, 0);

        std::vector<Bytes> pdta;
        if (withPhdr)
            pdta.push_back(chunk("phdr", phdr));
        pdta.push_back(chunk("pbag", pbag));
        // No zone has modulators, so the table is just its closing record of 10 bytes.
        pdta.push_back(chunk("pmod", Bytes(10, 0)));
        pdta.push_back(chunk("pgen", pgen));
        pdta.push_back(chunk("inst", inst));
        pdta.push_back(chunk("ibag", ibag));
        pdta.push_back(chunk("imod", Bytes(10, 0)));
        pdta.push_back(chunk("igen", igen));
        if (withShdr)
            pdta.push_back(chunk("shdr", shdr));
        return list("RIFF", "sfbk",
                    {list("LIST", "INFO", {chunk("ifil", ifil), chunk("INAM", Bytes{'T', 'e', 's', 't', 0, 0})}),
                     list("LIST", "sdta", {chunk("smpl", smpl)}),
                     list("LIST", "pdta", pdta)});
    }
};

// One preset "Sine Lead" over all keys: a looped sine of 441 Hz (100 frames
// a period at 44.1 kHz) rooted at A4, so each key plays 441 Hz shifted by
// its distance from 69.
inline Bytes sineLeadFont()
{
    File font;
    constexpr uint32_t kFrames = 4410;
    // The format asks for at least 46 zero frames after a sample.
    font.points.assign(kFrames + 46, 0);
    for (uint32_t i = 0; i < kFrames; ++i)
        font.points[i] = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * double(i) / 100.0)));
    Sample sine;
    sine.name = "sine";
    sine.end = kFrames;
    // The loop spans 3000 frames, 30 whole periods, so its seam is continuous.
    sine.loopStart = 1000;
    sine.loopEnd = 4000;
    sine.pitch = 69;
    font.samples.push_back(sine);
    font.instruments.push_back({"Sine", {{keys(0, 127), {54, 1}, sampleId(0)}}});
    font.presets.push_back({"Sine Lead", 0, 0, {{keys(0, 127), instrumentId(0)}}});
    return font.build();
}

// A plain DLS file, made of the same RIFF chunks: one instrument of the name
// and one wave, without GigaStudio's chunks (it lists, and loads no program).
inline Bytes plainDls(const std::string& instrument)
{
    Bytes vers, fmt, data(400, 0), name(instrument.begin(), instrument.end());
    name.push_back(0);
    put16(vers, 0), put16(vers, 1), put16(vers, 0), put16(vers, 0);
    // Mono 16-bit PCM: 2 bytes a frame at 44100 Hz make 88200 bytes a second, and the 400 data
    // bytes 200 silent frames.
    put16(fmt, 1), put16(fmt, 1), put32(fmt, 44100), put32(fmt, 88200), put16(fmt, 2), put16(fmt, 16);
    return list("RIFF", "DLS ",
                {chunk("vers", vers),
                 list("LIST", "lins", {list("LIST", "ins ", {list("LIST", "INFO", {chunk("INAM", name)})})}),
                 list("LIST", "wvpl", {list("LIST", "wave", {chunk("fmt ", fmt), chunk("data", data)})})});
}

} // namespace sf2test
