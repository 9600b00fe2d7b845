// Program and bank chunks of VstSampler, and the fxp and fxb files that hold them.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/FString.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FCompressionStream.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Paths.h"
#include "platform/Module.h"
#include "platform/Text.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/IVstFileStream.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstPreparedPatchFile.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

constexpr int32_t kBankVersion = 4128;
constexpr int32_t kHeaderSize = 1024;
constexpr int32_t kGlobalSize = 32768;
static_assert(VstSampler::kBankContentOverhead == kHeaderSize + kGlobalSize);
constexpr int32_t kGlobalTag = vst::fourCC("TeGl");
constexpr int32_t kPathTag = vst::fourCC("Terp");
constexpr int64_t kChunkGrowth = 1048576;
constexpr int64_t kFileGrowth = 65536;

// The longest path record (text and its 0): any path the system can open.
constexpr size_t kMaxChunkPath = PATH_MAX;

// A path too long to be read back fails the write instead of being cut.
bool writePath(VstFileStream& stream, const std::string& path)
{
    if (path.empty())
        return true;
    if (path.size() + 1 > kMaxChunkPath)
        return false;
    return stream.writeInt32(kPathTag) && stream.writeInt32(int32_t(path.size() + 1)) &&
           stream.writeString(path.c_str(), true) == int64_t(path.size() + 1);
}

// The optional "Terp" path: any other word is given back to the stream.
bool readPath(VstFileStream& stream, std::string& path)
{
    path.clear();
    const int64_t at = stream.tell();
    int32_t tag = 0;
    if (!stream.readInt32(&tag))
        return true;
    if (tag != kPathTag) {
        stream.seek(at, 0);
        return true;
    }
    int32_t size = 0;
    if (!stream.readInt32(&size) || size < 0 || size_t(size) > kMaxChunkPath)
        return false;
    if (size > 0) {
        // The record's bytes whole, so the stream lands behind it whatever the text holds.
        char text[kMaxChunkPath] = {};
        if (!stream.readAll(text, size))
            return false;
        path.assign(text, strnlen(text, size_t(size)));
    }
    return true;
}

void showSaveMemoryError()
{
    showQuestionAlert(translateText("Error during save preset: not enough memory.\nPlease free some memory and try again!"),
                      translateText("OK"), nullptr);
}

// What a chunk may carry is kMaxChunkContent.
void showChunkTooLarge()
{
    showQuestionAlert(translateText("The programs are too large to be saved with the project (more than 64 MB).\n"
                                    "Please remove some programs or zones and try again!"),
                      translateText("OK"), nullptr);
}
static_assert(kMaxChunkContent == int64_t(64) << 20, "the message names the bound");

// Why a bank or program was refused, as the user reads it after "...: ".
constexpr const char* kRefusedIncomplete = "its data is incomplete or damaged";
constexpr const char* kRefusedNotOurs = "it was not saved by Tessel";
constexpr const char* kRefusedVersion = "it was saved in a format this version of Tessel cannot read";
constexpr const char* kRefusedSettings = "its global settings are damaged";
constexpr const char* kRefusedPrograms = "one of its programs is damaged";
constexpr const char* kRefusedProgram = "the program is damaged";
constexpr const char* kRefusedOutputs = "the outputs it was made with were declined";
constexpr const char* kRefusedNotBankFile = "it is not a Tessel bank file";
constexpr const char* kRefusedUnreadable = "the file cannot be read";

// Holds the editor controller's busy flag while a load runs, so that the
// change reports of the load do not re-enter it.
class EditorBusy
{
public:
    explicit EditorBusy(IVsEditor* controller) : controller(controller), saved(controller && controller->setBatchFlag(true)) {}
    ~EditorBusy()
    {
        if (controller)
            controller->setBatchFlag(saved);
    }
    EditorBusy(const EditorBusy&) = delete;
    EditorBusy& operator=(const EditorBusy&) = delete;

private:
    IVsEditor* controller;
    bool saved;
};

// Moves to a position inside what the stream holds; a damaged size or
// offset never leads the reader past the data.
bool seekWithin(VstFileStream& stream, int64_t position)
{
    return position >= 0 && position <= stream.getSize() && stream.seek(position, 0) == position;
}

bool skipWithin(VstFileStream& stream, int64_t count)
{
    return count >= 0 && seekWithin(stream, stream.tell() + count);
}

float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

} // namespace

struct VstSampler::GlobalSection
{
    float levels[kNumChannels];
    float pans[kNumChannels];
    int32_t programs[kNumChannels];
    int32_t outputs[kNumChannels];
    int32_t editChannel = 0;
    int32_t optionFlags = 1;
    double tuningOffset = 0;
    double masterGain = 1.0;
    double preloadSeconds = 0.7;
    float rateFactor = 1.0f;
    int32_t resamplingQuality = 0;
    float smoothVolume = 0.05f;
    float volumeSensitivity = 0.0f;
    int16_t channelRecords[kNumChannels][kChannelRecordSize];
    bool hasChannelRecords = false;
    int32_t viewValue = 0;
    // The global send effects as read, taken over with the bank.
    std::unique_ptr<VsEffectSlots> sends;
    std::string programName;
    bool hasName = false;
    uint32_t cacheSizeMb = 0; // 0: the bank names none
    std::string path;
};

std::string VstSampler::hostChunkFileName()
{
    // Hosts copy their whole path buffer, whatever the text's length; ours
    // holds the longest path the system allows as well.
    char name[std::max<size_t>(vst::kChunkFileBufferSize, kMaxChunkPath) + 1] = {};
    if (!getChunkFile(name))
        return std::string();
    name[sizeof name - 1] = 0;
    return name;
}

int32_t VstSampler::getUsedProgramCount(bool usedOnly) const
{
    if (!usedOnly)
        return kNumPrograms;
    for (int32_t p = kNumPrograms - 1; p >= 0; --p)
        if (const VstSamplerPatch* patch = getProgramPatch(p); patch && patch->isUsed())
            return p + 1;
    return 0;
}

