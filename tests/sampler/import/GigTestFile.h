/*
 * Two separate routes lead to a file here. On the libgig route, addSample sizes a wave and makes
 * its frames, addRegion points an instrument's keys at it, and save writes the file before it
 * fills in the frames, which GigSample carries along until then. Standard runs that route once for
 * a fixed set of instruments. On the byte route nothing touches the disk: chunk and list nest byte
 * vectors from the inside out, wave and instrument return finished lists, and dls wraps them into
 * one RIFF form.
 */
#pragma once
// GigaStudio and DLS files for the import tests, written by libgig (an
// independent writer of the format), and a byte builder for what libgig does
// not write (compressed waves, damaged chunks).

#include <gig.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace gigtest {

using Bytes = std::vector<uint8_t>;

// What a command (libgig's dump tools) prints on its standard output.
inline std::string toolOutput(const std::string& command)
{
    // Stays empty when popen fails, so a command that could not start looks like one that printed
    // nothing; the exit status is dropped as well.
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// A sawtooth from -15000 to 14999 for non-negative arguments, so a misplaced frame shows up as a
// wrong value. With step 7 and offset 1000 it starts -14000, -13993. The product i * step has to
// fit in an int.
inline std::vector<int16_t> ramp(int32_t count, int32_t step, int32_t offset)
{
    std::vector<int16_t> v(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        v[size_t(i)] = int16_t((i * step + offset) % 30000 - 15000);
    return v;
}

// The gig::File owns the sample, so the pointer is good for as long as that file lives; the frames
// are a copy of their own.
struct GigSample
{
    gig::Sample* sample;
    std::vector<int16_t> frames; // interleaved
};

inline GigSample addSample(gig::File& file, const char* name, int channels, uint32_t rate, int32_t frames,
                           int32_t step, uint32_t unity = 60)
{
    gig::Sample* s = file.AddSample();
    s->pInfo->Name = name;
    s->Channels = uint16_t(channels);
    s->BitDepth = 16;
    s->FrameSize = uint16_t(2 * channels);
    s->SamplesPerSecond = rate;
    s->MIDIUnityNote = unity;
    // Counts frames, not values or bytes, and reserves the room that save later writes into.
    s->Resize(gig::file_offset_t(frames));
    // The ramp runs across the interleaved values, so the channels of a frame differ by one step:
    // stereo with step 13 begins -13000, -12987.
    return {s, ramp(frames * channels, step, channels * 1000)};
}

inline gig::Region* addRegion(gig::Instrument* instrument, gig::Sample* sample, int low, int high,
                              std::vector<std::pair<gig::dimension_t, int>> dimensions)
{
    gig::Region* region = instrument->AddRegion();
    region->SetSample(sample);
    region->KeyRange.low = uint16_t(low);
    region->KeyRange.high = uint16_t(high);
    for (auto [type, bits] : dimensions) {
        gig::dimension_def_t d{};
        d.dimension = type;
        d.bits = uint8_t(bits);
        // Each bit doubles the zones: 2 bits give 4. The dimensions multiply, so 2 bits and 1 bit
        // make 8 dimension regions.
        d.zones = uint8_t(1 << bits);
        region->AddDimension(&d);
    }
    // Has to follow the AddDimension calls, which create further dimension regions; unused slots
    // of the array are null.
    for (gig::DimensionRegion* dr : region->pDimensionRegions)
        if (dr)
            dr->pSample = sample;
    return region;
}

// Writes the file, then the frames of its samples into it.
inline void save(gig::File& file, const std::string& path, std::vector<GigSample>& samples)
{
    // libgig writes sample data straight into the file on disk, at the place Save lays out for it,
    // so Write cannot come first. It takes frames: 1000 interleaved stereo values are 500.
    file.Save(path);
    for (GigSample& s : samples)
        s.sample->Write(s.frames.data(), gig::file_offset_t(s.frames.size() / s.sample->Channels));
}

// The file most tests read: two named instruments and one without a name,
// mono and stereo waves (one nameless, two named alike), velocity, key
// switch, sample channel, release trigger and controller dimensions.
struct Standard
{
    std::vector<GigSample> samples;

    // Meant for one call per object: samples grows with each call, while the indices 0 to 2 below
    // count from an empty vector. The gig::File is local, so afterwards the frames remain usable
    // but the sample pointers do not.
    void write(const std::string& path, bool version2 = false)
    {
        gig::File file;
        // Set before anything is added, as libgig sizes a region's chunks by the file's version.
        if (version2)
            *file.pVersion = gig::File::VERSION_2;
        file.pInfo->Name = "Standard";
        samples.push_back(addSample(file, "Sine", 1, 44100, 1000, 7, 57));
        samples.push_back(addSample(file, "", 2, 22050, 500, 13));
        samples.push_back(addSample(file, "Sine", 1, 48000, 300, 29, 72));
        gig::Sample* sine = samples[0].sample;
        sine->Loops = 1;
        sine->LoopStart = 100;
        // The end is inclusive: 100 to 899 makes the 800 frames of LoopSize.
        sine->LoopEnd = 899;
        sine->LoopSize = 800;

        gig::Instrument* piano = file.AddInstrument();
        piano->pInfo->Name = "Grand Piano";
        // The key switches lie below the lowest playing key, 36.
        piano->DimensionKeyRange.low = 24;
        piano->DimensionKeyRange.high = 27;
        gig::Region* a = addRegion(piano, sine, 36, 60, {{gig::dimension_velocity, 2}, {gig::dimension_keyboard, 1}});
        // Velocity was added first and takes the low two bits of the index, the key switch the
        // third. Indices 3 and 7 are thus the top velocity zone under either switch, and they get
        // the 48 kHz wave.
        for (int i = 0; i < 8; ++i)
            if ((i & 3) == 3)
                a->pDimensionRegions[i]->pSample = samples[2].sample;
        gig::Region* b = addRegion(piano, samples[1].sample, 61, 72,
                                   {{gig::dimension_samplechannel, 1}, {gig::dimension_releasetrigger, 1}});
        (void)b;

        gig::Instrument* nameless = file.AddInstrument();
        nameless->pInfo->Name = "";
        addRegion(nameless, sine, 0, 127, {});

        gig::Instrument* pad = file.AddInstrument();
        pad->pInfo->Name = "Pad";
        gig::Region* p = addRegion(pad, samples[2].sample, 0, 127, {{gig::dimension_modwheel, 2}});
        for (int i = 0; i < 4; ++i) {
            gig::DimensionRegion* dr = p->pDimensionRegions[i];
            // Envelope times are in seconds, levels in permille (700 is 70 %), and LFO depths in
            // cents.
            dr->EG1Attack = 0.5;
            dr->EG1Release = 1.25;
            dr->EG1Sustain = 700;
            dr->EG1PreAttack = 100;
            dr->EG2Attack = 2.0;
            dr->EG2Sustain = 250;
            // Zones 0 and 1 take the two ends of the pan range, the others the centre.
            dr->Pan = int8_t(i == 0 ? -64 : i == 1 ? 63 : 0);
            dr->VCFEnabled = true;
            dr->VCFType = gig::vcf_type_highpass;
            dr->VCFCutoff = 64;
            dr->VCFResonance = 20;
            dr->LFO1Frequency = 2.0;
            dr->LFO1InternalDepth = 600;
            dr->LFO3Frequency = 5.0;
            dr->LFO3InternalDepth = 120;
            dr->PitchTrack = i != 3;
            dr->SampleStartOffset = uint16_t(10 * i);
        }
        save(file, path, samples);
    }
};

// Plain RIFF chunks, for files libgig does not write.
inline Bytes chunk(const char* id, const Bytes& body)
{
    Bytes out(id, id + 4);
    const uint32_t n = uint32_t(body.size());
    // The size is little-endian and leaves out the pad byte added below for an odd body: 5 bytes
    // of text are stored as size 5 and take up 6.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(n >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    if (n & 1)
        out.push_back(0);
    return out;
}

inline Bytes list(const char* id, const char* form, const std::vector<Bytes>& parts)
{
    // The form type counts towards the size, so a list without parts has size 4. Parts must be
    // whole chunks, already padded.
    Bytes body(form, form + 4);
    for (const Bytes& p : parts)
        body.insert(body.end(), p.begin(), p.end());
    return chunk(id, body);
}

inline Bytes le16(int32_t v)
{
    // Keeps the low 16 bits, lowest byte first: 300 becomes 0x2C, 0x01.
    return {uint8_t(v), uint8_t(v >> 8)};
}

inline Bytes le32(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes text(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    // The closing zero is part of the chunk's size.
    b.push_back(0);
    return b;
}

inline Bytes fmt(int channels, uint32_t rate, int bits = 16)
{
    // The leading 1 is the PCM format tag. Stereo at 44100 Hz gives 176400 bytes per second and 4
    // bytes per frame.
    return chunk("fmt ", cat({le16(1), le16(channels), le32(rate), le32(rate * uint32_t(channels) * 2),
                              le16(channels * 2), le16(bits)}));
}

// A wave of the pool; name empty for none.
inline Bytes wave(const std::string& name, int channels, const Bytes& data, int32_t framesPerBlock = -1)
{
    std::vector<Bytes> parts = {fmt(channels, 44100)};
    if (!name.empty())
        parts.push_back(list("LIST", "INFO", {chunk("INAM", text(name))}));
    parts.push_back(chunk("data", data));
    // A negative count leaves the chunk out, while 0 still writes one; the count sits at byte 8 of
    // the 16.
    if (framesPerBlock >= 0)
        parts.push_back(chunk("ewav", cat({le32(0), le32(0), le32(uint32_t(framesPerBlock)), le32(0)})));
    return list("LIST", "wave", parts);
}

inline Bytes instrument(const std::string& name, const std::vector<Bytes>& more = {})
{
    // Unlike in wave, an empty name is still written, as a single zero byte.
    std::vector<Bytes> parts = {list("LIST", "INFO", {chunk("INAM", text(name))})};
    parts.insert(parts.end(), more.begin(), more.end());
    return list("LIST", "ins ", parts);
}

inline Bytes dls(int32_t version, const std::vector<Bytes>& instruments, const std::vector<Bytes>& waves)
{
    // Each half of the version stores its minor word before its major one, so version 3 gives the
    // bytes 0 0 3 0, then four zeros.
    return list("RIFF", "DLS ", {chunk("vers", cat({le16(0), le16(version), le16(0), le16(0)})),
                                 list("LIST", "lins", instruments), list("LIST", "wvpl", waves)});
}

} // namespace gigtest
