#include "sampler/import/UsfImportSf2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfImportContext.h"
#include "sampler/import/UsfSampleFiles.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"

namespace {

constexpr uint32_t kPresetRecord = 38;
constexpr uint32_t kInstrumentRecord = 22;
constexpr uint32_t kSampleRecord = 46;
constexpr uint32_t kBagRecord = 4;
constexpr uint32_t kGeneratorRecord = 4;
constexpr uint32_t kModulatorRecord = 10;

// Sample types of the standard; version 3 files mark compressed samples.
constexpr uint16_t kMonoSample = 1;
constexpr uint16_t kRightSample = 2;
constexpr uint16_t kLeftSample = 4;
constexpr uint16_t kCompressedSample = 0x10;

// Generator numbers of the standard.
enum : int32_t
{
    kGenModEnvToPitch = 7,
    kGenFilterCutoff = 8,
    kGenFilterQ = 9,
    kGenModEnvToFilter = 11,
    kGenPan = 17,
    kGenModEnvDelay = 25,
    kGenModEnvAttack = 26,
    kGenModEnvHold = 27,
    kGenModEnvDecay = 28,
    kGenModEnvSustain = 29,
    kGenModEnvRelease = 30,
    kGenKeyToModEnvHold = 31,
    kGenKeyToModEnvDecay = 32,
    kGenVolEnvDelay = 33,
    kGenVolEnvAttack = 34,
    kGenVolEnvHold = 35,
    kGenVolEnvDecay = 36,
    kGenVolEnvSustain = 37,
    kGenVolEnvRelease = 38,
    kGenKeyToVolEnvHold = 39,
    kGenKeyToVolEnvDecay = 40,
    kGenInstrument = 41,
    kGenKeyRange = 43,
    kGenVelocityRange = 44,
    kGenAttenuation = 48,
    kGenCoarseTune = 51,
    kGenFineTune = 52,
    kGenSampleId = 53,
    kGenSampleModes = 54,
    kGenScaleTuning = 56,
    kGenExclusiveClass = 57,
    kGenRootKey = 58,
};

// Generators that a preset zone adds to its instrument zones; the others
// (addresses, ranges, sample, modes, root key, exclusive class) belong to
// the instrument alone.
bool addsAtPresetLevel(int32_t op)
{
    switch (op) {
    case 0: case 1: case 2: case 3: case 4: case 12: case 45: case 46: case 47: case 50:
    case kGenInstrument: case kGenKeyRange: case kGenVelocityRange: case kGenSampleId:
    case kGenSampleModes: case kGenExclusiveClass: case kGenRootKey:
        return false;
    default:
        return true;
    }
}

// Numbers 14, 18 to 20, 42, 49, 55 and 59 are unused or reserved; 60 ends the list.
bool isDefinedGenerator(uint16_t op)
{
    switch (op) {
    case 14: case 18: case 19: case 20: case 42: case 49: case 55: case 59:
        return false;
    default:
        return op < 60;
    }
}

double timecentsToSeconds(int32_t timecents)
{
    return std::exp2(double(timecents) / 1200.0);
}

// SoundFont players apply 0.4 of the initial attenuation, as the sound
// cards the format was made for did.
constexpr double kAttenuationShare = 0.4;
// SoundFont players limit the attenuation that the generators and the
// default modulators give together at none: a zone's summed attenuation
// below none first takes off what the channel volume and the velocity give,
// at MIDI's default volume of 100 and full velocity 4.5 dB in FluidSynth.
constexpr double kChannelVolumeDecibels = 4.5;
// The default modulator takes 96 dB times its concave curve of the velocity,
// which is 40 log10(v / 127) dB: the square of the velocity, the sampler's
// velocity gain 1 - (1 - v²) a at full sensitivity.
constexpr float kVelocitySensitivity = 1.0f;
// SoundFont players take an envelope's whole fall as 96 dB: a decay falls
// that far in its time along a straight line in dB, a release too, and a
// sustain of 1000 cB lies that far down.
constexpr double kEnvelopeDecibels = 96.0;
// The sampler's release falls as (1 - t/T)^5; this share of the time meets
// SoundFont's line at -40 dB.
constexpr double kReleaseShare = 0.69;
// The model's attacks shorter than this start at full at once.
constexpr double kShortestAttack = 0.01;
// A stage the model keeps after one of its kind lasts at least this long.
constexpr double kShortestDelay = 0.001;
// The standard's default filter cutoff, 13500 cents: about 19.9 kHz, open.
constexpr int32_t kOpenCutoff = 13500;
// The highest resonance the standard gives the filter, 96 dB.
constexpr int32_t kHighestQ = 960;

// How far above its passband the cutoff's peak of the voices' filter rises
// for a sine of amplitude `a` (0 to 1) at the cutoff, in dB. The filter
// clips the band state that the resonance builds up to ±1, so the low-pass
// output's fundamental there stops near 1 + 0.17 a over a passband of
// 0.72 a (within half a dB from 100 Hz to 15 kHz).
double resonanceReach(double a)
{
    return a > 0.0 ? 20.0 * std::log10((1.0 + 0.17 * a) / (0.72 * std::min(a, 1.0))) : kHighestQ / 10.0;
}

int32_t clampFrame(int64_t frame, uint32_t length)
{
    if (frame < 0)
        return 0;
    const int64_t last = length ? int64_t(length) - 1 : 0;
    return int32_t(std::min(frame, last));
}

} // namespace

// What the generators of one zone give: the values the importer resolves
// while it reads (sample, addresses, ranges) and every other generator's
// amount as the file holds it, converted once the zone is complete.
struct UsfImportSf2::Accumulator
{
    UsfSamp* sample = nullptr;
    // A sample number past the file's headers, or -1.
    int32_t missingSample = -1;
    int32_t offsets[4] = {0, 0, 0, 0}; // start, end, loop start, loop end
    int32_t keyLow = 0, keyHigh = 0;
    int32_t velocityLow = 0, velocityHigh = 0;
    int32_t amount[kGeneratorCount] = {};
    bool given[kGeneratorCount] = {};

    // The amount, or the standard's default when the zone does not give it.
    int32_t value(int32_t op) const;
    bool anyOf(int32_t first, int32_t last) const
    {
        for (int32_t op = first; op <= last; ++op)
            if (given[op])
                return true;
        return false;
    }
};