bool VstSampler::writeGlobalSection(VstFileStream& stream)
{
    const int64_t start = stream.tell();
    bool ok = stream.writeInt32(kGlobalTag) && stream.writeInt32(kGlobalSize - 8) && stream.writeInt32(kBankVersion) &&
              stream.writeInt32(128);
    for (float level : channelLevels)
        ok = ok && stream.writeFloat(level);
    for (float pan : channelPans)
        ok = ok && stream.writeFloat(pan);
    for (int32_t program : channelPrograms)
        ok = ok && stream.writeInt32(program);
    for (int32_t output : channelOutputs)
        ok = ok && stream.writeInt32(output);
    IVsEditor* controller = getEditorController();
    ok = ok && stream.writeInt32(editChannel) && stream.writeInt32(controller ? controller->getCurrentPage() : 0) &&
         stream.writeInt32(optionFlags) && stream.writeInt32(512) && stream.writeDouble((tuningOffset + 1.0 / 6.0) * 3.0) &&
         stream.writeDouble(masterGain) && stream.writeDouble(preloadSeconds) && stream.writeInt32(512) &&
         stream.writeFloat(rateFactor) && stream.writeInt32(resamplingQuality) && stream.writeFloat(smoothVolume) &&
         stream.writeInt32(kNumChannels);
    for (const auto& record : channelRecords)
        for (int16_t value : record)
            ok = ok && stream.writeInt16(value);
    ok = ok && stream.writeInt32(monoOutputs) && stream.writeInt32(stereoOutputs) && stream.writeInt32(surroundOutputs) &&
         stream.writeFloat(volumeSensitivity);
    char name[48] = {};
    platform::copyUtf8Field(name, sizeof name, programName);
    ok = ok && stream.writeAll(name, sizeof name) && stream.writeUInt32(samplesPool ? samplesPool->getCacheSizeMb() : 0);
    ok = ok && writeFiller(stream, stream.tell() + 168) && writePath(stream, chunkFilePath);
    // The send effects go through a scratch stream so the section's size is
    // known before any of it lands in the bank.
    if (ok && globalSends) {
        VstMemoryStream sends;
        sends.setByteSwapped(stream.isByteSwapped());
        if (!globalSends->save(sends) || stream.tell() + sends.getSize() > start + kGlobalSize)
            return false;
        ok = stream.writeAll(sends.getData(), sends.getSize());
    }
    ok = ok && stream.tell() <= start + kGlobalSize && writeFiller(stream, start + kGlobalSize);
    return ok;
}

bool VstSampler::saveBankChunk(VstFileStream& stream, VstSamplerPatch* const* list)
{
    VstChunkWriter writer(stream, VstChunkWriter::kModeCompressed);
    VstFileStream& content = *writer.getSource();
    content.setByteSwapped(true);
    std::vector<VstSamplerPatch*> written;
    if (list) {
        for (int32_t p = 0; p < kNumPrograms; ++p)
            if (list[p])
                written.push_back(list[p]);
    } else {
        for (int32_t p = 0; p < getUsedProgramCount(true); ++p)
            written.push_back(getProgramPatch(p));
    }
    const int32_t count = int32_t(written.size());
    VstStreamSizeField size(content);
    bool ok = content.writeInt32(vst::fourCC("Tess")) && size.beginWrite() && content.writeInt32(kBankVersion) &&
              content.writeInt32(0) && content.writeInt32(kHeaderSize - 8);
    for (int32_t value : {32760, 2040, -1, 4, 12, 35, 22, 1024, 64})
        ok = ok && content.writeInt32(value);
    ok = ok && content.writeInt32(count) && content.writeInt32(6 * surroundOutputs + 2 * stereoOutputs + monoOutputs);
    for (int32_t value : {0, 2048, 128, 512, 16, 128, 0})
        ok = ok && content.writeInt32(value);
    ok = ok && writeFiller(content, kHeaderSize) && writeGlobalSection(content);
    for (int32_t p = 0; ok && p < count; ++p)
        ok = written[size_t(p)]->writeToStream(content, list ? written[size_t(p)]->programNumber : p);
    ok = ok && size.endWrite() >= 0;
    return finishChunk(writer, stream, ok);
}

bool VstSampler::finishChunk(VstChunkWriter& writer, VstFileStream& stream, bool contentWritten)
{
    VstFileStream& content = *writer.getSource();
    chunkOutOfMemory = chunkOutOfMemory || !content.isOpen();
    chunkTooLarge = chunkTooLarge || content.getSize() > kMaxChunkContent;
    // The writer lets go of the content once it has written it.
    const bool ok = contentWritten && writer.write();
    chunkOutOfMemory = chunkOutOfMemory || !stream.isOpen();
    return ok;
}

namespace {

// A stream that only measures what is written to it: the size of a
// program's content without the memory to hold it.
class VstCountingStream final : public VstFileStream
{
public:
    bool open(int32_t) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    int64_t tell() override { return position; }
    void rewind() override { position = 0; }
    int64_t seek(int64_t offset, int32_t mode) override
    {
        const int64_t target = mode == 0 ? offset : mode == 1 ? position + offset : mode == 2 ? size + offset : -1;
        if (target < 0)
            return -1;
        return position = target;
    }
    int64_t getSize() override { return size; }
    int64_t read(void*, int64_t) override { return 0; }
    int64_t write(const void* data, int64_t count) override
    {
        if (count <= 0 || !data || count > INT64_MAX - position)
            return 0;
        position += count;
        size = std::max(size, position);
        return count;
    }

private:
    int64_t position = 0;
    int64_t size = 0;
};

} // namespace

int64_t VstSampler::programContentSize(VstSamplerPatch& patch)
{
    VstCountingStream content;
    content.setByteSwapped(true);
    return patch.writeToStream(content, 0) ? content.getSize() : -1;
}

bool VstSampler::confirmOutputCounts(int32_t mono, int32_t stereo, int32_t surround)
{
    if (mono == monoOutputs && stereo == stereoOutputs && surround == surroundOutputs)
        return true;
    IVsEditor* controller = getEditorController();
    // The editor's answer 1 keeps the running configuration and stops the load.
    if (!controller || suppressOutputQuestion || controller->confirmOutputConfiguration(mono, stereo, surround) != 1)
        return true;
    return refuseLoad(kRefusedOutputs);
}

