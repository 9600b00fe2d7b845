#include "sampler/import/WaveOverview.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "framework/gui/draw/UDrawDevice.h"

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

void WaveOverview::draw(UDrawDevice& port, const URect& rect, int32_t offset, double framesPerPixel) const
{
    if (!valid || !maxima || !minima || points < 1 || framesPerPixel <= 0 || framesPerPoint < 1)
        return;
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const int32_t half = (rect.bottom - rect.top) / 2;
    const int32_t centre = rect.top + half;
    // Lines set both end pixels: the last column and row are inside.
    port.moveTo(UPoint(rect.left, centre));
    port.lineTo(UPoint(rect.right - 1, centre));

    const double perColumn = framesPerPixel / framesPerPoint;
    const int64_t span = std::llround(perColumn);
    for (int32_t x = rect.left; x < rect.right; ++x) {
        const int64_t first = std::llround(double(x - rect.left + int64_t(offset)) * perColumn);
        if (first >= points)
            break;
        if (first < 0)
            continue;
        double high, low;
        if (span < 2) {
            high = maxima[first] / 255.0;
            low = minima[first] / 255.0;
        } else {
            // The mean of the points the column covers, never past the last.
            const int64_t last = std::min<int64_t>(first + span, points - 1);
            double sumHigh = 0, sumLow = 0;
            for (int64_t i = first; i <= last; ++i) {
                sumHigh += maxima[i] / 255.0;
                sumLow += minima[i] / 255.0;
            }
            high = sumHigh / double(last - first + 1);
            low = sumLow / double(last - first + 1);
        }
        const int32_t from = std::max(rect.top, centre - int32_t(std::lround(half * high)));
        const int32_t to = std::min(rect.bottom - 1, centre + int32_t(std::lround(half * low)));
        port.moveTo(UPoint(x, from));
        port.lineTo(UPoint(x, to));
    }
}