int32_t UsfImportSf2::Accumulator::value(int32_t op) const
{
    if (given[op])
        return amount[op];
    switch (op) {
    case kGenFilterCutoff: return kOpenCutoff;
    case kGenModEnvDelay: case kGenModEnvAttack: case kGenModEnvHold: case kGenModEnvDecay: case kGenModEnvRelease:
    case kGenVolEnvDelay: case kGenVolEnvAttack: case kGenVolEnvHold: case kGenVolEnvDecay: case kGenVolEnvRelease:
        return -12000;
    case kGenScaleTuning: return 100;
    case kGenRootKey: return -1;
    default: return 0;
    }
}

UsfImportSf2::UsfImportSf2(UsfData* data) : UsfImportAdv(data)
{
    setFormatInfo(kUsfFileSoundFont, "Soundfont", 0);
    addFileExtension(".sf2", kUsfFileSoundFont);
    addFileExtension(".sf3", kUsfFileSoundFont);
}

UsfImportSf2::~UsfImportSf2()
{
    presets.clear();
    headers.clear();
    userSamples.clear();
}

const char* UsfImportSf2::getProgramName(int32_t position)
{
    const char* name = presets.getName(position);
    return name ? name : "";
}

int32_t UsfImportSf2::refuse(int32_t result, std::string why)
{
    trace("refused: %s", why.c_str());
    presets.clear();
    headers.clear();
    userSamples.clear();
    setOpenDetail(std::move(why));
    openResult = result;
    return openResult;
}

int32_t UsfImportSf2::openFile(const char* path)
{
    presets.clear();
    headers.clear();
    userSamples.clear();
    sampleDataPosition = 0;
    sampleDataFrames = 0;
    samplePeaks.clear();
    setFormatInfo(kUsfFileSoundFont, "Soundfont", 0);
    openResult = kUsfErrCannotOpen;
    if (!openDataFile(path, false))
        return openResult;
    openResult = kUsfErrInvalid;
    if (!readNextChunk(0) || !isChunk("RIFF", "sfbk")) {
        noteCutHeader();
        return openResult;
    }
    const int64_t fileSize = getDataSource() ? getDataSource()->getSize() : 0;
    // A chunk whose header claims more than the file holds was cut off: what
    // its records would say is lost, so the file is refused as a whole.
    auto cutOff = [&](const char* id) -> std::string {
        const int64_t held = std::max<int64_t>(0, std::min(fileSize, getChunkEnd()) - getChunkDataStart());
        if (getChunkDataStart() + int64_t(getChunkClaimedSize()) <= std::min(fileSize, getChunkEnd()))
            return {};
        return "The chunk \"" + std::string(id) + "\" claims " + std::to_string(getChunkClaimedSize()) +
               " bytes, but the file holds only " + std::to_string(held) + " of them: the file is damaged.";
    };
    struct Table
    {
        const char* id;
        uint32_t record;
        bool seen;
    } tables[] = {{"phdr", kPresetRecord, false}, {"pbag", kBagRecord, false}, {"pgen", kGeneratorRecord, false},
                  {"inst", kInstrumentRecord, false}, {"ibag", kBagRecord, false},
                  {"igen", kGeneratorRecord, false}, {"shdr", kSampleRecord, false}};
    bool havePdta = false;
    // The index fields by which the lists are read: each list's first
    // index of every record, the bags' generator and modulator indices.
    std::vector<uint16_t> presetBags, instrumentBags;
    std::vector<std::string> presetNames, instrumentNames;
    std::vector<std::array<uint16_t, 2>> presetZones, instrumentZones;
    uint32_t counts[4] = {0, 0, 0, 0}; // pgen, pmod, igen, imod
    // A header's name (20 bytes) and, `offset` bytes into it, its first bag.
    auto readHeaders = [&](std::vector<uint16_t>& into, std::vector<std::string>& names, uint32_t record,
                           uint32_t offset) {
        const uint32_t n = getChunkSize() / record;
        for (uint32_t i = 0; i < n; ++i) {
            char name[21];
            uint16_t bag = 0;
            if (!readText(name, 20))
                return;
            cleanName(name);
            skipBytes(offset - 20);
            if (!readItems(&bag, 2, 1))
                return;
            skipBytes(int64_t(record) - offset - 2);
            into.push_back(bag);
            names.emplace_back(name);
        }
    };
    auto readBags = [&](std::vector<std::array<uint16_t, 2>>& into) {
        into.resize(getChunkSize() / kBagRecord);
        for (size_t i = 0; i < into.size(); ++i)
            if (!readItems(into[i].data(), 2, 2)) {
                into.resize(i);
                return;
            }
    };
    openResult = kUsfOk;
    while (readNextChunk(1)) {
        if (isChunk("LIST", "INFO")) {
            while (readNextChunk(2)) {
                if (!isChunk("ifil", nullptr))
                    continue;
                uint16_t version[2] = {0, 0};
                if (readItems(version, 2, 2)) {
                    // Version 3 files hold compressed samples, which read as
                    // noise when taken for PCM.
                    if (version[0] >= 3)
                        return refuse(kUsfErrUnsupported,
                                      "It is a compressed SoundFont (version " + std::to_string(version[0]) + "." +
                                          std::to_string(version[1]) +
                                          "); only uncompressed SoundFonts (.sf2) can be imported.");
                    char label[] = "Soundfont 2.0";
                    label[10] = char('0' + (version[0] & 0xFF));
                    label[12] = char('0' + (version[1] & 0xFF));
                    setFormatInfo(kUsfFileSoundFont, label, 0);
                }
                break;
            }
        } else if (isChunk("LIST", "sdta")) {
            sampleDataPosition = getChunkDataStart() + 4 + 8;
            if (readNextChunk(2) && isChunk("smpl", nullptr)) {
                const std::string cut = cutOff("smpl");
                if (!cut.empty())
                    return refuse(kUsfErrInvalid, cut);
                sampleDataFrames = getChunkSize() / 2;
            }
        } else if (isChunk("LIST", "pdta")) {
            havePdta = true;
            while (readNextChunk(2)) {
                for (Table& table : tables) {
                    if (!isChunk(table.id, nullptr))
                        continue;
                    const std::string cut = cutOff(table.id);
                    if (!cut.empty())
                        return refuse(kUsfErrInvalid, cut);
                    if (getChunkSize() % table.record != 0 || getChunkSize() < table.record)
                        return refuse(kUsfErrInvalid,
                                      "The chunk \"" + std::string(table.id) + "\" holds " +
                                          std::to_string(getChunkSize()) + " bytes, not whole records of " +
                                          std::to_string(table.record) + " bytes: the file is damaged.");
                    table.seen = true;
                }
                if (isChunk("phdr", nullptr)) {
                    readPresetHeaders(getChunkSize());
                    seekChunkData();
                    readHeaders(presetBags, presetNames, kPresetRecord, 24);
                } else if (isChunk("inst", nullptr)) {
                    readHeaders(instrumentBags, instrumentNames, kInstrumentRecord, 20);
                } else if (isChunk("pbag", nullptr)) {
                    readBags(presetZones);
                } else if (isChunk("ibag", nullptr)) {
                    readBags(instrumentZones);
                } else if (isChunk("pgen", nullptr) || isChunk("igen", nullptr)) {
                    counts[isChunk("pgen", nullptr) ? 0 : 2] = getChunkSize() / kGeneratorRecord;
                } else if (isChunk("pmod", nullptr) || isChunk("imod", nullptr)) {
                    counts[isChunk("pmod", nullptr) ? 1 : 3] = getChunkSize() / kModulatorRecord;
                } else if (isChunk("shdr", nullptr)) {
                    if (!readSampleHeaders(getChunkSize()))
                        return refuse(kUsfErrUnsupported,
                                      "Its samples are compressed (a SoundFont 3); only uncompressed SoundFonts "
                                      "(.sf2) can be imported.");
                }
            }
        }
    }
    for (const Table& table : tables)
        if (!table.seen)
            return refuse(kUsfErrInvalid, "The chunk \"" + std::string(havePdta ? table.id : "pdta") +
                                              "\" is missing: the file is damaged.");
    // Every list is read by the indices of the one above it: a list whose
    // indices go back or past the list they index would give zones of
    // other zones' generators, or none.
    std::string damage = indexDamage("Preset header", presetBags, presetZones.size(), IndexOwners{nullptr, &presetNames, "preset"});
    for (int32_t k = 0; damage.empty() && k < 2; ++k) {
        std::vector<uint16_t> column(presetZones.size());
        for (size_t i = 0; i < column.size(); ++i)
            column[i] = presetZones[i][size_t(k)];
        damage = indexDamage(k ? "Preset bag modulator" : "Preset bag generator", column, counts[k],
                             IndexOwners{&presetBags, &presetNames, "preset"});
    }
    if (damage.empty())
        damage = indexDamage("Instrument header", instrumentBags, instrumentZones.size(),
                             IndexOwners{nullptr, &instrumentNames, "instrument"});
    for (int32_t k = 0; damage.empty() && k < 2; ++k) {
        std::vector<uint16_t> column(instrumentZones.size());
        for (size_t i = 0; i < column.size(); ++i)
            column[i] = instrumentZones[i][size_t(k)];
        damage = indexDamage(k ? "Instrument modulator" : "Instrument generator", column, counts[2 + k],
                             IndexOwners{&instrumentBags, &instrumentNames, "instrument"});
    }
    if (!damage.empty())
        return refuse(kUsfErrInvalid, damage);
    return openResult;
}