bool VstSampler::readGlobalSection(VstFileStream& stream, GlobalSection& global)
{
    const int64_t start = stream.tell();
    int32_t tag = 0, size = 0, version = 0, count = 0;
    if (!stream.readInt32(&tag) || tag != kGlobalTag || !stream.readInt32(&size) || size < 0 ||
        !stream.readInt32(&version) || version <= 4104 || !stream.readInt32(&count) || count > 128)
        return false;
    const int64_t end = start + 8 + int64_t(size);
    // The section must lie inside what was handed over.
    if (end > stream.getSize())
        return false;
    bool ok = true;
    for (float& level : global.levels)
        ok = ok && stream.readFloat(&level);
    for (float& pan : global.pans)
        ok = ok && stream.readFloat(&pan);
    for (int32_t& program : global.programs)
        ok = ok && stream.readInt32(&program);
    for (int32_t& output : global.outputs)
        ok = ok && stream.readInt32(&output);
    int32_t poolCount = 0, poolCount2 = 0;
    int32_t& viewValue = global.viewValue;
    double tune = 0, gain = 0;
    ok = ok && stream.readInt32(&global.editChannel) && stream.readInt32(&viewValue) &&
         stream.readInt32(&global.optionFlags) && stream.readInt32(&poolCount) && stream.readInt64(&tune) &&
         stream.readInt64(&gain) && stream.readInt64(&global.preloadSeconds) && stream.readInt32(&poolCount2) &&
         stream.readFloat(&global.rateFactor) && stream.readInt32(&global.resamplingQuality) &&
         stream.readFloat(&global.smoothVolume);
    if (!ok)
        return false;

    const int32_t total = 6 * surroundOutputs + 2 * stereoOutputs + monoOutputs;
    for (int32_t c = 0; c < kNumChannels; ++c) {
        global.levels[c] = version <= 4112 ? 1.0f : finiteOr(global.levels[c], 1.0f);
        if (global.levels[c] < 0.0f)
            global.levels[c] = 1.0f;
        global.pans[c] = version <= 4112 ? 0.5f : finiteOr(global.pans[c], 0.5f);
        if (global.pans[c] < 0.0f || global.pans[c] > 1.0f)
            global.pans[c] = 0.5f;
        if (global.programs[c] < 0 || global.programs[c] >= kNumPrograms)
            global.programs[c] = c;
        if (global.outputs[c] >= total)
            global.outputs[c] %= total;
    }
    if (global.editChannel < 0 || global.editChannel > 15)
        global.editChannel = 0;
    global.tuningOffset = (!(tune >= 0.00001) || tune > 1.0) ? 0.0 : (tune - 0.5) / 3.0;
    global.masterGain = (!(gain >= 0.00001) || gain > 2.0) ? 1.0 : gain;
    if (!(global.preloadSeconds >= 0.1) || global.preloadSeconds > 60.0)
        global.preloadSeconds = 0.1;
    if (!std::isfinite(global.rateFactor) || global.rateFactor <= 0.0f)
        global.rateFactor = 1.0f;
    if (!std::isfinite(global.smoothVolume) || global.smoothVolume == 0.0f)
        global.smoothVolume = 0.05f;
    global.smoothVolume = std::clamp(global.smoothVolume, 0.005f, 0.2f);

    if (version <= 4112) {
        // Older sections: reserved bytes and an optional skipped block.
        if (!skipWithin(stream, 496))
            return false;
        const int64_t at = stream.tell();
        int32_t word = 0;
        if (stream.readInt32(&word) && word == vst::fourCC("TeCm")) {
            int32_t skip = 0;
            if (!stream.readInt32(&skip) || !skipWithin(stream, skip))
                return false;
        } else if (word == kPathTag) {
            seekWithin(stream, at);
        }
        global.volumeSensitivity = 0.0f;
        if (version == 4112 && !confirmOutputCounts(4, 4, 1))
            return false;
    } else {
        int32_t records = 0;
        if (!stream.readInt32(&records) || records < 0 || int64_t(records) * 16 > end - stream.tell())
            return false;
        for (int32_t r = 0; r < records; ++r)
            for (int32_t i = 0; i < kChannelRecordSize; ++i) {
                int16_t value = 0;
                if (!stream.readInt16(&value))
                    return false;
                if (r < kNumChannels)
                    global.channelRecords[r][i] = value;
            }
        // Keys, velocities and MIDI channels the voices index with are kept in their ranges.
        for (int32_t r = 0; r < std::min(records, kNumChannels); ++r) {
            int16_t* record = global.channelRecords[r];
            record[1] = record[1] > 0 ? 1 : 0;
            for (int32_t i = 2; i < 6; ++i)
                record[i] = std::clamp<int16_t>(record[i], 0, 127);
            record[6] = std::clamp<int16_t>(record[6], 0, 15);
            // Linear, square root, square, fixed: a table (-1) cannot be stored here.
            if (record[7] < 0 || record[7] > 3)
                record[7] = 0;
        }
        for (int32_t r = std::min(records, kNumChannels); r < kNumChannels; ++r)
            std::copy(std::begin(channelRecords[r]), std::end(channelRecords[r]), global.channelRecords[r]);
        global.hasChannelRecords = true;
        int32_t counts[3] = {};
        float sensitivity = 0;
        if (!stream.readInt32(&counts[0]) || !stream.readInt32(&counts[1]) || !stream.readInt32(&counts[2]) ||
            !stream.readFloat(&sensitivity))
            return false;
        for (int32_t n : counts)
            if (n < 0 || n > 16)
                return false;
        if (!confirmOutputCounts(counts[0], counts[1], counts[2]))
            return false;
        global.volumeSensitivity = (std::isfinite(sensitivity) && sensitivity >= 0.0f && sensitivity <= 1.0f) ? sensitivity : 0.0f;
        int64_t reserved = 220;
        if (version >= 4118) {
            char name[49] = {};
            if (!stream.readAll(name, 48))
                return false;
            global.programName.assign(name, strnlen(name, 48));
            global.hasName = true;
            reserved = version >= 4122 ? 168 : version >= 4120 ? 172 : 188;
            if (version >= 4122) {
                if (!stream.readUInt32(&global.cacheSizeMb))
                    return false;
            }
        }
        if (!skipWithin(stream, reserved))
            return false;
    }
    if (stream.tell() > end || !readPath(stream, global.path) || stream.tell() > end)
        return false;
    if (version >= 4113 && stream.tell() + 4 <= end) {
        // The send effects are read from exactly the section's remaining
        // bytes, so a damaged record cannot run into the programs.
        const int64_t at = stream.tell();
        uint32_t tag = 0;
        if (stream.readUInt32(&tag) && tag == VsEffectSlots::kTag) {
            std::vector<uint8_t> bytes(size_t(end - at));
            if (!seekWithin(stream, at) || !stream.readAll(bytes.data(), int64_t(bytes.size())))
                return false;
            VstMemoryStream sends(bytes.data(), int64_t(bytes.size()));
            sends.setByteSwapped(stream.isByteSwapped());
            global.sends = std::make_unique<VsEffectSlots>(4, 0);
            if (!global.sends->restore(sends))
                return false;
        }
    }
    return seekWithin(stream, end);
}

void VstSampler::takePrograms(std::unique_ptr<VstSamplerPatch> newRoot)
{
    // The audio thread may still be inside a block that reads the old tree:
    // the new one is published first and the old one freed after the block.
    for (int32_t p = 0; p < newRoot->getChildCount(); ++p)
        applyEffectsRate(*newRoot->getChild(p));
    if (clipboard)
        clipboard->forgetUndo();
    std::unique_ptr<VstSamplerPatch> old = std::move(root);
    root = std::move(newRoot);
    for (int32_t p = 0; p < kNumPrograms; ++p)
        programs[p].store(root->getChild(p), std::memory_order_release);
    if (samplesPool) {
        storeShared(samplesPool->rootPatch, root.get());
        samplesPool->currentPatch = nullptr;
    }
    editPatch = getProgramPatch(channelPrograms[editChannel]);
    editZone = nullptr;
    zoneReferences.clear();
    relativeEditActive = false;
    changed = true;
    // The programs' and parts' key maps leave the old tree before it goes.
    publishProgramSlots();
    if (samplerVoices)
        for (int32_t c = 0; c < kNumChannels; ++c)
            samplerVoices->setPartProgram(c, getProgramPatch(channelPrograms[c]), true);
    if (old) {
        audioEpoch.synchronize();
        old.reset();
    }
}

