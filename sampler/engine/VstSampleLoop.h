#pragma once
// One loop of a zone: where it starts and ends, its tuning and crossfade, and
// how it plays. Its stream form is 48 bytes.

#include <cstdint>

class VstFileStream;

class VstSampleLoop
{
public:
    static constexpr int32_t kModeOff = 0;
    static constexpr int32_t kModeContinuous = 1;
    static constexpr int32_t kModeSingle = 2;
    static constexpr int32_t kModeOneShot = 3;
    static constexpr int32_t kModeReverse = 4;

    VstSampleLoop() { clear(); }
    VstSampleLoop(const VstSampleLoop&) = default;
    VstSampleLoop& operator=(const VstSampleLoop&) = default;
    virtual ~VstSampleLoop() = default;

    virtual void clear();
    virtual int32_t getStreamSize() const { return 48; }
    // Negative positions and spare values read as 0.
    virtual bool read(VstFileStream& stream);
    virtual bool write(VstFileStream& stream) const;

    bool sameAs(const VstSampleLoop& other) const;

    double start;
    double end; // just behind the last looped frame
    double tune;
    double spare;
    int32_t spareA;
    int32_t spareB;
    int32_t fade;
    int32_t mode;
};