std::string UsfImportSf2::indexDamage(const char* list, const std::vector<uint16_t>& indices, size_t count,
                                      const IndexOwners& owners)
{
    // Record i of the list, as the user knows it: a header by its name, a
    // bag as a zone of its header.
    auto named = [&](size_t i) {
        const std::vector<std::string>& names = *owners.names;
        if (!owners.bags)
            return std::string(owners.kind) + " \"" + (i < names.size() ? names[i] : std::string()) + "\"";
        const std::vector<uint16_t>& bags = *owners.bags;
        size_t h = 0;
        while (h + 1 < bags.size() && bags[h + 1] <= i)
            ++h;
        if (h >= bags.size() || bags[h] > i || h >= names.size())
            return "zone " + std::to_string(i + 1) + " of the " + owners.kind + " zones";
        return "zone " + std::to_string(i - bags[h] + 1) + " of " + owners.kind + " \"" + names[h] + "\"";
    };
    for (size_t i = 1; i < indices.size(); ++i)
        if (indices[i] < indices[i - 1])
            return list + std::string(" indices not monotonic: ") + named(i - 1) + " starts at " +
                   std::to_string(indices[i - 1]) + ", " + named(i) + " at " + std::to_string(indices[i]) +
                   ". The file is damaged.";
    // The last record closes the list it indexes, whose own last record
    // ends it in turn.
    if (!indices.empty() && indices.back() >= std::max<size_t>(count, 1))
        return list + std::string(" indices reach past their list: ") + named(indices.size() - 1) + " starts at " +
               std::to_string(indices.back()) + ", of the " + std::to_string(count) + " the file holds. The file is damaged.";
    return {};
}

void UsfImportSf2::readPresetHeaders(uint32_t size)
{
    const uint32_t n = size / kPresetRecord;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        char name[21];
        if (!readText(name, 20))
            break; // the file ends before its count
        cleanName(name);
        skipBytes(kPresetRecord - 20);
        presets.add(name, 0);
    }
}

bool UsfImportSf2::readSampleHeaders(uint32_t size)
{
    const uint32_t n = size / kSampleRecord;
    uint32_t lastLeftLength = 0;
    bool haveLeft = false;
    for (uint32_t k = 0; k + 1 < n; ++k) {
        char name[21];
        uint32_t values[5];
        uint8_t pitch[2];
        uint16_t linkAndType[2];
        if (!readText(name, 20) || !readItems(values, 4, 5) || !readItems(pitch, 1, 2) || !readItems(linkAndType, 2, 2))
            break;
        cleanName(name);
        const uint16_t type = linkAndType[1];
        if (type & kCompressedSample)
            return false;
        t_samp s{};
        s.index = int32_t(k);
        s.start = values[0];
        s.end = values[1];
        s.loopStart = values[2];
        s.loopEnd = values[3] ? values[3] - 1 : 0;
        s.sampleRate = values[4];
        s.originalPitch = pitch[0];
        s.pitchCorrection = int8_t(pitch[1]);
        const uint32_t length = s.end >= s.start ? s.end - s.start : 0;
        if (type == kMonoSample) {
            s.link = -1;
        } else if (type == kLeftSample) {
            s.link = linkAndType[0];
            lastLeftLength = length;
            haveLeft = true;
        } else if (type == kRightSample) {
            s.link = linkAndType[0];
            // Some files give the right channel one leading point more.
            if (haveLeft && uint32_t(s.link) + 1 == k && length == lastLeftLength + 1)
                s.start += 1;
        } else {
            s.link = 65535;
        }
        headers.add(name, s);
        if (type == kMonoSample) {
            userSamples.add(name, t_voice{int32_t(k), -1});
        } else if (type == kLeftSample) {
            std::string stripped = name;
            const size_t len = stripped.size();
            if (len > 3 && stripped.compare(len - 3, 3, "(L)") == 0) {
                stripped.resize(len - 3);
            } else if (len > 0 && stripped.back() == 'L') {
                stripped.pop_back();
                if (!stripped.empty() && (stripped.back() == '-' || stripped.back() == '_'))
                    stripped.pop_back();
            }
            char cleaned[21];
            std::snprintf(cleaned, sizeof cleaned, "%s", stripped.c_str());
            cleanName(cleaned);
            userSamples.add(cleaned, t_voice{int32_t(k), s.link});
        }
    }
    return true;
}

