// WAVE and AIFF/AIFC headers through the real format handlers, over a memory
// stream holding exactly the input. Whatever a header claims, an accepted
// file's frames lie inside the bytes given, its loops inside its frames, and
// reading every frame delivers no more than that, each sample a finite
// number within the bound voices are promised.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sampler/files/AIFFFileHandler.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/IntFloatConverter.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/WaveFileHandler.h"

namespace audiofilefuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkBounded(const float* samples, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        check(std::isfinite(samples[i]) && std::fabs(samples[i]) <= kFloatSampleLimit);
}

void readThrough(AudioFileHandler* handler, AudioFile& file, uint8_t* bytes, size_t size)
{
    file.setHandler(handler);
    handler->adoptStream(new VstMemoryStream(bytes, int64_t(size)));
    if (!file.open(kVstStreamRead)) {
        check(file.getError() != AudioFile::kErrorNone);
        return;
    }
    const int64_t frames = file.getFrameCount();
    const int16_t channels = file.getChannelCount();
    const int16_t frameSize = file.getFrameSize();
    check(channels >= 1 && frameSize >= channels);
    check(file.getDataOffset() >= 0 && file.getDataOffset() <= int64_t(size));
    check(frames >= 0 && frames * frameSize <= int64_t(size) - file.getDataOffset());
    const AudioKeyInfo& info = file.getKeyInfo();
    for (int32_t position : {info.sustainLoopStart, info.sustainLoopEnd, info.releaseLoopStart, info.releaseLoopEnd})
        check(!info.hasInfo || (position >= 0 && position <= std::max<int64_t>(frames - 1, 0)));

    std::vector<float> out(size_t(frames + 1) * channels);
    const int32_t read = file.readFloat(int32_t(frames + 1), out.data());
    check(read == frames);
    checkBounded(out.data(), frames * channels);
    if (channels > 1) {
        file.seekFrame(0);
        check(file.readFloatChannel(int32_t(frames + 1), out.data(), channels - 1) == frames);
        checkBounded(out.data(), frames);
    }
    file.seekFrame(0);
    check(file.readFramesNative(int32_t(frames + 1), out.data()) == frames);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    AudioFile* file = new AudioFile(VstPath("/nonexistent/tessel-fuzz/input.wav"), 0);
    readThrough(new WaveFileHandler(file), *file, bytes.get(), size);
    file->close();
    if (size)
        std::memcpy(bytes.get(), data, size);
    readThrough(new AIFFFileHandler(file), *file, bytes.get(), size);
    file->release();
    return 0;
}

} // namespace audiofilefuzz
