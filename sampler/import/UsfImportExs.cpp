/*
 * Turns an EXS24 instrument into a program tree: a default node and one node per group, with the
 * zones as their children. Opening checks the first bytes, settles the byte order and names the
 * single program; loading then walks the chunks in file order (header, zones, groups, samples,
 * parameters), carrying one offset from chunk to chunk. Zones precede the samples they play, so
 * they hold a sample number that is resolved at the end. Loading relies on the byte order and
 * program count left by a successful open, and a chunk that can't be read deletes the half-built
 * program.
 */
#include "sampler/import/UsfImportExs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfVoice.h"

namespace {

// Packs four characters with the first in the top byte, so "SOBT" is 0x534F4254. Tags read through
// u32() compare equal in both byte orders; in a little-endian file the same tag is stored as the
// bytes T, B, O, S.
constexpr uint32_t fourCC(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

// Bytes each record kind needs at least, for checking the header's counts.
constexpr int64_t kZoneData = 96;
// The sizes must cover the highest byte read from each record: a group's last offset is the 32-bit
// value at 68, which ends at 72.
constexpr int64_t kGroupData = 72;
// Groups at least this long also carry the trigger fields, read up to byte 95.
constexpr int64_t kGroupTriggerData = 96;
// The folder path is 255 bytes from offset 80 and so ends at 335, inside this size.
constexpr int64_t kSampleData = 336;
constexpr int64_t kHeaderData = 20;

// Maps 0 to 127 onto 0 to 10 along a fourth-power curve, which gives short times fine steps: 64
// becomes about 0.645.
float envelopeTime(double v)
{
    return float(std::pow(v / 127.0, 4) * 10.0);
}

// Squares the normalised value, so 127 is full level and 64 is about 0.254.
float sustainLevel(double v)
{
    return float((v / 127.0) * (v / 127.0));
}

// Rates below 34 are note lengths in quarter notes (synced to the tempo).
constexpr float kSyncedRates[34] = {0,      1 / 16.f, 0,     1 / 8.f, 0,      3 / 16.f, 1 / 4.f, 1 / 3.f, 3 / 8.f,
                                    1 / 2.f, 2 / 3.f, 3 / 4.f, 1,      4 / 3.f, 3 / 2.f, 2,       8 / 3.f, 3,
                                    4,      16 / 3.f, 6,     8,       12,     16,       20,      24,      32,
                                    40,     48,       64,    80,      96,     112,      128};
// Indexed by the parameter value minus 35: 35 gives 0.125 and 127 gives the last entry, 35.
constexpr float kFreeRates[93] = {
    0.125f, 0.135f, 0.14f,  0.15f,  0.16f,  0.17f,  0.18f, 0.19f,  0.2f,  0.21f,  0.225f, 0.24f, 0.25f, 0.27f,
    0.285f, 0.3f,   0.32f,  0.34f,  0.36f,  0.38f,  0.4f,  0.425f, 0.45f, 0.48f,  0.51f,  0.54f, 0.57f, 0.6f,
    0.64f,  0.68f,  0.72f,  0.76f,  0.81f,  0.86f,  0.91f, 0.96f,  1.0f,  1.08f,  1.15f,  1.22f, 1.3f,  1.36f,
    1.45f,  1.53f,  1.62f,  1.72f,  1.83f,  1.92f,  2.0f,  2.1f,   2.3f,  2.43f,  2.6f,   2.73f, 2.89f, 3.0f,
    3.2f,   3.43f,  3.64f,  3.86f,  4.0f,   4.3f,   4.6f,  4.8f,   5.15f, 4.45f,  5.78f,  6.12f, 6.5f,  6.8f,
    7.3f,   7.7f,   8.0f,   8.66f,  9.2f,   9.7f,   10.3f, 11.0f,  11.5f, 12.25f, 13.0f,  13.75f, 14.5f, 15.5f,
    16.0f,  17.0f,  18.5f,  20.0f,  22.0f,  24.5f,  27.5f, 30.0f,  35.0f};

// The tables cover 0 to 33 and 35 to 127. The gap at 34 and values outside both ranges return 0.
// The caller must separately tell the LFO whether the result is a note length or a free rate.
float lfoRate(int32_t v)
{
    if (v >= 0 && v < 34)
        return kSyncedRates[v];
    if (v >= 35 && v <= 127)
        return kFreeRates[v - 35];
    return 0;
}

// Values 5 and 6 share one waveform, and anything outside the table falls back to 1.
int32_t waveform(int32_t v)
{
    static const int32_t table[7] = {1, 2, 3, 4, 5, 6, 6};
    return v >= 0 && v < 7 ? table[v] : 1;
}

// Used for velocities as well as keys, since both run from 0 to 127.
int32_t clampKey(int32_t key)
{
    return std::clamp(key, 0, 127);
}

} // namespace

UsfImportExs::UsfImportExs(UsfData* data) : UsfImportAdv(data)
{
    setFormatInfo(kUsfFileExs, "EXS24", 0);
    addFileExtension(".exs", kUsfFileExs);
    addFileTypeCode(int32_t(fourCC(".exs")), kUsfFileExs);
}

UsfImportExs::~UsfImportExs() = default;

// A file holds one program, so position 0 is the sole valid one, and a failed open leaves even
// that without a name.
const char* UsfImportExs::getProgramName(int32_t position)
{
    return position == 0 && programCount > 0 ? programName.c_str() : nullptr;
}

// Follows bigEndian, which openFile() must set before the first number is decoded.
uint32_t UsfImportExs::u32(const uint8_t* b) const
{
    return bigEndian ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                     : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
}

// The cast through int16_t keeps the sign: the bytes FF FE in a big-endian file give -2.
int32_t UsfImportExs::s16(const uint8_t* b) const
{
    return int16_t(bigEndian ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]));
}

