/*
 * Reads GigaSampler and DLS files, both RIFF collections, in two passes. Opening walks the chunks
 * once and records the named instruments, the waves' positions and the pool table, and it settles
 * the result that later calls test. Loading a program walks the file again to the wanted
 * instrument and builds one node per region with a zone per dimension region, or a single zone for
 * a plain DLS region. Zones refer to waves by their position in the pool, which also indexes the
 * sample records, wave offsets and damage notes. What cannot be played is left out with a reason
 * kept on the program, and lengths, key switches and default velocity responses are filled in once
 * the regions are built.
 */
#include "sampler/import/UsfImportGig.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"

namespace {

// The furthest byte used is e[140 + vd]; with eight dimensions vd reaches 7, which is byte 147. A
// shorter chunk leaves the rest of the zeroed buffer as it is.
constexpr int32_t kEwaBytes = 148;

// A DLS instrument without a connection from velocity to attenuation plays
// the standard's default one: 96 dB down along the concave curve, which is
// 40 log10(v / 127) dB, the square of the velocity.
constexpr double kDefaultVelocityDecibels = 96.0;

// A connection of `decibels` along the concave curve lowers velocity v by
// (decibels / 96) 40 log10(v / 127) dB: the gain follows v to the power
// decibels / 48, the whole of it. One that raises soft notes, or none,
// leaves the zone without a velocity response.
void setVelocityConnection(UsfProg* zone, double decibels)
{
    // Written as a negated comparison so that NaN also takes this branch instead of reaching the
    // power below.
    if (!(decibels > 0.0)) {
        zone->setVelocitySensitivity(0.0f);
        return;
    }
    zone->setVelocitySensitivity(1.0f);
    // The default 96 dB gives power 2, and 48 dB gives power 1, a gain in proportion to velocity.
    zone->setVelocityPower(float(decibels / (kDefaultVelocityDecibels / 2.0)));
}

// The ids an INFO list holds; any other there is damage.
bool isInfoId(const char* id)
{
    // Four bytes are compared, so the id that is passed in needs no terminator.
    static const char* const ids[] = {"IARL", "IART", "ICMS", "ICMT", "ICOP", "ICRD", "ICRP", "IDIM",
                                      "IDPI", "IENG", "IGNR", "IKEY", "ILGT", "IMED", "INAM", "IPLT",
                                      "IPRD", "ISBJ", "ISFT", "ISHP", "ISRC", "ISRF", "ITCH"};
    for (const char* known : ids)
        if (std::memcmp(id, known, 4) == 0)
            return true;
    return false;
}

// Dimension types that are not controllers.
constexpr uint8_t kDimensionNone = 0;
// Types below 128 are controller numbers and go to the zone as they are; the types from here up
// each need their own handling.
constexpr uint8_t kDimensionChannel = 128;
constexpr uint8_t kDimensionLayer = 129;
constexpr uint8_t kDimensionVelocity = 130;
constexpr uint8_t kDimensionRelease = 132;
constexpr uint8_t kDimensionKeySwitch = 133;

// Little-endian and signed: FF FF gives -1. Callers that need the unsigned value cast the result
// back to uint16_t, which gives 65535.
int32_t get16(const uint8_t* b, int32_t at)
{
    return int16_t(uint16_t(b[at] | b[at + 1] << 8));
}

// The bytes are joined as unsigned, so a high top byte does not overflow a signed shift. The
// result is signed; sizes, counts and offsets that may pass 2^31 are cast back to uint32_t by the
// caller.
int32_t get32(const uint8_t* b, int32_t at)
{
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

int32_t clampGigKey(int32_t key)
{
    return std::clamp(key, 0, 127);
}

// Envelope and LFO times: 2 to the power v / 78643200 seconds, the smallest
// value standing for none.
float timeOf(int32_t v)
{
    // The value 0 is 1 second, 78643200 is 2 seconds and -78643200 half a second. Without the test
    // the smallest value would give a tiny time above zero instead of none.
    return v == INT32_MIN ? 0.0f : float(std::exp2(double(v) / 78643200.0));
}

// Turns the file's controller code into a controller number or one of the kUsfSource values, with
// -1 for no controller. The codes in the switch do not fit the arithmetic that follows it.
int32_t attenuationSource(uint8_t t)
{
    switch (t) {
    case 0: return -1;
    case 1: return kUsfSourceDamper;
    case 9: return 67;
    case 47: return kUsfSourceAftertouch;
    case 255: return kUsfSourceVelocity;
    default: break;
    }
    // Odd codes count upward through the controllers in use, and each step below jumps a gap in
    // their numbers. Code 7 gives 3 + 1 = 4, code 13 gives 6 + 1 - 1 + 6 = 12, and code 25 gives
    // 12 + 1 - 1 + 6 + 2 + 45 = 65. The steps add up, so their order does not matter but none can
    // be dropped alone.
    int32_t s = (t - 1) / 2;
    if (t > 5)
        s += 1;
    if (t > 7)
        s -= 1;
    if (t > 11)
        s += 6;
    if (t > 15)
        s += 2;
    if (t > 23)
        s += 45;
    if (t > 27)
        s += 13;
    if (t > 35)
        s += 7;
    return s;
}

// One LFO as decoded from a 3ewa chunk: depth applies at all times, while controlDepth is the part
// that source brings in. A source of -1 means that no controller is involved.
struct LfoSettings
{
    float rate = 0;
    float depth = 0;
    float controlDepth = 0;
    int32_t source = -1;
    bool freeRunning = false;
};

// The control byte's code k picks the controller; k 1 and 2 are controller only.
void decodeLfoControl(LfoSettings& lfo, uint8_t control, int32_t evenSource)
{
    // The low three bits choose: 0 is no controller, odd codes are the modulation wheel, and 2, 4
    // and 6 are the controller the caller names. Code 3 therefore keeps both the fixed depth and
    // the wheel's, while code 1 drops the fixed one.
    const int32_t k = control & 7;
    lfo.source = k == 0 ? -1 : (k & 1) ? kUsfSourceModWheel : evenSource;
    if (k == 1 || k == 2)
        lfo.depth = 0;
    // Without a controller a leftover control depth would make the LFO count as used when
    // modulations are created.
    if (lfo.source == -1)
        lfo.controlDepth = 0;
    lfo.freeRunning = (control & 0x40) != 0;
}

} // namespace

// Working state for one region while its chunks are read. readLink fills the dimensions and wave
// table, and readDimensionRegion uses them for each combination r and records velocity limits for
// the splits that follow.
struct UsfImportGig::Region
{
    UsfProg* node = nullptr;
    // Taken from the region header; it is where the first velocity split starts when no crossfade
    // sets the limits.
    int32_t velocityLow = 0;
    // Stays 0 until readLink has accepted the table, so it also bounds every later index r.
    int32_t count = 0;
    Dimension dimensions[kMaxDimensions];
    int32_t channelDimension = -1;
    int32_t velocityDimension = -1;
    // These are positions in dimensions, not controller numbers; channel, velocity and layer
    // dimensions are kept out of the list.
    int32_t controllers[kMaxDimensions] = {};
    int32_t controllerCount = 0;
    // Entries of the pool table, one per dimension region. They become wave numbers only through
    // waveOfCue.
    int32_t waves[kMaxDimensionRegions] = {};
    // The upper limit of each dimension region read so far; the next velocity split starts one
    // above the limit stored here.
    uint8_t velocityHigh[kMaxDimensionRegions] = {};
    // A plain region's own velocity connection, in dB at full scale (NaN: none).
    double velocityDecibels = std::nan("");
};

UsfImportGig::UsfImportGig(UsfData* data) : UsfImportAdv(data)
{
    setFormatInfo(kUsfFileGiga, "Giga files", 0);
    addFileExtension(".gig", kUsfFileGiga);
    addFileExtension(".dls", kUsfFileGiga);
    samples.unique = true;
}

UsfImportGig::~UsfImportGig()
{
    programs.clear();
    samples.clear();
}

const char* UsfImportGig::getProgramName(int32_t position)
{
    const char* name = programs.getName(position);
    // A position without a name gives an empty string, so the result is never null.
    return name ? name : "";
}

// The buffer must have room for kNameLimit characters and a terminator. A chunk that is empty or
// cannot be read leaves an empty name.
void UsfImportGig::readName(char* name)
{
    // Names are kept to their limit whatever the chunk claims.
    const int32_t length = int32_t(std::min<uint32_t>(getChunkSize(), kNameLimit));
    name[0] = 0;
    if (length <= 0 || !readText(name, length))
        name[0] = 0;
    for (char* p = name; *p; ++p) {
        const uint8_t c = uint8_t(*p);
        // 0xB4 is the acute accent in Latin-1, often typed for an apostrophe. The other bytes
        // above 0x7F become spaces, so what remains is plain ASCII.
        if (c == 0xB4)
            *p = '\'';
        else if (c >= 0x80)
            *p = ' ';
    }
}

// Leaves its answer in openResult, which loadProgram tests before it reads anything, and a
// readable reason in the open detail when the file is refused or lists no program.
int32_t UsfImportGig::openFile(const char* path)
{
    // The same object can open one file after another, so whatever the previous file left must go
    // first; stale wave positions or cues would point into the wrong file.
    programs.clear();
    samples.clear();
    samples.unique = true;
    cues.clear();
    wavePositions.clear();
    waveDamage.clear();
    listNotes.clear();
    cueBase = 0;
    version = 1;
    setFormatInfo(kUsfFileGiga, "GigaSampler 1", 0);
    // The result moves from cannot open to invalid and becomes good only once a wave pool with at
    // least one wave has been read. Every early exit in between thus returns the right error
    // without setting it.
    openResult = kUsfErrCannotOpen;
    if (!openDataFile(path, false))
        return openResult;
    // RIFF chunks start at even offsets, so an odd-sized chunk is followed by one byte that its
    // size does not count.
    setChunkPadding(true);
    openResult = kUsfErrInvalid;
    const int64_t fileSize = getDataSource() ? getDataSource()->getSize() : 0;
    if (!readNextChunk(0) || !isChunk("RIFF", "DLS ")) {
        noteCutHeader();
        return openResult;
    }
    // Kept now because the chunk queries speak of the chunk read last; after the loop the size of
    // the RIFF header could no longer be asked for.
    const int64_t claimed = int64_t(getChunkClaimedSize());
    // A list whose header claims more than the file holds was cut off there.
    auto cutShort = [&](const char* what) {
        const int64_t held = std::max<int64_t>(0, fileSize - getChunkDataStart());
        setOpenDetail("The " + std::string(what) + " claims " + std::to_string(getChunkClaimedSize()) +
                      " bytes, but the file holds only " + std::to_string(held) + " of them: the file was cut short.");
    };
    // One missing byte is tolerated. A chunk whose data starts at 100 and claims 50 bytes ends at
    // 150, so it passes in a file of 149 bytes and counts as cut in one of 148.
    auto beyondFile = [&] { return getChunkDataStart() + int64_t(getChunkClaimedSize()) > fileSize + 1; };
    int32_t instrument = 0;
    bool listed = false;
    // Stays -1 when the file has no count, so that a real count of 0 can still be compared with
    // the list.
    int64_t counted = -1;
    // What is damaged in the instrument list, and the instruments that
    // cannot be listed for want of a name.
    std::vector<std::string> listDamage;
    // Held apart from listDamage because a missing name is reported only when something else shows
    // the list to be damaged.
    std::vector<int32_t> nameless;
    // The argument is the nesting level: 1 is the chunks directly inside the RIFF, 2 the entries
    // of a list there, and so on down.
    while (readNextChunk(1)) {
        if (isChunk("colh", nullptr)) {
            uint32_t n = 0;
            if (readItems(&n, 4, 1))
                counted = n;
        } else if (isChunk("vers", nullptr)) {
            uint16_t words[2];
            if (readItems(words, 2, 2)) {
                // The second 16-bit word holds the major number: the bytes 00 00 03 00 give 3. It
                // later decides how many dimensions a region link has and where velocity limits
                // are found.
                version = words[1];
                if (version == 2)
                    setFormatInfo(kUsfFileGiga, "GigaStudio 2", 2000);
                else if (version == 3)
                    setFormatInfo(kUsfFileGiga, "GigaStudio 3", 3000);
            }
        } else if (isChunk("ptbl", nullptr)) {
            // Stopping here leaves openResult invalid and the detail set, so the more general
            // messages after the loop are not used.
            if (beyondFile()) {
                cutShort("pool table");
                break;
            }
            uint32_t head[2] = {0, 0};
            if (!readItems(head, 4, 2))
                continue;
            // The table's size field counts its own header; no more cues
            // than the chunk holds.
            const uint64_t room = getChunkSize() > head[0] ? (getChunkSize() - head[0]) / 4 : 0;
            // A chunk of 48 bytes with an 8-byte header has room for 10 cues, so a claimed count
            // of 500 becomes 10. The limit of 2^20 keeps a damaged count from asking for a huge
            // table.
            const uint32_t count = uint32_t(std::min<uint64_t>(head[1], std::min<uint64_t>(room, 1u << 20)));
            // Eight bytes of the header have been read already; a longer header is stepped over so
            // that the cues start at the right place.
            if (head[0] > 8)
                skipBytes(int64_t(head[0]) - 8);
            cues.resize(count);
            // A table read in part is dropped whole. With no cues waveOfCue takes a region's index
            // as the wave number itself.
            if (count && !readItems(cues.data(), 4, int32_t(count)))
                cues.clear();
        } else if (isChunk("LIST", "lins")) {
            listed = true;
            if (beyondFile()) {
                cutShort("instrument list");
                break;
            }
            while (readNextChunk(2)) {
                if (!isChunk("LIST", "ins ")) {
                    // The id and size of a chunk take the eight bytes before its data, so this is
                    // the place where the chunk begins. Such a chunk does not advance the
                    // instrument number, and loadProgram skips it in the same way.
                    listDamage.push_back("the chunk of the instrument list at byte " +
                                         std::to_string(getChunkDataStart() - 8) + " is damaged");
                    continue;
                }
                char name[kNameLimit + 1] = {};
                bool infoDamaged = false;
                while (readNextChunk(3)) {
                    if (!isChunk("LIST", "INFO") || !readNextChunk(4))
                        continue;
                    if (isChunk("INAM", nullptr))
                        readName(name);
                    else
                        infoDamaged = !isInfoId(getChunkId());
                }
                cleanName(name);
                // The stored number is the place in the file's list, not in programs. With three
                // instruments of which the second has no name, programs holds numbers 0 and 2.
                if (name[0])
                    programs.add(name, t_prog{instrument});
                else if (infoDamaged)
                    listDamage.push_back("the name of instrument " + std::to_string(instrument + 1) +
                                         " of the list is damaged, so it cannot be listed");
                else
                    nameless.push_back(instrument);
                // Nameless instruments count too, since loadProgram counts each instrument list it
                // passes to find the wanted one.
                ++instrument;
            }

        } else if (isChunk("LIST", "wvpl")) {
            // A pool cut short (a download or copy that stopped) loses the
            // waves past the cut and shortens the one it falls in: the
            // instrument would import with silent keys and a wave played
            // short, so the file is refused, naming what was lost. A
            // missing last pad byte loses nothing.
            const int64_t poolStart = getChunkDataStart();
            // Read before the loop moves on to the waves, because the refusal below needs the
            // pool's own claim.
            const uint32_t poolClaimed = getChunkClaimedSize();
            const bool poolCut = beyondFile();
            std::vector<std::string> cut;
            while (readNextChunk(2)) {
                if (!isChunk("LIST", "wave"))
                    continue;
                t_smpl record{};
                // Every wave starts nameless: one without a name of its own
                // is "untitled", never the name read before it.
                char name[kNameLimit + 1] = {};
                // wavePositions, waveDamage and samples grow by one entry per wave, in this order
                // of the file. A wave number is an index into all three, so none may skip a wave.
                wavePositions.push_back(getChunkDataStart());
                // Asked before readWave, which moves on to the chunks inside the wave.
                const bool waveCut = beyondFile();
                // The empty entry must exist before readWave runs, as that writes a damage note
                // into the last one.
                waveDamage.emplace_back();
                readWave(record, name);
                if (waveCut)
                    cut.push_back(name[0] ? name : "untitled");
                // Added last, once readWave has filled both the record and the name.
                samples.add(name, record);
            }
            if (poolCut)
                return refuseCutPool(poolClaimed, std::max<int64_t>(0, fileSize - poolStart), cut);
            // Needs the cues and the positions of all waves, so it has to wait until the pool has
            // been read to its end.
            findCueBase();
            openResult = samples.getCount() > 0 ? kUsfOk : kUsfErrUnsupported;
            // Writers put the collection's count of instruments before the
            // list or after the pool.
            while (counted < 0 && readNextChunk(1)) {
                uint32_t n = 0;
                if (isChunk("colh", nullptr) && readItems(&n, 4, 1))
                    counted = n;
            }
            // With 12 counted and 11 lists found, the mismatch goes to the front, ahead of the
            // single damages. A file without a list or without a count is not compared.
            if (listed && counted >= 0 && counted != instrument)
                listDamage.insert(listDamage.begin(), "the file counts " + std::to_string(counted) +
                                                          " instruments, its instrument list holds " +
                                                          std::to_string(instrument));
            // A nameless instrument of a sound list is the writer's choice;
            // in a damaged one it is most likely the damage.
            if (!listDamage.empty())
                for (int32_t n : nameless)
                    listDamage.push_back("instrument " + std::to_string(n + 1) +
                                         " of the list has no name it could be listed by");
            // Every program loaded from the file tells what its damaged
            // list left out, since no other program of it is there to.
            listNotes.clear();
            for (const std::string& what : listDamage)
                listNotes.push_back("the file is damaged: " + what);
            // Without a wave no instrument could sound, so none is listed.
            if (openResult != kUsfOk) {
                programs.clear();
            } else if (programs.getCount() == 0) {
                // Its waves can still be read; the browser, which lists
                // programs, says why it lists none.
                std::string why = "The file holds " + std::to_string(samples.getCount()) +
                                  (samples.getCount() == 1 ? " wave" : " waves") + " but no instrument that could be read: " +
                                  (listed ? "its instrument list is damaged." : "it has no instrument list.");
                // The notes begin in lower case because they follow a colon elsewhere; here each
                // becomes a sentence of its own. The cast to uint8_t keeps toupper from being
                // given a negative value.
                for (const std::string& what : listDamage)
                    why += " " + std::string(1, char(std::toupper(uint8_t(what[0])))) + what.substr(1) + ".";
                setOpenDetail(why);
            }
            return openResult;
        }
    }
    // Reached when no wave pool was found. The size in a RIFF header leaves out the header's own 8
    // bytes, so a claim of 1000 means a file of 1008. A detail set earlier by cutShort is more
    // exact and is kept.
    if (getOpenDetail().empty() && claimed + 8 > fileSize + 1)
        setOpenDetail("The file's header claims " + std::to_string(claimed + 8) + " bytes, but the file holds only " +
                      std::to_string(fileSize) + " of them: it was cut short before its wave pool.");
    else if (getOpenDetail().empty())
        setOpenDetail("The file has no wave pool: it is damaged.");
    // Instruments found before the failure are dropped, so a refused file lists no programs.
    programs.clear();
    return openResult;
}

// Builds the message from the waves that were cut and the number that is absent altogether, then
// empties the lists so that nothing of the file can be loaded.
int32_t UsfImportGig::refuseCutPool(uint32_t claimed, int64_t held, const std::vector<std::string>& cut)
{
    // Waves the cut fell before are not in the file at all; the pool's
    // table of cues still counts them.
    const size_t read = size_t(samples.getCount());
    // With 10 cues in the table and 7 waves read, 3 more are missing. The comparison comes first
    // because the difference of two unsigned sizes would wrap if there were fewer cues than waves.
    const size_t missing = cues.size() > read ? cues.size() - read : 0;
    std::string why = "The wave pool claims " + std::to_string(claimed) + " bytes, but the file holds only " +
                      std::to_string(held) + " of them: the file is damaged.";
    if (!cut.empty() || missing) {
        why += " Lost or cut short:";
        for (size_t i = 0; i < cut.size(); ++i)
            why += (i ? ", \"" : " \"") + cut[i] + "\"";
        if (missing)
            why += (cut.empty() ? " " : " and ") + std::to_string(missing) + (missing == 1 ? " more wave" : " more waves");
        why += ".";
    }
    // The text is used here before it is moved into the open detail below.
    trace("refused: %s", why.c_str());
    programs.clear();
    samples.clear();
    cues.clear();
    wavePositions.clear();
    setOpenDetail(std::move(why));
    openResult = kUsfErrInvalid;
    return openResult;
}

// Collects one wave's format, tuning, loop and data position in whatever order its chunks come.
// The frame count is worked out at the end, since the format may follow the data.
void UsfImportGig::readWave(t_smpl& record, char* name)
{
    // Minus one marks that no data chunk was met; a size of 0 is a real, empty one.
    int64_t dataSize = -1;
    int64_t dataClaimed = -1;
    // Taken before the loop, while the wave list is still the current chunk. It bounds the search
    // for chunks that an oversized data chunk has swallowed.
    const int64_t waveEnd = getChunkEnd();
    while (readNextChunk(3)) {
        if (isChunk("fmt ", nullptr)) {
            // Zeroed first, so a short chunk gives 0 for the fields it lacks, and a wave with 0
            // channels is later refused with a reason.
            uint8_t f[16] = {};
            readItems(f, 1, int32_t(std::min<uint32_t>(getChunkSize(), sizeof f)));
            record.channels = uint16_t(get16(f, 2));
            record.sampleRate = get32(f, 4);
            record.bitsPerSample = uint16_t(get16(f, 14));
        } else if (isChunk("smpl", nullptr)) {
            uint8_t s[52] = {};
            readItems(s, 1, int32_t(std::min<uint32_t>(getChunkSize(), sizeof s)));
            const uint32_t unity = uint32_t(get32(s, 12));
            if (unity < 127)
                record.rootKey = int32_t(unity);
            // The field is a fraction of a semitone in units of 2^-32: 0x80000000 gives 50 cents.
            // The product needs 64 bits.
            record.fineTune = int32_t(uint64_t(uint32_t(get32(s, 16))) * 100 >> 32);
            // The loop count. The first loop's start and end follow at bytes 44 and 48, and the
            // end is the last frame played.
            if (get32(s, 28) != 0) {
                record.loopStart = get32(s, 44);
                record.loopEnd = get32(s, 48);
            }
        } else if (isChunk("wsmp", nullptr)) {
            // A DLS wave's own sample settings.
            uint8_t w[kSamplerBytes] = {};
            readSampler(w);
            // The unsigned comparison also turns away negative keys: FF FF is 65535 here, not -1,
            // and the root key stays as it was.
            if (uint16_t(get16(w, 4)) < 128)
                record.rootKey = get16(w, 4);
            record.fineTune = get16(w, 6);
            // DLS stores a length where the smpl chunk stores an end: start 100 and length 50 give
            // a last frame of 149. A length of 0 sets no loop.
            if (uint32_t(get32(w, 16)) > 0 && get32(w, 32) > 0) {
                // Start and length are the file's: their sum can pass what
                // a frame index holds, and is cut to the wave when used.
                const int64_t start = uint32_t(get32(w, 28));
                const int64_t end = start + get32(w, 32) - 1;
                record.loopStart = int32_t(std::min<int64_t>(start, INT32_MAX));
                record.loopEnd = int32_t(std::min<int64_t>(end, INT32_MAX));
            }
        } else if (isChunk("LIST", "INFO")) {
            if (readNextChunk(4) && isChunk("INAM", nullptr)) {
                readName(name);
                cleanName(name);
            }
        } else if (isChunk("data", nullptr)) {
            record.dataPosition = int32_t(std::min<int64_t>(getChunkDataStart(), INT32_MAX));
            dataSize = getChunkSize();
            // The pad byte of an odd size may be missing at the wave's end.
            if (int64_t(getChunkClaimedSize()) > dataSize + 1)
                dataClaimed = getChunkClaimedSize();
        } else if (isChunk("ewav", nullptr)) {
            uint8_t e[16] = {};
            // The block size lies in bytes 8 to 11, so a shorter chunk cannot hold it. A negative
            // value becomes 0, which marks plain frames.
            if (getChunkSize() >= 12 && readItems(e, 1, int32_t(std::min<uint32_t>(getChunkSize(), sizeof e)))) {
                record.framesPerBlock = std::max(get32(e, 8), 0);
                // Without a block size the frames are plain.
            }
        }
    }
    // Must run before the damage note is written, because it may find the name that the note
    // quotes.
    if (dataClaimed >= 0) {
        // The data ran over the chunks after it; the wave's frames are lost.
        recoverWaveTail(record.dataPosition, waveEnd, record, name);
        waveDamage.back() = "wave \"" + std::string(name[0] ? name : "untitled") + "\": its data claims " +
                            std::to_string(dataClaimed) + " bytes, but its wave holds only " + std::to_string(dataSize) +
                            ": the file is damaged";
    }
    // The length is the data's whatever order the chunks come in; a
    // compressed wave's is computed on first use.
    const int64_t frameBytes = int64_t(record.bitsPerSample) * record.channels / 8;
    // A frame of 2 channels at 16 bits takes 4 bytes, so 4000 bytes are 1000 frames. Without a
    // format frameBytes is 0, which the test keeps out of the division.
    if (dataSize >= 0 && frameBytes > 0 && record.framesPerBlock == 0)
        record.length = int32_t(std::min<int64_t>(dataSize / frameBytes, INT32_MAX));
}

// Searches the end of a wave byte by byte for the name and format chunks that a too large data
// size has hidden. It fills only what is still missing; values read the regular way stay.
void UsfImportGig::recoverWaveTail(int64_t from, int64_t end, t_smpl& record, char* name)
{
    constexpr int64_t kTail = 4096;
    const int64_t start = std::max(from, end - kTail);
    // Both bounds come from the file, so a start past the end is taken as an empty tail rather
    // than a negative size.
    std::vector<uint8_t> tail(size_t(std::max<int64_t>(0, end - start)));
    if (tail.size() < 12 || !readItemsAt(start, tail.data(), 1, int32_t(tail.size())))
        return;
    const auto n = int64_t(tail.size());
    // Each step needs 8 bytes for an id and a size. The two cases below check for the further
    // bytes they read.
    for (int64_t i = 0; i + 8 <= n; ++i) {
        const uint8_t* at = tail.data() + i;
        const int64_t size = uint32_t(get32(at, 4));
        if (!name[0] && i + 20 <= n && std::memcmp(at, "LIST", 4) == 0 && std::memcmp(at + 8, "INFO", 4) == 0 &&
            std::memcmp(at + 12, "INAM", 4) == 0) {
            // The list's header takes 12 bytes and the name chunk's header 8, so the text starts
            // at byte 20. Its length is held to what it claims, what the tail still has and what
            // the name buffer takes.
            const int64_t length = std::min<int64_t>({uint32_t(get32(at, 16)), n - i - 20, kNameLimit});
            std::memcpy(name, at + 20, size_t(std::max<int64_t>(length, 0)));
            name[std::max<int64_t>(length, 0)] = 0;
            for (char* p = name; *p; ++p)
                if (uint8_t(*p) >= 0x80)
                    *p = ' ';
            cleanName(name);
        } else if (record.channels == 0 && std::memcmp(at, "fmt ", 4) == 0 && size >= 16 && size <= 40 &&
                   i + 8 + 16 <= n) {
            // Offsets count from the chunk's id, 8 bytes before its data. The size limits of 16 to
            // 40 in the condition make it unlikely that sample bytes spelling the id are taken for
            // a format.
            record.channels = uint16_t(get16(at, 10));
            record.sampleRate = get32(at, 12);
            record.bitsPerSample = uint16_t(get16(at, 22));
        }
    }
}

// Counts the frames of a compressed wave by stepping from block to block and reading just the mode
// bytes. Returns 0 when the wave cannot be measured.
int32_t UsfImportGig::compressedLength(const t_smpl& record)
{
    // Each block: one mode byte per channel, a value and a difference of
    // 2 bytes each per packed channel, then the frames, 1 byte per packed
    // and 2 per plain channel.
    const int32_t c = record.channels;
    // The data position must be at least 4 because the chunk's size field is read from the four
    // bytes in front of it.
    if (c < 1 || c > 2 || record.framesPerBlock <= 0 || record.dataPosition < 4)
        return 0;
    uint32_t size = 0;
    // This read also brings the file position to the first block, from where the loop reads on.
    if (!readItemsAt(record.dataPosition - 4, &size, 4, 1))
        return 0;
    const int64_t fileSize = getDataSource() ? getDataSource()->getSize() : 0;
    // A size that claims more than the file holds is cut to the bytes that are there.
    int64_t left = std::min<int64_t>(size, std::max<int64_t>(fileSize - record.dataPosition, 0));
    int64_t length = 0;
    while (left > 0) {
        uint8_t modes[2] = {0, 0};
        if (!readItems(modes, 1, c))
            break;
        // At least one byte is taken off in every round, so the loop ends even when a block has no
        // frames.
        left -= c;
        const int32_t k = (modes[0] ? 1 : 0) + (c > 1 && modes[1] ? 1 : 0);
        if (k) {
            left -= 4 * k;
            skipBytes(4 * k);
        }
        // A stereo frame takes 4 bytes plain, 3 with one packed channel and 2 with both. With both
        // packed and 256 frames a block, a block is 2 + 8 + 512 bytes.
        const int64_t perFrame = 2 * c - k;
        // The last block may be short: with 100 bytes left at 2 bytes a frame it adds 50 frames.
        const int64_t n = left > 0 ? std::min<int64_t>(perFrame * record.framesPerBlock, left) : 0;
        skipBytes(n);
        left -= n;
        length += n / perFrame;
    }
    return int32_t(std::min<int64_t>(length, INT32_MAX));
}

// Copies a wave's record into a sample. The length of a compressed wave and the corrected loop end
// are written back to the record, so later calls find them ready.
bool UsfImportGig::fillSampleInfo(int32_t position, UsfSamp* sample)
{
    t_smpl* record = samples.getRecord(position);
    if (!record || !sample)
        return false;
    // Measuring walks through the whole wave, so it waits until the wave is asked for and is done
    // once if it finds frames.
    if (record->length == 0 && record->channels != 0 && record->framesPerBlock > 0)
        record->length = compressedLength(*record);
    // Compared as unsigned, so a negative end is also moved to the last frame. With a length of 0
    // the end becomes 0, which the test below takes as no loop.
    if (uint32_t(record->loopEnd) >= uint32_t(record->length))
        record->loopEnd = record->length > 0 ? record->length - 1 : 0;
    sample->setName(samples.getName(position));
    // The position is how newSampleStream and loadProgram find the record again from the sample
    // alone.
    sample->sourceId = uint32_t(position);
    sample->sourceOffset = uint32_t(record->dataPosition);
    sample->bitsPerSample = uint16_t(record->bitsPerSample);
    sample->channels = uint16_t(record->channels);
    sample->sampleRate = uint32_t(record->sampleRate);
    sample->setRootKey(record->rootKey);
    sample->setTune(record->fineTune, 0);
    sample->setRange(uint32_t(record->length), 0, 0);
    if (record->loopEnd != 0) {
        sample->setLoop(uint32_t(record->loopStart), uint32_t(record->loopEnd));
        sample->setLoopMode(1);
    }
    return true;
}

UsfSamp* UsfImportGig::newSample(int32_t position)
{
    // A position without a record gives null; otherwise the caller receives a new sample, already
    // filled.
    if (!samples.getRecord(position))
        return nullptr;
    auto* sample = new UsfSamp();
    fillSampleInfo(position, sample);
    return sample;
}

UsfVoice* UsfImportGig::getSample(int32_t position)
{
    if (!samples.getRecord(position))
        return nullptr;
    // The sample is created inside the voice, so the caller has one object to look after.
    auto* voice = new UsfVoice();
    fillSampleInfo(position, voice->newSample());
    return voice;
}

// Opens the file part of the path and looks up the remaining name among its waves; null when
// either fails.
UsfSamp* UsfImportGig::locatePath(const char* path)
{
    const char* name = openFileOfPath(path);
    if (!name)
        return nullptr;
    const int32_t index = samples.find(name, -1);
    return index >= 0 ? newSample(index) : nullptr;
}

UsfStream* UsfImportGig::newSampleStream(UsfSamp* sample)
{
    // Refuses a wave the stream could not decode. The sample's own channel count must agree with
    // the record, as readers size their buffers by it.
    if (!sample)
        return nullptr;
    const t_smpl* record = samples.getRecord(int32_t(sample->sourceId));
    // The stream reads mono and stereo waves of 16 or 24 bits (packed ones
    // of 16 bits); a reader of frames sizes its buffer for two channels at most.
    if (!record || record->channels < 1 || record->channels > 2 ||
        (record->bitsPerSample != 16 && record->bitsPerSample != 24) || sample->channels != record->channels ||
        (record->framesPerBlock > 0 && record->bitsPerSample != 16))
        return nullptr;
    auto* stream = new UsfStreamGiga();
    stream->attach(this, sample);
    stream->open(getCurrentFile(), uint32_t(record->dataPosition), uint32_t(record->framesPerBlock));
    return stream;
}

// --- programs

int32_t UsfImportGig::loadProgram(int32_t position, UsfBank* bank)
{
    if (!bank)
        return kUsfErrNotFound;
    // A file that was refused while opening is answered with the same error again, without being
    // read.
    if (openResult != kUsfOk)
        return openResult;
    const t_prog* wanted = programs.getRecord(position);
    if (!wanted)
        return kUsfErrNotFound;
    // Starts the chunk walk again from the top; positions left by the opening or by an earlier
    // program must not carry over.
    beginChunks(true);
    if (!readNextChunk(0) || !isChunk("RIFF", "DLS "))
        return kUsfErrInvalid;
    // Created after the checks above, so their early returns leave nothing behind in the bank.
    UsfProg* program = bank->newProgram(nullptr);
    program->setName(programs.getName(position));
    const char* path = getCurrentFile();
    // One folder stands for the file, so programs loaded from it later find the samples already
    // there.
    UsfFolder* folder = bank->findFolder(path);
    if (!folder)
        folder = bank->newFolder(path, this);
    // From here leaveOut writes its reasons to this program, until the pointer is set back to
    // null.
    loadingProgram = program;
    plainZones.clear();
    for (const std::string& note : listNotes)
        program->leaveOut(note);
    // Holds when the instrument gives no velocity connection of its own.
    double instrumentVelocity = kDefaultVelocityDecibels;

    int32_t keySwitchLow = 0, keySwitchHigh = 0;
    int32_t regionsSeen = 0;
    uint32_t regionCount = 0;
    bool counted = false;
    bool done = false;
    // Counted over every instrument list, as the opening listed them.
    int32_t instrument = 0;
    while (!done && readNextChunk(1)) {
        if (!isChunk("LIST", "lins"))
            continue;
        while (!done && readNextChunk(2)) {
            if (!isChunk("LIST", "ins "))
                continue;
            // The number advances for every instrument list passed, named or not, just as it did
            // when the file was opened.
            if (instrument++ != wanted->instrument)
                continue;
            done = true;
            bool regionList = false;
            while (readNextChunk(3)) {
                if (isChunk("insh", nullptr)) {
                    counted = readItems(&regionCount, 4, 1);
                } else if (isChunk("LIST", "lrgn")) {
                    regionList = true;
                    // The count is kept only as far as the list holds
                    // regions; a header written after the list (as libgig
                    // does) leaves the list to tell.
                    for (uint32_t r = 0; !counted || r < regionCount; ++r)
                        if (!readRegion(program, folder, regionsSeen))
                            break;
                } else if (isChunk("LIST", "lart") || isChunk("LIST", "lar2")) {
                    while (readNextChunk(4)) {
                        // Tried first; it returns false without reading when the chunk is not a
                        // connection list, so the same chunk can still be tested for 3ewg.
                        if (double decibels = 0.0; readVelocityConnection(decibels)) {
                            instrumentVelocity = decibels;
                            continue;
                        }
                        if (!isChunk("3ewg", nullptr))
                            continue;
                        uint8_t g[12] = {};
                        readItems(g, 1, int32_t(std::min<uint32_t>(getChunkSize(), sizeof g)));
                        // In whole decibels: 6 gives a volume of 10 to the power -0.3, about 0.50.
                        const int32_t attenuation = get32(g, 2);
                        if (attenuation != 0)
                            program->setVolume(float(std::pow(10.0, -double(attenuation) / 20.0)));
                        program->setTune(get16(g, 6));
                        program->setBendRange(get16(g, 8), get16(g, 8));
                        // The key lies in the upper seven bits and the lowest bit is dropped: 49
                        // gives key 24. The high key uses its whole byte.
                        keySwitchLow = g[10] / 2;
                        keySwitchHigh = g[11];
                    }
                } else if (!isChunk("LIST", "INFO") && !isChunk("dlid", nullptr)) {
                    leaveOut("the instrument holds a damaged chunk at byte " + std::to_string(getChunkDataStart() - 8));
                }
            }
            if (!regionList && counted && regionCount > 0)
                leaveOut("the instrument counts " + std::to_string(regionCount) +
                         (regionCount == 1 ? " region" : " regions") + " but has no region list: it is damaged");
        }
    }
    // Done after the walk because the instrument's articulation may stand behind its region list.
    // Regions with a connection of their own are not in plainZones.
    for (UsfProg* zone : plainZones)
        setVelocityConnection(zone, instrumentVelocity);
    plainZones.clear();
    loadingProgram = nullptr;
    // Regions whose list entries are damaged are not found at all; the
    // header's count still tells how many there were.
    if (counted && regionCount > uint32_t(regionsSeen)) {
        const std::string lost = "the region list holds " + std::to_string(regionsSeen) + " of the " +
                                 std::to_string(regionCount) + " regions the instrument counts: it is damaged";
        // Added to the program directly, since leaveOut drops its text once loadingProgram is
        // null.
        program->leftOutSamples.push_back(lost);
    }
    if (!program->getFirstChild()) {
        // An empty program stays, with the reasons its zones were left out;
        // the caller answers that there is nothing to import.
        if (program->leftOutSamples.empty()) {
            delete program;
            return kUsfErrNothingToImport;
        }
        return kUsfOk;
    }
    // Zones were given samples with just a wave number. They are filled here, after all regions,
    // so waves of zones that were dropped are not measured, and a sample shared by several zones
    // is skipped once it has a length.
    for (UsfProg* zone = program->nextLeaf(nullptr); zone; zone = program->nextLeaf(zone)) {
        UsfVoice* voice = zone->getVoice();
        for (int32_t i = 0; voice && i < voice->getSampleCount(); ++i) {
            UsfSamp* sample = voice->getSample(i);
            if (sample && sample->length == 0)
                fillSampleInfo(int32_t(sample->sourceId), sample);
        }
    }
    // Needs the whole tree and the key range from 3ewg, which may come after the regions.
    applyKeySwitches(program, keySwitchLow, keySwitchHigh);
    return kUsfOk;
}

// Turns the switch number and count that addKeySwitch left in each dimension into real keys. It
// overwrites them, so it must run once per program.
void UsfImportGig::applyKeySwitches(UsfProg* program, int32_t lo, int32_t hi)
{
    const int32_t width = hi - lo + 1;
    for (UsfNode* region = program->getFirstChild(); region; region = region->getNext()) {
        for (UsfNode* node = region->getFirstChild(); node; node = node->getNext()) {
            auto* zone = static_cast<UsfProg*>(node);
            for (int32_t i = 0; i < zone->getDimensionCount(); ++i) {
                UsfDim* dim = zone->getDimension(i);
                // The count is still in high at this point, and a count of 0 would divide by zero
                // below.
                if (!dim || dim->source != kUsfSourceKeySwitch || dim->high <= 0)
                    continue;
                const int32_t d = dim->low, n = dim->high;
                // Keys 24 to 35 shared by 4 switches give switch 1 the keys 24 + 12 / 4 = 27 to 24
                // + 24 / 4 - 1 = 29.
                dim->low = clampGigKey(lo + d * width / n);
                dim->high = clampGigKey(lo + (d + 1) * width / n - 1);
            }
        }
    }
}

// Returns false only when the list has no further chunk. A damaged or unplayable region returns
// true, so the caller goes on to the next one.
bool UsfImportGig::readRegion(UsfProg* program, UsfFolder* folder, int32_t& seen)
{
    if (!readNextChunk(4))
        return false;
    if (!isChunk("LIST", "rgn ")) {
        leaveOut("the region list holds a damaged chunk at byte " + std::to_string(getChunkDataStart() - 8));
        return true;
    }
    // Counts regions found, played or not; the caller compares it with the header's count to tell
    // how many entries were lost.
    ++seen;
    Region region;
    bool keysReversed = false, linkRefused = false;
    // The node is made before it is known whether a zone will result; the end of the method
    // removes it if it stays empty.
    region.node = program->newChild(nullptr);
    bool linked = false;
    // A plain DLS region: its velocity range, wave link and sample settings.
    int32_t velocityHigh = 127;
    // Minus one means no wave link. The index is read as unsigned, so FF FF FF FF becomes
    // 4294967295 and is reported as out of range rather than taken for a missing link.
    int64_t tableIndex = -1;
    uint8_t sampler[kSamplerBytes];
    bool hasSampler = false;
    while (readNextChunk(5)) {
        if (isChunk("wlnk", nullptr)) {
            uint8_t l[12] = {};
            if (readItems(l, 1, int32_t(std::min<uint32_t>(getChunkSize(), sizeof l))))
                tableIndex = uint32_t(get32(l, 8));
        } else if (isChunk("wsmp", nullptr)) {
            readSampler(sampler);
            hasSampler = true;
        } else if (isChunk("rgnh", nullptr)) {
            uint8_t h[12] = {};
            readItems(h, 1, int32_t(std::min<uint32_t>(getChunkSize(), sizeof h)));
            velocityHigh = get16(h, 6);
            const int32_t low = clampGigKey(get16(h, 0)), high = clampGigKey(get16(h, 2));
            // Remembered, not acted on here, so that the remaining chunks are still read and the
            // message can quote both keys.
            keysReversed = low > high;
            region.node->setKeyRange(low, high);
            char lowName[16], highName[16];
            region.node->setName((std::string(getNoteName(low, lowName)) + ":" + getNoteName(high, highName)).c_str());
            region.velocityLow = get16(h, 4);
            const int32_t keyGroup = get16(h, 10);
            if (keyGroup != 0)
                region.node->setGroup(program->groupWithId(keyGroup, 1));
        } else if (isChunk("LIST", "lart") || isChunk("LIST", "lar2")) {
            while (readNextChunk(6))
                if (double decibels = 0.0; readVelocityConnection(decibels))
                    region.velocityDecibels = decibels;
        } else if (isChunk("3lnk", nullptr)) {
            // The table must have been accepted before the 3prg list is read, which is passed over
            // otherwise.
            linked = readLink(region);
            linkRefused = !linked;
        } else if (isChunk("LIST", "3prg")) {
            if (!linked)
                continue;
            for (int32_t r = 0; r < region.count && readNextChunk(6); ++r) {
                if (!isChunk("LIST", "3ewl"))
                    continue;
                // The channel dimension's bits pick the side of a stereo pair. The combinations
                // with none of them set stand for both sides: with mask 1, r = 0, 2 and 4 are read
                // and 1, 3 and 5 are skipped.
                if (region.channelDimension >= 0 && (r & region.dimensions[region.channelDimension].mask))
                    continue;
                readDimensionRegion(region, r, region.node, folder);
            }
        }
    }
    const std::string name = region.node->getName() ? region.node->getName() : "without a header";
    if (keysReversed) {
        int32_t low = 0, high = 0;
        region.node->getKeyRange(low, high);
        leaveOut("region " + name + " has its keys the wrong way round (" + std::to_string(low) + " to " +
                 std::to_string(high) + ")");
        delete region.node;
        return true;
    }
    if (linkRefused) {
        leaveOut("region " + name + " has a damaged table of dimension regions");
    } else if (!linked && tableIndex < 0) {
        leaveOut("region " + name + " has no link to a wave");
    } else if (!linked) {
        // Without a dimension table the region is a plain DLS one with a single wave. A cue that
        // names no wave gives -1, which readPlainRegion turns away.
        readPlainRegion(region, velocityHigh, waveOfCue(tableIndex, name.c_str()), hasSampler ? sampler : nullptr,
                        folder);
    }
    // Regions whose zones were all left out would show as empty nodes.
    if (!region.node->getFirstChild())
        delete region.node;
    return true;
}

// Looks in an articulation chunk for the connection from velocity to attenuation. The result is
// written only when one is found, so the caller's value stays otherwise.
bool UsfImportGig::readVelocityConnection(double& decibels)
{
    constexpr uint16_t kSourceVelocity = 0x0002, kControlNone = 0x0000, kDestinationAttenuation = 0x0001;
    if (!isChunk("art1", nullptr) && !isChunk("art2", nullptr))
        return false;
    uint32_t head[2] = {0, 0};
    // The first number is the size of the header itself; below 8 or beyond the chunk, the blocks
    // could not be located.
    if (!readItems(head, 4, 2) || head[0] < 8 || head[0] > getChunkSize())
        return false;
    skipBytes(int64_t(head[0]) - 8);
    // No more blocks than the chunk holds.
    const uint32_t count = std::min<uint32_t>(head[1], (getChunkSize() - head[0]) / 12);
    bool found = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t b[12];
        if (!readItems(b, 1, 12))
            break;
        if (uint16_t(get16(b, 0)) == kSourceVelocity && uint16_t(get16(b, 2)) == kControlNone &&
            uint16_t(get16(b, 4)) == kDestinationAttenuation) {
            // Gain in 1/65536 centibels; a negative scale lowers soft notes.
            decibels = -double(get32(b, 8)) / 655360.0;
            // The search goes on, so the last matching block counts. A scale of -62914560 gives 96
            // dB.
            found = true;
        }
    }
    return found;
}