bool UsfImportSf2::fillSampleInfo(int32_t position, UsfSamp* sample)
{
    t_samp* h = headers.getRecord(position);
    if (!h || !sample)
        return false;
    sample->setName(headers.getName(position));
    sample->sourceId = uint32_t(position);
    sample->sourceAux = uint32_t(h->link);
    sample->bitsPerSample = 16;
    sample->channels = 1;
    sample->sampleRate = h->sampleRate;
    sample->setRootKey(h->originalPitch);
    sample->setTune(h->pitchCorrection, 0);
    sample->sourceOffset = uint32_t(std::min<int64_t>(sampleDataPosition + 2 * int64_t(h->start), UINT32_MAX));
    // The sample's points run from start up to, not including, end.
    const uint32_t length = h->end > h->start ? h->end - h->start : 0;
    sample->setRange(length, 0, 0);
    if (h->loopEnd > h->loopStart && h->loopStart >= h->start && length > 0) {
        const uint32_t loopEnd = std::min(h->loopEnd - h->start, length - 1);
        const uint32_t loopStart = h->loopStart - h->start;
        if (loopStart < loopEnd) {
            sample->setLoop(loopStart, loopEnd);
            sample->setLoopMode(1);
        }
    }
    return true;
}

UsfSamp* UsfImportSf2::newSample(int32_t position)
{
    if (!headers.getRecord(position))
        return nullptr;
    auto* sample = new UsfSamp();
    fillSampleInfo(position, sample);
    return sample;
}

UsfVoice* UsfImportSf2::getSample(int32_t position)
{
    t_voice* v = userSamples.getRecord(position);
    if (!v)
        return nullptr;
    const t_samp* h = headers.getRecord(v->first);
    if (!h || !isUsfWritableRate(h->sampleRate)) {
        trace("sample %s refused: rate %u Hz", userSamples.getName(position), h ? h->sampleRate : 0u);
        return nullptr;
    }
    auto* voice = new UsfVoice();
    fillSampleInfo(v->first, voice->newSample());
    if (v->second >= 0 && headers.getRecord(v->second))
        fillSampleInfo(v->second, voice->newSample());
    return voice;
}

UsfSamp* UsfImportSf2::locatePath(const char* path)
{
    const char* name = openFileOfPath(path);
    if (!name)
        return nullptr;
    const int32_t index = headers.find(name, -1);
    return index >= 0 ? newSample(index) : nullptr;
}

UsfStream* UsfImportSf2::newSampleStream(UsfSamp* sample)
{
    if (!sample)
        return nullptr;
    auto* stream = new UsfStreamFile();
    stream->attach(this, sample);
    stream->open(getCurrentFile(), sample->sourceOffset);
    return stream;
}

int32_t UsfImportSf2::readSampleFrames(UsfSamp* sample, int16_t* buffer, int32_t first, int32_t count)
{
    if (!sample || !buffer || first < 0 || count <= 0 || uint32_t(first) >= sample->length)
        return 0;
    count = int32_t(std::min<int64_t>(count, int64_t(sample->length) - first));
    seekTo(int64_t(sample->sourceOffset) + 2 * int64_t(first));
    UsfData* source = getDataSource();
    const bool swap = source && source->getSwapBytes();
    if (source)
        source->setSwapBytes(false);
    const bool ok = readItems(buffer, 2, count);
    if (source)
        source->setSwapBytes(swap);
    if (!ok) {
        std::fill(buffer, buffer + count, int16_t(0));
        return 0;
    }
    return count;
}

float UsfImportSf2::samplePeak(UsfSamp* sample)
{
    const size_t n = size_t(sample->sourceId);
    if (n >= samplePeaks.size())
        return 1.0f;
    if (samplePeaks[n] < 0.0f) {
        // A read that fails part way finds a lower peak: the passband goes down by more, as before.
        int32_t peak = 0;
        std::vector<int16_t> block(16384);
        for (int32_t first = 0; first < int32_t(std::min<uint32_t>(sample->length, INT32_MAX));) {
            const int32_t got = readSampleFrames(sample, block.data(), first, int32_t(block.size()));
            if (got <= 0)
                break;
            for (int32_t i = 0; i < got; ++i)
                peak = std::max(peak, std::abs(int32_t(block[size_t(i)])));
            first += got;
        }
        samplePeaks[n] = float(peak) / 32768.0f;
    }
    return samplePeaks[n];
}