// Clears the buffer before reading, so a failed read leaves no stale or uninitialised bytes
// behind.
bool UsfImportExs::readData(int64_t at, uint8_t* buffer, int32_t size)
{
    std::memset(buffer, 0, size_t(size));
    return readItemsAt(at, buffer, 1, size);
}

// Besides filling the header, this checks the tag. A wrong offset carried over from the chunk
// before therefore tends to show up here as a failure instead of being read as a record.
bool UsfImportExs::readHeader(int64_t at, Header& header)
{
    uint8_t b[kChunkHeader];
    if (!readData(at, b, kChunkHeader))
        return false;
    header.start = at;
    header.dataSize = int32_t(u32(b + 4) & 0xFF);
    header.flags = u32(b + 12);
    header.magic = u32(b + 16);
    std::memcpy(header.name, b + 20, 64);
    // The stored name may fill its 64 bytes without a terminator.
    header.name[64] = 0;
    return header.magic == fourCC("SOBT") || header.magic == fourCC("SOBJ");
}

int32_t UsfImportExs::openFile(const char* path)
{
    // Cleared first, so that when opening fails loadProgram() finds no valid position.
    programCount = 0;
    programName.clear();
    if (!openDataFile(path, false))
        return kUsfErrCannotOpen;
    buildSampleSearchFolders();
    const std::string file = getFileNameOfPath(path);
    // Drops the last four characters, the extension: "Piano.exs" becomes "Piano". A name of four
    // characters or fewer becomes empty.
    programName = file.size() > 4 ? file.substr(0, file.size() - 4) : std::string();
    uint8_t first[20];
    if (!readData(0, first, 20))
        return kUsfErrInvalid;
    // A zero first byte marks a big-endian file. This has to come before the tag is decoded below,
    // because u32() depends on it.
    bigEndian = first[0] == 0;
    setSwapBytes(bigEndian);
    const uint32_t magic = u32(first + 16);
    if (magic != fourCC("SOBT") && magic != fourCC("SOBJ"))
        return kUsfErrInvalid;
    programCount = 1;
    return kUsfOk;
}

