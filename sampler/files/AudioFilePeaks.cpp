// Waveform overviews of an audio file and the peak file that caches them.
//
// Peak file "PIFF" (32-bit little-endian): tag, version 100, header size 64,
// channels, points per row, frames per point, -1, nine zero words, then one
// row per channel of (maximum byte, minimum byte) pairs.

#include "sampler/files/AudioFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "sampler/files/VstFileStream.h"

namespace {

// Frames are read in blocks of this size, so memory use does not grow with the length of the
// sample.
constexpr int32_t kScanFrames = 8192;
constexpr int32_t kHeaderSize = 64;
constexpr int32_t kVersion = 100;
constexpr int32_t kMaxChannels = 11;
// Room for 11 rows of 16384 points at two bytes each plus the header: 360512 bytes. The same limit
// holds for reading and for writing, so no file is written that readPeakFile would then refuse.
constexpr int64_t kMaxPeakFileSize = kHeaderSize + int64_t(kMaxChannels) * 2 * 16384;

// Keeps just the positive half of the wave: 0.5 gives 127 (127.5 cut down), and a maximum below
// zero gives 0.
uint8_t maximumByte(float value)
{
    if (value <= 0.0f)
        return 0;
    if (value > 1.0f)
        return 255;
    return uint8_t(value * 255.0f);
}

// Stores the depth below zero as a magnitude: -0.5 gives 127 and -1.0 gives 255, while a minimum
// above zero gives 0.
uint8_t minimumByte(float value)
{
    if (value >= 0.0f)
        return 0;
    if (value < -1.0f)
        return 255;
    return uint8_t(-value * 255.0f);
}

// Appends the lowest byte first whatever the byte order of the machine: 100 becomes 64 00 00 00 in
// hex.
void putLE32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(value >> (8 * i)));
}

uint32_t getLE32(const uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 128 or more would not
    // fit when shifted by 24.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The whole peak file when it is small enough to be one; empty otherwise.
std::vector<uint8_t> readPeakFile(const VstPath& path)
{
    std::vector<uint8_t> bytes;
    VstFileStream stream(&path);
    if (!stream.open(kVstStreamRead))
        return bytes;
    const int64_t size = stream.getSize();
    // The size is checked before memory is taken for it. The lower bound also lets the caller read
    // the header fields of a non-empty result without further checks.
    if (size >= kHeaderSize && size <= kMaxPeakFileSize) {
        bytes.resize(size_t(size));
        if (!stream.readAll(bytes.data(), size))
            bytes.clear();
    }
    stream.close();
    return bytes;
}

} // namespace

// Scans from frame 0 and folds each run of framesPerPoint frames into one maximum and one minimum
// byte. It moves the read position of the file. When the frames run out early it still returns
// true and leaves the remaining points as they were, so callers clear the buffers first.
bool AudioFile::computePeaks(uint8_t* maxima, uint8_t* minima, int32_t points, int32_t framesPerPoint,
                             int32_t channel)
{
    if (!maxima || !minima || points <= 0 || framesPerPoint <= 0 || channels <= 0)
        return false;
    // Channel -1 of a file with several channels means their average; other negative values, and
    // -1 on a mono file, read channel 0.
    const bool mixAll = channel == -1 && channels >= 2;
    std::vector<float> values, frames;
    try {
        values.resize(kScanFrames);
        if (mixAll)
            frames.resize(size_t(kScanFrames) * size_t(channels));
    } catch (const std::bad_alloc&) {
        return false;
    }
    seekFrame(0);
    int32_t made = 0;
    int32_t counted = 0;
    float high = -1.0f;
    float low = 1.0f;
    while (made < points) {
        int32_t read;
        if (mixAll) {
            read = readFloat(kScanFrames, frames.data());
            for (int32_t i = 0; i < read; ++i) {
                float sum = 0.0f;
                for (int32_t c = 0; c < channels; ++c)
                    sum += frames[size_t(i) * size_t(channels) + size_t(c)];
                // Dividing by the channel count keeps the mix in the range of a single channel:
                // 0.5 and 0.3 give 0.4.
                values[size_t(i)] = sum / float(channels);
            }
        } else {
            read = readFloatChannel(kScanFrames, values.data(), channel < 0 ? 0 : channel);
        }
        if (read < 1)
            break;
        for (int32_t i = 0; i < read && made < points; ++i) {
            high = std::max(high, values[size_t(i)]);
            low = std::min(low, values[size_t(i)]);
            // The count carries over from one block to the next: with 10000 frames per point, the
            // first point takes 8192 frames of one block and 1808 of the next. A last run that is
            // not full makes no point.
            if (++counted == framesPerPoint) {
                maxima[made] = maximumByte(high);
                minima[made] = minimumByte(low);
                ++made;
                counted = 0;
                high = -1.0f;
                low = 1.0f;
            }
        }
    }
    return true;
}

// Builds the path of the peak file in an "Images" folder beside the sample. Asking for the path
// can create that folder, even when the peaks are only to be read.
bool AudioFile::getPeakFilePath(VstPath& peakPath) const
{
    char name[VstPath::kTextSize] = {};
    if (!path.getFileName(name))
        return false;
    const char* own = path.getTextPointer();
    const char* last = own ? std::strrchr(own, VstPath::kSeparator) : nullptr;
    // A path without a separator, or with its only one at the very start, leaves no folder text to
    // work with.
    if (!last || last == own)
        return false;
    VstPath folder;
    folder.setText(std::string(own, size_t(last - own)).c_str());
    if (!folder.appendFolderAndCreate("Images"))
        return false;
    char text[VstPath::kTextSize] = {};
    folder.getText(text);
    // The name follows the folder text directly, so that text has to end with a separator.
    const std::string file = std::string(text) + name + ".peak";
    // The text needs one more place for its terminating zero, hence the refusal at equal size.
    if (file.size() >= size_t(VstPath::kTextSize))
        return false;
    peakPath.setText(file.c_str());
    return true;
}

