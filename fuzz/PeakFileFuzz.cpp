// Peak files as the overview finds them beside a sample: the input is the
// peak file, made newer than a small stereo sample. A file that does not
// fit the sample is rebuilt; one that does is read; either way every row
// asked for is filled and nothing is read beyond the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstPath.h"

namespace peakfilefuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void writeFile(const std::string& path, const void* data, size_t size)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return;
    if (size)
        std::fwrite(data, 1, size, out);
    std::fclose(out);
}

std::string folder()
{
    static const std::string path = platform::tempFolder() + "/tessel-peak-fuzz-" + std::to_string(getpid());
    return path;
}

// 64 stereo 16-bit frames of a ramp, dated long ago.
std::string makeSample()
{
    platform::makeFolders(folder() + "/Images");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder(), ignored);
    });
    const std::string sample = folder() + "/ramp.wav";
    std::vector<uint8_t> bytes;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    auto text = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    text("RIFF");
    put32(36 + 256);
    text("WAVE");
    text("fmt ");
    put32(16);
    put32(1 | 2u << 16);
    put32(44100);
    put32(44100 * 4);
    put32(4 | 16u << 16);
    text("data");
    put32(256);
    for (int i = 0; i < 128; ++i) {
        const uint16_t v = uint16_t(int16_t((i - 64) * 500));
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    writeFile(sample, bytes.data(), bytes.size());
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, sample.c_str(), times, 0);
    return sample;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string sample = makeSample();
    const std::string peak = sample.substr(0, sample.rfind('/')) + "/Images/ramp.wav.peak";
    for (int32_t channel : {-1, 1}) {
        writeFile(peak, data, size);
        AudioFile* file = new AudioFile(VstPath(sample.c_str()), 0);
        check(file->open(1));
        const int32_t points = 8;
        std::vector<uint8_t> maxima(size_t(points) * 2 + 1, 0xA5), minima(size_t(points) * 2 + 1, 0xA5);
        file->readPeaks(maxima.data(), minima.data(), points, channel);
        // Nothing beyond the rows asked for is touched.
        const size_t rows = channel < 0 ? 2 : 1;
        check(maxima[size_t(points) * rows] == 0xA5 && minima[size_t(points) * rows] == 0xA5);
        check(maxima.back() == 0xA5 && minima.back() == 0xA5);
        file->close();
        file->removeReference();
    }
    return 0;
}

} // namespace peakfilefuzz