bool VstSampler::loadBankIntoList(VstFileStream& stream, int32_t count, int32_t voiceGroups,
                                  VstSamplerPatch* const* list)
{
    // All records are read before any patch changes.
    std::vector<std::unique_ptr<VstSamplerPatch>> read;
    loadingProgram = loadingBank = true;
    bool ok = true;
    for (int32_t p = 0; ok && p < count; ++p) {
        auto fresh = std::make_unique<VstSamplerPatch>("", root.get());
        ok = fresh->readFromStream(stream, voiceGroups);
        read.push_back(std::move(fresh));
    }
    loadingProgram = loadingBank = false;
    if (!ok)
        return refuseLoad(kRefusedPrograms);
    size_t next = 0;
    for (int32_t slot = 0; slot < kNumPrograms && next < read.size(); ++slot) {
        VstSamplerPatch* target = list[slot];
        if (!target)
            continue;
        int32_t number = -1;
        for (int32_t p = 0; p < kNumPrograms && number < 0; ++p)
            if (getProgramPatch(p) == target)
                number = p;
        // A program the audio thread may play is replaced whole; other patches take a copy.
        if (number >= 0) {
            VstSamplerPatch* installed = replaceProgram(number, std::move(read[next]));
            installed->loadSamples();
        } else {
            target->copyFrom(*read[next]);
        }
        ++next;
    }
    updateEffectFlags();
    return true;
}

std::unique_ptr<VstSamplerPatch> VstSampler::makeRoot() const
{
    auto fresh = std::make_unique<VstSamplerPatch>("ROOT PATCH", nullptr, samplesPool);
    fresh->setOutputChannelCount(uint32_t(6 * surroundOutputs + 2 * stereoOutputs + monoOutputs));
    return fresh;
}

bool VstSampler::loadBankChunk(VstFileStream& source, VstSamplerPatch* const* list)
{
    VstChunkReader reader(source);
    if (!reader.isComplete())
        return refuseLoad(kRefusedIncomplete);
    VstFileStream& stream = *reader.getStream();
    stream.setByteSwapped(true);
    const int64_t start = stream.tell();
    int32_t tag = 0, size = 0, version = 0, reserved = 0, headerAfter8 = 0;
    if (!stream.readInt32(&tag) || !acceptsProgramId(tag))
        return refuseLoad(kRefusedNotOurs);
    if (!stream.readInt32(&size) || !stream.readInt32(&version) || version <= 4104)
        return refuseLoad(kRefusedVersion);
    if (!stream.readInt32(&reserved) || !stream.readInt32(&headerAfter8) || headerAfter8 < 48)
        return refuseLoad(kRefusedIncomplete);
    int32_t fields[9], count = 0, totalOutputs = 0, more[5];
    for (int32_t& f : fields)
        if (!stream.readInt32(&f))
            return false;
    if (!stream.readInt32(&count) || count < 0 || !stream.readInt32(&totalOutputs))
        return false;
    for (int32_t& f : more)
        if (!stream.readInt32(&f))
            return false;
    const int32_t voiceGroups = more[4] >= 1 && more[4] <= 16 ? more[4] : 16;
    if (!seekWithin(stream, start + 8 + int64_t(headerAfter8)))
        return false;

    GlobalSection global;
    if (list) {
        // Into given patches: the global settings stay as they are.
        int32_t globalTag = 0, globalSize = 0;
        const int64_t at = stream.tell();
        if (!stream.readInt32(&globalTag) || globalTag != kGlobalTag || !stream.readInt32(&globalSize) ||
            globalSize < 0 || !seekWithin(stream, at + 8 + int64_t(globalSize)))
            return false;
    } else if (!readGlobalSection(stream, global)) {
        return refuseLoad(kRefusedSettings);
    }
    // Every program record holds at least its header.
    if (int64_t(count) * VstSamplerPatch::kHeaderSize > stream.getSize() - stream.tell())
        return refuseLoad(kRefusedIncomplete);
    if (list)
        return loadBankIntoList(stream, count, voiceGroups, list);

    // Everything is read into a new tree; the current programs stay as they
    // are unless the whole bank was read.
    loadingProgram = loadingBank = true;
    auto newRoot = makeRoot();
    bool ok = true;
    for (int32_t p = 0; ok && p < count; ++p) {
        VstSamplerPatch* program = p < kNumPrograms ? newRoot->addChild("") : nullptr;
        VstSamplerPatch scratch("", newRoot.get());
        ok = (program ? program : &scratch)->readFromStream(stream, voiceGroups);
        if (ok && program)
            program->programNumber = p;
    }
    loadingProgram = loadingBank = false;
    if (!ok)
        return refuseLoad(kRefusedPrograms);
    for (int32_t p = newRoot->getChildCount(); p < kNumPrograms; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "Program %d", p + 1);
        newRoot->addChild(name);
    }

    std::copy(std::begin(global.levels), std::end(global.levels), channelLevels);
    std::copy(std::begin(global.pans), std::end(global.pans), channelPans);
    std::copy(std::begin(global.programs), std::end(global.programs), channelPrograms);
    std::copy(std::begin(global.outputs), std::end(global.outputs), channelOutputs);
    if (global.hasChannelRecords)
        std::memcpy(channelRecords, global.channelRecords, sizeof channelRecords);
    editChannel = global.editChannel;
    optionFlags = global.optionFlags;
    if (samplerVoices) {
        samplerVoices->setIgnoreProgramChange((global.optionFlags & 0x40) != 0);
        samplerVoices->setNoteOffVeloToNoteOn((global.optionFlags & 0x20) != 0);
    }
    tuningOffset = global.tuningOffset;
    masterGain = global.masterGain;
    preloadSeconds = global.preloadSeconds;
    setRateFactor(global.rateFactor);
    setResamplingQuality(global.resamplingQuality);
    smoothVolume = global.smoothVolume;
    if (samplerVoices)
        samplerVoices->postMaxFadeTime(smoothVolume);
    volumeSensitivity = global.volumeSensitivity;
    voiceGroupsOfLastBank = voiceGroups;
    if (global.hasName)
        std::snprintf(programName, sizeof programName, "%s", global.programName.c_str());
    chunkFilePath = global.path;
    if (IVsEditor* controller = getEditorController()) {
        controller->showEditorPage(global.viewValue);
        controller->updateOptions();
    }
    takePrograms(std::move(newRoot));
    // The new zones open their files afterwards, with this preload time, in
    // a cache at least as large as the one the bank was made with (the
    // manager keeps it inside the user's memory limit).
    if (samplesPool) {
        if (global.cacheSizeMb > samplesPool->getCacheSizeMb())
            samplesPool->setMemoryLimits(samplesPool->getTotalMemoryMb(), global.cacheSizeMb);
        samplesPool->setPreloadTime(preloadSeconds, false);
    }
    if (global.sends) {
        // Send effects of the old bank may be running: they go after the block.
        std::unique_ptr<VsEffectSlots> old = std::move(globalSends);
        global.sends->setSampleRate(sampleRate * rateFactor, blockSize);
        globalSends = std::move(global.sends);
        liveGlobalSends.store(globalSends.get(), std::memory_order_release);
        audioEpoch.synchronize();
    }
    if (VstSample* selected = editPatch ? editPatch->getFirstSelectedSample(true) : nullptr)
        setEditSample(selected);
    refreshEditor();
    applyAllChannels();
    applyChannelRecords();
    return true;
}