// Takes the base that most cues agree on and leaves 0 when none fits. Waves at 1000, 1500 and 2100
// with cues 7, 500 and 1100 give base 993 from the damaged first cue, with one hit, and 1000 from
// the second, with two; 1000 wins.
void UsfImportGig::findCueBase()
{
    // The pool table gives each wave's offset in the pool; the offsets count
    // from a point before the pool's first wave that writers choose. The
    // point is the one at which most cues meet a wave: a damaged cue then
    // names no wave instead of moving every other one.
    cueBase = 0;
    if (cues.empty() || wavePositions.empty())
        return;
    // A copy is sorted for the binary search, since the order of wavePositions itself gives the
    // wave numbers.
    std::vector<int64_t> sorted(wavePositions);
    std::sort(sorted.begin(), sorted.end());
    auto meets = [&](int64_t base) {
        size_t hits = 0;
        for (uint32_t cue : cues)
            hits += std::binary_search(sorted.begin(), sorted.end(), base + int64_t(cue)) ? 1 : 0;
        return hits;
    };
    // Wave k is named by cue k in the tables writers make; a few such pairs
    // give the candidates, the first of the most hits wins, and the
    // smallest cue naming the first wave comes last.
    std::vector<int64_t> candidates;
    // Eight pairs at most keep this quick, as every candidate is tested against all cues.
    for (size_t k = 0; k < std::min<size_t>({cues.size(), wavePositions.size(), 8}); ++k)
        candidates.push_back(wavePositions[k] - int64_t(cues[k]));
    candidates.push_back(wavePositions.front() - int64_t(*std::min_element(cues.begin(), cues.end())));
    size_t best = 0;
    for (int64_t base : candidates)
        if (const size_t hits = meets(base); hits > best)
            best = hits, cueBase = base;
}

