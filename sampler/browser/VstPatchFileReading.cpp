#include "sampler/browser/VstPatchFileReading.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/core/CmContainer.h"
#include "framework/core/FString.h"
#include "platform/Text.h"
#include "platform/vst/Vst2.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/browser/VstSampleNode.h"
#include "sampler/effects/VsEffectPreset.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/Alternate.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/IVstFileStream.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VsUserParamSet.h"
#include "sampler/plugin/VstSamplerPatch.h"

using namespace vstpatchfile;

namespace {

constexpr int32_t kGlobalTag = vst::fourCC("TeGl");
constexpr int32_t kPathTag = vst::fourCC("Terp");
constexpr int32_t kLengthDelimitedZone = 4111;
// Where the saved-from path stands in a bank's global section.
constexpr int64_t kSavedPathInGlobal = 824;
// The program's name field and the zone's name.
constexpr int32_t kNameBytes = 64;

// The ids of this plug-in's files and the tags of its banks' chunks: its
// current ones and those its earlier versions wrote.
bool isOwnPluginId(int32_t id)
{
    return id == vst::fourCC("Qz7k") || (uint32_t(id) & 0xFFFFFF00u) == 0x56735300u;
}

bool isOwnBankTag(int32_t tag)
{
    return tag == vst::fourCC("Tess") || tag == vst::fourCC("Qz7k");
}

bool seekWithin(VstFileStream& stream, int64_t position)
{
    return position >= 0 && position <= stream.getSize() && stream.seek(position, 0) == position;
}

bool skipWithin(VstFileStream& stream, int64_t count)
{
    return count >= 0 && seekWithin(stream, stream.tell() + count);
}

int64_t bytesLeft(VstFileStream& stream)
{
    return stream.getSize() - stream.tell();
}

// A name read from a file, made UTF-8 (other bytes taken as Windows-1252).
FString nameText(const char* bytes, size_t length)
{
    const std::string text = platform::repairUtf8(std::string_view(bytes, strnlen(bytes, length)));
    return FString(text.c_str());
}

// Opens the node's file and checks the header up to the fields that follow
// the plug-in version; the stream is big-endian, buffered, and null when
// anything does not match.
VstFileStream* openPluginFile(VstFileNode& node, int32_t kind)
{
    const FPath* path = node.getPath();
    if (!path)
        return nullptr;
    VstPathFromFNPath filePath(path);
    if (filePath.isEmpty())
        return nullptr;
    auto* file = new VstFileStream(&filePath);
    if (!file)
        return nullptr;
    file->setByteSwapped(true);
    int32_t magic = 0, byteSize = 0, fxMagic = 0, version = 0, id = 0, fxVersion = 0;
    const bool ok = file->open(kVstStreamRead) && (file->setBuffered(true), true) && file->readInt32(&magic) &&
                    magic == vst::fourCC("CcnK") && file->readInt32(&byteSize) && file->readInt32(&fxMagic) &&
                    fxMagic == kind && file->readInt32(&version) && file->readInt32(&id) && isOwnPluginId(id) &&
                    file->readInt32(&fxVersion);
    if (!ok) {
        file->close();
        file->removeReference();
        return nullptr;
    }
    return file;
}

void dropStream(VstFileStream* file)
{
    file->close();
    file->removeReference();
}

// The effect slots of a program record, passed over as VsEffectSlots reads
// them, without making the effects they name.
bool passEffectSlots(VstFileStream& stream)
{
    uint32_t tag = 0;
    if (!stream.readUInt32(&tag) || tag != VsEffectSlots::kTag)
        return false;
    VstStreamSizeField size(stream);
    size.beginRead();
    int32_t version = 0, count = 0;
    bool ok = stream.readInt32(&version) && stream.readInt32(&count);
    for (int32_t i = 0; ok && i < count; ++i) {
        int32_t present = 0;
        ok = stream.readInt32(&present);
        if (ok && present != 0) {
            char name[128] = {};
            stream.readLine(name, sizeof name);
            int32_t on = 0;
            VsEffectPreset preset;
            ok = stream.readInt32(&on) && preset.read(stream);
        }
        int32_t bus = 0;
        ok = ok && stream.readInt32(&bus);
    }
    int32_t reserved = 0, spare = 0, sends = 0;
    ok = ok && stream.readInt32(&reserved) && stream.readInt32(&spare) && stream.readInt32(&sends);
    for (int32_t i = 0; ok && i < sends; ++i) {
        float level = 0;
        ok = stream.readFloat(&level) && stream.readInt32(&spare);
    }
    size.skipToEnd();
    return ok;
}

// What follows a program's zones and sub-programs; false for a record that
// the sampler would refuse.
bool passTrailingSections(VstFileStream& stream, int32_t version, int32_t depth)
{
    if (version >= 4110 && version <= 4112) {
        // A program (never its folders) of these versions may carry a pitch pattern.
        if (depth == 0)
            VstSamplerPatch::passPitchPattern(stream);
        return true;
    }
    if (version < 4113)
        return true;
    int16_t former = 0;
    if (!stream.readInt16(&former))
        return true;
    // The steal modes: the sampler reads one per voice group it has.
    if (!skipWithin(stream, 4 * int64_t(VstSamplerPatch::kVoiceGroups)))
        return false;
    const int64_t flagAt = stream.tell();
    int16_t flag = 0;
    if (!stream.readInt16(&flag))
        return false;
    if (flag == 1) {
        Alternate alternate;
        if (!alternate.readFromStream(stream))
            return false;
    } else if (flag != 0) {
        stream.seek(flagAt, 0);
    }
    if (!passEffectSlots(stream) || !passEffectSlots(stream))
        return false;
    if (version >= 4115) {
        VsUserParamSet parameters;
        if (!parameters.readFromStream(stream))
            return false;
    }
    return true;
}

VstPatchNode* newProgramNode(BrowserNode* owner, const FString& name, int64_t start)
{
    VstPatchNode* node = owner->isA(VstBankNode::kClassName) ? new VstPatchProgramNode(owner, name.text())
                                                              : new VstPatchNode(owner, name.text());
    node->setRecordOffset(int32_t(start));
    return node;
}

} // namespace