void VstSampler::applyChannelRecords()
{
    if (!samplerVoices)
        return;
    // The output bus stays with the channel's routing value, which the voices read.
    for (int32_t c = 0; c < kNumChannels; ++c) {
        const int16_t* record = channelRecords[c];
        samplerVoices->setChannelKeyRange(c, record[2], record[3]);
        samplerVoices->setChannelVelocityRange(c, record[4], record[5]);
        samplerVoices->setChannelMidiChannel(c, record[6]);
        samplerVoices->postVelocityCurve(c, record[7], nullptr);
        if (VstSamplerChannel* part = samplerVoices->getPart(c))
            part->setMuted(false);
    }
    // Soloed channels join one another, from a state where none is muted.
    for (int32_t c = 0; c < kNumChannels; ++c)
        if (channelRecords[c][1] > 0)
            samplerVoices->setChannelSolo(c, false);
}

bool VstSampler::saveProgramChunk(VstFileStream& stream, int32_t program)
{
    VstSamplerPatch* patch = getProgramPatch(program);
    return patch && savePatchChunk(stream, *patch, program);
}

bool VstSampler::savePatchChunk(VstFileStream& stream, VstSamplerPatch& patch, int32_t program)
{
    VstChunkWriter writer(stream, VstChunkWriter::kModeCompressed);
    VstFileStream& content = *writer.getSource();
    content.setByteSwapped(true);
    const bool ok = patch.writeToStream(content, program) && writePath(content, chunkFilePath);
    return finishChunk(writer, stream, ok);
}

VstSamplerPatch* VstSampler::replaceProgram(int32_t number, std::unique_ptr<VstSamplerPatch> patch)
{
    VstSamplerPatch* target = getProgramPatch(number);
    if (!target || !patch)
        return target;
    swapProgram(number, std::move(patch)).reset();
    changed = true;
    return getProgramPatch(number);
}

bool VstSampler::loadProgramChunk(VstFileStream& source, int32_t program, bool merge)
{
    VstSamplerPatch* target = getProgramPatch(program);
    if (!target)
        return true;
    VstChunkReader reader(source);
    if (!reader.isComplete())
        return refuseLoad(kRefusedIncomplete);
    VstFileStream& stream = *reader.getStream();
    stream.setByteSwapped(true);
    // Read beside the program; it is replaced only when the record was read whole.
    auto fresh = std::make_unique<VstSamplerPatch>("", root.get());
    std::string path;
    loadingProgram = true;
    bool ok = fresh->readFromStream(stream, voiceGroupsOfLastBank) && readPath(stream, path);
    if (ok && merge && target->isUsed()) {
        // The merge goes into a copy, so the program the audio thread plays never changes under it.
        std::unique_ptr<VstSamplerPatch> merged = target->duplicate();
        ok = merged != nullptr;
        if (ok) {
            merged->assign(*fresh, -1, true);
            fresh = std::move(merged);
        }
    }
    loadingProgram = false;
    if (!ok)
        return refuseLoad(kRefusedProgram);
    const bool wasEditPatch = editPatch && (editPatch == target || target->containsPatch(editPatch, true));
    VstSamplerPatch* installed = replaceProgram(program, std::move(fresh));
    chunkFilePath = path;
    programChanged(installed, true);
    if (VstSample* first = installed->getFirstSample(true))
        setEditSample(first);
    else if (wasEditPatch)
        chooseEditZone();
    refreshEditor();
    return true;
}

void VstSampler::clearProgramsFrom(int32_t number)
{
    if (number < 0 || number >= kNumPrograms || !root)
        return;
    for (int32_t p = number; p < kNumPrograms; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "Program %d", p + 1);
        replaceProgram(p, std::make_unique<VstSamplerPatch>(name, root.get()));
    }
    applyAllChannels();
}

VstSamplerPatch* VstSampler::insertProgramAt(int32_t number)
{
    if (number < 0 || number >= kNumPrograms || !root)
        return nullptr;
    replaceProgram(kNumPrograms - 1, std::make_unique<VstSamplerPatch>("Default", root.get()));
    root->moveChild(kNumPrograms - 1, number);
    for (int32_t p = number; p < kNumPrograms; ++p) {
        VstSamplerPatch* program = root->getChild(p);
        program->programNumber = p;
        programs[p].store(program, std::memory_order_release);
    }
    VstSamplerPatch* inserted = getProgramPatch(number);
    inserted->clear(false);
    changed = true;
    applyAllChannels();
    return inserted;
}

bool VstSampler::searchSamples(const char* path, bool allPrograms, IProgressVST* progress)
{
    if (!samplesPool || !root)
        return false;
    if (!samplesPool->anyMissingSamples(allPrograms))
        return true;
    auto step = [&](int32_t index, const std::string& text) {
        if (progress) {
            progress->setText(text.c_str());
            progress->setProgress(index);
        }
    };
    auto inFolder = [](const std::string& folder) {
        VstPath place((folder + "/filename").c_str());
        return place;
    };
    const std::string from = path ? path : "";
    bool found = false;
    if (from.empty()) {
        step(0, "Search in AutoBrowse Result");
        found = samplesPool->searchMediaDatabase(0, allPrograms, progress);
    } else {
        const auto slash = from.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : from.substr(0, slash);
        std::string stem = slash == std::string::npos ? from : from.substr(slash + 1);
        if (const auto dot = stem.find_last_of('.'); dot != std::string::npos)
            stem.erase(dot);
        const auto up = folder.find_last_of('/');
        const std::string parentFolder = up == std::string::npos ? std::string() : folder.substr(0, up);
        int32_t index = 0;
        if (!chunkFilePath.empty() && chunkFilePath != from) {
            step(index++, "Search in Relative Part: " + from);
            const VstPath oldPath(chunkFilePath.c_str()), newPath(from.c_str());
            found = samplesPool->searchRelativePart(nullptr, &oldPath, &newPath, nullptr, 0, allPrograms, progress);
        }
        if (!found && slash != std::string::npos) {
            step(index++, "Search in Folder with the FXP Name");
            const VstPath place = inFolder(folder + "/" + stem);
            found = samplesPool->searchOneFolder(&place, 0, allPrograms, progress);
        }
        const std::string samples[] = {folder + "/Samples", parentFolder + "/Samples"};
        const char* texts[] = {"Search in Folder named \"Samples\"", "Search in Folder named \"../Samples\""};
        for (int32_t i = 0; i < 2 && !found; ++i) {
            step(index++, texts[i]);
            const VstPath place = inFolder(samples[i]);
            found = samplesPool->searchOneFolder(&place, 0, allPrograms, progress) ||
                    samplesPool->searchFolder(&place, nullptr, 0, allPrograms, progress);
        }
        if (!found) {
            step(index++, "Search in AutoBrowse Result");
            found = samplesPool->searchMediaDatabase(0, allPrograms, progress);
        }
    }
    samplesPool->missingSamplesNoticed = !found;
    return found;
}

