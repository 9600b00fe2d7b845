#pragma once
// The fuzz targets built into the replay program, ended by a null entry.

#include <cstddef>
#include <cstdint>

struct FuzzTarget
{
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

extern const FuzzTarget kFuzzTargets[];