// Leads from a region's pool table index to a wave number, or to -1 with the reason noted. A null
// region name keeps it silent.
int32_t UsfImportGig::waveOfCue(int64_t index, const char* region)
{
    // With no table to go through, the index is taken as the wave's number in the pool.
    if (cues.empty() || wavePositions.empty()) {
        if (index >= 0 && index < samples.getCount())
            return int32_t(index);
        if (region)
            leaveOut("region " + std::string(region) + " names wave " + std::to_string(index) + ", past the " +
                     std::to_string(samples.getCount()) + (samples.getCount() == 1 ? " wave" : " waves") +
                     " the file holds");
        return -1;
    }
    if (index < 0 || index >= int64_t(cues.size())) {
        if (region)
            leaveOut("region " + std::string(region) + " names entry " + std::to_string(index) +
                     " of the pool table, past the " + std::to_string(cues.size()) + " it holds");
        return -1;
    }
    const int64_t position = cueBase + int64_t(cues[size_t(index)]);
    // A linear search in file order, because the place found is itself the wave number that
    // samples uses.
    const auto at = std::find(wavePositions.begin(), wavePositions.end(), position);
    if (at == wavePositions.end()) {
        if (region)
            leaveOut("region " + std::string(region) + " names entry " + std::to_string(index) +
                     " of the pool table, whose offset " + std::to_string(cues[size_t(index)]) + " is no wave's");
        return -1;
    }
    return int32_t(at - wavePositions.begin());
}

