// Files taken into a patch, the program's insert-effect parameters as host
// parameters, and the checks on program and bank files.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/RegionXml.h"
#include "sampler/plugin/VstPatchImporters.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// The extension is passed with its dot and compared without regard to case, so "Loop.RX2" matches
// ".rx2". A name with no dot matches nothing.
bool extensionIs(const char* fileName, const char* extension)
{
    // The last dot counts, so "take.1.rex" is judged by ".rex".
    const char* dot = std::strrchr(fileName, '.');
    return dot && strcasecmp(dot, extension) == 0;
}

int32_t clampImportKey(int32_t key)
{
    return key < 0 ? 0 : key > 127 ? 127 : key;
}

// Puts the bytes together by shifts, so the result doesn't depend on the host's byte order: 00 00
// 01 02 gives 258.
uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The inverse of bigEndian32: the shifts run 24, 16, 8, 0, so the highest byte lands first.
void putBigEndian32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

// Makes the code unsigned, so that it compares directly with what bigEndian32 returns.
constexpr uint32_t fourCC(const char (&t)[5])
{
    return uint32_t(vst::fourCC(t));
}

// A program file holds settings, not audio: one larger than this is not one.
constexpr std::streamoff kMaxProgramFileBytes = std::streamoff(256) << 20;

// The stream is opened at its end, so tellg gives the size, and the limit is tested before any
// memory is taken for it. An empty file succeeds with an empty vector, so the caller has to check
// the length before it reads a field.
bool readWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxProgramFileBytes)
        return false;
    bytes.resize(size_t(size));
    in.seekg(0);
    return bool(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

// Offsets of an fxp: "CcnK", byte size, "FPCh", version, id, plug-in version,
// parameter count, 28-byte name, chunk size, chunk.
constexpr size_t kByteSizeAt = 4;
// This field ends at byte 20, which is why a 20-byte header is enough for isFileOfKind.
constexpr size_t kIdAt = 16;
// Seven 4-byte fields take 28 bytes and the name 28 more, which puts the chunk size at 56 and the
// chunk at 60.
constexpr size_t kChunkSizeAt = 56;
constexpr size_t kChunkAt = 60;
// The category field in the program record.
constexpr int64_t kCategoryAt = 40;

} // namespace

// ---- Importing ---------------------------------------------------------------------

namespace {

// Only the pointer is kept, so the table it points to must outlive every import that may use it.
// Null means that no importers are installed.
std::atomic<const VstPatchImporters*> installedImporters{nullptr};

int32_t clampVelocity(int32_t velocity)
{
    return velocity < 0 ? 0 : velocity > 127 ? 127 : velocity;
}

} // namespace

void setVstPatchImporters(const VstPatchImporters* importers)
{
    installedImporters.store(importers);
}

const VstPatchImporters* getVstPatchImporters()
{
    return installedImporters.load();
}