int32_t VstSampler::getChunk(void** data, bool isPreset)
{
    if (!programsExist() || !samplesPool) {
        showSaveMemoryError();
        return 0;
    }
    chunkFilePath = hostChunkFileName();
    // The previous chunk may still be read by the host until this call.
    chunkStream.reset();
    auto stream = std::make_unique<VstMemoryStream>();
    stream->setBlockSize(kChunkGrowth);
    stream->setDoubling(true);
    stream->setByteSwapped(true);
    chunkOutOfMemory = chunkTooLarge = false;
    const bool ok = isPreset ? saveProgramChunk(*stream, channelPrograms[editChannel]) : saveBankChunk(*stream);
    if (!ok && chunkTooLarge) {
        showChunkTooLarge();
        return 0;
    }
    if (!ok || !stream->getData()) {
        if (chunkOutOfMemory || !stream->isOpen()) {
            // Less preloaded audio frees memory for the next try.
            preloadSeconds = samplesPool->setPreloadTime(samplesPool->preloadSeconds * 0.5, false);
        }
        showSaveMemoryError();
        return 0;
    }
    *data = stream->getData();
    const int32_t size = int32_t(stream->getSize());
    chunkStream = std::move(stream);
    return size;
}

int32_t VstSampler::setChunk(void* data, int32_t size, bool isPreset)
{
    if (!programsExist() || !data || size <= 0)
        return 0;
    EditorBusy busy(getEditorController());
    const std::string hostPath = hostChunkFileName();
    VstMemoryStream stream(data, size);
    stream.setByteSwapped(true);
    loadRefusal = nullptr;
    bool ok = false;
    if (isPreset) {
        ok = loadProgramChunk(stream, channelPrograms[editChannel]);
    } else {
        char savedName[sizeof programName];
        std::memcpy(savedName, programName, sizeof programName);
        // A bank named by the host's fxb file takes that name unless the bank carries one.
        programName[0] = 0;
        const auto slash = hostPath.find_last_of('/');
        const std::string fileName = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
        const auto dot = fileName.find_last_of('.');
        if (dot != std::string::npos && (fileName[dot + 1] == 'f' || fileName[dot + 1] == 'F'))
            std::snprintf(programName, sizeof programName, "%s", fileName.substr(0, dot).c_str());
        ok = loadBankChunk(stream);
        if (!ok)
            std::memcpy(programName, savedName, sizeof programName);
        else if (!programName[0])
            std::snprintf(programName, sizeof programName, "Tessel");
    }
    // The files the load's zones gave back go after one wait for the running block.
    if (samplesPool)
        samplesPool->releaseRetiredFiles(true);
    if (!ok) {
        // A project that does not restore opens with what Tessel had: the user
        // hears why, and from which file when the host names the one it read.
        const char* why = translateText(loadRefusal ? loadRefusal : kRefusedIncomplete);
        if (hostPath.empty()) {
            const char* format = isPreset ? "The program the host saved could not be restored: %s.\n"
                                            "The program stays as it was."
                                          : "The programs the host saved could not be restored: %s.\n"
                                            "The programs stay as they were.";
            reportRefusedLoad(platform::formatText(translateText(format), why));
        } else {
            const char* format = isPreset ? "The program in \"%s\" could not be loaded: %s.\n"
                                            "The program stays as it was."
                                          : "The programs in \"%s\" could not be loaded: %s.\n"
                                            "The programs stay as they were.";
            reportRefusedLoad(platform::formatText(translateText(format), hostPath.c_str(), why));
        }
        return 0;
    }
    // The host restored its own state: the user's last edit is not there to undo.
    if (clipboard)
        clipboard->forgetUndo();
    // Hosts start notes in the first block after a restore.
    awaitPlayedSamples(kPreloadWaitMs);
    if (IVsEditor* controller = getEditorController()) {
        controller->onProgramChanged(kVsProgramChanged);
        if (controller->searchInDirectories(hostPath.c_str(), !isPreset)) {
            controller->onProgramChanged(kVsProgramChanged);
            controller->onProgramChanged(kVsEditZoneChanged);
        }
    }
    if (!hostPath.empty())
        chunkFilePath = hostPath;
    return 1;
}

void VstSampler::reportRefusedLoad(const std::string& message)
{
    // One line on stderr, for a host's log and a user who starts it from a terminal.
    std::string line = message;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "Tessel: %s\n", line.c_str());
    std::fflush(stderr);
    // The alert waits for the editor's next idle pass: shown here, its modal
    // loop would hold the host's call (a project load) until the user's OK.
    pendingLoadMessage = message;
}

void VstSampler::showPendingLoadMessage()
{
    if (pendingLoadMessage.empty() || showingLoadMessage)
        return;
    // Taken first: the alert's loop idles the host, which may come back here.
    const std::string message = std::move(pendingLoadMessage);
    pendingLoadMessage.clear();
    showingLoadMessage = true;
    showAlert(message.c_str());
    showingLoadMessage = false;
}

int32_t VstSampler::beginLoadBank(vst::VstPatchChunkInfo* info)
{
    return info ? (acceptsPlugInId(info->pluginUniqueID) ? 1 : -1) : 0;
}

int32_t VstSampler::beginLoadProgram(vst::VstPatchChunkInfo* info)
{
    return info ? (acceptsPlugInId(info->pluginUniqueID) ? 1 : -1) : 0;
}

// ---- fxp and fxb ----------------------------------------------------------

