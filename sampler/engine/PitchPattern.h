#pragma once
// Four key-switched cycles of semitone offsets for successive notes. Programs
// keep one; older program chunks may hold one, which is read and dropped.

#include <cstdint>

class VstFileStream;

class PitchPattern
{
public:
    PitchPattern() { reset(); }
    virtual ~PitchPattern() = default;

    void reset();
    // Puts the step to the current pattern's start and its direction toward the end.
    void refresh();
    virtual bool writeBinary(VstFileStream& stream);
    // False (the stream put back) unless a version from 1 on and an enabled word of 0 or 1 lead it.
    virtual bool readBinary(VstFileStream& stream);

    int8_t transpose[4];
    uint8_t keys[4];
    int8_t start[4];
    int8_t end[4];
    struct ActiveNote
    {
        int8_t note;
        uint8_t transposed;
    } activeNotes[128];
    int32_t activeCount = 0;
    bool enabled = false;
    int8_t pattern = 0;
    int8_t value = 0;
    int8_t direction = 0;
};