VstFileStream* openProgramFile(VstFileNode& node)
{
    VstFileStream* file = openPluginFile(node, vst::fourCC("FPCh"));
    if (!file)
        return nullptr;
    int32_t parameters = 0, chunkSize = 0;
    char name[28];
    if (!file->readInt32(&parameters) || !file->readAll(name, sizeof name) || !file->readInt32(&chunkSize)) {
        dropStream(file);
        return nullptr;
    }
    return file;
}

VstFileStream* openBankFile(VstFileNode& node)
{
    VstFileStream* file = openPluginFile(node, vst::fourCC("FBCh"));
    if (!file)
        return nullptr;
    int32_t count = 0, chunkSize = 0;
    if (!file->readInt32(&count) || count < 0 || !skipWithin(*file, 128) || !file->readInt32(&chunkSize)) {
        dropStream(file);
        return nullptr;
    }
    return file;
}

namespace {

// The walk of one record; false when a check fails. `made` is the node
// made for an owner walked without a list.
bool walkProgramRecord(VstFileStream& stream, BrowserNode* owner, CmContainer* list, int32_t oldVoiceGroups,
                       int32_t depth, VstPatchNode*& made)
{
    made = nullptr;
    if (depth >= kMaxDepth)
        return false;
    // 1-2: the tag (in either byte order, as the sampler takes it), the size field and the version.
    const int64_t start = stream.tell();
    uint32_t tag = 0;
    if (!stream.readUInt32(&tag))
        return false;
    if (tag != VstSamplerPatch::kTag) {
        if (tag != __builtin_bswap32(VstSamplerPatch::kTag))
            return false;
        stream.setByteSwapped(!stream.isByteSwapped());
    }
    VstStreamSizeField size(stream);
    const int64_t end = start + 8 + int64_t(size.beginRead());
    int32_t version = 0, reserved = 0, zoneCount = 0, childCount = 0, ignored = 0;
    if (!stream.readInt32(&version) || version < kOldestVersion || !stream.readInt32(&reserved) ||
        !stream.readInt32(&zoneCount) || !stream.readInt32(&childCount))
        return false;
    // 3: counts that the data cannot hold end the walk at once.
    if (zoneCount < 0 || zoneCount > VstSamplerPatch::kMaxZones || int64_t(zoneCount) * 8 > bytesLeft(stream) ||
        childCount < 0 || childCount > kMaxChildren)
        return false;
    for (int32_t i = 0; i < 3; ++i)
        if (!stream.readInt32(&ignored))
            return false;
    // 4: the setting groups and voice groups, then category, program number and their values.
    int32_t quadruples = 8, parts = 16;
    if (version < 4108) {
        if (!stream.readInt32(&ignored))
            return false;
        parts = oldVoiceGroups;
        quadruples = oldVoiceGroups == 16 ? 8 : 1;
    } else {
        int16_t groups = 0, voices = 0;
        if (!stream.readInt16(&groups) || !stream.readInt16(&voices))
            return false;
        quadruples = groups;
        parts = voices;
    }
    if (quadruples < 0 || parts < 0 ||
        48 + int64_t(quadruples) * 32 + int64_t(parts) * 4 + 68 > VstSamplerPatch::kHeaderSize)
        return false;
    if (!skipWithin(stream, 4 * (8 * int64_t(quadruples) + parts + 2)))
        return false;
    // 5-6: the name, then the zones behind the fixed-size head.
    char field[kNameBytes] = {};
    if (!stream.readAll(field, kNameBytes))
        return false;
    const FString name = field[0] ? nameText(field, kNameBytes) : FString("Default");
    if (!seekWithin(stream, start + VstSamplerPatch::kHeaderSize))
        return false;

    // 7: zone records, then sub-program records. The program read from the
    // chunk holds its zones in the order of their records, so a record's
    // place is its zone's index there.
    for (int32_t k = 0; k < zoneCount && bytesLeft(stream) > 0; ++k) {
        const int64_t at = stream.tell();
        FString zoneName;
        if (readZoneRecordName(stream, list ? &zoneName : nullptr) && list && owner)
            BrowserNode::appendNew(*list, new VstSampleNode(owner, zoneName.text(), k));
        if (stream.tell() <= at)
            break;
    }
    for (int32_t c = 0; c < childCount; ++c) {
        // Each record holds at least its head.
        if (bytesLeft(stream) < VstSamplerPatch::kHeaderSize)
            return false;
        VstPatchNode* child = nullptr;
        if (!walkProgramRecord(stream, list ? owner : nullptr, nullptr, oldVoiceGroups, depth + 1, child))
            return false;
        if (child && list)
            BrowserNode::appendNew(*list, child);
        else if (child)
            child->removeReference();
    }

    // 8: what follows, then the record's end by its size field.
    if (!passTrailingSections(stream, version, depth))
        return false;
    // A size that ends the record before what was read of it is damage too.
    if (version >= 4116 && (end < stream.tell() || !seekWithin(stream, end)))
        return false;
    if (stream.tell() > stream.getSize())
        return false;

    // 9: a node for the program when walked for its owner's list.
    if (!list && owner)
        made = newProgramNode(owner, name, start);
    return true;
}

} // namespace