// Tries the file as a loop or groove by its extension, then as audio, and last as a program, bank
// or sample list by content. Only the audio case returns a zone; the others return null and report
// through count. There count is what the loop or groove importer returned, but just 1 for a
// program, bank or list.
VstSample* VstSamplerPatch::importFile(const VstPath& path, KeyPlacement& placement, bool adoptName, int32_t& count,
                                       bool merge, VstSampler* sampler)
{
    count = 0;
    if (!pool)
        return nullptr;
    // The zone is taken before the kind of file is known, so each path below that doesn't add it
    // to the patch has to give it back to the pool.
    VstSample* zone = pool->newSample(this);
    if (!zone)
        return nullptr;
    char fileName[VstPath::kTextSize] = {};
    path.getFileName(fileName);
    const VstPatchImporters* importers = getVstPatchImporters();
    if (extensionIs(fileName, ".rex") || extensionIs(fileName, ".rx2")) {
        pool->deleteSample(zone);
        if (importers && importers->importRexLoop)
            count = importers->importRexLoop(path, *this, sampler, placement, merge);
        return nullptr;
    }
    if (extensionIs(fileName, ".zgr")) {
        pool->deleteSample(zone);
        if (importers && importers->importGroove)
            count = importers->importGroove(path, *this, sampler, placement, merge);
        return nullptr;
    }
    // A placement from outside may hold anything: the zone takes keys and
    // velocities inside 0 to 127 only, and never a band whose ends are crossed.
    const int32_t velocityLow = clampVelocity(placement.velocityLow);
    // A crossed band is widened to the full range instead of being swapped: 100 to 20 becomes 0 to
    // 127, while 20 to 300 becomes 20 to 127.
    const int32_t velocityHigh = clampVelocity(placement.velocityHigh);
    VstSample::KeyRecord keys{placement.keyLow < -2 ? -1 : placement.keyLow, placement.keyHigh,
                              velocityLow <= velocityHigh ? velocityLow : 0,
                              velocityLow <= velocityHigh ? velocityHigh : 127};
    // The record goes in by address, as its rootKey is read back below. A low key of -2 is a case
    // of its own: it is passed on unchanged and the placement isn't updated for it, whereas
    // anything lower is passed as -1.
    const bool placed = zone->setSampleFile(&path, &keys, false, adoptName);
    // No key given: the zone went to the default key, and so does the placement.
    if (placement.keyLow < 0 && placement.keyLow != -2)
        placement.keyLow = keys.rootKey;
    if (placed) {
        if (addSample(zone)) {
            count = 1;
            return zone;
        }
    }
    // Reached when the file couldn't be set as a sample or the patch refused the zone. What
    // follows needs a sampler and a path with text.
    pool->deleteSample(zone);
    if (!sampler || !path.getTextPointer())
        return nullptr;
    const char* text = path.getTextPointer();
    // Looks for the slot that holds this patch. A patch that sits in no slot skips the program
    // file step and goes on to the bank test.
    for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p) {
        if (sampler->getProgramPatch(p) != this)
            continue;
        // A successful load can replace and free this very patch. From here on no member may be
        // touched in that case; count being 1 makes both later steps skip, which keeps to that.
        if (sampler->isProgramFile(text) && sampler->loadProgramFile(text, p, merge))
            count = 1;
        break;
    }
    if (count == 0 && sampler->isBankFile(text) && sampler->loadBankFile(text))
        count = 1;
    // The importer's result is reduced to 1, so a list that brings many zones moves the keys of
    // the next file by one only.
    if (count == 0 && importers && importers->importSampleList &&
        importers->importSampleList(path, *this, sampler, merge) > 0)
        count = 1;
    return nullptr;
}