namespace {

// Offsets of the chunk behind the fields of an fxp and of an fxb.
constexpr int64_t kProgramFileHeader = 60;
constexpr int64_t kBankFileHeader = 160;

// A path the sampler's path cannot hold whole is refused, never cut.
bool holdsPath(const char* path)
{
    VstPath filePath;
    filePath.setPath(path);
    return !filePath.isEmpty();
}

bool openFile(VstFileStream& file, const char* path, int32_t mode)
{
    VstPath filePath;
    filePath.setPath(path);
    if (filePath.isEmpty())
        return false;
    file.setPath(&filePath);
    return file.open(mode);
}

void showSaveFileError(const char* path, int error)
{
    FString reason;
    formatSystemError(error, reason);
    FString message;
    message.printf("%s\n%s\n%s", translateText("The file could not be saved."), path, reason.text());
    showQuestionAlert(message.text(), translateText("OK"), nullptr);
}

// The file is written aside and renamed over the old one: a save that fails
// or is interrupted leaves the old file as it was.
// A file inside a content archive being made goes in through the archive;
// the archive file itself is written whole when it is built.
bool writeWholeFile(const char* path, VstMemoryStream& content, bool report)
{
    const std::string_view bytes(reinterpret_cast<const char*>(content.getData()), size_t(content.getSize()));
    if (const VstPath target(path); target.isUrl()) {
        VstFileStream file(&target);
        return file.open(kVstStreamWrite) && file.writeAll(bytes.data(), int64_t(bytes.size()));
    }
    if (platform::writeFileAtomically(path, bytes))
        return true;
    if (report)
        showSaveFileError(path, errno);
    return false;
}

// Writes an fxp or fxb in memory, then to the file: `fields` puts out what
// lies between the plug-in version and the chunk size, `chunk` the chunk.
// The chunk carries the file's path, so that path is the sampler's first.
template <typename Fields, typename Chunk>
bool recordPluginFile(VstMemoryStream& file, int32_t fxMagic, int32_t uniqueId, Fields fields, Chunk chunk)
{
    // A program file is mostly far smaller than a chunk's growth step: the
    // memory starts small and doubles.
    file.setBlockSize(kFileGrowth);
    file.setDoubling(true);
    file.setByteSwapped(true);
    VstStreamSizeField byteSize(file), chunkSize(file);
    return file.writeInt32(vst::fourCC("CcnK")) && byteSize.beginWrite() && file.writeInt32(fxMagic) &&
           file.writeInt32(1) && file.writeInt32(uniqueId) && file.writeInt32(1) && fields(file) &&
           chunkSize.beginWrite() && chunk(file) && chunkSize.endWrite() >= 0 && byteSize.endWrite() >= 0 &&
           file.isOpen();
}

template <typename Fields, typename Chunk>
bool savePluginFile(const char* path, int32_t fxMagic, int32_t uniqueId, std::string& chunkFilePath, Fields fields,
                    Chunk chunk, bool report)
{
    if (!holdsPath(path))
        return false;
    VstMemoryStream file;
    chunkFilePath = path;
    const bool recorded = recordPluginFile(file, fxMagic, uniqueId, fields, chunk);
    if (!recorded) {
        showSaveMemoryError();
        return false;
    }
    return writeWholeFile(path, file, report);
}

// The byte size counts everything behind its own field, the chunk size the
// chunk: they must agree, and the file must hold the chunk whole. Bytes
// behind the declared end (left by saves written in place) are not read.
bool declaredSizesHold(VstFileStream& file, int32_t byteSize, int32_t chunkSize)
{
    const int64_t headerEnd = file.tell();
    return chunkSize >= 0 && int64_t(byteSize) == headerEnd - 8 + chunkSize && headerEnd + chunkSize <= file.getSize();
}

// Reads the chunk the header announced and hands it to `load` in the
// chunks' byte order.
template <typename Load>
bool readDeclaredChunk(VstFileStream& file, int32_t chunkSize, Load load)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(chunkSize));
    if (!file.readAll(bytes.data(), chunkSize))
        return false;
    VstMemoryStream chunk(bytes.data(), chunkSize);
    chunk.setByteSwapped(true);
    return load(chunk);
}

} // namespace

bool VstSampler::saveProgramFile(const char* path, int32_t program)
{
    VstSamplerPatch* patch = getProgramPatch(program);
    return patch && savePatchFile(path, *patch, program);
}

bool VstSampler::savePatchFile(const char* path, VstSamplerPatch& patch, int32_t program, bool reportFailure)
{
    return savePluginFile(
        path, vst::fourCC("FPCh"), cEffect.uniqueID, chunkFilePath,
        [&](VstFileStream& file) {
            char name[28] = {};
            platform::copyUtf8Field(name, sizeof name, patch.getName());
            return file.writeInt32(kNumParameters) && file.writeAll(name, sizeof name);
        },
        [&](VstFileStream& file) { return savePatchChunk(file, patch, program); }, reportFailure);
}

std::unique_ptr<VstPreparedPatchFile> VstSampler::preparePatchFile(const char* path, VstSamplerPatch& patch,
                                                                   int32_t program)
{
    if (!holdsPath(path))
        return nullptr;
    auto file = std::make_unique<VstPreparedPatchFile>();
    file->path = path;
    file->uniqueId = cEffect.uniqueID;
    platform::copyUtf8Field(file->name, sizeof file->name, patch.getName());
    // As savePatchChunk lays it out: the chunk carries the file's path.
    chunkFilePath = path;
    auto* content = new (std::nothrow) VstMemoryStream;
    file->content.reset(content);
    file->engine.reset(createChunkEngine());
    bool ok = content && file->engine.get();
    if (ok) {
        content->setByteSwapped(true);
        content->setBlockSize(kFileGrowth);
        content->setDoubling(true);
        ok = patch.writeToStream(*content, program) && writePath(*content, chunkFilePath) && content->isOpen();
        chunkOutOfMemory = chunkOutOfMemory || !content->isOpen();
        chunkTooLarge = chunkTooLarge || content->getSize() > kMaxChunkContent;
    }
    if (!ok) {
        showSaveMemoryError();
        return nullptr;
    }
    return file;
}

bool VstSampler::writePreparedPatchFile(VstPreparedPatchFile& prepared, int& error, bool& outOfMemory)
{
    error = 0;
    outOfMemory = false;
    auto* content = static_cast<VstMemoryStream*>(prepared.content.get());
    auto* engine = static_cast<FCompressionEngine*>(prepared.engine.get());
    if (!content || !engine) {
        outOfMemory = true;
        return false;
    }
    VstMemoryStream file;
    const bool recorded = recordPluginFile(
        file, vst::fourCC("FPCh"), prepared.uniqueId,
        [&](VstFileStream& out) {
            return out.writeInt32(kNumParameters) && out.writeAll(prepared.name, sizeof prepared.name);
        },
        [&](VstFileStream& out) {
            VstChunkWriter writer(out, *content, VstChunkWriter::kModeCompressed);
            return writer.write(engine);
        });
    // The laid-out content is not needed any more: its memory goes now.
    prepared.content.reset();
    if (!recorded) {
        outOfMemory = true;
        return false;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(file.getData()), size_t(file.getSize()));
    if (platform::writeFileAtomically(prepared.path, bytes))
        return true;
    error = errno;
    return false;
}

void VstSampler::reportPatchFileFailure(const char* path, int error, bool outOfMemory)
{
    if (outOfMemory)
        showSaveMemoryError();
    else
        showSaveFileError(path, error);
}