VstPatchNode* listProgramRecord(VstFileStream& stream, BrowserNode* owner, CmContainer* list, int32_t oldVoiceGroups,
                                int32_t depth, bool* whole)
{
    VstPatchNode* made = nullptr;
    const bool read = walkProgramRecord(stream, owner, list, oldVoiceGroups, depth, made);
    if (whole)
        *whole = read;
    return made;
}

bool readZoneRecordName(VstFileStream& stream, FString* name)
{
    const int64_t start = stream.tell();
    uint32_t tag = 0, length = 0;
    int32_t version = 0;
    if (!stream.readUInt32(&tag) || tag != VstSample::kRecordTag || !stream.readUInt32(&length) ||
        !stream.readInt32(&version) || version < kOldestVersion)
        return false;
    if (version < kLengthDelimitedZone) {
        stream.seek(start, 0);
        return readOldZoneRecordName(stream, name);
    }
    // A record longer than the bytes present is damage; the walk goes on behind the data.
    const int64_t end = start + 8 + int64_t(length);
    if (length < 4 || end > stream.getSize()) {
        stream.seek(stream.getSize(), 0);
        return false;
    }
    if (name) {
        // Path and name are read from the record's bytes only, as the zone reads them.
        char bytes[4 + VstPath::kTextSize + kNameBytes] = {};
        const int64_t count = std::min<int64_t>(int64_t(length) - 4, int64_t(sizeof bytes));
        if (stream.read(bytes, count) != count) {
            stream.seek(end, 0);
            return false;
        }
        VstMemoryStream record(bytes, count);
        record.setByteSwapped(stream.isByteSwapped());
        int32_t mute = 0;
        VstPath samplePath;
        record.readInt32(&mute);
        samplePath.readFromStream(record);
        char text[kNameBytes] = {};
        int32_t used = 0;
        for (char c = 0; used < kNameBytes && record.readChar(&c) && c != 0; ++used)
            text[used] = c;
        *name = nameText(text, size_t(used));
    }
    return stream.seek(end, 0) == end;
}