void UsfImportSf2::applyGenerators(Accumulator& acc, uint32_t first, uint32_t end, uint32_t generatorCount,
                                   UsfFolder* folder, UsfProg* parent, bool instrumentLevel, PresetZone* zone,
                                   bool& dropped)
{
    dropped = false;
    generatorNotes.clear();
    zoneBroken = false;
    // A generator range must lie inside the generator list.
    if (first > end || end > generatorCount)
        return;
    seekChunkData();
    skipBytes(int64_t(kGeneratorRecord) * first);
    // The standard's order: the key range first, the velocity range next,
    // the instrument or sample last. A generator out of its place, or of a
    // number it does not define, is discarded, as SoundFont players do.
    int32_t place = 0;
    for (uint32_t g = first; g < end; ++g) {
        uint16_t record[2];
        if (!readItems(record, 2, 2))
            return;
        const uint16_t op = record[0];
        const int16_t amount = int16_t(record[1]);
        if (place == 3) {
            generatorNotes.push_back("generator " + std::to_string(op) + " after its " +
                                     (instrumentLevel ? "sample" : "instrument") + " is discarded");
            continue;
        }
        if (!isDefinedGenerator(op)) {
            generatorNotes.push_back("generator " + std::to_string(op) + ", which the standard does not define, is discarded");
            continue;
        }
        if ((op == kGenKeyRange && place > 0) || (op == kGenVelocityRange && place > 1)) {
            generatorNotes.push_back(std::string(op == kGenKeyRange ? "its key range" : "its velocity range") +
                                     " stands after other generators and is discarded");
            continue;
        }
        place = op == (instrumentLevel ? kGenSampleId : kGenInstrument) ? 3 : op == kGenKeyRange ? 1 : 2;
        if (op == kGenKeyRange || op == kGenVelocityRange) {
            const int32_t low = record[1] & 0xFF, high = record[1] >> 8;
            if (low > high || low > 127) {
                generatorNotes.push_back(std::string(op == kGenKeyRange ? "its key range " : "its velocity range ") +
                                         std::to_string(low) + " to " + std::to_string(high) +
                                         " holds no note, so it is left out");
                zoneBroken = true;
                return;
            }
        }
        const uint8_t lowByte = uint8_t(record[1] & 0xFF);
        const uint8_t highByte = uint8_t(record[1] >> 8);
        auto fine = [&](int32_t& value) { value = value - value % 32768 + amount; };
        auto coarse = [&](int32_t& value) { value = int32_t(amount) * 32768 + value % 32768; };
        if (!instrumentLevel && op != kGenKeyRange && op != kGenVelocityRange && !addsAtPresetLevel(op)) {
            if (op == kGenInstrument && zone)
                zone->instrument = uint16_t(amount);
            continue;
        }
        switch (op) {
        case 0: fine(acc.offsets[0]); break;
        case 4: coarse(acc.offsets[0]); break;
        case 1: fine(acc.offsets[1]); break;
        case 12: coarse(acc.offsets[1]); break;
        case 2: fine(acc.offsets[2]); break;
        case 45: coarse(acc.offsets[2]); break;
        case 3: fine(acc.offsets[3]); break;
        case 50: coarse(acc.offsets[3]); break;
        case kGenKeyRange: acc.keyLow = lowByte, acc.keyHigh = highByte; break;
        case kGenVelocityRange: acc.velocityLow = lowByte, acc.velocityHigh = highByte; break;
        case kGenSampleId: {
            if (parent) {
                // A zone that shares no key or no velocity with its preset
                // zone never sounds.
                int32_t low, high;
                parent->getKeyRange(low, high);
                if (high != 0 && acc.keyHigh != 0) {
                    if (acc.keyHigh < low || acc.keyLow > high) {
                        dropped = true;
                        return;
                    }
                    acc.keyLow = std::max(acc.keyLow, low);
                    acc.keyHigh = std::min(acc.keyHigh, high);
                }
                parent->getVelocityRange(low, high);
                if (acc.velocityHigh != 0) {
                    if (acc.velocityHigh < low || acc.velocityLow > high || acc.velocityLow > acc.velocityHigh) {
                        dropped = true;
                        return;
                    }
                    acc.velocityLow = std::max(acc.velocityLow, low);
                    acc.velocityHigh = std::min(acc.velocityHigh, high);
                }
            }
            acc.sample = sampleOfHeader(folder, record[1]);
            if (!acc.sample)
                acc.missingSample = record[1];
            break;
        }
        default:
            if (op < kGeneratorCount) {
                acc.amount[op] = op == kGenSampleModes ? int32_t(record[1]) : int32_t(amount);
                acc.given[op] = true;
            }
            break;
        }
    }
}

UsfSamp* UsfImportSf2::sampleOfHeader(UsfFolder* folder, uint32_t n)
{
    if (n >= uint32_t(headers.getCount()))
        return nullptr;
    // Headers are told apart by their index: two of one name are two samples.
    if (n < folderSamples.size() && folderSamples[n])
        return folderSamples[n];
    const char* name = headers.getName(int32_t(n));
    std::string unique = name ? name : "";
    for (int32_t k = 2; !unique.empty() && folderNames.count(unique); ++k)
        unique = std::string(name ? name : "") + "(" + std::to_string(k) + ")";
    UsfSamp* sample = folder->newSample(unique.c_str());
    fillSampleInfo(int32_t(n), sample);
    sample->setName(unique.c_str());
    if (n < folderSamples.size())
        folderSamples[n] = sample;
    if (!unique.empty())
        folderNames.insert(unique);
    return sample;
}