// Runs importFile on each path in order, moving the placement up behind each file that brought
// something, and returns the last zone made. The placement is changed for the caller too. Null
// paths are skipped.
VstSample* VstSamplerPatch::importFiles(const VstPath* const* paths, int32_t pathCount, KeyPlacement& placement,
                                        bool adoptName, bool merge, VstSampler* sampler)
{
    VstSample* last = nullptr;
    bool keysUsed = false;
    int32_t slot = -1;
    // The slot is noted before the first import, because afterwards it is the only way to tell
    // that this patch was replaced. It stays -1 without a sampler or for a patch in no slot, and
    // the test in the loop is then off.
    for (int32_t p = 0; sampler && p < VstSampler::kNumPrograms && slot < 0; ++p)
        if (sampler->getProgramPatch(p) == this)
            slot = p;
    for (int32_t i = 0; i < pathCount; ++i) {
        if (!paths[i])
            continue;
        const VstPath copy(*paths[i]);
        int32_t count = 0;
        VstSample* zone = importFile(copy, placement, adoptName, count, merge, sampler);
        // Compares pointers and reads no member, since this patch may already be gone. The test
        // has to come before anything else that follows the import.
        if (slot >= 0 && sampler->getProgramPatch(slot) != this) {
            // A program file took this program's slot and freed it: the rest
            // of the files go into the program that replaced it.
            VstSamplerPatch* now = sampler->getProgramPatch(slot);
            // With five paths and the replacement at i = 1, the new program gets the three from
            // index 2 on. Merge is true so that they add to what was just loaded. The zones in
            // last belonged to the old program, so only the result of the rest is returned.
            return now ? now->importFiles(paths + i + 1, pathCount - i - 1, placement, adoptName, true, sampler)
                       : nullptr;
        }
        if (count > 0) {
            keysUsed = true;
            // A file placed at key 60 with a count of 1 puts the next one at 61; a loop that
            // reports 8 puts it at 68. Keys stop at 127, so further files share that key.
            placement.keyLow = clampImportKey(std::max(placement.keyLow, 0) + count);
            placement.keyHigh = clampImportKey(std::max(placement.keyHigh, 0) + count);
        }
        if (zone) {
            // The zone of the first path replaces the old selection and becomes the edit zone;
            // zones of later paths join the selection.
            if (i == 0) {
                deselectAll();
                if (sampler)
                    sampler->setEditSample(zone);
            }
            if (sampler)
                sampler->setSampleSelected(zone, true, true);
            else
                zone->setSelected(true);
            last = zone;
        }
        // Later program files add to what the first one brought.
        merge = true;
    }
    // Sorting and telling the sampler wait until all the files are in, so they run once per call
    // and not once per file.
    if (keysUsed) {
        sortSamples();
        if (sampler) {
            sampler->programChanged(this, true);
            sampler->refreshEditor();
        }
    }
    return last;
}

// The result says whether the text was taken as XML, not whether anything was imported: text that
// starts with "<?xml" gives true even when importRegionXml fails. A length of 0 skips the length
// test, and the comparison then ends at the terminator at the latest.
bool VstSamplerPatch::importXml(const char* text, int32_t length, const int32_t* placement, bool merge,
                                VstSampler* sampler)
{
    if (!text || (length > 0 && length < 5) || std::strncmp(text, "<?xml", 5) != 0)
        return false;
    VstSamplerXMLParser::Position position;
    // A placement that isn't null must point to four values. Without one the position keeps its
    // defaults.
    if (placement)
        position = {placement[0], placement[1], placement[2], placement[3]};
    if (importRegionXml(*this, text, length, &position, merge, nullptr)) {
        sortSamples();
        if (sampler) {
            sampler->programChanged(this, true);
            sampler->chooseEditZone();
            sampler->refreshEditor();
        }
    }
    return true;
}

// ---- Effect parameters -------------------------------------------------------------

bool VstSamplerPatch::splitEffectParameterIndex(int32_t number, int32_t& slot, int32_t& parameter)
{
    // The 48 numbers from 355 to 402 are four slots of 12 parameters. Number 380 is 25 past the
    // start, which gives slot 2 and parameter 1, both counted from zero. Outside the range both
    // results are -1.
    if (number < 355 || number > 402) {
        slot = parameter = -1;
        return false;
    }
    slot = (number - 355) / 12;
    parameter = (number - 355) % 12;
    return true;
}

// Numbers 355 to 402 set effect parameters, 404 to 407 the send levels and 408 to 411 the active
// switches of the slots. Number 403 lies between the ranges and does nothing.
// getEffectParameterName uses the same ranges, so the two must change together.
void VstSamplerPatch::setEffectParameter(int32_t number, float value)
{
    VsEffectSlots* slots = getInsertEffects(false);
    if (!slots || number < 355 || number > 411)
        return;
    int32_t slot = -1, parameter = -1;
    if (splitEffectParameterIndex(number, slot, parameter)) {
        if (VsEffect* effect = slots->getEffect(slot))
            effect->setParameter(parameter, value);
    } else if (number >= 404 && number <= 407) {
        slots->setSendLevel(number - 404, value);
    } else if (number >= 408) {
        // A slot without an effect keeps its switch as it was. The combined flag is updated after
        // the slot's own, and a value of exactly 0.5 switches on.
        if (slots->getEffect(number - 408)) {
            slots->setActive(number - 408, value >= 0.5f);
            slots->updateActiveFlag();
        }
    }
}