// Returns kUsfWarnMissingSamples with the program intact when sample files weren't found; errors
// before that point remove the program.
int32_t UsfImportExs::loadProgram(int32_t position, UsfBank* bank)
{
    if (!bank || position < 0 || position >= programCount)
        return kUsfErrNotFound;
    missingSample = false;
    beginChunks(false);
    UsfProg* program = bank->newProgram(nullptr);
    // Must be the first child: it takes the zones without a valid group, and the envelope pass at
    // the end counts on the group nodes following it in order.
    program->newChild("Default");
    auto refuse = [&]() {
        delete program;
        return kUsfErrInvalid;
    };
    // A chunk's data is at least as long as the fields read from it: the
    // next chunk never starts before them.
    auto next = [](const Header& h, int64_t fields) { return h.start + kChunkHeader + std::max<int64_t>(h.dataSize, fields); };

    Header h;
    if (!readHeader(0, h))
        return refuse();
    program->setName(h.name);
    uint8_t counts[kHeaderData];
    if (!readData(h.start + kChunkHeader, counts, kHeaderData))
        return refuse();
    const uint32_t zoneCount = u32(counts + 4), groupCount = u32(counts + 8);
    const uint32_t sampleCount = u32(counts + 12), parameterChunks = u32(counts + 16);
    int64_t at = next(h, kHeaderData);
    // Every record announced needs its bytes in the file.
    const int64_t fileSize = getDataSource() ? getDataSource()->getSize() : 0;
    // Summed in 64 bits, so large 32-bit counts can't wrap. Zones and groups are counted by header
    // alone because deleted ones may carry no data. The check stands before the vectors below,
    // whose sizes come straight from these counts.
    const int64_t needed = int64_t(zoneCount) * kChunkHeader + int64_t(groupCount) * kChunkHeader +
                           int64_t(sampleCount) * (kChunkHeader + kSampleData) + int64_t(parameterChunks) * (kChunkHeader + 4);
    if (needed > fileSize - at) {
        trace("counts beyond the file: %u zones, %u groups, %u samples", zoneCount, groupCount, sampleCount);
        return refuse();
    }
    trace("%d zones", int32_t(zoneCount));
    trace("%d groups", int32_t(groupCount));
    trace("%d samples", int32_t(sampleCount));
    // One node per announced group, made before the zones are read so that a zone can be attached
    // by group number. Group records come later and fill the nodes in.
    std::vector<UsfProg*> groups(groupCount);
    for (UsfProg*& g : groups)
        g = program->newChild(nullptr);
    std::vector<UsfSamp*> samples(sampleCount, nullptr);
    struct Offsets
    {
        int32_t attack = 0, decay = 0, sustain = 0, release = 0;
    };
    // Kept until the parameter chunks have been read, since the offsets are relative to the
    // program's envelope. Deleted groups keep zeros.
    std::vector<Offsets> offsets(groupCount);
    auto* defaultNode = static_cast<UsfProg*>(program->getFirstChild());

    for (uint32_t i = 0; i < zoneCount; ++i) {
        if (!readHeader(at, h))
            return refuse();
        // A deleted zone is passed over by its own data size alone, with no minimum.
        if (h.flags & 8) {
            trace("Skip deleted zone");
            at = next(h, 0);
            continue;
        }
        uint8_t z[kZoneData];
        if (!readData(h.start + kChunkHeader, z, kZoneData))
            return refuse();
        at = next(h, kZoneData);
        auto* zone = new UsfProg(h.name);
        trace("Zone: %s", h.name);
        UsfVoice* voice = zone->getOrCreateVoice();
        // With bit 1 set the zone plays at one pitch on every key.
        zone->setKeyFollow((z[0] & 2) ? 0.0f : 1.0f);
        voice->setRootKey(clampKey(z[1]));
        zone->setTune(int8_t(z[2]));
        zone->setPan(float(int8_t(z[3])) / 100.0f);
        // Decibels to a linear factor: -6 gives about 0.5.
        zone->setVolume(float(std::pow(10.0, int8_t(z[4]) / 20.0)));
        zone->setKeyRange(clampKey(z[6]), clampKey(z[7]));
        // Without bit 3 the stored velocity limits are ignored and the zone answers to the full
        // range.
        if (z[0] & 8)
            zone->setVelocityRange(clampKey(z[9]), clampKey(z[10]));
        else
            zone->setVelocityRange(0, 127);
        // Zero in either field leaves the voice's own start or end untouched.
        const uint32_t start = u32(z + 12), end = u32(z + 16);
        if (start != 0)
            voice->setSampleStart(int32_t(std::min<uint32_t>(start, INT32_MAX)));
        if (end != 0)
            voice->setSampleEnd(end);
        const uint32_t fade = u32(z + 28);
        // Scales by 44.1, so 10 becomes 441. The limit is applied while the value is still a
        // double, because converting one beyond the uint32_t range is undefined.
        if (fade != 0)
            voice->setLoopFadeType(uint32_t(std::min(double(fade) * 44.1, double(UINT32_MAX))));
        if (z[33] & 1) {
            voice->setLoop(int32_t(std::min<uint32_t>(u32(z + 20), INT32_MAX)), int32_t(std::min<uint32_t>(u32(z + 24), INT32_MAX)));
            voice->setLoopMode(1);
        }
        // Adds whole steps of 100 to the fine tune set above: a fine value of -20 and a coarse
        // value of 1 give 80. It must follow setTune().
        zone->addTune(int8_t(z[80]) * 100);
        const int32_t group = int32_t(u32(z + 88));
        const int32_t sample = int32_t(u32(z + 92));
        // A stored 0xFFFFFFFF reads as -1 and, like a number past the last group, puts the zone
        // under the default node.
        UsfProg* parent = group < 0 || uint32_t(group) >= groupCount ? defaultNode : groups[size_t(group)];
        // Holds the sample number, not a group; the last loop of this method reads it back to
        // attach the sample.
        zone->setSourceGroup(sample);
        // Appending hands the zone to its parent. A zone without a valid sample number has no
        // owner yet and is deleted here.
        if (sample >= 0 && uint32_t(sample) < sampleCount)
            parent->appendChild(zone);
        else
            delete zone;
    }

    for (uint32_t g = 0; g < groupCount; ++g) {
        if (!readHeader(at, h))
            return refuse();
        if (h.flags & 8) {
            at = next(h, 0);
            continue;
        }
        // Shorter records end before the trigger fields. In that case the rest of the buffer stays
        // unset, so nothing from byte 72 on may be read before the check below.
        const bool triggers = h.dataSize >= kGroupTriggerData;
        uint8_t d[kGroupTriggerData];
        if (!readData(h.start + kChunkHeader, d, triggers ? int32_t(kGroupTriggerData) : int32_t(kGroupData)))
            return refuse();
        at = next(h, triggers ? kGroupTriggerData : kGroupData);
        UsfProg* node = groups[g];
        node->setName(h.name);
        trace("Group: %s", h.name);
        node->setVolume(decibelToGain(float(int8_t(d[0]))));
        node->setPan(float(int8_t(d[1])) / 100.0f);
        if (d[2] != 0)
            node->setMonoMode(d[2]);
        node->setVelocityRange(clampKey(d[5]), clampKey(d[6]));
        offsets[g] = {int32_t(u32(d + 56)), int32_t(u32(d + 60)), int32_t(u32(d + 64)), int32_t(u32(d + 68))};
        if (!triggers)
            continue;
        if (d[73] != 0) {
            node->setReleaseTrigger(1);
            node->addReleaseDimension(1);
        }
        trace("Release Trigger = %d\r\n", d[73]);
        node->setKeyRange(clampKey(d[88]), clampKey(d[89]));
        // Three condition slots are handled alike: 1 is a key switch on a single key, 3 a
        // controller with its range and 4 a pitch bend range. Other kinds add nothing.
        for (uint8_t kind : {d[84], d[92], d[93]}) {
            if (kind == 1)
                node->addKeySwitch(d[75], d[75]);
            else if (kind == 3)
                node->addDimension(d[85], d[86], d[87]);
            else if (kind == 4)
                node->addDimension(kUsfSourcePitchBend, d[94], d[95]);
        }
    }

    for (uint32_t i = 0; i < sampleCount; ++i) {
        if (!readHeader(at, h))
            return refuse();
        uint8_t d[kSampleData];
        if (!readData(h.start + kChunkHeader, d, int32_t(kSampleData)))
            return refuse();
        at = h.start + kChunkHeader + kSampleData;
        char folderPath[kPathSize] = {};
        // Copies 255 bytes into a zeroed buffer, which leaves a terminator even when the stored
        // path fills its field.
        std::memcpy(folderPath, d + 80, 255);
        char fileName[sizeof h.name];
        std::memcpy(fileName, h.name, sizeof fileName);
        const bool found = findExternalSample(folderPath, fileName);
        if (!found)
            missingSample = true;
        UsfFolder* folder = bank->findFolder(folderPath);
        if (!folder)
            folder = bank->newFolder(folderPath, this);
        bool made = false;
        UsfSamp* sample = findOrMakeExternalSample(folder, fileName, made);
        // Records can share one sample, so the file's header is loaded just for the record that
        // created it, and only if the file was found.
        if (made && found && getReadSampleHeaders() && loader.load((std::string(folderPath) + fileName).c_str())) {
            sample->bitsPerSample = loader.bitsPerSample;
            sample->channels = loader.channels;
            sample->sampleRate = loader.sampleRate;
            sample->setRange(loader.length, 0, 0);
            sample->setRootKey(loader.rootKey);
        }
        const uint32_t type = u32(d + 28);
        if (type == fourCC("WAVE"))
            sample->setKind(kUsfKindWave);
        else if (type == fourCC("AIFF"))
            sample->setKind(kUsfKindAiff);
        else if (type == fourCC("SDII") || type == fourCC("Sd2f"))
            sample->setKind(kUsfKindSoundDesigner);
        samples[i] = sample;
    }

    for (uint32_t c = 0; c < parameterChunks; ++c) {
        if (!readHeader(at, h))
            return refuse();
        uint8_t n[4];
        if (!readData(h.start + kChunkHeader, n, 4))
            return refuse();
        const uint32_t count = u32(n);
        // The block holds 300 parameters; more are passed over.
        parameterCount = int32_t(std::min<uint32_t>(count, kMaxParameters));
        const int64_t ids = h.start + kChunkHeader + 4;
        // The identifiers, one byte each, come first, then the 16-bit values. Both positions use
        // the full stored count, not the capped one: with 310 parameters the values start 310
        // bytes after the identifiers and the next chunk 620 bytes after that, though 300 are
        // read.
        const int64_t values = ids + int64_t(count);
        uint8_t raw[2 * kMaxParameters];
        if (parameterCount > 0 &&
            (!readData(ids, parameterIds, parameterCount) || !readData(values, raw, 2 * parameterCount)))
            return refuse();
        for (int32_t i = 0; i < parameterCount; ++i)
            parameterValues[i] = int16_t(s16(raw + 2 * i));
        at = values + 2 * int64_t(count);
        applyParameters(program);
    }

    UsfEnv* programEnvelope = program->getAmpEnvelope();
    // Starts at -1 for the default node, so the first group is 0 and matches its entry in offsets.
    // The loop also advances past deleted nodes, which keeps the two aligned.
    int32_t groupIndex = -1;
    for (UsfNode* node = program->getFirstChild(); node; ++groupIndex) {
        // Taken before the node may be deleted.
        UsfNode* following = node->getNext();
        auto* child = static_cast<UsfProg*>(node);
        if (!child->getFirstChild()) {
            delete child;
        } else if (groupIndex >= 0 && programEnvelope && programEnvelope->getStageCount() >= 3) {
            // Times are offset in thousandths and the sustain level in percent: an attack offset
            // of 200 adds 0.2, and a sustain offset of -50 halves the level. Stages 0, 1 and 2 are
            // attack, decay and release, in the order applyParameters() adds them.
            const Offsets& o = offsets[size_t(groupIndex)];
            UsfEnv* env = child->newEnvelope(kUsfEnvExs, 0);
            env->addStage(kUsfStageAttack, 0, programEnvelope->getStageTime(0) + o.attack / 1000.0f);
            env->addStage(kUsfStageDecay, 1, programEnvelope->getStageTime(1) + o.decay / 1000.0f);
            env->addStage(kUsfStageRelease, programEnvelope->getStageLevel(2) * (1 + o.sustain / 100.0f),
                          programEnvelope->getStageTime(2) + o.release / 1000.0f);
        }
        node = following;
    }

    for (UsfProg* zone = program->nextLeaf(nullptr); zone; zone = program->nextLeaf(zone)) {
        const int32_t index = zone->getSourceGroup();
        if (index >= 0 && uint32_t(index) < sampleCount && zone->getVoice() && samples[size_t(index)])
            zone->getVoice()->addSample(samples[size_t(index)]);
    }
    return missingSample ? kUsfWarnMissingSamples : kUsfOk;
}