// Outside a program load there is nobody to tell, and the text is dropped.
void UsfImportGig::leaveOut(std::string why)
{
    if (loadingProgram)
        loadingProgram->leaveOut(std::move(why));
}

// Says why a wave cannot be played; an empty string means it can. Its limits must match those of
// newSampleStream, or zones would be built whose samples have no stream.
std::string UsfImportGig::waveProblem(int32_t w)
{
    const t_smpl* record = samples.getRecord(w);
    if (!record)
        return "wave " + std::to_string(w) + " is not in the file";
    // Known damage goes first, as the format fields of such a wave may be missing and would give a
    // misleading reason.
    if (size_t(w) < waveDamage.size() && !waveDamage[size_t(w)].empty())
        return waveDamage[size_t(w)];
    const char* name = samples.getName(w);
    const std::string wave = "wave \"" + std::string(name && name[0] ? name : "untitled") + "\"";
    if (record->channels < 1 || record->channels > 2)
        return wave + " has " + std::to_string(record->channels) + " channels, where one or two can be played";
    if (record->framesPerBlock > 0 ? record->bitsPerSample != 16
                                   : record->bitsPerSample != 16 && record->bitsPerSample != 24)
        return wave + " has " + std::to_string(record->bitsPerSample) + " bits a sample, where 16 or 24 can be played";
    return {};
}

