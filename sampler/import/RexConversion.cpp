/*
 * Decodes a REX file with the REX library and writes its slices end to end into an AIFF file.
 * convertRexToAiff reads the whole file, makes a decoder over those bytes and hands it to
 * renderRexSlicesToAiff, which goes through the slices twice: once to build the slice list from
 * their lengths, once to render and write the frames. openRexLibrary must have succeeded first,
 * and its flag goes to both the conversion and closeRexLibrary.
 */
#include "sampler/import/RexConversion.h"

#include <new>
#include <vector>

#include "sampler/files/AIFFFileHandler.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"

namespace {

// Used for the decoder and for the file's format, which must agree or the loop would play at the
// wrong speed.
constexpr int32_t kOutputRate = 44100;
// REX loops are short; a larger file is not one.
constexpr int64_t kMaxRexFileSize = int64_t(256) << 20;

bool readWholeFile(const VstPath& path, std::vector<char>& bytes)
{
    VstFileStream stream(&path);
    if (!stream.open(kVstStreamRead))
        return false;
    const int64_t size = stream.seek(0, 2);
    stream.rewind();
    // A size of zero or less is refused, and the limit keeps the size within the int32_t handed to
    // REXCreate.
    bool ok = size > 0 && size <= kMaxRexFileSize;
    if (ok) {
        try {
            bytes.resize(size_t(size));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    ok = ok && stream.readAll(bytes.data(), size);
    stream.close();
    return ok;
}

} // namespace

void openRexLibrary(bool& libraryOpen)
{
    libraryOpen = loadRexLibrary() == kRexSuccess;
}

void closeRexLibrary(bool libraryOpen)
{
    if (libraryOpen)
        unloadRexLibrary(nullptr);
}

// Clipping comes before the cast, which is undefined for values far outside int16_t. 0.5 becomes
// 16383 and -0.5 becomes -16383, both cut toward zero.
int16_t rexSampleToInt16(float value)
{
    if (value >= 1.0f)
        return 32767;
    if (value <= -1.0f)
        return -32768;
    return int16_t(value * 32767.0f);
}

bool convertRexToAiff(bool libraryOpen, const VstPath* source, const VstPath* target)
{
    if (!libraryOpen || !source || !target || source->isEmpty() || target->isEmpty())
        return false;
    std::vector<char> bytes;
    if (!readWholeFile(*source, bytes))
        return false;
    REXHandle decoder = nullptr;
    if (REXCreate(&decoder, bytes.data(), int32_t(bytes.size()), nullptr, nullptr) != kRexSuccess)
        return false;
    bool ok = REXSetOutputSampleRate(decoder, kOutputRate) == kRexSuccess;
    ok = ok && renderRexSlicesToAiff(decoder, target);
    // Runs on failure too, and before bytes, which the decoder was created over, goes out of
    // scope.
    REXDelete(&decoder);
    return ok;
}

bool renderRexSlicesToAiff(REXHandle decoder, const VstPath* target)
{
    if (!target)
        return false;
    REXInfo info = {};
    if (REXGetInfo(decoder, int32_t(sizeof info), &info) != kRexSuccess)
        return false;
    // A loop without slices counts as done, and no file is made for it here.
    if (info.sliceCount < 1)
        return true;
    if (info.channels < 1 || info.channels > 2)
        return false;

    auto* file = new (std::nothrow) AudioFile(*target, 0);
    if (!file)
        return false;
    auto* handler = new (std::nothrow) AIFFFileHandler(file);
    if (!handler) {
        file->removeReference();
        return false;
    }
    file->setHandler(handler);
    AIFFSliceList& slices = handler->getSliceList();
    slices.clear();
    slices.tempo = double(info.tempo) / 1000.0;
    slices.hasSlices = 1;
    // Running sum of the lengths in frames: slices of 1000, 2000 and 500 start at 0, 1000 and
    // 3000. The sum must stay within INT32_MAX, because offsets go into the list as int32_t.
    int64_t offset = 0;
    for (int32_t i = 0; i < info.sliceCount; ++i) {
        REXSliceInfo slice = {};
        if (REXGetSliceInfo(decoder, i, int32_t(sizeof slice), &slice) != kRexSuccess)
            continue;
        if (slice.sampleLength < 0 || offset + slice.sampleLength > INT32_MAX) {
            file->removeReference();
            return false;
        }
        slices.append(int32_t(offset), slice.sampleLength, slice.ppqPosition);
        offset += slice.sampleLength;
    }
    file->setChannelCount(int16_t(info.channels));
    file->setBitsPerSample(16);
    file->setFrameSize(int16_t(info.channels * 2));
    file->setSampleRate(float(kOutputRate));
    bool ok = file->create();

    std::vector<float> left, right;
    std::vector<int16_t> frames;
    for (int32_t i = 0; ok && i < info.sliceCount; ++i) {
        REXSliceInfo slice = {};
        if (REXGetSliceInfo(decoder, i, int32_t(sizeof slice), &slice) != kRexSuccess || slice.sampleLength < 0) {
            ok = false;
            break;
        }
        const size_t length = size_t(slice.sampleLength);
        try {
            // assign clears the buffers for each slice, so nothing of the one before can remain in
            // them.
            left.assign(length, 0.0f);
            right.assign(info.channels == 2 ? length : 0, 0.0f);
            frames.resize(length * size_t(info.channels));
        } catch (const std::bad_alloc&) {
            ok = false;
            break;
        }
        float* buffers[2] = {left.data(), info.channels == 2 ? right.data() : nullptr};
        if (REXRenderSlice(decoder, i, slice.sampleLength, buffers) != kRexSuccess) {
            ok = false;
            break;
        }
        for (size_t f = 0; f < length; ++f) {
            if (info.channels == 2) {
                frames[2 * f] = rexSampleToInt16(left[f]);
                frames[2 * f + 1] = rexSampleToInt16(right[f]);
            } else {
                frames[f] = rexSampleToInt16(left[f]);
            }
        }
        // The count is in frames, not single samples, and an empty slice is passed over without an
        // error.
        if (length > 0 && file->writeSamples(int32_t(length), frames.data()) != int32_t(length))
            ok = false;
    }
    if (!file->close())
        ok = false;
    file->removeReference();
    return ok;
}