// Works on the parameter block read last, so loadProgram() calls it once per parameter chunk. If
// an identifier occurs twice, the first one counts.
void UsfImportExs::applyParameters(UsfProg* program)
{
    auto find = [this](int32_t id, int32_t& value) {
        for (int32_t i = 0; i < parameterCount; ++i)
            if (parameterIds[i] == id) {
                value = parameterValues[i];
                return true;
            }
        return false;
    };
    auto valueOr = [&](int32_t id, int32_t fallback) {
        int32_t v;
        return find(id, v) ? v : fallback;
    };
    int32_t v;

    program->setBendRange(valueOr(3, 0), valueOr(4, 0));
    if (find(5, v))
        program->setMonoMode(v);
    if (find(45, v))
        program->setTranspose(v);
    if (find(14, v))
        program->addTune(v * 100);
    if (find(15, v))
        program->addTune(v);
    if (find(20, v))
        program->setGlideTime(v);
    // Comes after parameters 5 and 20 because it overrides both: 0 and 1 switch the glide off, 1
    // and 2 force mono mode, and 2 keeps the glide time but raises a zero to 1.
    if (find(10, v)) {
        if (v == 0) {
            program->setGlideTime(0);
        } else if (v == 1) {
            program->setMonoMode(1);
            program->setGlideTime(0);
        } else if (v == 2) {
            program->setMonoMode(1);
            if (program->getGlideTime() == 0)
                program->setGlideTime(1);
        }
    }
    const float master = find(7, v) ? decibelToGain(float(v)) : 1.0f;
    // Parameters 89 and 90 count in half decibels: -12 is -6 dB, a factor of about 0.5. If 90 is
    // absent it takes the gain of 89, and both ends of the volume range are equal.
    const float g89 = find(89, v) ? decibelToGain(float(v) / 2) : 1.0f;
    const float g90 = find(90, v) ? decibelToGain(float(v) / 2) : g89;
    program->setVolumeRange(g90 * master, g89 * master);
    if (find(8, v))
        program->setAmpKeyScaling(60, float(v) / 24.0f);

    const int32_t filterOn = valueOr(44, 0);
    // Spreads 0 to 1000 over 127 semitones above 16.35 Hz: 0 gives 16.35 Hz and 1000 about 25088
    // Hz.
    const float cutoff = find(30, v) ? float(std::exp2(v * 127.0 / 12000.0) * 16.3516) : 20000.0f;
    const float resonance = float(valueOr(29, 0)) / 1000.0f;
    int32_t type = 1, slope = 6;
    bool filter = true;
    // Picks a type and slope pair, for example 2 gives type 1 with slope 24. A value outside the
    // table sets no filter at all, while a missing parameter keeps type 1 with slope 6.
    if (find(243, v)) {
        static const int32_t types[6][2] = {{1, 12}, {1, 18}, {1, 24}, {1, 6}, {2, 12}, {3, 12}};
        if (v >= 0 && v < 6)
            type = types[v][0], slope = types[v][1];
        else
            filter = false;
    }
    if (filter)
        program->setFilter(type, slope, cutoff, resonance, filterOn != 0);
    if (find(86, v))
        program->setFilterVelocity(float(v) / 1000.0f);
    if (find(46, v))
        program->setFilterKeyFollow(60, float(v) / 1000.0f);

    // Creates an envelope if at least one of its four parameters is present; the missing times
    // then count as 0. The stage order matters to loadProgram(), which reads the stages of the amp
    // envelope by index.
    auto envelope = [&](int32_t role, int32_t attack, int32_t decay, int32_t sustain, int32_t release, int32_t sustainDefault) {
        int32_t a, d, s, r;
        // Every field is looked up, so each of a, d, s, r is set whatever the others found.
        const bool foundA = find(attack, a), foundD = find(decay, d), foundS = find(sustain, s), foundR = find(release, r);
        const bool any = foundA || foundD || foundS || foundR;
        if (!any)
            return;
        UsfEnv* env = program->newEnvelope(kUsfEnvExs, role);
        env->addStage(kUsfStageAttack, 0, envelopeTime(valueOr(attack, 0)));
        env->addStage(kUsfStageDecay, 1, envelopeTime(valueOr(decay, 0)));
        const int32_t sv = find(sustain, s) ? s : sustainDefault;
        env->addStage(kUsfStageRelease, sv < 0 ? 1.0f : sustainLevel(sv), envelopeTime(valueOr(release, 0)));
        if (role == 0)
            program->setAmpEnvelopeDepth(1);
    };
    // A sustain of -1 stands for the full level.
    envelope(0, 82, 84, 81, 85, -1);
    envelope(1, 76, 78, 79, 80, 0);

    // Creates an LFO even when its parameters are absent, using the default rate. Stored rates
    // below 34 are flagged as synced: 6 is a quarter of a beat, 35 a free rate of 0.125. A
    // negative waveId means the waveform is fixed.
    auto lfo = [&](int32_t rateId, float rateDefault, int32_t waveId, bool retrigger) {
        UsfLfo* l = program->newLfo();
        int32_t r;
        if (find(rateId, r))
            l->setRate(lfoRate(r), r < 34);
        else
            l->setRate(rateDefault, false);
        l->setWaveform(waveId >= 0 ? waveform(valueOr(waveId, 0)) : 1);
        l->setKeyRetrigger(retrigger);
        return l;
    };
    UsfLfo* lfo1 = lfo(61, 4.8f, 62, true);
    const int32_t delay = valueOr(60, 0);
    lfo1->setDelay(float(delay > 0 ? delay : 0));
    lfo(63, 0.0f, 64, false);
    lfo(167, 4.8f, -1, false);

    // Adds a route when its source parameter exists and at least one amount is nonzero. Amounts
    // are in thousandths, so 500 is 0.5.
    auto fixedRoute = [&](int32_t sourceId, int32_t destination, int32_t amountId, int32_t viaId) {
        int32_t s;
        if (!find(sourceId, s))
            return;
        const float amount = float(valueOr(amountId, 0)) / 1000.0f;
        const float via = float(valueOr(viaId, 0)) / 1000.0f;
        if (amount == 0 && via == 0)
            return;
        UsfMod* mod = program->newModulation(s == 0 ? 1 : 2, destination);
        mod->setAmount(amount);
        if (via != 0) {
            mod->setViaSource(1);
            mod->setViaAmount(via);
        }
    };
    fixedRoute(49, 1, 59, 58);
    fixedRoute(47, 2, 70, 71);
    fixedRoute(48, 3, 53, 52);

    for (int32_t row = 0; row < 10; ++row) {
        // Each row spans six identifiers: row 2 has its destination at 185, source at 186, via at
        // 187, amount at 188 and via amount at 189. Its bypass switch lies apart, at 246.
        const int32_t b = 173 + 6 * row;
        int32_t destination, source;
        if (!find(b, destination) || !find(b + 1, source))
            continue;
        switch (destination) {
        case 10: destination = 1; break;
        case 6: destination = 2; break;
        case 8: destination = 3; break;
        case 9: destination = 4; break;
        case 11: destination = 5; break;
        // Inside the switch, continue moves on to the next row, so a destination or source without
        // a counterpart drops the whole route.
        default: continue;
        }
        switch (source) {
        case -12: source = 1; break;
        case -11: source = 2; break;
        case -10: source = 3; break;
        case -13: source = 4; break;
        case -14: source = 5; break;
        default: continue;
        }
        if (valueOr(244 + row, 0) != 0)
            continue;
        const int32_t via = valueOr(b + 2, 0);
        const float amount = float(valueOr(b + 3, 0)) / 1000.0f;
        // This pair becomes the filter's own envelope depth instead of a modulation entry, and its
        // via settings are not used.
        if (source == 5 && destination == 3) {
            program->setFilterEnvelopeDepth(amount);
            continue;
        }
        UsfMod* mod = program->newModulation(source, destination);
        mod->setAmount(amount);
        mod->setViaSource(via);
        // The via amount counts for source -5 and for 1 to 127; with other values the route keeps
        // its plain amount and a via amount of 0.
        mod->setViaAmount(via == -5 || (via >= 1 && via <= 127) ? float(valueOr(b + 4, 0)) / 1000.0f : 0.0f);
    }
}