// The text buffer must hold 64 bytes. Slots and parameters are counted from 1 here, so 380 reads
// "3:FX Param2" and 408 "1:FX Active". These general names also serve when withNames is false or
// the slot is empty.
void VstSamplerPatch::getEffectParameterName(int32_t number, char* text, bool withNames)
{
    if (!text)
        return;
    VsEffectSlots* slots = getInsertEffects(false);
    int32_t slot = -1, parameter = -1;
    if (splitEffectParameterIndex(number, slot, parameter)) {
        VsEffect* effect = slots ? slots->getEffect(slot) : nullptr;
        if (effect && withNames && parameter < effect->getNumParameters()) {
            char name[64] = {};
            effect->getParameterName(parameter, name);
            // Ends the name even if the effect filled the whole buffer, since it is joined as a C
            // string next.
            name[sizeof name - 1] = 0;
            // Cut to the 64 bytes the caller has, as the names may be long.
            const std::string full = std::to_string(slot + 1) + ":" + effect->getName() + "-" + name;
            std::snprintf(text, 64, "%s", full.c_str());
        } else {
            std::snprintf(text, 64, "%d:FX Param%d", int(slot + 1), int(parameter + 1));
        }
    } else if (number >= 404 && number <= 407) {
        std::snprintf(text, 64, "FX SendLevel%d", int(number - 403));
    } else if (number >= 408 && number <= 411) {
        VsEffect* effect = slots ? slots->getEffect(number - 408) : nullptr;
        if (effect && withNames)
            std::snprintf(text, 64, "%d:%s Active", int(number - 407), effect->getName());
        else
            std::snprintf(text, 64, "%d:FX Active", int(number - 407));
    } else {
        std::snprintf(text, 64, "unused");
    }
}

// ---- Program and bank file checks ---------------------------------------------------

namespace {

// Reads just the first 20 bytes and compares the magic at 0, the kind at 8 and the plug-in id at
// 16. A shorter file is refused. The size fields and the chunk aren't looked at, so a match
// doesn't mean that the file will load.
bool isFileOfKind(VstSampler& sampler, const char* path, uint32_t kind)
{
    if (!path)
        return false;
    std::ifstream in(path, std::ios::binary);
    uint8_t header[20];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return false;
    return bigEndian32(header) == fourCC("CcnK") && bigEndian32(header + 8) == kind &&
           sampler.acceptsPlugInId(int32_t(bigEndian32(header + kIdAt)));
}

} // namespace

bool VstSampler::isProgramFile(const char* path)
{
    return isFileOfKind(*this, path, fourCC("FPCh"));
}

bool VstSampler::isBankFile(const char* path)
{
    return isFileOfKind(*this, path, fourCC("FBCh"));
}