void UsfImportSf2::applyZone(const Accumulator& acc, const Accumulator& preset, UsfProg* program, UsfProg* zone)
{
    // The instrument's value (or the default) plus what the preset zone adds.
    auto sum = [&](int32_t op) { return acc.value(op) + preset.amount[op]; };
    auto given = [&](int32_t first, int32_t last) { return acc.anyOf(first, last) || preset.anyOf(first, last); };
    if (UsfSamp* s = acc.sample) {
        UsfVoice* voice = zone->getOrCreateVoice();
        voice->addSample(s);
        const int32_t rootKey = acc.value(kGenRootKey);
        if (rootKey > 0)
            voice->setRootKey(rootKey);
        // Offsets that reach outside the sample are held at its ends.
        if (acc.offsets[0] != 0)
            voice->setSampleStart(clampFrame(int64_t(s->sampleStart) + acc.offsets[0], s->length));
        if (acc.offsets[1] != 0)
            voice->setSampleEnd(uint32_t(clampFrame(int64_t(s->sampleEnd) + acc.offsets[1], s->length)));
        const int32_t modes = acc.value(kGenSampleModes);
        const int32_t mode = modes == 1 ? 1 : modes == 3 ? 4 : -1;
        voice->setLoopMode(mode);
        if (mode != -1 && acc.offsets[3] != 0)
            voice->setLoop(clampFrame(int64_t(s->loopStart) + acc.offsets[2], s->length),
                           clampFrame(int64_t(s->loopEnd) + acc.offsets[3], s->length));
    }
    if (acc.keyHigh != 0)
        zone->setKeyRange(acc.keyLow, acc.keyHigh);
    if (acc.velocityHigh != 0)
        zone->setVelocityRange(acc.velocityLow, acc.velocityHigh);
    int32_t keyLow = 0, keyHigh = 127;
    zone->getKeyRange(keyLow, keyHigh);
    // Key-dependent values are taken at the zone's middle key: exact for the
    // one-key zones of drum kits.
    const int32_t keyFromMiddle = 60 - (keyLow + keyHigh) / 2;

    const int32_t tune = sum(kGenCoarseTune) * 100 + sum(kGenFineTune);
    if (tune != 0)
        zone->setTune(tune);
    const int32_t scale = sum(kGenScaleTuning);
    if (scale != 100)
        zone->setKeyFollow(float(scale) / 100.0f);
    const float pan = std::clamp(float(sum(kGenPan)) / 500.0f, -1.0f, 1.0f);
    if (pan != 0)
        zone->setPan(pan);
    // A resonance lowers the level by half its height in dB, as SoundFont
    // players keep the filter's gain at DC: also where the cutoff is open
    // and the zone plays without its filter. Where the filter runs, its
    // peak is held by the level of the sample (see resonanceReach): the
    // passband goes down only by what the peak reaches for the sample's
    // loudest point, so the zone keeps its level at its cutoff.
    const int32_t cutoff = std::clamp(sum(kGenFilterCutoff), 1500, kOpenCutoff);
    const int32_t toFilter = sum(kGenModEnvToFilter);
    const bool filtered = cutoff < kOpenCutoff || toFilter < 0;
    double resonanceDrop = std::clamp(sum(kGenFilterQ), 0, kHighestQ) / 20.0;
    if (filtered && resonanceDrop > 0.0 && acc.sample)
        resonanceDrop = std::min(resonanceDrop, resonanceReach(samplePeak(acc.sample)));
    const int32_t attenuation = std::min(sum(kGenAttenuation), 1440);
    const double drop = attenuation >= 0
                            ? kAttenuationShare * attenuation / 10.0 + resonanceDrop
                            : resonanceDrop - std::min(kAttenuationShare * -attenuation / 10.0, kChannelVolumeDecibels);
    if (drop != 0)
        zone->setVolume(float(std::pow(10.0, -drop / 20.0)));
    // The default modulators: velocity to attenuation (concave) and to the
    // filter's cutoff (2400 cents down at velocity 0).
    zone->setVelocitySensitivity(kVelocitySensitivity);

    // Both envelopes lay out their generators alike from the delay on:
    // delay, attack, hold, decay, sustain, release, key to hold, key to
    // decay. Every stage runs as long as the file says, the standard's
    // shortest (-12000 timecents, about 1 ms) too, so that the decay starts
    // when the file has it start: a pitch sweep of thousands of cents a
    // second is off by several cents for each millisecond. On the pitch, an
    // attack shorter than the model's shortest (which starts at full at
    // once) becomes a step at its middle: the decay still starts on time,
    // and the swept pitch runs through as many cycles.
    auto addStages = [&](UsfEnv* env, int32_t delayOp, double decayShare, float sustainLevel, double releaseShare) {
        auto seconds = [&](int32_t op) { return timecentsToSeconds(sum(op)); };
        auto keyed = [&](int32_t op) { return timecentsToSeconds(sum(op) + sum(op + 4) * keyFromMiddle); };
        const double attack = seconds(delayOp + 1);
        const bool shortAttack = attack < kShortestAttack;
        const double step = delayOp == kGenModEnvDelay && shortAttack ? attack / 2 : 0.0;
        env->addStage(kUsfStageDelay, 0, float((seconds(delayOp) + step) * 1000));
        if (delayOp == kGenVolEnvDelay && shortAttack && seconds(delayOp) >= kShortestDelay)
            // The model starts an attack this short at full at once: after a
            // delay, while the sample already plays, that is a step in the
            // middle of it, a click. The rise runs as a second delay, which
            // the model keeps as short as the file has it.
            env->addStage(kUsfStageDelay, 0, float(attack * 1000));
        else
            env->addStage(kUsfStageAttack, 0, float((attack - 2 * step) * 1000));
        env->addStage(kUsfStageHold, 1, float((keyed(delayOp + 2) + step) * 1000));
        env->addStage(kUsfStageDecay, 1, float(keyed(delayOp + 3) * decayShare * 1000));
        env->addStage(kUsfStageRelease, sustainLevel, float(seconds(delayOp + 5) * releaseShare * 1000));
    };
    if (given(kGenVolEnvDelay, kGenKeyToVolEnvDecay)) {
        // The decay's time is that of the whole fall; it reaches the sustain
        // sooner. The conversion runs it straight in dB.
        const double sustain = std::clamp(sum(kGenVolEnvSustain), 0, 1000) / 1000.0;
        addStages(zone->newEnvelope(kUsfEnvSoundFont, 0), kGenVolEnvDelay, sustain,
                  float(std::pow(10.0, -sustain * kEnvelopeDecibels / 20.0)), kReleaseShare);
        zone->setAmpEnvelopeDepth(0.8f);
    }

    // The filter: a resonant low-pass; Q is the height of its peak in cB.
    const int32_t toPitch = sum(kGenModEnvToPitch);
    double control = 1.0;
    if (filtered) {
        const double hz = 8.176 * std::exp2(cutoff / 1200.0);
        const double peak = std::pow(10.0, (std::clamp(sum(kGenFilterQ), 0, kHighestQ) / 10.0 - 3.01) / 20.0);
        // The filter's damping (1 - r)^4 times 2 is the inverse of its Q.
        const double resonance = std::clamp(1.0 - std::pow(0.5 / peak, 0.25), 0.0, 1.0);
        zone->setFilter(1, 12, float(hz), float(resonance), true);
        control = std::cbrt(std::min(hz, 18000.0) / 18000.0);
        // The cutoff control c gives 18000 c³ Hz; the velocity takes
        // d (1 - v) / c from it, here so that velocity 0 lowers it 2400 cents.
        zone->setFilterVelocity(float(control * control * (1.0 - std::exp2(-2400.0 / 3600.0))));
    }
    // The modulation envelope runs with the standard's default times when
    // the zone gives none of its own.
    if (toPitch != 0 || (filtered && toFilter != 0)) {
        const int32_t sustain = std::clamp(sum(kGenModEnvSustain), 0, 1000);
        // The decay falls the whole way in its time, so it reaches the sustain sooner.
        addStages(zone->newEnvelope(kUsfEnvSoundFont, 1), kGenModEnvDelay, sustain / 1000.0,
                  float(1.0 - sustain / 1000.0), 1.0);
        if (filtered && toFilter != 0)
            zone->setFilterEnvelopeDepth(float(std::min(control * std::exp2(toFilter / 3600.0), 1.0) - control));
        if (toPitch != 0)
            zone->setPitchEnvelopeDepth(toPitch);
    }

    // Notes of one exclusive class (a hi-hat's open and closed sounds) end one another.
    const int32_t exclusiveClass = acc.value(kGenExclusiveClass);
    if (exclusiveClass > 0 && program)
        zone->setGroup(program->groupWithId(exclusiveClass, 1));
}