bool readOldZoneRecordName(VstFileStream& stream, FString* name)
{
    // These forms carry no usable length: only reading their fields finds
    // their end, so a scratch zone reads them as the program's zones do.
    VstSample* zone = new VstSample(nullptr, 44100.0, 512);
    if (!zone)
        return false;
    const bool read = zone->readWhole(stream, false);
    if (read && name) {
        char text[kNameBytes + 1] = {};
        zone->getName(text);
        *name = nameText(text, kNameBytes);
    }
    zone->removeReference();
    return read;
}

bool listBankPrograms(VstFileStream& stream, VstBankNode& bank, CmContainer& list)
{
    // 1-2: the bank's head.
    const int64_t start = stream.tell();
    int32_t tag = 0, ignored = 0, version = 0, headLength = 0, count = 0;
    if (!stream.readInt32(&tag) || !isOwnBankTag(tag) || !stream.readInt32(&ignored) || !stream.readInt32(&version) ||
        version < kOldestVersion || !stream.readInt32(&ignored) || !stream.readInt32(&headLength) ||
        headLength < 48 || !skipWithin(stream, 36) || !stream.readInt32(&count) || count < 0)
        return false;
    const int32_t voiceGroups = chunkVoiceGroups(stream, start);
    // 3: the global section, which may hold the saved-from path.
    const int64_t global = start + int64_t(headLength) + 8;
    int32_t globalTag = 0, globalLength = 0;
    if (!seekWithin(stream, global) || !stream.readInt32(&globalTag) || globalTag != kGlobalTag ||
        !stream.readInt32(&globalLength) || globalLength < 0)
        return false;
    if (int64_t(globalLength) + 8 > kSavedPathInGlobal && seekWithin(stream, global + kSavedPathInGlobal))
        readSavedFromPath(bank, stream);
    // 4: the program records; a bank holds at most 128 programs.
    if (!seekWithin(stream, global + int64_t(globalLength) + 8))
        return false;
    for (int32_t p = 0; p < std::min(count, kMaxChildren); ++p) {
        VstPatchNode* program = listProgramRecord(stream, &bank, nullptr, voiceGroups);
        if (!program)
            return false;
        BrowserNode::appendNew(list, program);
    }
    return true;
}

void readSavedFromPath(VstFileNode& node, VstFileStream& stream)
{
    VstPath& path = node.savedFromPathField();
    path.setText(nullptr);
    int32_t tag = 0, size = 0;
    if (!stream.readInt32(&tag) || tag != kPathTag || !stream.readInt32(&size) || size <= 0)
        return;
    path.readFromStream(stream);
}

int32_t chunkVoiceGroups(VstFileStream& stream, int64_t chunkStart)
{
    const int64_t at = stream.tell();
    int32_t tag = 0, groups = 16;
    // The fifth of the values behind a bank head's output count.
    if (!seekWithin(stream, chunkStart) || !stream.readInt32(&tag) || !isOwnBankTag(tag) ||
        !seekWithin(stream, chunkStart + 80) ||
        !stream.readInt32(&groups) || groups < 1 || groups > 16)
        groups = 16;
    stream.seek(at, 0);
    return groups;
}