void UsfImportGig::readPlainRegion(Region& region, int32_t velocityHigh, int32_t w, const uint8_t* sampler,
                                   UsfFolder* folder)
{
    // waveOfCue has already noted the reason for a missing wave, so nothing is added here.
    if (w < 0 || w >= samples.getCount())
        return;
    const char* name = region.node->getName() ? region.node->getName() : "";
    int32_t low = std::clamp(region.velocityLow, 0, 127), high = std::clamp(velocityHigh, 0, 127);
    // Level 1 has no velocity ranges: a writer may leave them zero.
    if (low == 0 && high == 0)
        high = 127;
    if (low > high) {
        leaveOut("region " + std::string(name) + " has its velocities the wrong way round (" + std::to_string(low) +
                 " to " + std::to_string(high) + ")");
        return;
    }
    UsfProg* zone = newWaveZone(region.node, folder, w, name);
    if (!zone)
        return;
    zone->setVelocityRange(low, high);
    // Without settings of its own the region plays the wave's (its root,
    // tune and loop, filled with the sample).
    uint8_t crossfade[4];
    // A plain region has no use for the crossfade bytes; the array just gives applySampler
    // somewhere to put them.
    if (sampler && !applySampler(sampler, zone, zone->getVoice(), crossfade)) {
        char decibels[32];
        std::snprintf(decibels, sizeof decibels, "%.1f", get16(sampler, 10) / 10.0);
        leaveOut("region " + std::string(name) + " is attenuated by " + decibels + " dB, which leaves it silent");
        // The settings have been applied by the time the result is known, so the zone is taken out
        // again.
        delete zone;
        return;
    }
    // Only a zone that stays is given the instrument's velocity response.
    if (std::isnan(region.velocityDecibels))
        plainZones.push_back(zone);
    else
        setVelocityConnection(zone, region.velocityDecibels);
}