// The chunk of an fxp whose header holds, handed to `load`; false for any
// other file or a chunk that does not load.
template <typename Load>
bool VstSampler::readProgramFile(const char* path, Load load)
{
    VstFileStream file;
    if (!openFile(file, path, kVstStreamRead))
        return false;
    file.setByteSwapped(true);
    int32_t magic = 0, byteSize = 0, fxMagic = 0, version = 0, id = 0, fxVersion = 0, params = 0, chunkSize = 0;
    char name[28];
    const bool ok = file.readInt32(&magic) && magic == vst::fourCC("CcnK") && file.readInt32(&byteSize) &&
                    file.readInt32(&fxMagic) && fxMagic == vst::fourCC("FPCh") && file.readInt32(&version) &&
                    file.readInt32(&id) && acceptsPlugInId(id) && file.readInt32(&fxVersion) && file.readInt32(&params) &&
                    file.readAll(name, sizeof name) && file.readInt32(&chunkSize) &&
                    file.tell() == kProgramFileHeader && declaredSizesHold(file, byteSize, chunkSize);
    if (!ok)
        return false;
    return chunkSize < 1 || readDeclaredChunk(file, chunkSize, load);
}

bool VstSampler::loadProgramFile(const char* path, int32_t program, bool merge)
{
    if (!getProgramPatch(program))
        return false;
    EditorBusy busy(getEditorController());
    if (!readProgramFile(path, [&](VstMemoryStream& chunk) { return loadProgramChunk(chunk, program, merge); }))
        return false;
    chunkFilePath = path;
    return true;
}

std::unique_ptr<VstSamplerPatch> VstSampler::readPatchFile(const char* path)
{
    if (!root)
        return nullptr;
    auto fresh = std::make_unique<VstSamplerPatch>("", root.get());
    bool read = false;
    const bool ok = readProgramFile(path, [&](VstMemoryStream& source) {
        VstChunkReader reader(source);
        if (!reader.isComplete())
            return false;
        VstFileStream& stream = *reader.getStream();
        stream.setByteSwapped(true);
        std::string filePath;
        read = fresh->readFromStream(stream, voiceGroupsOfLastBank) && readPath(stream, filePath);
        return read;
    });
    // A file without a chunk holds no program.
    return ok && read ? std::move(fresh) : nullptr;
}

bool VstSampler::saveBankFile(const char* path, VstSamplerPatch* const* list)
{
    return savePluginFile(
        path, vst::fourCC("FBCh"), cEffect.uniqueID, chunkFilePath,
        [](VstFileStream& file) {
            const char future[128] = {};
            return file.writeInt32(1) && file.writeAll(future, sizeof future);
        },
        [&](VstFileStream& file) { return saveBankChunk(file, list); }, true);
}

bool VstSampler::loadBankFile(const char* path, VstSamplerPatch* const* list)
{
    VstFileStream file;
    if (!openFile(file, path, kVstStreamRead))
        return false;
    file.setByteSwapped(true);
    int32_t magic = 0, byteSize = 0, fxMagic = 0, version = 0, id = 0, fxVersion = 0, count = 0, chunkSize = 0;
    const bool ok = file.readInt32(&magic) && magic == vst::fourCC("CcnK") && file.readInt32(&byteSize) &&
                    file.readInt32(&fxMagic) && fxMagic == vst::fourCC("FBCh") && file.readInt32(&version) &&
                    file.readInt32(&id) && acceptsPlugInId(id) && file.readInt32(&fxVersion) && file.readInt32(&count) &&
                    count >= 0 && file.seek(128, 1) >= 0 && file.readInt32(&chunkSize) &&
                    file.tell() == kBankFileHeader && declaredSizesHold(file, byteSize, chunkSize) && chunkSize > 0;
    if (!ok)
        return refuseLoad(kRefusedNotBankFile);
    if (!readDeclaredChunk(file, chunkSize, [&](VstMemoryStream& chunk) { return loadBankChunk(chunk, list); }))
        return false;
    if (list) {
        chunkFilePath = path;
        return true;
    }
    // The bank takes the file's name.
    std::string stem = path;
    if (const auto slash = stem.find_last_of('/'); slash != std::string::npos)
        stem.erase(0, slash + 1);
    if (const auto dot = stem.find_last_of('.'); dot != std::string::npos)
        stem.erase(dot);
    std::snprintf(programName, sizeof programName, "%s", stem.substr(0, 63).c_str());
    updateDisplay();
    chunkFilePath = path;
    return true;
}

void* VstSampler::getDirectory()
{
    // The module that holds this code, found through its own address.
    if (moduleDirectory.empty())
        moduleDirectory = platform::ownModulePath();
    return moduleDirectory.empty() ? nullptr : const_cast<char*>(moduleDirectory.c_str());
}

namespace {

std::string defaultBankPath(const char* modulePath)
{
    if (!modulePath || !*modulePath)
        return std::string();
    std::string folder = modulePath;
    const auto slash = folder.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return folder.substr(0, slash + 1) + "tesseldef.fxb";
}

} // namespace

bool VstSampler::loadDefaultBank()
{
    const std::string path = defaultBankPath(static_cast<const char*>(getDirectory()));
    if (path.empty())
        return false;
    int32_t userChange = 0;
    VstSettingsGroup("configuration").findInt("OutputsUserChange", userChange);
    suppressOutputQuestion = userChange == 1;
    loadRefusal = nullptr;
    const bool loaded = loadBankFile(path.c_str());
    suppressOutputQuestion = false;
    if (!loaded) {
        // No default bank is no fault; one that is there and does not load is.
        std::error_code error;
        if (std::filesystem::exists(path, error)) {
            // The path quoted: on the terminal's one line it stays apart from the sentence.
            reportRefusedLoad(platform::formatText(
                translateText("The default bank \"%s\" could not be loaded: %s.\nTessel starts without it."),
                path.c_str(), translateText(loadRefusal ? loadRefusal : kRefusedUnreadable)));
        }
        return false;
    }
    // Samples shipped beside the default bank are found there.
    if (samplesPool && samplesPool->anyMissingSamples(true)) {
        const VstPath place((path.substr(0, path.find_last_of('/')) + "/filename").c_str());
        samplesPool->missingSamplesNoticed = !samplesPool->searchOneFolder(&place, 0, true, nullptr);
    }
    return true;
}

bool VstSampler::saveAsDefaultBank()
{
    const std::string path = defaultBankPath(static_cast<const char*>(getDirectory()));
    if (path.empty() || !saveBankFile(path.c_str()))
        return false;
    // The file lies beside the module, not where a host's link to it is: the user hears where.
    showAlert(platform::formatText(
                  translateText("The default bank was saved as \"%s\".\nEvery new Tessel starts with it."), path.c_str())
                  .c_str());
    return true;
}