int32_t UsfImportSf2::loadProgram(int32_t position, UsfBank* bank)
{
    if (!bank)
        return kUsfErrNotFound;
    if (openResult != kUsfOk)
        return openResult;
    if (position < 0 || position >= presets.getCount())
        return kUsfErrNotFound;
    beginChunks(false);
    if (!readNextChunk(0) || !isChunk("RIFF", "sfbk"))
        return kUsfErrInvalid;
    const char* path = getCurrentFile();
    UsfFolder* folder = bank->findFolder(path);
    if (!folder)
        folder = bank->newFolder(path, this);
    UsfProg* program = bank->newProgram(nullptr);
    // Zones find their header's sample at once, not by a walk of the folder each.
    folderSamples.assign(size_t(headers.getCount()), nullptr);
    if (samplePeaks.size() != size_t(headers.getCount()))
        samplePeaks.assign(size_t(headers.getCount()), -1.0f);
    folderNames.clear();
    for (UsfNode* c = folder->getFirstChild(); c; c = c->getNext()) {
        auto* sample = static_cast<UsfSamp*>(c);
        if (sample->sourceId < folderSamples.size() && !folderSamples[sample->sourceId])
            folderSamples[sample->sourceId] = sample;
        if (sample->getName())
            folderNames.insert(sample->getName());
    }

    bool inPdta = false;
    while (!inPdta && readNextChunk(1))
        inPdta = isChunk("LIST", "pdta");
    if (!inPdta)
        return kUsfOk;

    std::vector<PresetZone> zones;
    // What each preset zone adds to its instrument's zones, by zone.
    std::vector<Accumulator> presetValues;
    uint32_t bagFirst = 0, bagEnd = 0;
    bool havePresetBags = false;
    std::unique_ptr<UsfProg> global;
    Accumulator globalValues;
    auto withInstrument = [&zones]() {
        std::vector<PresetZone*> out;
        for (PresetZone& z : zones)
            if (z.child)
                out.push_back(&z);
        return out;
    };
    while (readNextChunk(2)) {
        const uint32_t size = getChunkSize();
        if (isChunk("phdr", nullptr)) {
            if (uint64_t(position) + 1 >= size / kPresetRecord)
                continue;
            skipBytes(int64_t(kPresetRecord) * position);
            char name[21];
            uint16_t numbers[3];
            uint16_t nextBag;
            if (!readText(name, 20) || !readItems(numbers, 2, 3))
                continue;
            cleanName(name);
            program->setName(name);
            skipBytes(kPresetRecord - 26 + 24);
            if (!readItems(&nextBag, 2, 1))
                continue;
            bagFirst = numbers[2];
            bagEnd = nextBag;
            havePresetBags = true;
        } else if (isChunk("pbag", nullptr)) {
            // A bag range reads one bag past its end; it must lie in the list.
            if (!havePresetBags || bagFirst > bagEnd || bagEnd >= size / kBagRecord)
                continue;
            skipBytes(int64_t(kBagRecord) * bagFirst);
            uint16_t bag[2];
            if (!readItems(bag, 2, 2))
                continue;
            uint32_t genFirst = bag[0];
            for (uint32_t b = bagFirst; b < bagEnd; ++b) {
                if (!readItems(bag, 2, 2))
                    break;
                PresetZone zone;
                zone.genFirst = genFirst;
                zone.genEnd = bag[0];
                zones.push_back(zone);
                genFirst = bag[0];
            }
        } else if (isChunk("pgen", nullptr)) {
            const uint32_t generators = size / kGeneratorRecord;
            presetValues.resize(zones.size());
            for (size_t k = 0; k < zones.size(); ++k) {
                PresetZone& z = zones[k];
                auto node = std::make_unique<UsfProg>();
                if (global)
                    node->copyFrom(*global);
                // A preset zone's own generators replace its global zone's.
                Accumulator acc = globalValues;
                acc.keyLow = acc.keyHigh = acc.velocityLow = acc.velocityHigh = 0;
                bool dropped;
                applyGenerators(acc, z.genFirst, z.genEnd, generators, folder, nullptr, false, &z, dropped);
                const std::string which = "zone " + std::to_string(k + 1) + " of the preset";
                for (const std::string& note : generatorNotes)
                    program->leaveOut(which + ": " + note);
                if (zoneBroken)
                    continue;
                // Only the first zone can be the preset's global one.
                if (z.instrument == 0xFFFF && k > 0) {
                    program->leaveOut(which + " names no instrument, so it is left out");
                    continue;
                }
                if (acc.keyHigh != 0)
                    node->setKeyRange(acc.keyLow, acc.keyHigh);
                if (acc.velocityHigh != 0)
                    node->setVelocityRange(acc.velocityLow, acc.velocityHigh);
                if (z.instrument == 0xFFFF) {
                    global = std::move(node);
                    globalValues = acc;
                } else {
                    presetValues[k] = acc;
                    z.child = node.release();
                    program->appendChild(z.child);
                }
            }
            global.reset();
        } else if (isChunk("inst", nullptr)) {
            const uint32_t instruments = size / kInstrumentRecord;
            for (PresetZone* z : withInstrument()) {
                // The terminal record closes the last instrument's bag range;
                // a zone naming no real instrument plays nothing.
                if (z->instrument + 1 >= instruments) {
                    delete z->child;
                    z->child = nullptr;
                    continue;
                }
                seekChunkData();
                skipBytes(int64_t(kInstrumentRecord) * z->instrument);
                char name[21];
                uint16_t bag, nextBag;
                if (!readText(name, 20) || !readItems(&bag, 2, 1))
                    continue;
                cleanName(name);
                z->child->setName(name);
                skipBytes(kInstrumentRecord - 2);
                if (!readItems(&nextBag, 2, 1))
                    continue;
                z->zoneFirst = bag;
                z->zoneEnd = nextBag;
            }
        } else if (isChunk("ibag", nullptr)) {
            const uint32_t bags = size / kBagRecord;
            for (PresetZone* z : withInstrument()) {
                if (z->zoneFirst > z->zoneEnd || z->zoneEnd >= bags)
                    continue;
                seekChunkData();
                skipBytes(int64_t(kBagRecord) * z->zoneFirst);
                uint16_t bag[2];
                if (!readItems(bag, 2, 2))
                    continue;
                uint32_t genFirst = bag[0];
                for (uint32_t b = z->zoneFirst; b < z->zoneEnd; ++b) {
                    if (!readItems(bag, 2, 2))
                        break;
                    z->zones.push_back(InstrumentZone{genFirst, bag[0]});
                    genFirst = bag[0];
                }
            }
        } else if (isChunk("igen", nullptr)) {
            const uint32_t generators = size / kGeneratorRecord;
            for (PresetZone* z : withInstrument()) {
                UsfProg* parent = z->child;
                const Accumulator& preset = presetValues[size_t(z - zones.data())];
                Accumulator defaults;
                UsfProg* previous = nullptr;
                int32_t zoneNumber = 0;
                for (const InstrumentZone& iz : z->zones) {
                    ++zoneNumber;
                    Accumulator acc = defaults;
                    acc.sample = nullptr;
                    acc.missingSample = -1;
                    bool dropped;
                    applyGenerators(acc, iz.genFirst, iz.genEnd, generators, folder, parent, true, nullptr, dropped);
                    const std::string which = "zone " + std::to_string(zoneNumber) + " of instrument \"" +
                                              std::string(parent->getName() ? parent->getName() : "") + "\"";
                    for (const std::string& note : generatorNotes)
                        program->leaveOut(which + ": " + note);
                    if (dropped || zoneBroken)
                        continue;
                    if (acc.missingSample >= 0) {
                        // A zone naming a sample the file lacks is lost, not
                        // the instrument's global zone.
                        const std::string why = which + " names sample " + std::to_string(acc.missingSample) +
                                                ", past the " + std::to_string(headers.getCount()) +
                                                " samples the file holds";
                        program->leaveOut(why);
                        continue;
                    }
                    if (!acc.sample) {
                        // Only the first zone can be the instrument's global one.
                        if (zoneNumber == 1)
                            defaults = acc;
                        else
                            program->leaveOut(which + " names no sample, so it is left out");
                        continue;
                    }
                    // A header reaching past the sample data would play what follows it.
                    if (const t_samp* h = headers.getRecord(int32_t(acc.sample->sourceId));
                        !h || h->end > sampleDataFrames || h->start > h->end) {
                        const char* sampleName = acc.sample->getName() ? acc.sample->getName() : "";
                        trace("zone of sample %s skipped: beyond the sample data", sampleName);
                        const std::string why =
                            "sample \"" + std::string(sampleName) + "\" lies beyond the file's sample data";
                        program->leaveOut(why);
                        continue;
                    }
                    UsfVoice* before = previous ? previous->getVoice() : nullptr;
                    UsfSamp* partner = before ? before->getSample(0) : nullptr;
                    if (partner && acc.sample->sourceAux == partner->sourceId) {
                        before->addSample(acc.sample);
                        previous->setPan(0.0f);
                        previous = nullptr; // a pair takes no third sample
                        continue;
                    }
                    if (!isUsfWritableRate(acc.sample->sampleRate)) {
                        trace("zone of sample %s skipped: rate %u Hz", acc.sample->getName(), acc.sample->sampleRate);
                        const std::string why = usfRateRefusal(acc.sample->getName(), acc.sample->sampleRate);
                        program->leaveOut(why);
                        continue;
                    }
                    // A loop that starts after its end is left out; the zone plays unlooped.
                    const int32_t modes = acc.value(kGenSampleModes);
                    if (const t_samp* h = headers.getRecord(int32_t(acc.sample->sourceId));
                        (modes == 1 || modes == 3) && h && uint64_t(h->loopStart) > uint64_t(h->loopEnd) + 1) {
                        const std::string name =
                            "\"" + std::string(acc.sample->getName() ? acc.sample->getName() : "") + "\"";
                        auto& loops = program->droppedLoops;
                        if (std::find(loops.begin(), loops.end(), name) == loops.end())
                            loops.push_back(name);
                    }
                    UsfProg* node = parent->newChild(nullptr);
                    applyZone(acc, preset, program, node);
                    previous = node;
                }
            }
            break;
        }
    }
    sizeExclusiveClasses(program);
    return kUsfOk;
}