// Reads the table of dimensions and the wave index of each combination. Returning false makes the
// region be left out as damaged.
bool UsfImportGig::readLink(Region& region)
{
    // Version 3 widened the table from 5 dimensions and 32 regions to 8 dimensions; the wave
    // indices follow right after, so a wrong width would misread them.
    const int32_t dimensionCount = version >= 3 ? 8 : 5;
    const int32_t limit = version >= 3 ? kMaxDimensionRegions : 32;
    uint32_t count = 0;
    if (!readItems(&count, 4, 1))
        return false;
    uint8_t defs[8 * kMaxDimensions] = {};
    if (!readItems(defs, 1, 8 * dimensionCount))
        return false;
    int32_t bits = 0;
    for (int32_t i = 0; i < dimensionCount; ++i) {
        Dimension& d = region.dimensions[i];
        d.type = defs[8 * i];
        d.bits = defs[8 * i + 1];
        d.shift = defs[8 * i + 2];
        d.mask = defs[8 * i + 3];
        d.zones = get32(defs, 8 * i + 4);
        if (d.type == kDimensionNone && d.bits == 0)
            continue;
        // Splits index tables of 2 to the bits entries, within one byte.
        if (d.bits > 8 || d.shift > 7)
            return false;
        // Counted for every kind of dimension in use, since each bit doubles the number of
        // combinations: 1 bit for channels and 2 for velocity make 8.
        bits += d.bits;
        if (d.type == kDimensionChannel)
            region.channelDimension = i;
        else if (d.type == kDimensionVelocity)
            region.velocityDimension = i;
        else if (d.type != kDimensionNone && d.type != kDimensionLayer)
            region.controllers[region.controllerCount++] = i;
    }
    // The dimension regions are every combination of the dimensions' bits.
    if (bits > 8 || int64_t(count) != (int64_t(1) << bits) || int64_t(count) > limit) {
        trace("region refused: %u dimension regions for %d bits", count, bits);
        return false;
    }
    // Set only after the checks, which keep it within the arrays indexed by r.
    region.count = int32_t(count);
    return readItems(region.waves, 4, region.count);
}