// When reading, the two references are results and stay untouched on failure; when writing, they
// are the values to store. The category index answers reads only, so a write goes to the file
// itself.
bool VstSampler::readWriteProgramCategory(const char* path, int16_t& category, int16_t& subCategory, bool write)
{
    // Programs inside a mounted archive answer from its category index.
    VsPatchCategoryCache* cache = VsPatchCategoryCache::instance();
    VsPatchCategory known;
    if (!write && path && cache && cache->lookup(known, VstPath(path))) {
        category = known.category;
        subCategory = known.subCategory;
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!path || !readWholeFile(path, bytes) || bytes.size() < kChunkAt)
        return false;
    if (bigEndian32(bytes.data()) != fourCC("CcnK") || bigEndian32(bytes.data() + 8) != fourCC("FPCh") ||
        !acceptsPlugInId(int32_t(bigEndian32(bytes.data() + kIdAt))))
        return false;
    const uint32_t byteSize = bigEndian32(bytes.data() + kByteSizeAt);
    const uint32_t chunkSize = bigEndian32(bytes.data() + kChunkSizeAt);
    // The subtraction can't wrap, because files shorter than kChunkAt were turned away above.
    if (chunkSize > bytes.size() - kChunkAt)
        return false;
    // A chunk too short for a marker counts as plain, and the range test below then refuses it.
    const uint32_t marker = chunkSize >= 4 ? bigEndian32(bytes.data() + kChunkAt) : 0;
    if (marker != kChunkMarkerCompressed) {
        // Plain content (behind an "Opaq" marker or from the first byte) is changed in place.
        const size_t at = kChunkAt + (marker == kChunkMarkerPlain ? 4 : 0) + size_t(kCategoryAt);
        // The field starts at byte 100, or at 104 behind a marker, and its four bytes must end
        // inside the chunk. An unmarked chunk therefore needs at least 44 bytes. Overwriting them
        // changes no length, so both size fields stay valid.
        if (at + 4 > kChunkAt + chunkSize)
            return false;
        if (!write) {
            category = int16_t(bytes[at] << 8 | bytes[at + 1]);
            subCategory = int16_t(bytes[at + 2] << 8 | bytes[at + 3]);
            return true;
        }
        // High byte first, as the read above expects: category 258 is stored as 1, 2.
        bytes[at] = uint8_t(uint16_t(category) >> 8);
        bytes[at + 1] = uint8_t(category);
        bytes[at + 2] = uint8_t(uint16_t(subCategory) >> 8);
        bytes[at + 3] = uint8_t(subCategory);
    } else {
        VstMemoryStream chunk(bytes.data() + kChunkAt, int64_t(chunkSize));
        chunk.setByteSwapped(true);
        VstChunkReader reader(chunk);
        VstFileStream* body = reader.getStream();
        // A body that wasn't decoded completely is refused for reading as well as for writing, so
        // a partial one never gets written back.
        if (!body || !reader.isComplete() || !reader.hasEnvelope())
            return false;
        body->setByteSwapped(true);
        if (body->getSize() < kCategoryAt + 4 || !body->seek(kCategoryAt, 0))
            return false;
        if (!write) {
            // Both values are read into locals first, so a failure on the second leaves the
            // caller's category alone.
            int16_t c = 0, s = 0;
            if (!body->readInt16(&c) || !body->readInt16(&s))
                return false;
            category = c;
            subCategory = s;
            return true;
        }
        // The read position has to be set again in the write case, and the new values cover the
        // same four bytes, so the body keeps its length.
        if (!body->seek(kCategoryAt, 0) || !body->writeInt16(category) || !body->writeInt16(subCategory))
            return false;
        // The decoded body goes back as a plain chunk; both size fields follow its length.
        VstMemoryStream rewritten;
        rewritten.setByteSwapped(true);
        // The stream stands just behind the category after the writes, so it goes back to the
        // start before the writer takes the body.
        body->rewind();
        VstChunkWriter writer(rewritten, *body, 0);
        if (!writer.write())
            return false;
        const uint32_t newSize = uint32_t(rewritten.getSize());
        // The new file is the 60 header bytes, the new chunk and whatever followed the old chunk,
        // so trailing data survives a chunk of another length.
        std::vector<uint8_t> out(bytes.begin(), bytes.begin() + kChunkAt);
        out.insert(out.end(), rewritten.getData(), rewritten.getData() + rewritten.getSize());
        out.insert(out.end(), bytes.begin() + kChunkAt + chunkSize, bytes.end());
        if (newSize != chunkSize)
            putBigEndian32(out.data() + kChunkSizeAt, newSize);
        // Only the difference of the chunk sizes is applied: a byte size of 1000 with a chunk
        // growing from 300 to 500 becomes 1200. The sum is done in 64 bits, so a shrinking chunk
        // works as well.
        const uint32_t newByteSize = uint32_t(int64_t(byteSize) + int64_t(newSize) - int64_t(chunkSize));
        if (newByteSize != byteSize)
            putBigEndian32(out.data() + kByteSizeAt, newByteSize);
        bytes.swap(out);
    }
    // Written beside the file and renamed over it, so a failed write loses nothing.
    return platform::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