void UsfImportSf2::sizeExclusiveClasses(UsfProg* program)
{
    // A note of an exclusive class ends the notes played before it, not its
    // own layers. Each layer of a class (zones that one key and velocity
    // start together) gets a group of one voice of its own, so a note's
    // first layer ends the last note's first layer, its second the second.
    struct Rect
    {
        int32_t keyLow, keyHigh, velocityLow, velocityHigh;
        bool meets(const Rect& o) const
        {
            return keyLow <= o.keyHigh && o.keyLow <= keyHigh && velocityLow <= o.velocityHigh &&
                   o.velocityLow <= velocityHigh;
        }
    };
    std::vector<UsfGroup*> classes;
    for (int32_t g = 0; g < program->getGroupCount(); ++g)
        classes.push_back(program->getGroupAt(g));
    bool used[UsfImportContext::kGroupMapSize] = {};
    for (UsfGroup* group : classes)
        if (group->getId() >= 0 && group->getId() < UsfImportContext::kGroupMapSize)
            used[group->getId()] = true;
    int32_t nextFree = UsfImportContext::kGroupMapSize - 1;
    for (UsfGroup* group : classes) {
        std::vector<std::vector<Rect>> layers;
        std::vector<UsfGroup*> layerGroups;
        for (UsfProg* zone = program->nextLeaf(nullptr); zone; zone = program->nextLeaf(zone)) {
            if (zone->getGroup() != group)
                continue;
            Rect r{};
            zone->getKeyRange(r.keyLow, r.keyHigh);
            zone->getVelocityRange(r.velocityLow, r.velocityHigh);
            size_t layer = 0;
            while (layer < layers.size() &&
                   std::any_of(layers[layer].begin(), layers[layer].end(), [&](const Rect& o) { return o.meets(r); }))
                ++layer;
            if (layer == layers.size()) {
                while (layer > 0 && nextFree >= 0 && used[nextFree])
                    --nextFree;
                // Past the ids a program can tell apart the layers share the last group.
                UsfGroup* target = group;
                if (layer > 0 && nextFree >= 0) {
                    used[nextFree] = true;
                    target = program->groupWithId(nextFree, 1);
                } else if (layer > 0) {
                    target = layerGroups.back();
                }
                layers.emplace_back();
                layerGroups.push_back(target);
            }
            layers[layer].push_back(r);
            zone->setGroup(layerGroups[layer]);
        }
    }
}