// A negative channel asks for one row per channel, one after the other, so both buffers must then
// hold points times channels bytes; otherwise they hold a single row.
bool AudioFile::readPeaks(uint8_t* maxima, uint8_t* minima, int32_t points, int32_t channel)
{
    if (!maxima || !minima || points <= 0 || channels <= 0 || !isOpen())
        return false;
    const bool allChannels = channel < 0;
    const int32_t rows = allChannels ? channels : 1;
    if (!allChannels && channel >= channels)
        return false;
    // Points that the scan does not reach stay at zero and show as silence.
    std::memset(maxima, 0, size_t(points) * size_t(rows));
    std::memset(minima, 0, size_t(points) * size_t(rows));

    const int64_t frames = getFrameCount();
    // With 100 frames for 400 points, each frame makes its own point and the other 300 stay zero.
    // So short a scan is not cached.
    if (frames < points)
        return computePeaks(maxima, minima, points, 1, channel);

    VstPath peakPath;
    if (!getPeakFilePath(peakPath))
        return false;
    // The division rounds down: 1000000 frames over 300 points give 3333 frames each, and the last
    // 100 frames are not shown.
    const int64_t framesPerPoint64 = frames / points;
    if (framesPerPoint64 > INT32_MAX)
        return computePeaks(maxima, minima, points, INT32_MAX, channel);
    const int32_t framesPerPoint = int32_t(framesPerPoint64);
    const int64_t rowBytes = int64_t(points) * 2;

    // Reused only when made for this very sample and request: newer than the
    // sample, the sample's channel count, this point count and resolution,
    // and a whole row for every channel it names. Anything else is stale.
    if (peakPath.isNewerThan(path) && channels <= kMaxChannels) {
        const std::vector<uint8_t> bytes = readPeakFile(peakPath);
        if (!bytes.empty() && std::memcmp(bytes.data(), "PIFF", 4) == 0) {
            const int32_t storedChannels = int32_t(getLE32(&bytes[12]));
            const int32_t storedPoints = int32_t(getLE32(&bytes[16]));
            const int32_t storedFramesPerPoint = int32_t(getLE32(&bytes[20]));
            if (storedChannels == channels && storedPoints == points && storedFramesPerPoint == framesPerPoint &&
                int64_t(bytes.size()) >= kHeaderSize + rowBytes * storedChannels) {
                for (int32_t row = 0; row < rows; ++row) {
                    const int32_t stored = allChannels ? row : channel;
                    // With 400 points a row takes 800 bytes, so the row of channel 1 starts at
                    // byte 864.
                    const uint8_t* pair = &bytes[size_t(kHeaderSize + rowBytes * stored)];
                    uint8_t* maxRow = maxima + size_t(row) * size_t(points);
                    uint8_t* minRow = minima + size_t(row) * size_t(points);
                    for (int32_t i = 0; i < points; ++i, pair += 2) {
                        maxRow[i] = pair[0];
                        minRow[i] = pair[1];
                    }
                }
                return true;
            }
        }
    }

    if (channels > kMaxChannels || int64_t(kHeaderSize) + rowBytes * channels > kMaxPeakFileSize)
        return computePeaks(maxima, minima, points, framesPerPoint, channel);

    // Every row is scanned, so the file always holds all the channels it names.
    std::vector<uint8_t> rowMax, rowMin;
    std::string file;
    try {
        rowMax.resize(size_t(points));
        rowMin.resize(size_t(points));
        file.reserve(size_t(kHeaderSize + rowBytes * channels));
    } catch (const std::bad_alloc&) {
        return false;
    }
    file.append("PIFF", 4);
    putLE32(file, uint32_t(kVersion));
    putLE32(file, uint32_t(kHeaderSize));
    putLE32(file, uint32_t(channels));
    putLE32(file, uint32_t(points));
    putLE32(file, uint32_t(framesPerPoint));
    putLE32(file, 0xFFFFFFFFu);
    // The tag and six words make 28 bytes; 36 zero bytes fill the header up to its 64.
    file.append(36, '\0');
    for (int32_t c = 0; c < channels; ++c) {
        // Cleared for each channel, or a scan that ends early would keep points of the channel
        // before.
        std::fill(rowMax.begin(), rowMax.end(), 0);
        std::fill(rowMin.begin(), rowMin.end(), 0);
        if (!computePeaks(rowMax.data(), rowMin.data(), points, framesPerPoint, c))
            return false;
        for (int32_t i = 0; i < points; ++i) {
            file.push_back(char(rowMax[size_t(i)]));
            file.push_back(char(rowMin[size_t(i)]));
        }
        // When one channel was asked for, just its row reaches the caller: for channel 1 of a
        // stereo file, c = 0 gives -1 and c = 1 gives row 0.
        const int32_t row = allChannels ? c : (c == channel ? 0 : -1);
        if (row >= 0) {
            std::memcpy(maxima + size_t(row) * size_t(points), rowMax.data(), size_t(points));
            std::memcpy(minima + size_t(row) * size_t(points), rowMin.data(), size_t(points));
        }
    }
    const char* target = peakPath.getTextPointer();
    // A peak file that cannot be written costs only the next scan.
    if (target && !peakPath.isUrl())
        platform::writeFileAtomically(target, file);
    return true;
}