void UsfImportGig::readSampler(uint8_t s[kSamplerBytes])
{
    // A short chunk leaves zeros behind, which read as no attenuation and no loop.
    std::memset(s, 0, kSamplerBytes);
    readItems(s, 1, int32_t(std::min<uint32_t>(getChunkSize(), kSamplerBytes)));
}

// Gives a zone its own root key, tuning, volume and loop in place of the wave's. Returns false
// when it is lowered by more than 90 dB; the settings are applied even then, and the caller must
// remove the zone.
bool UsfImportGig::applySampler(const uint8_t s[kSamplerBytes], UsfProg* zone, UsfVoice* voice, uint8_t crossfade[4])
{
    voice->setRootKey(clampGigKey(get16(s, 4)));
    voice->setTune(get16(s, 6));
    // The upper half of a 32-bit value in 1/65536 centibels, so whole centibels: 60 is 6 dB and a
    // volume of about 0.50.
    const int32_t centibels = get16(s, 10);
    zone->setVolume(float(std::pow(10.0, -(centibels / 10.0) / 20.0)));
    // Version 1 leaves the caller's bytes as they were, so a caller that uses them must set them
    // first.
    if (version >= 2)
        std::memcpy(crossfade, s + 12, 4);
    if (uint32_t(get32(s, 16)) > 0) {
        const int64_t start = uint32_t(get32(s, 28));
        // A length of 0 at start 0 would give an end of -1, which the clamp below raises to 0.
        const int64_t end = start + uint32_t(get32(s, 32)) - 1;
        voice->setLoop(int32_t(std::min<int64_t>(start, INT32_MAX)), int32_t(std::clamp<int64_t>(end, 0, INT32_MAX)));
        // The region's own loop plays as the standard's forward loop,
        // whatever the wave's says; without one the zone does not loop.
        voice->setLoopMode(1);
    } else {
        voice->setLoop(0, 0);
        voice->setLoopMode(-1);
    }
    return centibels <= 900;
}

UsfProg* UsfImportGig::newWaveZone(UsfProg* parent, UsfFolder* folder, int32_t w, const char* region)
{
    // Checked before anything is created, so a refusal has nothing to undo.
    if (const std::string problem = waveProblem(w); !problem.empty()) {
        leaveOut("region " + std::string(region) + ": " + problem);
        return nullptr;
    }
    UsfProg* zone = parent->newChild(nullptr);
    const char* waveName = samples.getName(w);
    // Samples are shared by name within the folder: zones that play the same wave get the same
    // object.
    UsfSamp* sample = folder->findSample(waveName);
    if (!sample)
        sample = folder->newSample(waveName);
    sample->setKind(kUsfKindGiga);
    sample->sourceId = uint32_t(w);
    zone->getOrCreateVoice()->addSample(sample);
    return zone;
}

