#include "sampler/import/WaveOverview.h"

#include <new>

#include "sampler/files/AudioFile.h"
#include "sampler/files/IVstFileStream.h"
#include "sampler/files/VstPath.h"

void WaveOverview::clear()
{
    delete[] maxima;
    delete[] minima;
    maxima = minima = nullptr;
    points = 0;
    valid = 0;
}

bool WaveOverview::load(const VstPath& path, int32_t channel, int32_t framesPerPointWanted)
{
    auto* file = new (std::nothrow) AudioFile(path, 0);
    if (!file)
        return false;
    bool ok = false;
    if (file->open(kVstStreamRead)) {
        ok = compute(*file, channel, framesPerPointWanted);
        file->close();
    }
    file->removeReference();
    return ok;
}

bool WaveOverview::compute(AudioFile& file, int32_t channel, int32_t framesPerPointWanted)
{
    clear();
    if (framesPerPointWanted < 1)
        return false;
    sampleRate = int32_t(file.getSampleRate());
    const int64_t length = file.getFrameCount();
    int64_t count = length / framesPerPointWanted;
    framesPerPoint = framesPerPointWanted;
    if (count > kMaxPoints) {
        count = kMaxPoints;
        framesPerPoint = int32_t(length / kMaxPoints);
    }
    if (count < 1)
        return false;
    // One row, or every channel's row for a negative channel.
    const int64_t rows = channel < 0 ? (file.getChannelCount() > 0 ? file.getChannelCount() : 1) : 1;
    maxima = new (std::nothrow) uint8_t[size_t(count * rows)]();
    minima = new (std::nothrow) uint8_t[size_t(count * rows)]();
    if (!maxima || !minima) {
        clear();
        return false;
    }
    points = int32_t(count);
    valid = file.readPeaks(maxima, minima, points, channel) ? 1 : 0;
    return valid != 0;
}
