#pragma once
// The waveform overview of one sample for the sound editor: per point the
// largest positive and the largest negative value as bytes, drawn by the
// editor's wave view.

#include <cstdint>

class AudioFile;
class UDrawDevice;
class URect;
class VstPath;

class WaveOverview
{
public:
    static constexpr int32_t kMaxPoints = 16383;

    WaveOverview() = default;
    WaveOverview(const WaveOverview&) = delete;
    WaveOverview& operator=(const WaveOverview&) = delete;
    ~WaveOverview() { clear(); }

    bool load(const VstPath& path, int32_t channel, int32_t framesPerPoint);
    bool compute(AudioFile& file, int32_t channel, int32_t framesPerPoint);
    void clear();
    // One vertical line per pixel column around the centre line, in the
    // port's current pen; offset is the first column's number in the whole
    // overview. Nothing is drawn outside the rectangle, nor when the overview
    // is not valid or framesPerPixel is 0 or less.
    void draw(UDrawDevice& port, const URect& rect, int32_t offset, double framesPerPixel) const;

    uint8_t* maxima = nullptr;
    uint8_t* minima = nullptr;
    int32_t points = 0;
    int32_t framesPerPoint = 16;
    int32_t sampleRate = 44100;
    int32_t valid = 0;
};