// Builds the zone for combination r from its wsmp and 3ewa chunks: envelopes, LFOs, filter,
// velocity range and the ranges of its controllers.
void UsfImportGig::readDimensionRegion(Region& region, int32_t r, UsfProg* parent, UsfFolder* folder)
{
    const char* name = region.node->getName() ? region.node->getName() : "";
    const int32_t w = waveOfCue(uint32_t(region.waves[r]), name);
    if (w < 0)
        return;
    UsfProg* zone = newWaveZone(parent, folder, w, name);
    if (!zone)
        return;
    UsfVoice* voice = zone->getVoice();
    bool valid = true;
    // The crossfade points come from wsmp and are used while reading 3ewa, so wsmp has to come
    // first. All zeros mean no crossfade.
    uint8_t c[4] = {0, 0, 0, 0};

    while (readNextChunk(7)) {
        if (isChunk("wsmp", nullptr)) {
            uint8_t sampler[kSamplerBytes];
            readSampler(sampler);
            valid = applySampler(sampler, zone, voice, c);
        } else if (isChunk("3ewa", nullptr)) {
            uint8_t e[kEwaBytes] = {};
            readItems(e, 1, int32_t(std::min<uint32_t>(getChunkSize(), kEwaBytes)));
            LfoSettings lfo[3];
            lfo[2].rate = timeOf(get32(e, 4));
            // LFO depths are in cents and become octaves: 1200 gives 1.
            lfo[0].depth = float(get16(e, 14)) / 1200.0f;
            lfo[2].depth = float(get16(e, 18)) / 1200.0f;
            lfo[0].controlDepth = float(get16(e, 22)) / 1200.0f;
            lfo[2].controlDepth = float(get16(e, 26)) / 1200.0f;
            lfo[0].rate = timeOf(get32(e, 48));
            lfo[1].controlDepth = float(get16(e, 70)) / 1200.0f;
            lfo[1].rate = timeOf(get32(e, 72));
            lfo[1].depth = float(get16(e, 78)) / 1200.0f;
            decodeLfoControl(lfo[0], e[115], kUsfSourceBreath);
            decodeLfoControl(lfo[1], e[114], kUsfSourceFoot);
            decodeLfoControl(lfo[2], e[112], kUsfSourceAftertouch);
            // Replaces what decodeLfoControl set, because in this byte the bit 0x40 is the filter
            // slope and 0x20 the free running flag.
            lfo[2].freeRunning = (e[112] & 0x20) != 0;
            const bool steep = (e[112] & 0x40) != 0;
            const int32_t attenuationController = attenuationSource(e[113]);

            UsfEnv* amp = zone->newEnvelope(kUsfEnvGiga, 0);
            // Levels are stored in thousandths, so 500 gives 0.5.
            amp->addStage(kUsfStageAttack, float(get16(e, 86)) / 1000.0f, timeOf(get32(e, 28)));
            amp->addStage(kUsfStageDecay, 1.0f, timeOf(get32(e, 32)));
            amp->addStage(kUsfStageRelease, float(get16(e, 38)) / 1000.0f, timeOf(get32(e, 40)));
            UsfEnv* filter = zone->newEnvelope(kUsfEnvGiga, 1);
            filter->addStage(kUsfStageAttack, float(get16(e, 94)) / 1000.0f, timeOf(get32(e, 52)));
            filter->addStage(kUsfStageDecay, 1.0f, timeOf(get32(e, 56)));
            filter->addStage(kUsfStageRelease, float(get16(e, 62)) / 1000.0f, timeOf(get32(e, 64)));
            // The remainder by 5 runs from full response to none: 0 gives 1.0, 2 gives 0.5 and 4
            // gives 0. A byte of 7 counts as 2.
            zone->setVelocitySensitivity(float(4 - e[96] % 5) * 0.25f);
            zone->setAmpEnvelopeDepth(1.0f);

            voice->setSampleStart(std::max(get16(e, 104), 0));
            zone->setKeyFollow((e[108] & 1) ? 0.0f : 1.0f);
            const uint8_t pan = e[109];
            // Values up to 63 are one side and the rest the other: 63 gives 1, 64 gives -1/64 and
            // 127 gives -1. A stereo pair stays centred.
            zone->setPan(region.channelDimension >= 0 ? 0.0f : pan <= 63 ? float(pan) / 63.0f : float(63 - pan) / 64.0f);

            // Velocity range.
            const int32_t vd = region.velocityDimension;
            // The number of the velocity split: with mask 6 and shift 1, r = 4 is split 2.
            int32_t z = 0;
            if (vd >= 0)
                z = (r & region.dimensions[vd].mask) >> region.dimensions[vd].shift;
            // A fade whose start and end coincide on both sides is a plain velocity range, so its
            // points serve as limits where nothing more exact is given. It must be tested before
            // the points are put in order below.
            const bool fadeSplit = attenuationController == kUsfSourceVelocity && c[0] == c[1] && c[2] == c[3];
            int32_t high;
            // Version 3 stores an upper limit for each dimension. Before that the crossfade
            // counts, then the limit at byte 124, and last an even division: 2 bits make steps of
            // 32, so split 1 ends at 63.
            if (version >= 3 && vd >= 0)
                high = e[140 + vd];
            else if (fadeSplit)
                high = c[2];
            else if (vd >= 0)
                high = e[124] != 0 ? e[124] : ((z + 1) * (128 >> region.dimensions[vd].bits) - 1) & 0xFF;
            else
                high = 127;
            // A later split starts one above the split below it, which lies 1 << shift places
            // earlier: with shift 1, r = 4 looks at r = 2. This relies on readRegion going through
            // r in rising order.
            int32_t low;
            if (vd >= 0 && z != 0)
                low = region.velocityHigh[r - (1 << region.dimensions[vd].shift)] + 1;
            else if (fadeSplit)
                low = c[1];
            else
                low = region.velocityLow;
            // Stored even if the zone is dropped further down, since the next split still needs
            // the limit.
            region.velocityHigh[r] = uint8_t(high);
            zone->setVelocityRange(std::clamp(low, 0, 255), std::clamp(high, 0, 255));
            // When the split below already reaches 127, this one would start at 128 and could not
            // be played by any note.
            if (low > 127 || low < 0)
                valid = false;

            // The top bit of byte 132 switches the filter on and the rest is its cutoff: 100 gives
            // 3000, or 4000 with the steep slope. Type 3 sets no filter.
            const uint8_t filterType = e[139] & 3;
            if ((e[132] & 0x80) && filterType <= 2)
                zone->setFilter(filterType + 1, steep ? 24 : 12, float(e[132] & 0x7F) * (steep ? 40.0f : 30.0f),
                                float(e[136] & 0x7F) / 127.0f, true);

            for (int32_t i = 0; i < region.controllerCount && i < 5; ++i) {
                const Dimension& d = region.dimensions[region.controllers[i]];
                const int32_t dz = (r & d.mask) >> d.shift;
                int32_t n = 1 << d.bits;
                // Version 3 can use fewer zones than its bits allow: 3 zones in 2 bits leave
                // combination 3 unused, and a zone there is dropped.
                if (version >= 3 && d.zones > 0 && d.zones <= n)
                    n = d.zones;
                if (dz >= n) {
                    valid = false;
                    continue;
                }
                if (d.type == kDimensionKeySwitch) {
                    // Stores just the switch number and the count; applyKeySwitches replaces them
                    // with keys at the end of the load.
                    zone->addKeySwitch(dz, n);
                } else if (d.type < 128) {
                    // Divides 0 to 127 without gaps: with 3 zones they are 0 to 41, 42 to 84 and
                    // 85 to 127.
                    zone->addDimension(d.type, dz * 128 / n, (dz * 128 + 128) / n - 1);
                } else if (d.type == kDimensionRelease) {
                    zone->addReleaseDimension(dz);
                    // Split 0 is the sound while the key is held; the later ones play when it is
                    // let go.
                    if (dz > 0)
                        zone->setReleaseTrigger(1);
                }
            }

            if (valid) {
                static const int32_t destinations[3] = {1, 3, 2};
                for (int32_t i = 0; i < 3; ++i) {
                    // Made even when it has no depth, so that the LFOs keep their places and i + 1
                    // in the modulation means the same one in every zone.
                    UsfLfo* l = zone->newLfo();
                    l->setRate(lfo[i].rate, false);
                    l->setKeyRetrigger(!lfo[i].freeRunning);
                    if (lfo[i].depth == 0 && lfo[i].controlDepth == 0)
                        continue;
                    UsfMod* mod = zone->newModulation(i + 1, destinations[i]);
                    mod->setAmount(lfo[i].depth);
                    // Without a controller the modulation keeps its fixed depth alone.
                    if (lfo[i].source != -1) {
                        mod->setViaSource(lfo[i].source);
                        mod->setViaAmount(lfo[i].controlDepth);
                    }
                }
            }

            // Puts the last points in rising order: 0, 40, 20, 0 becomes 0, 40, 40, 40. If the
            // last is still 0, the second and third are too and no fade is set.
            c[2] = std::max(c[2], c[1]);
            c[3] = std::max(c[3], c[2]);
            if (c[3] != 0)
                zone->setControlFade(c[0], c[1], c[2], c[3], attenuationController);
            if (!valid) {
                delete zone;
                // Leaves the loop at once, because the chunks that follow would write to the
                // deleted zone.
                return;
            }
        }
    }
    // Catches a zone found silent by wsmp when no 3ewa chunk came after it to remove it.
    if (!valid)
        delete zone;
}
